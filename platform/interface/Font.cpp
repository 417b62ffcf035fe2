// BFont: family, style and size, measured through the graphics kit's
// text engine. Setting the face picks the family's regular or bold style.
#include "Font.h"

#include <cmath>
#include <cstring>

#include "TextEngine.h"

namespace {

const char* const kSansFamily = "DejaVu Sans";
const char* const kMonoFamily = "DejaVu Sans Mono";
const char* const kRegularStyle = "Book";
const char* const kBoldStyle = "Bold";

// Sizes in pixels. Windows are laid out in fixed frames made for compact
// faces: at 10 the plain face wraps a 240-byte description into three lines
// of a 190 x 50 text rectangle, and at 11 a bold label of a couple of words
// fits a 140-wide frame.
const float kPlainSize = 10.0f;
const float kBoldSize = 11.0f;

BFont MakeFont(const char* family, const char* style, float size)
{
	BFont font;
	font.SetFamilyAndStyle(family, style);
	font.SetSize(size);
	return font;
}

const BFont sPlainFont = MakeFont(kSansFamily, kRegularStyle, kPlainSize);
const BFont sBoldFont = MakeFont(kSansFamily, kBoldStyle, kBoldSize);
const BFont sFixedFont = MakeFont(kMonoFamily, kRegularStyle, kPlainSize);

}	// namespace

const BFont* be_plain_font = &sPlainFont;
const BFont* be_bold_font = &sBoldFont;
const BFont* be_fixed_font = &sFixedFont;

BFont::BFont()
	:
	fFamily(kSansFamily),
	fStyle(kRegularStyle),
	fSize(kPlainSize),
	fFace(B_REGULAR_FACE)
{
}

BFont::BFont(const BFont& other) = default;

BFont::BFont(const BFont* other)
	:
	BFont()
{
	if (other != nullptr)
		*this = *other;
}

BFont& BFont::operator=(const BFont& other) = default;

bool BFont::operator==(const BFont& other) const
{
	return fFamily == other.fFamily && fStyle == other.fStyle && fSize == other.fSize
		&& fFace == other.fFace;
}

bool BFont::operator!=(const BFont& other) const
{
	return !(*this == other);
}

status_t BFont::SetFamilyAndStyle(const char* family, const char* style)
{
	if (family == nullptr && style == nullptr)
		return B_BAD_VALUE;
	if (family != nullptr)
		fFamily = family;
	if (style != nullptr) {
		fStyle = style;
		fFace = strcasestr(style, "bold") != nullptr ? B_BOLD_FACE : B_REGULAR_FACE;
	}
	return B_OK;
}

void BFont::GetFamilyAndStyle(BString* family, BString* style) const
{
	if (family != nullptr)
		*family = fFamily;
	if (style != nullptr)
		*style = fStyle;
}

void BFont::SetSize(float size)
{
	if (std::isfinite(size) && size > 0)
		fSize = size;
}

float BFont::Size() const
{
	return fSize;
}

void BFont::SetFace(uint16 face)
{
	fFace = (face & B_BOLD_FACE) != 0 ? B_BOLD_FACE : B_REGULAR_FACE;
	fStyle = fFace == B_BOLD_FACE ? kBoldStyle : kRegularStyle;
}

uint16 BFont::Face() const
{
	return fFace;
}

float BFont::StringWidth(const char* string) const
{
	return string != nullptr ? StringWidth(string, (int32)strlen(string)) : 0.0f;
}

float BFont::StringWidth(const char* string, int32 length) const
{
	return TextEngine::Default().StringWidth(EngineFont(), string, length);
}

void BFont::GetHeight(font_height* height) const
{
	TextEngine::Default().GetHeight(EngineFont(), height);
}

FontSpec BFont::EngineFont() const
{
	FontSpec font;
	font.family = fFamily.String();
	font.style = fStyle.String();
	font.size = fSize;
	return font;
}

void BFont::CopyFrom(const BFont& source, uint32 mask)
{
	if ((mask & B_FONT_FAMILY_AND_STYLE) != 0) {
		fFamily = source.fFamily;
		fStyle = source.fStyle;
		fFace = source.fFace;
	}
	if ((mask & B_FONT_SIZE) != 0)
		fSize = source.fSize;
	if ((mask & B_FONT_FACE) != 0 && (mask & B_FONT_FAMILY_AND_STYLE) == 0)
		SetFace(source.fFace);
}

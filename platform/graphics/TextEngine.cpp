// TextEngine: fontconfig look-up, FreeType rendering, the glyph cache and the
// built-in fallback font.
#include "TextEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "BuiltinFont.h"

namespace {

const float kMinimumSize = 1.0f;
const float kMaximumSize = 512.0f;
const uint32 kReplacementCharacter = 0xfffd;

float SanitizedSize(float size)
{
	if (!std::isfinite(size))
		return 12.0f;
	return std::clamp(size, kMinimumSize, kMaximumSize);
}

}	// namespace

struct TextEngine::Library {
	FT_Library freetype = nullptr;
	bool fontconfigReady = false;

	Library()
	{
		if (FT_Init_FreeType(&freetype) != 0)
			freetype = nullptr;
		fontconfigReady = FcInit() == FcTrue;
	}
	~Library()
	{
		if (freetype != nullptr)
			FT_Done_FreeType(freetype);
	}

	// The file and face index fontconfig picks for a family and style; a
	// well-known file when fontconfig cannot help (no configuration).
	bool Find(const char* family, const char* style, std::string* file, int* index)
	{
		if (FindThroughFontconfig(family, style, file, index))
			return true;
		bool bold = strcasestr(style, "bold") != nullptr;
		bool mono = strcasestr(family, "mono") != nullptr;
		const char* const kKnownFiles[] = {
			mono ? "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
				 : bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
						: "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
			"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
		};
		for (const char* known : kKnownFiles) {
			if (access(known, R_OK) == 0) {
				*file = known;
				*index = 0;
				return true;
			}
		}
		return false;
	}

	bool FindThroughFontconfig(const char* family, const char* style, std::string* file,
		int* index)
	{
		if (!fontconfigReady)
			return false;
		FcPattern* pattern = FcPatternCreate();
		FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)family);
		if (style != nullptr && *style != '\0')
			FcPatternAddString(pattern, FC_STYLE, (const FcChar8*)style);
		FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
		FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
		FcDefaultSubstitute(pattern);
		FcResult result;
		FcPattern* match = FcFontMatch(nullptr, pattern, &result);
		FcPatternDestroy(pattern);
		if (match == nullptr)
			return false;
		FcChar8* path = nullptr;
		bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
		if (found) {
			*file = (const char*)path;
			if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch)
				*index = 0;
		}
		FcPatternDestroy(match);
		return found;
	}
};

struct TextEngine::SizedFace {
	FT_Face face = nullptr;	// null: the built-in font
	float size = 12.0f;
	font_height height = {};
	std::unordered_map<uint32, std::unique_ptr<GlyphImage>> glyphs;

	~SizedFace()
	{
		if (face != nullptr)
			FT_Done_Face(face);
	}
};

TextEngine& TextEngine::Default()
{
	// Never destroyed: window threads may still measure text while the
	// process exits.
	static TextEngine* sEngine = new TextEngine;
	return *sEngine;
}

TextEngine::TextEngine()
	:
	fLibrary(std::make_unique<Library>())
{
}

TextEngine::~TextEngine() = default;

uint32 TextEngine::DecodeUTF8(const char* string, int32 length, int32* index)
{
	const uint8* bytes = (const uint8*)string;
	uint8 lead = bytes[(*index)++];
	if (lead < 0x80)
		return lead;
	int32 extra;
	uint32 codepoint;
	uint32 minimum;
	if ((lead & 0xe0) == 0xc0) {
		extra = 1;
		codepoint = lead & 0x1f;
		minimum = 0x80;
	} else if ((lead & 0xf0) == 0xe0) {
		extra = 2;
		codepoint = lead & 0x0f;
		minimum = 0x800;
	} else if ((lead & 0xf8) == 0xf0) {
		extra = 3;
		codepoint = lead & 0x07;
		minimum = 0x10000;
	} else
		return kReplacementCharacter;
	if (*index + extra > length)
		return kReplacementCharacter;
	for (int32 i = 0; i < extra; i++) {
		uint8 next = bytes[*index + i];
		if ((next & 0xc0) != 0x80)
			return kReplacementCharacter;
		codepoint = (codepoint << 6) | (next & 0x3f);
	}
	*index += extra;
	if (codepoint < minimum || codepoint > 0x10ffff || (codepoint >= 0xd800 && codepoint <= 0xdfff))
		return kReplacementCharacter;
	return codepoint;
}

TextEngine::SizedFace* TextEngine::FaceFor(const FontSpec& font)
{
	const char* family = font.family != nullptr ? font.family : "";
	const char* style = font.style != nullptr ? font.style : "";
	float size = SanitizedSize(font.size);
	std::string key = std::string(family) + "\n" + style + "\n"
		+ std::to_string((int32)std::lround(size * 64));
	auto found = fFaces.find(key);
	if (found != fFaces.end())
		return found->second.get();

	auto sized = std::make_unique<SizedFace>();
	sized->size = size;
	std::string file;
	int index = 0;
	if (fLibrary->freetype != nullptr
		&& fLibrary->Find(family, style, &file, &index)
		&& FT_New_Face(fLibrary->freetype, file.c_str(), index, &sized->face) == 0) {
		FT_Set_Char_Size(sized->face, 0, (FT_F26Dot6)std::lround(size * 64), 72, 72);
		const FT_Size_Metrics& metrics = sized->face->size->metrics;
		sized->height.ascent = std::ceil(metrics.ascender / 64.0f);
		sized->height.descent = std::ceil(-metrics.descender / 64.0f);
		sized->height.leading
			= std::max(0.0f, std::ceil(metrics.height / 64.0f) - sized->height.ascent
				- sized->height.descent);
	} else {
		sized->face = nullptr;
		sized->height = builtin_font_height(size);
	}
	SizedFace* result = sized.get();
	fFaces.emplace(key, std::move(sized));
	return result;
}

const GlyphImage* TextEngine::GlyphFor(SizedFace* face, uint32 codepoint)
{
	auto found = face->glyphs.find(codepoint);
	if (found != face->glyphs.end())
		return found->second.get();

	auto image = std::make_unique<GlyphImage>();
	if (face->face == nullptr
		|| FT_Load_Char(face->face, codepoint, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
		builtin_font_glyph(face->size, codepoint, image.get());
	else {
		FT_GlyphSlot slot = face->face->glyph;
		const FT_Bitmap& bitmap = slot->bitmap;
		image->width = (int32)bitmap.width;
		image->rows = (int32)bitmap.rows;
		image->left = slot->bitmap_left;
		image->top = slot->bitmap_top;
		image->advance = (int32)((slot->advance.x + 32) >> 6);
		image->coverage.resize((size_t)image->width * image->rows);
		for (int32 y = 0; y < image->rows; y++) {
			const uint8* row = bitmap.buffer + (ptrdiff_t)y * bitmap.pitch;
			if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
				for (int32 x = 0; x < image->width; x++)
					image->coverage[(size_t)y * image->width + x]
						= (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
			} else
				memcpy(&image->coverage[(size_t)y * image->width], row, (size_t)image->width);
		}
	}
	const GlyphImage* result = image.get();
	face->glyphs.emplace(codepoint, std::move(image));
	return result;
}

int32 TextEngine::Layout(const FontSpec& font, const char* string, int32 length,
	std::vector<PlacedGlyph>* glyphs)
{
	if (string == nullptr || length <= 0)
		return 0;
	std::lock_guard<std::mutex> guard(fLock);
	SizedFace* face = FaceFor(font);
	int32 pen = 0;
	int32 index = 0;
	while (index < length && string[index] != '\0') {
		uint32 codepoint = DecodeUTF8(string, length, &index);
		const GlyphImage* image = GlyphFor(face, codepoint);
		if (glyphs != nullptr)
			glyphs->push_back(PlacedGlyph{image, pen});
		pen += image->advance;
	}
	return pen;
}

float TextEngine::StringWidth(const FontSpec& font, const char* string, int32 length)
{
	return (float)Layout(font, string, length, nullptr);
}

void TextEngine::GetHeight(const FontSpec& font, font_height* height)
{
	if (height == nullptr)
		return;
	std::lock_guard<std::mutex> guard(fLock);
	*height = FaceFor(font)->height;
}

bool TextEngine::HasScalableFace(const FontSpec& font)
{
	std::lock_guard<std::mutex> guard(fLock);
	return FaceFor(font)->face != nullptr;
}

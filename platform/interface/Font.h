// BFont: a face (family and style) at a size. Faces come from fontconfig and
// are drawn through FreeType by the graphics kit's text engine. be_plain_font
// is the sans face at 10 pixels, be_bold_font its bold at 11.
#pragma once

#include "String.h"
#include "TextEngine.h"

// Masks for BView::SetFont: which of the font's properties to take.
enum {
	B_FONT_FAMILY_AND_STYLE = 0x00000001,
	B_FONT_SIZE = 0x00000002,
	B_FONT_SHEAR = 0x00000004,
	B_FONT_ROTATION = 0x00000008,
	B_FONT_SPACING = 0x00000010,
	B_FONT_ENCODING = 0x00000020,
	B_FONT_FACE = 0x00000040,
	B_FONT_FLAGS = 0x00000080,
	B_FONT_ALL = 0x000000FF,
};

enum {
	B_REGULAR_FACE = 0x0040,
	B_BOLD_FACE = 0x0020,
};

class BFont {
public:
	BFont();
	BFont(const BFont& other);
	BFont(const BFont* other);
	BFont& operator=(const BFont& other);
	bool operator==(const BFont& other) const;
	bool operator!=(const BFont& other) const;

	status_t SetFamilyAndStyle(const char* family, const char* style);
	void GetFamilyAndStyle(BString* family, BString* style) const;
	void SetSize(float size);
	float Size() const;
	void SetFace(uint16 face);
	uint16 Face() const;

	float StringWidth(const char* string) const;
	float StringWidth(const char* string, int32 length) const;
	void GetHeight(font_height* height) const;

	// Copies the properties that mask names from source.
	void CopyFrom(const BFont& source, uint32 mask);

	// The platform's own: the face and size for the text engine,
	// valid while this font is unchanged.
	FontSpec EngineFont() const;

private:
	BString fFamily;
	BString fStyle;
	float fSize;
	uint16 fFace;
};

extern const BFont* be_plain_font;
extern const BFont* be_bold_font;
extern const BFont* be_fixed_font;

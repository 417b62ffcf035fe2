// TextEngine: turns strings into glyph coverage maps and metrics. Faces are
// found through fontconfig (a family and style, matched to the nearest face
// installed) and rendered by FreeType at a pixel size equal to the point size.
// Rendered glyphs are cached per face and size and never freed, so a pointer
// to a cached glyph stays valid for the life of the process; one mutex
// guards FreeType and the caches, and drawing happens outside it. When no
// face can be loaded at all, a small built-in font stands in.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "SupportDefs.h"

// How far a face reaches above and below the baseline, and the gap between
// lines, in pixels.
struct font_height {
	float ascent;
	float descent;
	float leading;
};

// One glyph's anti-aliased coverage (0-255 a pixel, rows of width bytes) and
// its placement relative to the pen on the baseline: the bitmap's left-top
// lies at (pen + left, baseline - top).
struct GlyphImage {
	int32 width = 0;
	int32 rows = 0;
	int32 left = 0;
	int32 top = 0;
	int32 advance = 0;	// whole pixels
	std::vector<uint8> coverage;
};

// The face and size to draw with: what a BFont holds, in a form that keeps
// the graphics kit free of the interface kit's code.
struct FontSpec {
	const char* family = "DejaVu Sans";
	const char* style = "Book";
	float size = 12.0f;
};

// A glyph placed on a line: its image and the pen offset from the start.
struct PlacedGlyph {
	const GlyphImage* image;
	int32 penX;
};

class TextEngine {
public:
	static TextEngine& Default();

	// Whole pixels, the sum of the advances DrawString moves the pen by.
	float StringWidth(const FontSpec& font, const char* string, int32 length);
	void GetHeight(const FontSpec& font, font_height* height);
	// The glyphs of string on one line; returns the total advance.
	int32 Layout(const FontSpec& font, const char* string, int32 length,
		std::vector<PlacedGlyph>* glyphs);

	// True when FreeType faces load for font; false when the built-in font
	// stands in.
	bool HasScalableFace(const FontSpec& font);

	// Decodes one UTF-8 character from string[*index..length), moving index
	// past it; malformed bytes give U+FFFD one byte at a time.
	static uint32 DecodeUTF8(const char* string, int32 length, int32* index);

private:
	struct SizedFace;
	struct Library;

	TextEngine();
	~TextEngine();
	SizedFace* FaceFor(const FontSpec& font);
	const GlyphImage* GlyphFor(SizedFace* face, uint32 codepoint);

	std::mutex fLock;
	std::unique_ptr<Library> fLibrary;
	std::unordered_map<std::string, std::unique_ptr<SizedFace>> fFaces;
};

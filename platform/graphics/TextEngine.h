// TextEngine: turns strings into glyph coverage maps and metrics. Faces are
// found through fontconfig (a family and style, matched to the nearest face
// installed) and rendered by FreeType at a pixel size equal to the point size.
// A character the face lacks is drawn from the face fontconfig ranks best
// among those that have it, loaded the first time such a character shows.
// Text that is plain Latin, Greek or Cyrillic in the face is laid out
// glyph by glyph with whole-pixel advances; any other text is split into
// runs of one face, direction and script, ordered for the screen by the
// bidirectional algorithm (FriBidi) and shaped by HarfBuzz. fontconfig,
// HarfBuzz and FriBidi are loaded by the first text that needs them, and the
// faces fontconfig chose are remembered across starts (FaceCache.h), so
// Latin text alone needs none of them (TextLibraries.h).
// Rendered glyphs are cached per face and size and never freed, so a pointer
// to a cached glyph stays valid for the life of the process; one mutex
// guards FreeType, HarfBuzz and the caches, and drawing happens outside it.
// When no face can be loaded at all, a small built-in font stands in.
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
// lies at (pen + left, baseline - top). A colour glyph (an emoji from a
// colour face) also has each pixel's own colour; its coverage is the alpha.
struct GlyphImage {
	int32 width = 0;
	int32 rows = 0;
	int32 left = 0;
	int32 top = 0;
	int32 advance = 0;	// whole pixels
	bool missing = false;	// the face has no glyph for it: this is its box
	std::vector<uint8> coverage;
	std::vector<uint32> colors;	// 0x00rrggbb a pixel; empty unless a colour glyph
};

// The face and size to draw with: what a BFont holds, in a form that keeps
// the graphics kit free of the interface kit's code.
struct FontSpec {
	const char* family = "DejaVu Sans";
	const char* style = "Book";
	float size = 12.0f;
};

// A glyph placed on a line, in screen order from the left: its image, the
// pen offset from the start, the shaper's nudge of this glyph off the pen
// (marks over their base; offsetY down), the whole pixels the pen moves
// after it, and the byte offset of the first character of its cluster.
struct PlacedGlyph {
	const GlyphImage* image;
	int32 penX;
	int32 offsetX;
	int32 offsetY;
	int32 advance;
	int32 cluster;
};

class TextEngine {
public:
	static TextEngine& Default();

	// Whole pixels, the sum of the advances DrawString moves the pen by.
	float StringWidth(const FontSpec& font, const char* string, int32 length);
	void GetHeight(const FontSpec& font, font_height* height);
	// The glyphs of string on one line; returns the total advance, the sum
	// of the glyphs' advances.
	int32 Layout(const FontSpec& font, const char* string, int32 length,
		std::vector<PlacedGlyph>* glyphs);
	// The byte offsets where string may be cut without breaking a cluster
	// (a character with its marks, a conjunct, a ligature, an emoji
	// sequence), in increasing order: 0 first, the end of the text last.
	void GetClusterBoundaries(const FontSpec& font, const char* string, int32 length,
		std::vector<int32>* offsets);

	// True when FreeType faces load for font; false when the built-in font
	// stands in.
	bool HasScalableFace(const FontSpec& font);

	// Decodes one UTF-8 character from string[*index..length), moving index
	// past it; malformed bytes give U+FFFD one byte at a time.
	static uint32 DecodeUTF8(const char* string, int32 length, int32* index);

private:
	struct SizedFace;
	struct Library;
	struct Run;

	TextEngine();
	~TextEngine();
	SizedFace* FaceFor(const FontSpec& font);
	SizedFace* FaceAt(const std::string& file, int index, float size);
	std::unique_ptr<SizedFace> LoadFace(const std::string& file, int index, float size);
	const GlyphImage* GlyphFor(SizedFace* face, uint32 codepoint);
	const GlyphImage* ShapedGlyphFor(SizedFace* face, uint32 glyph);

	bool LayoutUnshaped(SizedFace* face, const char* string, int32 length,
		std::vector<PlacedGlyph>* glyphs, std::vector<int32>* boundaries, int32* advance);
	bool LayoutPlain(SizedFace* face, const char* string, int32 length, bool asItCan,
		std::vector<PlacedGlyph>* glyphs, std::vector<int32>* boundaries, int32* advance);
	int32 LayoutShaped(SizedFace* face, const char* string, int32 length,
		std::vector<PlacedGlyph>* glyphs, std::vector<int32>* boundaries);
	std::vector<Run> Itemize(SizedFace* face);
	SizedFace* FaceForCluster(SizedFace* face, size_t start, size_t end);
	SizedFace* CoveringFace(SizedFace* face, uint32 codepoint, uint32 script, bool emoji);
	void Shape(const Run& run, int64* pen, std::vector<PlacedGlyph>* glyphs,
		std::vector<bool>* clusterStarts);

	std::mutex fLock;
	std::unique_ptr<Library> fLibrary;
	std::unordered_map<std::string, std::unique_ptr<SizedFace>> fFaces;
};

// The text engine beyond Latin: characters from fallback faces, shaping,
// right-to-left order and colour emoji, checked on pixels against the same
// text shaped and rendered here by hand with the same face.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <FontLookup.h>
#include <Framebuffer.h>
#include <Painter.h>
#include <TextEngine.h>

namespace {

const float kSize = 20;
const int32 kWidth = 400;
const int32 kHeight = 40;
const BPoint kBaseline(10, 28);

std::vector<uint32> Characters(const char* text)
{
	std::vector<uint32> characters;
	int32 length = (int32)strlen(text);
	int32 index = 0;
	while (index < length)
		characters.push_back(TextEngine::DecodeUTF8(text, length, &index));
	return characters;
}

// The face fontconfig ranks best for the plain font among those that have
// the text's first character; false, with the reason, when none has it.
bool FaceFor(const char* text, bool emoji, FaceLocation* location, std::string* reason)
{
	FontLookup lookup;
	std::vector<uint32> characters = Characters(text);
	if (!lookup.FindCovering("DejaVu Sans", "Book", characters[0], emoji, location)) {
		*reason = "no installed face has the characters of \"" + std::string(text) + "\"";
		return false;
	}
	return true;
}

Framebuffer Drawn(const char* text)
{
	Framebuffer pixels(kWidth, kHeight);
	BPainter painter(pixels);
	painter.SetClip(pixels.Extent());
	FontSpec font;
	font.size = kSize;
	painter.DrawString(font, text, (int32)strlen(text), kBaseline, PaintStyle());
	return pixels;
}

// The text shaped by HarfBuzz in one run with the face at location, each
// glyph rendered by FreeType and blended black over white.
Framebuffer DrawnByHand(const FaceLocation& location, const char* text)
{
	Framebuffer pixels(kWidth, kHeight);
	FT_Library library;
	FT_Init_FreeType(&library);
	FT_Face face;
	EXPECT_EQ(FT_New_Face(library, location.file.c_str(), location.index, &face), 0);
	FT_Set_Char_Size(face, 0, (FT_F26Dot6)(kSize * 64), 72, 72);
	hb_blob_t* blob = hb_blob_create_from_file(location.file.c_str());
	hb_face_t* hbFace = hb_face_create(blob, location.index);
	hb_font_t* font = hb_font_create(hbFace);
	hb_font_set_scale(font, (int)(kSize * 64), (int)(kSize * 64));
	hb_buffer_t* buffer = hb_buffer_create();
	hb_buffer_add_utf8(buffer, text, -1, 0, -1);
	hb_buffer_guess_segment_properties(buffer);
	hb_shape(font, buffer, nullptr, 0);

	unsigned int count = 0;
	hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
	hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
	int64 pen = 0;
	auto whole = [](int64 value) { return (int32)((value + 32) >> 6); };
	for (unsigned int i = 0; i < count; i++) {
		FT_Load_Glyph(face, infos[i].codepoint, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT);
		const FT_Bitmap& bitmap = face->glyph->bitmap;
		int32 left = (int32)kBaseline.x + whole(pen + positions[i].x_offset)
			+ face->glyph->bitmap_left;
		int32 top = (int32)kBaseline.y - whole(positions[i].y_offset) - face->glyph->bitmap_top;
		for (int32 y = 0; y < (int32)bitmap.rows; y++) {
			for (int32 x = 0; x < (int32)bitmap.width; x++) {
				uint32 coverage = bitmap.buffer[y * bitmap.pitch + x];
				if (left + x < 0 || left + x >= kWidth || top + y < 0 || top + y >= kHeight)
					continue;
				uint32* pixel = pixels.Row(top + y) + left + x;
				uint32 under = *pixel & 0xff;
				uint32 value = under * (255 - coverage) / 255;
				*pixel = 0xff000000u | (value << 16) | (value << 8) | value;
			}
		}
		pen += positions[i].x_advance;
	}
	hb_buffer_destroy(buffer);
	hb_font_destroy(font);
	hb_face_destroy(hbFace);
	hb_blob_destroy(blob);
	FT_Done_Face(face);
	FT_Done_FreeType(library);
	return pixels;
}

// Pixels that differ by more than rounding; and how many are ink at all.
int32 Differences(const Framebuffer& a, const Framebuffer& b)
{
	int32 differences = 0;
	for (int32 y = 0; y < kHeight; y++) {
		for (int32 x = 0; x < kWidth; x++)
			differences += std::abs((int32)(a.Pixel(x, y) & 0xff) - (int32)(b.Pixel(x, y) & 0xff)) > 2;
	}
	return differences;
}

int32 InkPixels(const Framebuffer& pixels)
{
	int32 ink = 0;
	for (int32 y = 0; y < kHeight; y++) {
		for (int32 x = 0; x < kWidth; x++)
			ink += (pixels.Pixel(x, y) & 0xff) < 128;
	}
	return ink;
}

std::vector<PlacedGlyph> Laid(const char* text, int32* advance = nullptr)
{
	FontSpec font;
	font.size = kSize;
	std::vector<PlacedGlyph> glyphs;
	int32 total = TextEngine::Default().Layout(font, text, (int32)strlen(text), &glyphs);
	if (advance != nullptr)
		*advance = total;
	return glyphs;
}

}	// namespace

// Each text in one face, found by fontconfig (the plain face itself for
// Arabic and Hebrew, fallbacks for the others): every glyph is found, the
// pixels are those of the same face shaped by hand, measuring agrees with
// drawing, and the clusters run the text's way across the screen.
TEST(TextScriptsTest, EachScriptDrawsAsItsShapedGlyphs)
{
	const struct {
		const char* name;
		const char* text;
		bool rightToLeft;
	} kCases[] = {
		{"Chinese", "中文描述", false},
		{"Japanese", "日本語のテキスト", false},
		{"Arabic", "مرحبا بالعالم", true},
		{"Hebrew", "שלום עולם", true},
		{"Devanagari", "नमस्ते", false},
		{"Devanagari conjuncts", "क्षत्रिय", false},
	};
	std::string skipped;
	for (const auto& c : kCases) {
		SCOPED_TRACE(c.name);
		FaceLocation location;
		std::string reason;
		if (!FaceFor(c.text, false, &location, &reason)) {
			skipped += std::string(skipped.empty() ? "" : "; ") + c.name + ": " + reason;
			continue;
		}
		int32 advance = 0;
		std::vector<PlacedGlyph> glyphs = Laid(c.text, &advance);
		ASSERT_FALSE(glyphs.empty());
		int32 sum = 0;
		for (const PlacedGlyph& glyph : glyphs) {
			EXPECT_FALSE(glyph.image->missing) << "a box at cluster " << glyph.cluster;
			EXPECT_EQ(glyph.penX, sum);
			sum += glyph.advance;
		}
		EXPECT_EQ(sum, advance);
		FontSpec font;
		font.size = kSize;
		EXPECT_EQ(TextEngine::Default().StringWidth(font, c.text, (int32)strlen(c.text)),
			(float)advance);
		for (size_t i = 1; i < glyphs.size(); i++) {
			if (c.rightToLeft)
				EXPECT_LE(glyphs[i].cluster, glyphs[i - 1].cluster);
			else
				EXPECT_GE(glyphs[i].cluster, glyphs[i - 1].cluster);
		}

		Framebuffer drawn = Drawn(c.text);
		EXPECT_GT(InkPixels(drawn), 40);
		EXPECT_EQ(Differences(drawn, DrawnByHand(location, c.text)), 0) << location.file;
	}
	if (!skipped.empty())
		GTEST_SKIP() << skipped << " (scripts/setup installs the faces these tests use)";
}

// A word's letters take their joined forms where Arabic joins them, and the
// first letter read is the rightmost: the word differs from its letters
// drawn one by one, and lam with alef is one ligature that no cut splits.
TEST(TextScriptsTest, ArabicLettersJoinFromTheRight)
{
	const char* word = "سلام";	// sin, lam, alef, mim: two bytes each
	FaceLocation location;
	std::string reason;
	if (!FaceFor(word, false, &location, &reason))
		GTEST_SKIP() << reason << " (scripts/setup installs fonts-dejavu-core)";
	std::vector<PlacedGlyph> glyphs = Laid(word);
	ASSERT_FALSE(glyphs.empty());
	EXPECT_EQ(glyphs.back().cluster, 0) << "sin, read first, ends the line on the right";
	EXPECT_EQ(glyphs.front().cluster, 6) << "mim, read last, starts it on the left";
	for (const PlacedGlyph& glyph : glyphs) {
		char letter[3] = {word[glyph.cluster], word[glyph.cluster + 1], '\0'};
		std::vector<PlacedGlyph> alone = Laid(letter);
		ASSERT_EQ(alone.size(), 1u);
		// Alef never joins the letter after it: mim stands as it does alone.
		if (glyph.cluster == 6)
			EXPECT_EQ(alone[0].image, glyph.image) << "mim after alef is isolated";
		else
			EXPECT_NE(alone[0].image, glyph.image) << "letter at " << glyph.cluster << " is joined";
	}
	EXPECT_EQ(glyphs.size(), 3u) << "lam and alef are one glyph";

	FontSpec font;
	font.size = kSize;
	std::vector<int32> cuts;
	TextEngine::Default().GetClusterBoundaries(font, word, (int32)strlen(word), &cuts);
	EXPECT_EQ(cuts, (std::vector<int32>{0, 2, 6, 8}));

	// Letter by letter, isolated, from the right: not what the word shows.
	Framebuffer isolated(kWidth, kHeight);
	BPainter painter(isolated);
	painter.SetClip(isolated.Extent());
	float x = kBaseline.x + TextEngine::Default().StringWidth(font, word, 8);
	for (int32 offset = 0; offset < 8; offset += 2) {
		x -= TextEngine::Default().StringWidth(font, word + offset, 2);
		painter.DrawString(font, word + offset, 2, BPoint(x, kBaseline.y), PaintStyle());
	}
	EXPECT_GT(Differences(Drawn(word), isolated), 20);
}

// Runs of both directions in one line: a left-to-right line shows each run
// where it would stand drawn on its own; a line that starts right to left
// puts a Latin word at its end on the left.
TEST(TextScriptsTest, MixedDirectionsKeepEachRunInPlace)
{
	FontSpec font;
	font.size = kSize;
	TextEngine& engine = TextEngine::Default();
	const char* parts[] = {"abc ", "שלום", " def"};
	FaceLocation location;
	std::string reason;
	if (!FaceFor(parts[1], false, &location, &reason))
		GTEST_SKIP() << reason << " (scripts/setup installs fonts-dejavu-core)";
	std::string line;
	Framebuffer pieces(kWidth, kHeight);
	BPainter painter(pieces);
	painter.SetClip(pieces.Extent());
	float x = kBaseline.x;
	for (const char* part : parts) {
		painter.DrawString(font, part, (int32)strlen(part), BPoint(x, kBaseline.y), PaintStyle());
		x += engine.StringWidth(font, part, (int32)strlen(part));
		line += part;
	}
	EXPECT_EQ(Differences(Drawn(line.c_str()), pieces), 0);
	EXPECT_FLOAT_EQ(engine.StringWidth(font, line.c_str(), (int32)line.size()), x - kBaseline.x);

	// "שלום abc": the Hebrew word (bytes 0-7) reads first, at the right.
	std::vector<int32> clusters;
	for (const PlacedGlyph& glyph : Laid("שלום abc"))
		clusters.push_back(glyph.cluster);
	EXPECT_EQ(clusters, (std::vector<int32>{9, 10, 11, 8, 6, 4, 2, 0}));
}

// An emoji comes from the face the configuration names for emoji: in colour
// when that face is a colour one, in the text's colour otherwise.
TEST(TextScriptsTest, EmojiAreInColourWhenTheirFaceIs)
{
	const char* emoji = "\xf0\x9f\x98\x80";	// grinning face
	FaceLocation location;
	std::string reason;
	if (!FaceFor(emoji, true, &location, &reason))
		GTEST_SKIP() << reason << " (scripts/setup installs fonts-noto-color-emoji)";
	FT_Library library;
	FT_Init_FreeType(&library);
	FT_Face face;
	ASSERT_EQ(FT_New_Face(library, location.file.c_str(), location.index, &face), 0);
	bool colourFace = FT_HAS_COLOR(face);
	FT_Done_Face(face);
	FT_Done_FreeType(library);

	std::vector<PlacedGlyph> glyphs = Laid(emoji);
	ASSERT_EQ(glyphs.size(), 1u);
	EXPECT_FALSE(glyphs[0].image->missing);
	EXPECT_GT(glyphs[0].advance, (int32)(kSize / 2));
	Framebuffer drawn = Drawn(emoji);
	int32 coloured = 0;
	int32 marked = 0;
	for (int32 y = 0; y < kHeight; y++) {
		for (int32 x = 0; x < kWidth; x++) {
			uint32 pixel = drawn.Pixel(x, y);
			int32 red = (pixel >> 16) & 0xff;
			int32 blue = pixel & 0xff;
			marked += pixel != 0xffffffffu;
			coloured += std::abs(red - blue) > 60;
		}
	}
	EXPECT_GT(marked, 40);
	if (colourFace)
		EXPECT_GT(coloured, 40) << location.file << " is a colour face";
	else
		EXPECT_EQ(coloured, 0) << location.file << " has no colours";
}

// Where a text may be cut: never inside what reads as one character.
TEST(TextScriptsTest, ClusterBoundariesKeepWhatReadsAsOneCharacter)
{
	const struct {
		const char* name;
		const char* text;
		std::vector<int32> cuts;
	} kCases[] = {
		{"plain", "abc", {0, 1, 2, 3}},
		{"empty", "", {0}},
		{"a malformed byte", "\xc3x", {0, 1, 2}},
		{"a combining accent", "e\xcc\x81x", {0, 3, 4}},
		{"a conjunct and its vowel sign", "\xe0\xa4\x95\xe0\xa5\x8d\xe0\xa4\xb7\xe0\xa4\xbf\xe0\xa4\xaf",
			{0, 12, 15}},
		{"lam-alef", "\xd9\x84\xd8\xa7\xd8\xa8", {0, 4, 6}},
		{"a family joined by ZWJ", "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7!",
			{0, 18, 19}},
		{"two flags", "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa", {0, 8, 16}},
		{"a skin tone", "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbdx", {0, 8, 9}},
	};
	FontSpec font;
	for (const auto& c : kCases) {
		std::vector<int32> cuts;
		TextEngine::Default().GetClusterBoundaries(font, c.text, (int32)strlen(c.text), &cuts);
		EXPECT_EQ(cuts, c.cuts) << c.name;
	}
}

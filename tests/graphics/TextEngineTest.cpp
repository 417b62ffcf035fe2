// The text engine: UTF-8 decoding, metrics and the layout that drawing and
// measuring share.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <BuiltinFont.h>
#include <TextEngine.h>

namespace {

// Checks text measuring without drawing anything. Decoding is compared with exact code points, but
// the engine's widths and heights are mostly compared with one another, since the face behind a
// FontSpec depends on the machine. Those tests share the one TextEngine::Default(), while the
// built-in font's functions are called directly, so exact glyph sizes can be expected there.
std::vector<uint32> Decode(const char* bytes, int32 length)
{
	std::vector<uint32> codepoints;
	int32 index = 0;
	// Ends only because DecodeUTF8 moves index on at each call, malformed bytes included.
	while (index < length)
		codepoints.push_back(TextEngine::DecodeUTF8(bytes, length, &index));
	return codepoints;
}

}	// namespace

TEST(TextEngineTest, DecodesUTF8AndReplacesMalformedBytes)
{
	// How many bytes one replacement stands for is part of the rule: after \xe2 the '(' is no
	// continuation, so it is decoded on its own and the stray \xa1 gets a second replacement,
	// while the overlong pair and the three surrogate bytes give one each.
	const struct {
		const char* bytes;
		std::vector<uint32> codepoints;
	} kCases[] = {
		{"Ab", {'A', 'b'}},
		{"\xc3\xa9", {0xe9}},
		{"\xe2\x82\xac", {0x20ac}},
		{"\xf0\x9f\x98\x80", {0x1f600}},
		{"\xc3", {0xfffd}},	// cut short
		{"\xe2\x28\xa1", {0xfffd, '(', 0xfffd}},	// bad continuation
		{"\xc0\xafz", {0xfffd, 'z'}},	// overlong: one replacement
		{"\xed\xa0\x80", {0xfffd}},	// surrogate
		{"\xff", {0xfffd}},
	};
	for (const auto& c : kCases)
		EXPECT_EQ(Decode(c.bytes, (int32)strlen(c.bytes)), c.codepoints) << c.bytes;
}

TEST(TextEngineTest, WidthIsTheSumOfTheLaidOutAdvances)
{
	FontSpec font;
	TextEngine& engine = TextEngine::Default();
	std::vector<PlacedGlyph> glyphs;
	int32 advance = engine.Layout(font, "Linkwright", 10, &glyphs);
	ASSERT_EQ(glyphs.size(), 10u);
	EXPECT_GT(advance, 0);
	EXPECT_FLOAT_EQ(engine.StringWidth(font, "Linkwright", 10), (float)advance);
	EXPECT_EQ(glyphs[0].penX, 0);
	for (size_t i = 1; i < glyphs.size(); i++)
		EXPECT_EQ(glyphs[i].penX, glyphs[i - 1].penX + glyphs[i - 1].image->advance);
	// The length bounds the text, and so does a NUL.
	EXPECT_LT(engine.StringWidth(font, "Linkwright", 4), (float)advance);
	// 11 covers all the bytes (4 + NUL + 6), so only the NUL can stop the measuring after "Link".
	EXPECT_FLOAT_EQ(engine.StringWidth(font, "Link\0wright", 11), engine.StringWidth(font, "Link", 4));
	EXPECT_FLOAT_EQ(engine.StringWidth(font, nullptr, 5), 0.0f);
	EXPECT_FLOAT_EQ(engine.StringWidth(font, "abc", -1), 0.0f);
}

TEST(TextEngineTest, HeightsGrowWithSizeAndBoldIsWider)
{
	TextEngine& engine = TextEngine::Default();
	FontSpec small;
	small.size = 10;
	FontSpec large;
	large.size = 24;
	font_height smallHeight;
	font_height largeHeight;
	engine.GetHeight(small, &smallHeight);
	engine.GetHeight(large, &largeHeight);
	EXPECT_GT(smallHeight.ascent, 0);
	EXPECT_GT(smallHeight.descent, 0);
	EXPECT_GE(smallHeight.leading, 0);
	EXPECT_GT(largeHeight.ascent, smallHeight.ascent);
	EXPECT_GT(engine.StringWidth(large, "Width", 5), engine.StringWidth(small, "Width", 5));

	FontSpec bold;
	bold.style = "Bold";
	FontSpec regular;
	// Skips just the bold comparison; the expectations above have already run.
	if (!engine.HasScalableFace(regular))
		GTEST_SKIP() << "no scalable face installed; the built-in font has no bold";
	EXPECT_GT(engine.StringWidth(bold, "Preferred Application", 21),
		engine.StringWidth(regular, "Preferred Application", 21));
}

TEST(TextEngineTest, AbsurdSizesAndUnknownFamiliesStillMeasure)
{
	TextEngine& engine = TextEngine::Default();
	// NaN is false in every ordered comparison, so a plain range check on the size can let it
	// through.
	const float kSizes[] = {0.0f, -5.0f, 1e9f, __builtin_nanf("")};
	for (float size : kSizes) {
		FontSpec font;
		font.size = size;
		font_height height;
		engine.GetHeight(font, &height);
		EXPECT_GT(height.ascent, 0) << size;
		EXPECT_GT(engine.StringWidth(font, "x", 1), 0) << size;
	}
	FontSpec unknown;
	unknown.family = "No Such Family Anywhere";
	unknown.style = nullptr;
	EXPECT_GT(engine.StringWidth(unknown, "text", 4), 0);
}

// The stand-in for a machine without fonts: a pixel design for ASCII,
// boxes for the rest, blanks for spaces, metrics that grow with the size.
TEST(TextEngineTest, BuiltinFontDrawsItsDesignOnTheBaseline)
{
	// Coverage holds width values a row without padding; any value but 0 shows as '#'.
	auto picture = [](const GlyphImage& glyph) {
		std::string rows;
		for (int32 y = 0; y < glyph.rows; y++) {
			for (int32 x = 0; x < glyph.width; x++)
				rows += glyph.coverage[(size_t)y * glyph.width + x] != 0 ? '#' : '.';
			rows += '\n';
		}
		return rows;
	};
	GlyphImage letter;
	builtin_font_glyph(12, 'L', &letter);
	EXPECT_EQ(letter.advance, 6);
	// top counts the rows from the baseline up, so rows - top is what hangs below it: 0 for 'L', 2
	// for 'p'.
	EXPECT_EQ(letter.top, letter.rows);	// stands on the baseline
	EXPECT_EQ(picture(letter), "#....\n#....\n#....\n#....\n#....\n#....\n#####\n");

	GlyphImage descender;
	builtin_font_glyph(12, 'p', &descender);
	EXPECT_EQ(descender.rows - descender.top, 2);	// two rows below the baseline

	GlyphImage doubled;
	builtin_font_glyph(24, 'L', &doubled);
	// Twice the size doubles the 5 x 7 design and its advance of 6.
	EXPECT_EQ(doubled.width, 10);
	EXPECT_EQ(doubled.rows, 14);
	EXPECT_EQ(doubled.advance, 12);

	GlyphImage other;
	builtin_font_glyph(12, 0x20ac, &other);	// not in the design: a box
	// A row of the picture is 5 cells and a newline, so 6 characters: these are rows 0 and 1.
	EXPECT_EQ(picture(other).substr(0, 6), "#####\n");
	EXPECT_EQ(picture(other).substr(6, 6), "#...#\n");

	GlyphImage space;
	builtin_font_glyph(12, ' ', &space);
	EXPECT_EQ(space.advance, 6);
	EXPECT_TRUE(space.coverage.empty());

	font_height small = builtin_font_height(12);
	font_height large = builtin_font_height(24);
	EXPECT_GT(large.ascent, small.ascent);
	// The line metrics must have room for the glyphs: 7 rows above the baseline, 2 below.
	EXPECT_GE(small.ascent, (float)letter.rows);
	EXPECT_GE(small.descent, (float)(descender.rows - descender.top));
}

// BBitmap construction rules and pixel access, and the palette behind
// B_CMAP8.
#include <cmath>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include <Bitmap.h>

// Bounds include both edges, so a row has right - left + 1 pixels. Its bytes are rounded up to a
// multiple of four and multiplied by the number of rows: {0, 0, 4, 1} has 5 pixels, 8 bytes per
// row and 2 rows, thus 16 bytes.
TEST(BitmapTest, ValidBitmapsPadRowsToFourBytes)
{
	const struct {
		BRect bounds;
		color_space space;
		int32 bytesPerRow;
		int32 length;
	} kCases[] = {
		{{0, 0, 15, 15}, B_CMAP8, 16, 256},
		{{0, 0, 4, 1}, B_CMAP8, 8, 16},	// 5 pixels, padded to 8
		{{0, 0, 0, 0}, B_CMAP8, 4, 4},
		{{10, 10, 12, 10}, B_RGB32, 12, 12},
		{{0, 0, 1, 2}, B_RGBA32, 8, 24},
	};
	for (const auto& c : kCases) {
		BBitmap bitmap(c.bounds, c.space);
		ASSERT_EQ(bitmap.InitCheck(), B_OK);
		EXPECT_TRUE(bitmap.IsValid());
		EXPECT_NE(bitmap.Bits(), nullptr);
		EXPECT_EQ(bitmap.BytesPerRow(), c.bytesPerRow);
		EXPECT_EQ(bitmap.BitsLength(), c.length);
		EXPECT_EQ(bitmap.Bounds(), c.bounds);
		EXPECT_EQ(bitmap.ColorSpace(), c.space);
	}
}

// The cases cover bounds that are inverted, unset or not finite, colour spaces that cannot hold
// pixels, and sizes too large. The last needs 30001 * 30001 * 4 = 3600240004 bytes, more than an
// int32 length can express.
TEST(BitmapTest, InvalidBitmapsHaveNoBits)
{
	const struct {
		BRect bounds;
		color_space space;
	} kCases[] = {
		{{0, 0, -1, 5}, B_CMAP8},
		{{}, B_RGB32},
		{{0, 0, NAN, 5}, B_CMAP8},
		{{0, 0, INFINITY, 5}, B_CMAP8},
		{{0, 0, 15, 15}, B_NO_COLOR_SPACE},
		{{0, 0, 15, 15}, (color_space)0x1234},
		{{0, 0, 1e9f, 1e9f}, B_RGB32},
		{{0, 0, 30000, 30000}, B_RGBA32},	// each side fine, the whole too big
	};
	for (const auto& c : kCases) {
		BBitmap bitmap(c.bounds, c.space);
		EXPECT_NE(bitmap.InitCheck(), B_OK);
		EXPECT_FALSE(bitmap.IsValid());
		EXPECT_EQ(bitmap.Bits(), nullptr);
		EXPECT_EQ(bitmap.BitsLength(), 0);
		// Without bits, reading a pixel must still give an answer, and alpha 0 is the same one
		// that out-of-bounds positions get.
		EXPECT_EQ(bitmap.ColorAt(0, 0).alpha, 0);
		uint8 data[4] = {1, 2, 3, 4};
		bitmap.SetBits(data, 4, 0, c.space);	// must not crash
	}
}

// Each flag is set alone, so swapping the two bool arguments would fail the test.
TEST(BitmapTest, ConstructionFlagsAreKept)
{
	EXPECT_EQ(BBitmap(BRect(0, 0, 15, 15), B_CMAP8).Flags(), 0u);
	EXPECT_EQ(BBitmap(BRect(0, 0, 15, 15), B_CMAP8, true, false).Flags(),
		(uint32)BBitmap::B_BITMAP_ACCEPTS_VIEWS);
	EXPECT_EQ(BBitmap(BRect(0, 0, 15, 15), B_CMAP8, false, true).Flags(),
		(uint32)BBitmap::B_BITMAP_IS_CONTIGUOUS);
}

TEST(BitmapTest, ColorAtResolvesPaletteAndTransparency)
{
	// Three pixels fill a row padded to four bytes; SetBits below writes just the three.
	BBitmap bitmap(BRect(0, 0, 2, 0), B_CMAP8);
	uint8 pixels[3] = {index_for_color(make_color(255, 0, 0)), B_TRANSPARENT_MAGIC_CMAP8,
		index_for_color(make_color(216, 216, 216))};
	bitmap.SetBits(pixels, 3, 0, B_CMAP8);
	EXPECT_EQ(bitmap.ColorAt(0, 0), make_color(255, 0, 0));
	EXPECT_EQ(bitmap.ColorAt(1, 0).alpha, 0);
	EXPECT_EQ(bitmap.ColorAt(2, 0), make_color(216, 216, 216));
	EXPECT_EQ(bitmap.ColorAt(3, 0).alpha, 0);	// out of bounds
	EXPECT_EQ(bitmap.ColorAt(-1, 0).alpha, 0);
}

TEST(BitmapTest, SetBitsChecksSpaceAndLength)
{
	BBitmap bitmap(BRect(0, 0, 0, 1), B_RGBA32);	// 2 rows of 4 bytes
	const uint8 pixel[8] = {10, 20, 30, 40, 50, 60, 70, 80};
	bitmap.SetBits(pixel, 8, 0, B_CMAP8);	// wrong space: ignored
	// The rejected call leaves the pixel at zero, which also shows that a new bitmap starts
	// cleared.
	EXPECT_EQ(bitmap.ColorAt(0, 0), make_color(0, 0, 0, 0));
	bitmap.SetBits(pixel, 100, 4, B_RGBA32);	// too long: cut at the end
	EXPECT_EQ(bitmap.ColorAt(0, 0), make_color(0, 0, 0, 0));
	// Offset 4 is the start of row 1, and just 4 of the 100 bytes fit. Bytes 10, 20, 30, 40 are
	// stored as blue, green, red, alpha, so red reads as 30.
	EXPECT_EQ(bitmap.ColorAt(0, 1), make_color(30, 20, 10, 40));
	BBitmap rgb(BRect(0, 0, 0, 0), B_RGB32);
	rgb.SetBits(pixel, 4, 0, B_RGB32);
	EXPECT_EQ(rgb.ColorAt(0, 0), make_color(30, 20, 10, 255));	// no alpha in RGB32
}

namespace {

// The lowest index among the entries nearest to the colour, by the
// palette's weighting, searched over every entry but the transparent one.
uint8 FullSearchNearest(const color_map& map, rgb_color color)
{
	uint8 best = 0;
	int32 bestDistance = INT32_MAX;
	for (int32 index = 0; index < B_TRANSPARENT_MAGIC_CMAP8; index++) {
		const rgb_color& entry = map.color_list[index];
		int32 dr = entry.red - color.red;
		int32 dg = entry.green - color.green;
		int32 db = entry.blue - color.blue;
		// The largest possible sum is 255 * 255 * 9 = 585225, well within int32.
		int32 distance = dr * dr * 3 + dg * dg * 4 + db * db * 2;
		// The strict comparison keeps the earlier entry on a tie, which is what makes the lowest
		// index win. The maps must break ties the same way to agree.
		if (distance < bestDistance) {
			bestDistance = distance;
			best = (uint8)index;
		}
	}
	return best;
}

}	// namespace

TEST(BitmapTest, PaletteMapsAgreeWithAFullSearch)
{
	const color_map& map = *system_colors();
	// Widens 5 bits to 8 by repeating the top three bits below, so the ends of the range are
	// reached: 0 stays 0, 16 becomes 132 and 31 becomes 255.
	auto expand = [](int32 v) { return (uint8)((v << 3) | (v >> 2)); };
	int32 wrong = 0;
	// The map's key packs red in bits 10 to 14, green in 5 to 9 and blue in 0 to 4.
	for (int32 rgb15 = 0; rgb15 < 32768; rgb15++) {
		rgb_color color = make_color(expand((rgb15 >> 10) & 31), expand((rgb15 >> 5) & 31),
			expand(rgb15 & 31));
		// wrong rises on every mismatch, but just the first five are printed, so a broken map does
		// not flood the log and the total below stays exact.
		if (map.index_map[rgb15] != FullSearchNearest(map, color) && wrong++ < 5)
			ADD_FAILURE() << "15-bit colour " << rgb15 << " maps to " << (int)map.index_map[rgb15];
	}
	EXPECT_EQ(wrong, 0);
	for (int32 index = 0; index < B_TRANSPARENT_MAGIC_CMAP8; index++) {
		const rgb_color& entry = map.color_list[index];
		rgb_color inverse = make_color(255 - entry.red, 255 - entry.green, 255 - entry.blue);
		EXPECT_EQ(map.inversion_map[index], FullSearchNearest(map, inverse)) << index;
	}
	// The transparent entry has no inverse colour to search for; it must map to itself.
	EXPECT_EQ(map.inversion_map[B_TRANSPARENT_MAGIC_CMAP8], B_TRANSPARENT_MAGIC_CMAP8);
}

TEST(BitmapTest, PaletteFindsNearestAndNeverTransparent)
{
	const color_map* map = system_colors();
	ASSERT_NE(map, nullptr);
	EXPECT_EQ(map->color_list[B_TRANSPARENT_MAGIC_CMAP8].alpha, 0);
	const rgb_color kExact[] = {make_color(0, 0, 0), make_color(255, 255, 255),
		make_color(255, 0, 0), make_color(0, 102, 204), make_color(216, 216, 216)};
	for (rgb_color color : kExact) {
		uint8 index = index_for_color(color);
		// Dropping the low three bits compares at five bits per channel, the precision of
		// index_map's keys.
		EXPECT_EQ(map->color_list[index].red >> 3, color.red >> 3);
		EXPECT_EQ(map->color_list[index].green >> 3, color.green >> 3);
		EXPECT_EQ(map->color_list[index].blue >> 3, color.blue >> 3);
	}
	EXPECT_NE(index_for_color(B_TRANSPARENT_COLOR), B_TRANSPARENT_MAGIC_CMAP8);
	// A step of 97 samples the map across its range; being odd, it also varies the low blue bits
	// from one sample to the next.
	for (int32 rgb15 = 0; rgb15 < 32768; rgb15 += 97)
		EXPECT_NE(map->index_map[rgb15], B_TRANSPARENT_MAGIC_CMAP8);
	rgb_color black = map->color_list[0];
	EXPECT_EQ(map->color_list[map->inversion_map[0]], make_color(255, 255, 255));
	EXPECT_EQ(black, make_color(0, 0, 0));
}

// The palette alone is the maps' list of colours, entry for entry: the cube,
// the grey ramp, the interface's entries and the transparent one.
TEST(BitmapTest, ThePaletteAloneIsTheMapsColours)
{
	const rgb_color* palette = system_palette();
	ASSERT_NE(palette, nullptr);
	EXPECT_EQ(palette[0], make_color(0, 0, 0));
	// The cube is indexed as 36 * red + 6 * green + blue with levels 51 apart: levels 5, 2 and 1
	// give entry 193, which is 255, 102, 51.
	EXPECT_EQ(palette[36 * 5 + 6 * 2 + 1], make_color(255, 102, 51));
	EXPECT_EQ(palette[247], make_color(255, 255, 255));
	EXPECT_EQ(palette[248], make_color(216, 216, 216));
	EXPECT_EQ(palette[B_TRANSPARENT_MAGIC_CMAP8].alpha, 0);
	const color_map* map = system_colors();
	for (int32 index = 0; index < 256; index++)
		EXPECT_EQ(palette[index], map->color_list[index]) << index;
}

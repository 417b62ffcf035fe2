// IconPixels: a picture of the icon's size is taken pixel for pixel; a
// larger one is averaged down by area, weighted by alpha, so the colour of
// transparent pixels does not bleed into the shape; a picture that is not
// square is fitted and centred; the half-opaque rule of lw register holds.
#include <gtest/gtest.h>

#include <Framebuffer.h>
#include <GraphicsDefs.h>
#include <IconPixels.h>

namespace {

const uint32 kClear = 0x00000000;
const uint32 kRed = 0xffff0000;
const uint32 kBlue = 0xff0000ff;

Framebuffer Filled(int32 width, int32 height, uint32 pixel)
{
	Framebuffer picture(width, height);
	for (int32 y = 0; y < height; y++) {
		for (int32 x = 0; x < width; x++)
			picture.Row(y)[x] = pixel;
	}
	return picture;
}

uint8 Index(uint32 pixel)
{
	return index_for_color(make_color((pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff));
}

TEST(IconPixelsTest, APictureOfTheIconsSizeIsTakenPixelForPixel)
{
	Framebuffer picture = Filled(16, 16, kClear);
	picture.Row(0)[0] = kRed;
	picture.Row(15)[15] = kBlue;
	// 128 and more is opaque, less transparent, as lw register reads icons.
	picture.Row(3)[4] = 0x80336699;
	picture.Row(3)[5] = 0x7f336699;
	std::vector<uint8> bits = icon_from_pixels(picture, 16);
	ASSERT_EQ(bits.size(), 256u);
	EXPECT_EQ(bits[0], Index(kRed));
	EXPECT_EQ(bits[255], Index(kBlue));
	EXPECT_EQ(bits[3 * 16 + 4], Index(0xff336699));
	EXPECT_EQ(bits[3 * 16 + 5], B_TRANSPARENT_MAGIC_CMAP8);
	EXPECT_EQ(bits[1], B_TRANSPARENT_MAGIC_CMAP8);
}

TEST(IconPixelsTest, ALargerPictureIsAveragedDownByArea)
{
	// 64 x 64 to 16: each icon pixel covers a 4 x 4 block. The left half is
	// red, the right half blue; a block straddling nothing stays pure.
	Framebuffer picture = Filled(64, 64, kRed);
	for (int32 y = 0; y < 64; y++) {
		for (int32 x = 32; x < 64; x++)
			picture.Row(y)[x] = kBlue;
	}
	std::vector<uint8> bits = icon_from_pixels(picture, 16);
	for (int32 y = 0; y < 16; y++) {
		EXPECT_EQ(bits[y * 16 + 7], Index(kRed));
		EXPECT_EQ(bits[y * 16 + 8], Index(kBlue));
	}

	// 48 to 32 (1.5 source pixels each): a column of the result that
	// covers half a red and half a blue pixel is their mixture.
	Framebuffer stripes = Filled(48, 48, kRed);
	for (int32 y = 0; y < 48; y++) {
		for (int32 x = 0; x < 48; x += 2)
			stripes.Row(y)[x + 1] = kBlue;
	}
	std::vector<uint8> mixed = icon_from_pixels(stripes, 32);
	// Result column 0 covers source 0 (red) and half of 1 (blue), column 1
	// the other half of 1 and all of 2 (red): two parts red to one blue.
	// Column 2 covers 3 (blue) and half of 4 (red): the other way round.
	EXPECT_EQ(mixed[0], Index(0xffaa0055));
	EXPECT_EQ(mixed[1], Index(0xffaa0055));
	EXPECT_EQ(mixed[2], Index(0xff5500aa));
	EXPECT_NE(mixed[0], mixed[2]);
}

TEST(IconPixelsTest, TransparentPixelsLendNoColour)
{
	// A red dot in a transparent field whose hidden colour is white: what
	// the dot scales to is red, not pink, and the field stays transparent.
	Framebuffer picture = Filled(32, 32, 0x00ffffff);
	for (int32 y = 0; y < 2; y++) {
		for (int32 x = 0; x < 2; x++)
			picture.Row(y)[x] = kRed;
	}
	// A 2 x 2 block of the picture makes one icon pixel: three quarters of
	// this one are transparent, so it is less than half opaque.
	picture.Row(2)[2] = kRed;
	std::vector<uint8> bits = icon_from_pixels(picture, 16);
	EXPECT_EQ(bits[0], Index(kRed));
	EXPECT_EQ(bits[1 * 16 + 1], B_TRANSPARENT_MAGIC_CMAP8);
	EXPECT_EQ(bits[5 * 16 + 5], B_TRANSPARENT_MAGIC_CMAP8);
}

TEST(IconPixelsTest, APictureThatIsNotSquareIsFittedAndCentred)
{
	// 32 x 16 into 16: 16 x 8, rows 4 to 11, transparent above and below.
	std::vector<uint8> bits = icon_from_pixels(Filled(32, 16, kBlue), 16);
	for (int32 y = 0; y < 16; y++) {
		uint8 expected = y >= 4 && y < 12 ? Index(kBlue) : B_TRANSPARENT_MAGIC_CMAP8;
		EXPECT_EQ(bits[y * 16], expected) << "row " << y;
		EXPECT_EQ(bits[y * 16 + 15], expected) << "row " << y;
	}
	// A smaller picture is scaled up to fill the icon.
	std::vector<uint8> up = icon_from_pixels(Filled(8, 8, kRed), 32);
	EXPECT_EQ(up.front(), Index(kRed));
	EXPECT_EQ(up.back(), Index(kRed));
}

TEST(IconPixelsTest, NothingToMakeAnIconOfGivesNone)
{
	EXPECT_TRUE(icon_from_pixels(Framebuffer(), 16).empty());
	EXPECT_TRUE(icon_from_pixels(Filled(4, 4, kRed), 0).empty());
}

}	// namespace

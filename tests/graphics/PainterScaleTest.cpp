// The painter at a scale factor: logical pixels become their device blocks
// (rectangles, lines, the clip, patterns), text is rendered at the scaled
// size on the scaled baseline with the logical advance, and bitmaps are
// exact blocks at 2 and smoothly mixed at 1.5.
#include <string>

#include <gtest/gtest.h>

#include <Bitmap.h>
#include <Painter.h>
#include <TextEngine.h>

namespace {

const uint32 kWhite = 0xffffffff;
const uint32 kBlack = 0xff000000;

std::string Picture(const Framebuffer& pixels)
{
	std::string picture;
	for (int32 y = 0; y < pixels.Height(); y++) {
		for (int32 x = 0; x < pixels.Width(); x++)
			picture += pixels.Pixel(x, y) == kWhite ? '.' : '#';
		picture += '\n';
	}
	return picture;
}

PaintStyle Black()
{
	PaintStyle style;
	style.high = make_color(0, 0, 0);
	return style;
}

TEST(PainterScaleTest, LogicalPixelsBecomeTheirDeviceBlocks)
{
	// At 1.25 logical pixels 0..3 are device 0, 1-2, 3, 4.
	Framebuffer quarter(5, 1);
	BPainter quarterPainter(quarter, DeviceScale(1.25f));
	quarterPainter.FillRect(BRect(1, 0, 2, 0), B_SOLID_HIGH, Black());
	EXPECT_EQ(Picture(quarter), ".###.\n");

	// At 2: a rect from (1, 1) to (2, 1) and a one-pixel line, each pixel
	// a 2 x 2 block; the origin is logical too.
	Framebuffer two(8, 8);
	BPainter painter(two, DeviceScale(2));
	painter.SetOrigin(BPoint(1, 0));
	painter.FillRect(BRect(0, 1, 1, 1), B_SOLID_HIGH, Black());
	painter.StrokeLine(BPoint(-1, 3), BPoint(0, 3), B_SOLID_HIGH, Black());
	EXPECT_EQ(Picture(two),
		"........\n"
		"........\n"
		"..####..\n"
		"..####..\n"
		"........\n"
		"........\n"
		"####....\n"
		"####....\n");

	// The clip is logical: logical column 1 only.
	Framebuffer clipped(8, 2);
	BPainter clippedPainter(clipped, DeviceScale(2));
	clippedPainter.SetClip(PixelRect{1, 0, 1, 0});
	EXPECT_EQ(clippedPainter.Clip(), (PixelRect{1, 0, 1, 0}));
	clippedPainter.FillRect(BRect(0, 0, 3, 0), B_SOLID_HIGH, Black());
	EXPECT_EQ(Picture(clipped), "..##....\n..##....\n");

	// A pattern keeps its logical size: a checkerboard of 2 x 2 blocks.
	Framebuffer checked(4, 4);
	BPainter checkedPainter(checked, DeviceScale(2));
	PaintStyle style = Black();
	style.low = make_color(255, 255, 255);
	checkedPainter.FillRect(BRect(0, 0, 1, 1), B_MIXED_COLORS, style);
	EXPECT_EQ(Picture(checked), "##..\n##..\n..##\n..##\n");
}

TEST(PainterScaleTest, TextIsRenderedAtTheScaledSizeWithTheLogicalAdvance)
{
	const FontSpec font{"DejaVu Sans", "Book", 10.0f};
	const FontSpec doubled{"DejaVu Sans", "Book", 20.0f};
	auto inkRows = [](const Framebuffer& pixels, int32* top, int32* bottom) {
		*top = 1000;
		*bottom = -1;
		for (int32 y = 0; y < pixels.Height(); y++) {
			for (int32 x = 0; x < pixels.Width(); x++) {
				if (pixels.Pixel(x, y) != kWhite) {
					*top = std::min(*top, y);
					*bottom = std::max(*bottom, y);
				}
			}
		}
	};
	Framebuffer scaled(160, 60);
	BPainter painter(scaled, DeviceScale(2));
	float advance = painter.DrawString(font, "HIL", 3, BPoint(3, 20), Black());
	EXPECT_FLOAT_EQ(advance, TextEngine::Default().StringWidth(font, "HIL", 3));
	// The same pixels as the text drawn at twice the size on the doubled
	// baseline, unscaled: rendered, not stretched.
	Framebuffer direct(160, 60);
	BPainter directPainter(direct);
	directPainter.DrawString(doubled, "HIL", 3, BPoint(6, 40), Black());
	for (int32 y = 0; y < scaled.Height(); y++) {
		for (int32 x = 0; x < scaled.Width(); x++)
			ASSERT_EQ(scaled.Pixel(x, y), direct.Pixel(x, y)) << x << ", " << y;
	}
	int32 top;
	int32 bottom;
	inkRows(scaled, &top, &bottom);
	EXPECT_EQ(bottom, 39);	// the row above the device baseline
	// A capital of a 10-pixel face is 7 or 8 pixels; at 2, twice that.
	EXPECT_GE(bottom - top + 1, 14);
	EXPECT_LE(bottom - top + 1, 16);
}

TEST(PainterScaleTest, BitmapsAreBlocksAtTwoAndMixedAtOneAndAHalf)
{
	// Black, white / white, black.
	BBitmap bitmap(BRect(0, 0, 1, 1), B_CMAP8);
	ASSERT_EQ(bitmap.InitCheck(), B_OK);
	uint8 black = index_for_color(make_color(0, 0, 0));
	uint8 white = index_for_color(make_color(255, 255, 255));
	const uint8 rows[8] = {black, white, 0, 0, white, black, 0, 0};
	bitmap.SetBits(rows, 8, 0, B_CMAP8);
	BitmapPixels source;
	source.bits = static_cast<const uint8*>(bitmap.Bits());
	source.width = 2;
	source.height = 2;
	source.bytesPerRow = bitmap.BytesPerRow();
	source.space = B_CMAP8;
	source.palette = system_colors()->color_list;
	PaintStyle style;
	style.mode = B_OP_OVER;

	Framebuffer two(4, 4);
	BPainter painter(two, DeviceScale(2));
	painter.DrawBitmap(source, BRect(0, 0, 1, 1), BRect(0, 0, 1, 1), style);
	EXPECT_EQ(Picture(two), "##..\n##..\n..##\n..##\n");

	// At 1.5 the 2 x 2 logical pixels are 3 x 3 device pixels: the corners
	// are the source's, the middle row and column mix both halves.
	Framebuffer half(3, 3);
	BPainter halfPainter(half, DeviceScale(1.5f));
	halfPainter.DrawBitmap(source, BRect(0, 0, 1, 1), BRect(0, 0, 1, 1), style);
	EXPECT_EQ(half.Pixel(0, 0), kBlack);
	EXPECT_EQ(half.Pixel(2, 0), kWhite);
	EXPECT_EQ(half.Pixel(0, 2), kWhite);
	EXPECT_EQ(half.Pixel(2, 2), kBlack);
	// Half black and half white (within the rounding of 127.5): the middle
	// a quarter of each source pixel, the edges' middles half of each.
	for (BPoint middle : {BPoint(1, 1), BPoint(1, 0), BPoint(0, 1), BPoint(2, 1), BPoint(1, 2)}) {
		uint32 pixel = half.Pixel((int32)middle.x, (int32)middle.y);
		EXPECT_NEAR((int)(pixel & 0xff), 128, 1) << middle.x << ", " << middle.y;
		EXPECT_EQ(pixel & 0xff, (pixel >> 16) & 0xff);
	}
}

}	// namespace

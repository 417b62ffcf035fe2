// The painter's pixel rules on tiny framebuffers: inclusive edges, the clip
// and translation, no write outside the framebuffer whatever the input, the
// drawing modes, bitmaps at their left-top and text on its baseline; and at
// a scale factor, logical pixels as device blocks (rectangles, lines, the
// clip, patterns), text rendered at the scaled size on the scaled baseline
// with the logical advance, bitmaps as exact blocks at 2 and mixed at 1.5.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include <Bitmap.h>
#include <Painter.h>
#include <TextEngine.h>

namespace {

const uint32 kWhite = 0xffffffff;
const uint32 kBlack = 0xff000000;

// The framebuffer as rows of '#' (not white) and '.' (white).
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
	style.low = make_color(255, 255, 255);
	return style;
}

// The pixels of a 2 x 2 CMAP8 bitmap as the painter reads them.
BitmapPixels TwoByTwo(const BBitmap& bitmap)
{
	BitmapPixels source;
	source.bits = static_cast<const uint8*>(bitmap.Bits());
	source.width = 2;
	source.height = 2;
	source.bytesPerRow = bitmap.BytesPerRow();
	source.space = B_CMAP8;
	source.palette = system_colors()->color_list;
	return source;
}

}	// namespace

TEST(PainterTest, FillRectCoversBothEdges)
{
	const struct {
		BRect rect;
		const char* picture;
	} kCases[] = {
		{{1, 1, 3, 2}, ".....\n.###.\n.###.\n.....\n"},
		{{0, 0, 0, 0}, "#....\n.....\n.....\n.....\n"},
		{{3.6f, 2.6f, 4.4f, 3.4f}, ".....\n.....\n.....\n....#\n"},	// rounds to (4, 3)
		{{-10, -10, 1, 0}, "##...\n.....\n.....\n.....\n"},
		{{2, 1, 1, 2}, ".....\n.....\n.....\n.....\n"},	// inverted: nothing
		{{}, ".....\n.....\n.....\n.....\n"},
	};
	for (const auto& c : kCases) {
		Framebuffer pixels(5, 4);
		BPainter painter(pixels);
		painter.FillRect(c.rect, B_SOLID_HIGH, Black());
		EXPECT_EQ(Picture(pixels), c.picture) << c.rect.left << "," << c.rect.top;
	}
}

TEST(PainterTest, StrokesAndTrianglesCoverTheirEndPoints)
{
	Framebuffer pixels(5, 4);
	BPainter painter(pixels);
	painter.StrokeRect(BRect(0, 0, 4, 3), B_SOLID_HIGH, Black());
	EXPECT_EQ(Picture(pixels), "#####\n#...#\n#...#\n#####\n");

	Framebuffer lines(5, 4);
	BPainter linePainter(lines);
	linePainter.StrokeLine(BPoint(1, 0), BPoint(3, 0), B_SOLID_HIGH, Black());
	linePainter.StrokeLine(BPoint(0, 1), BPoint(2, 3), B_SOLID_HIGH, Black());
	EXPECT_EQ(Picture(lines), ".###.\n#....\n.#...\n..#..\n");

	Framebuffer triangle(5, 4);
	BPainter trianglePainter(triangle);
	trianglePainter.FillTriangle(BPoint(0, 0), BPoint(3, 0), BPoint(0, 3), B_SOLID_HIGH, Black());
	EXPECT_EQ(Picture(triangle), "####.\n###..\n##...\n#....\n");
}

TEST(PainterTest, TranslationAndClipBoundEveryCall)
{
	Framebuffer pixels(6, 6);
	BPainter painter(pixels);
	painter.SetOrigin(BPoint(2, 1));
	painter.SetClip(PixelRect{1, 1, 4, 3});
	painter.FillRect(BRect(0, 0, 100, 100), B_SOLID_HIGH, Black());
	EXPECT_EQ(Picture(pixels), "......\n..###.\n..###.\n..###.\n......\n......\n");
	// A clip larger than the framebuffer is cut to it.
	painter.SetClip(PixelRect{-100, -100, 100, 100});
	EXPECT_EQ(painter.Clip(), pixels.Extent());
}

TEST(PainterTest, NoCoordinateWritesOutsideTheClip)
{
	const float kNaN = NAN;
	const float kHuge = 1e30f;
	Framebuffer pixels(6, 6);
	BPainter painter(pixels);
	painter.SetClip(PixelRect{1, 1, 4, 4});
	PaintStyle style = Black();
	const BRect kRects[] = {{kNaN, 0, 3, 3}, {0, 0, kNaN, kNaN}, {-kHuge, -kHuge, kHuge, kHuge},
		{kHuge, kHuge, kHuge, kHuge}, {-kHuge, 2, -kHuge + 1, 3}, {0, 0, INFINITY, 3}};
	for (BRect rect : kRects) {
		painter.FillRect(rect, B_SOLID_HIGH, style);
		painter.StrokeRect(rect, B_SOLID_HIGH, style);
		painter.StrokeLine(rect.LeftTop(), rect.RightBottom(), B_SOLID_HIGH, style);
		painter.FillTriangle(rect.LeftTop(), rect.RightBottom(), rect.LeftBottom(), B_SOLID_HIGH,
			style);
		BitmapPixels none;
		painter.DrawBitmap(none, BRect(0, 0, 1, 1), rect, style);
	}
	style.penSize = kNaN;
	painter.StrokeLine(BPoint(-kHuge, -kHuge), BPoint(kHuge, kHuge), B_SOLID_HIGH, style);
	style.penSize = 1e9f;
	painter.StrokeLine(BPoint(0, 0), BPoint(5, 5), B_SOLID_HIGH, style);
	painter.SetOrigin(BPoint(kNaN, kHuge));
	painter.DrawString(FontSpec(), "Text", 4, BPoint(kNaN, kNaN), style);
	for (int32 y = 0; y < 6; y++) {
		for (int32 x = 0; x < 6; x++) {
			bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 4;
			if (!inside) {
				EXPECT_EQ(pixels.Pixel(x, y), kWhite) << x << "," << y;
			}
		}
	}
	EXPECT_EQ(pixels.Pixel(2, 2), kBlack);	// the huge rect filled the clip
}

TEST(PainterTest, DrawingModes)
{
	const uint32 kBackground = 0xff408020;	// r 64, g 128, b 32
	const struct {
		drawing_mode mode;
		rgb_color high;
		uint32 expected;
	} kCases[] = {
		{B_OP_COPY, {200, 100, 0, 255}, 0xffc86400},
		{B_OP_COPY, {200, 100, 0, 0}, 0xffc86400},	// copy ignores alpha
		{B_OP_OVER, {200, 100, 0, 255}, 0xffc86400},
		{B_OP_OVER, B_TRANSPARENT_COLOR, kBackground},
		{B_OP_OVER, {200, 100, 0, 0}, kBackground},
		{B_OP_ERASE, {200, 100, 0, 255}, 0xff0000ff},	// the low colour
		{B_OP_INVERT, {200, 100, 0, 255}, 0xffbf7fdf},
		{B_OP_ALPHA, {0, 0, 0, 128}, 0xff204010},
		{B_OP_ALPHA, {0, 0, 0, 0}, kBackground},
		{B_OP_ADD, {250, 0, 0, 255}, 0xffff8020},
		{B_OP_MIN, {0, 255, 255, 255}, 0xff008020},
	};
	for (const auto& c : kCases) {
		Framebuffer pixels(2, 1);
		pixels.Row(0)[0] = kBackground;
		pixels.Row(0)[1] = kBackground;
		BPainter painter(pixels);
		PaintStyle style;
		style.mode = c.mode;
		style.high = c.high;
		style.low = make_color(0, 0, 255);
		painter.FillRect(BRect(0, 0, 0, 0), B_SOLID_HIGH, style);
		EXPECT_EQ(pixels.Pixel(0, 0), c.expected) << "mode " << c.mode;
		EXPECT_EQ(pixels.Pixel(1, 0), kBackground);
	}
}

TEST(PainterTest, PatternsChooseHighOrLowPerPixel)
{
	Framebuffer pixels(4, 2);
	BPainter painter(pixels);
	PaintStyle style = Black();
	painter.FillRect(BRect(0, 0, 3, 1), B_MIXED_COLORS, style);
	EXPECT_EQ(Picture(pixels), "#.#.\n.#.#\n");
	Framebuffer low(2, 1);
	BPainter lowPainter(low);
	style.low = make_color(0, 0, 255);
	lowPainter.FillRect(BRect(0, 0, 1, 0), B_SOLID_LOW, style);
	EXPECT_EQ(low.Pixel(1, 0), 0xff0000ffu);
}

TEST(PainterTest, BitmapsLandAtTheirLeftTopAndOverKeepsTheBackground)
{
	// A 2 x 2 CMAP8 bitmap: black, transparent / transparent, black.
	BBitmap bitmap(BRect(0, 0, 1, 1), B_CMAP8);
	ASSERT_EQ(bitmap.InitCheck(), B_OK);
	uint8 black = index_for_color(make_color(0, 0, 0));
	const uint8 rows[8] = {black, B_TRANSPARENT_MAGIC_CMAP8, 0, 0, B_TRANSPARENT_MAGIC_CMAP8, black,
		0, 0};
	bitmap.SetBits(rows, 8, 0, B_CMAP8);
	BitmapPixels source = TwoByTwo(bitmap);

	Framebuffer over(5, 4);
	BPainter overPainter(over);
	PaintStyle style;
	style.mode = B_OP_OVER;
	overPainter.SetOrigin(BPoint(1, 0));	// a view at x 1
	overPainter.DrawBitmap(source, BRect(0, 0, 1, 1), BRect(2, 1, 3, 2), style);
	EXPECT_EQ(Picture(over), ".....\n...#.\n....#\n.....\n");

	Framebuffer copy(5, 4);
	BPainter copyPainter(copy);
	style.mode = B_OP_COPY;
	copyPainter.DrawBitmap(source, BRect(0, 0, 1, 1), BRect(0, 0, 1, 1), style);
	EXPECT_EQ(copy.Pixel(0, 0), kBlack);
	EXPECT_EQ(copy.Pixel(1, 0), 0xff777477u);	// the transparent entry's colour, copied

	// Scaled to twice its size.
	Framebuffer scaled(5, 4);
	BPainter scaledPainter(scaled);
	style.mode = B_OP_OVER;
	scaledPainter.DrawBitmap(source, BRect(0, 0, 1, 1), BRect(0, 0, 3, 3), style);
	EXPECT_EQ(Picture(scaled), "##...\n##...\n..##.\n..##.\n");
}

TEST(PainterTest, RGBABitmapsBlendByAlpha)
{
	const uint8 pixels[8] = {0, 0, 255, 255, 0, 0, 255, 0};	// opaque red, transparent red
	BitmapPixels source;
	source.bits = pixels;
	source.width = 2;
	source.height = 1;
	source.bytesPerRow = 8;
	source.space = B_RGBA32;
	Framebuffer target(2, 1);
	BPainter painter(target);
	PaintStyle style;
	style.mode = B_OP_ALPHA;
	painter.DrawBitmap(source, BRect(0, 0, 1, 0), BRect(0, 0, 1, 0), style);
	EXPECT_EQ(target.Pixel(0, 0), 0xffff0000u);
	EXPECT_EQ(target.Pixel(1, 0), kWhite);
	source.space = B_RGB32;	// the same bytes, alpha ignored
	painter.DrawBitmap(source, BRect(0, 0, 1, 0), BRect(0, 0, 1, 0), style);
	EXPECT_EQ(target.Pixel(1, 0), 0xffff0000u);
}

TEST(PainterTest, TextSitsOnItsBaseline)
{
	// The face and size of the interface kit's plain font.
	const FontSpec font{"DejaVu Sans", "Book", 10.0f};
	font_height height;
	TextEngine::Default().GetHeight(font, &height);
	const int32 kBaseline = 20;
	const int32 kStart = 3;
	Framebuffer pixels(80, 30);
	BPainter painter(pixels);
	float advance = painter.DrawString(font, "HIL", 3, BPoint(kStart, kBaseline), Black());
	EXPECT_FLOAT_EQ(advance, TextEngine::Default().StringWidth(font, "HIL", 3));
	int32 inkTop = 1000;
	int32 inkBottom = -1;
	int32 inkLeft = 1000;
	int32 inkRight = -1;
	for (int32 y = 0; y < pixels.Height(); y++) {
		for (int32 x = 0; x < pixels.Width(); x++) {
			if (pixels.Pixel(x, y) == kWhite)
				continue;
			inkTop = std::min(inkTop, y);
			inkBottom = std::max(inkBottom, y);
			inkLeft = std::min(inkLeft, x);
			inkRight = std::max(inkRight, x);
		}
	}
	ASSERT_GE(inkBottom, 0) << "no ink";
	EXPECT_EQ(inkBottom, kBaseline - 1);	// capitals stand on the baseline
	EXPECT_GE(inkTop, kBaseline - (int32)height.ascent);
	EXPECT_GE(inkLeft, kStart);
	EXPECT_LT(inkRight, kStart + (int32)advance);

	// A descender goes below the baseline, by no more than the descent.
	Framebuffer descender(40, 30);
	BPainter descenderPainter(descender);
	descenderPainter.DrawString(font, "g", 1, BPoint(2, kBaseline), Black());
	int32 lowest = -1;
	for (int32 y = 0; y < descender.Height(); y++) {
		for (int32 x = 0; x < descender.Width(); x++) {
			if (descender.Pixel(x, y) != kWhite)
				lowest = std::max(lowest, y);
		}
	}
	EXPECT_GE(lowest, kBaseline);
	EXPECT_LT(lowest, kBaseline + (int32)height.descent);
}

// At a scale factor.

TEST(PainterTest, LogicalPixelsBecomeTheirDeviceBlocks)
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

TEST(PainterTest, TextIsRenderedAtTheScaledSizeWithTheLogicalAdvance)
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

TEST(PainterTest, BitmapsAreBlocksAtTwoAndMixedAtOneAndAHalf)
{
	// Black, white / white, black.
	BBitmap bitmap(BRect(0, 0, 1, 1), B_CMAP8);
	ASSERT_EQ(bitmap.InitCheck(), B_OK);
	uint8 black = index_for_color(make_color(0, 0, 0));
	uint8 white = index_for_color(make_color(255, 255, 255));
	const uint8 rows[8] = {black, white, 0, 0, white, black, 0, 0};
	bitmap.SetBits(rows, 8, 0, B_CMAP8);
	BitmapPixels source = TwoByTwo(bitmap);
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

// Pixel rectangles: how a BRect becomes pixels, and framebuffer copies.
#include <cmath>

#include <gtest/gtest.h>

#include <Framebuffer.h>

TEST(FramebufferTest, RectsRoundToInclusivePixels)
{
	const struct {
		BRect rect;
		PixelRect pixels;
	} kCases[] = {
		{{0, 0, 0, 0}, {0, 0, 0, 0}},
		{{1, 2, 3, 4}, {1, 2, 3, 4}},
		{{0.4f, 0.6f, 2.4f, 2.6f}, {0, 1, 2, 3}},
		{{-3, -3, -1, -1}, {-3, -3, -1, -1}},
		{{-1e30f, 0, 1e30f, 0}, {-(1 << 24), 0, 1 << 24, 0}},
	};
	// Each edge is rounded to the nearest integer by itself, so 0.4 becomes 0 and 0.6 becomes 1.
	// Huge finite edges are clamped to 2^24 either way.
	for (const auto& c : kCases)
		EXPECT_EQ(pixel_rect_for(c.rect), c.pixels);

	// Unlike huge finite values, an infinite or NaN edge empties the whole rectangle.
	const BRect kEmpty[] = {BRect(), BRect(5, 0, 4, 0), BRect(NAN, 0, 1, 1),
		BRect(0, 0, INFINITY, 1), BRect(0, -INFINITY, 1, 1)};
	for (BRect rect : kEmpty)
		EXPECT_TRUE(pixel_rect_for(rect).IsEmpty());
}

TEST(FramebufferTest, IntersectUnionAndCopy)
{
	PixelRect a{0, 0, 3, 3};
	PixelRect b{2, 2, 5, 5};
	EXPECT_EQ(a.Intersect(b), (PixelRect{2, 2, 3, 3}));
	EXPECT_EQ(a.Union(b), (PixelRect{0, 0, 5, 5}));
	EXPECT_TRUE(a.Intersect(PixelRect{4, 4, 5, 5}).IsEmpty());
	// An empty rectangle adds nothing to a union.
	EXPECT_EQ(PixelRect{}.Union(b), b);

	Framebuffer source(4, 4);
	Framebuffer target(3, 3);
	for (int32 y = 0; y < 4; y++) {
		for (int32 x = 0; x < 4; x++)
			source.Row(y)[x] = (uint32)(y * 4 + x);
	}
	// Pixels keep their coordinates when copied: (1, 1) holds 1 * 4 + 1 = 5. Pixel (0, 0) lies
	// outside the rectangle and keeps the white a new framebuffer starts with.
	target.CopyFrom(source, PixelRect{1, 1, 10, 10});	// clipped to both
	EXPECT_EQ(target.Pixel(0, 0), 0xffffffffu);
	EXPECT_EQ(target.Pixel(1, 1), 5u);
	EXPECT_EQ(target.Pixel(2, 2), 10u);
	EXPECT_EQ(target.Pixel(3, 3), 0u);	// outside
	EXPECT_EQ(target.Pixel(-1, 0), 0u);
}

// Points and rectangles: inclusive edges, intersection and union, offsets.
#include <cmath>

#include <gtest/gtest.h>

#include <Rect.h>

// Checks BRect and BPoint arithmetic on literal coordinates. The edges belong to the rectangle, so
// a width is right minus left, and rectangles that share just an edge or corner still intersect.
TEST(GeometryTest, WidthAndHeightAreEdgeDifferences)
{
	BRect rect(10, 20, 30, 25);
	EXPECT_FLOAT_EQ(rect.Width(), 20);
	EXPECT_FLOAT_EQ(rect.Height(), 5);
	EXPECT_EQ(rect.IntegerWidth(), 20);
	EXPECT_TRUE(BRect(3, 3, 3, 3).IsValid());	// one pixel
	EXPECT_FALSE(BRect().IsValid());
	EXPECT_FALSE(BRect(0, 0, -1, 5).IsValid());
	// Comparisons with NaN are false, so validity must be tested as left <= right, not as the
	// absence of left > right.
	EXPECT_FALSE(BRect(NAN, 0, 5, 5).IsValid());
}

TEST(GeometryTest, IntersectionAndUnion)
{
	const struct {
		BRect a;
		BRect b;
		bool intersects;
		BRect intersection;
		BRect unionRect;
	} kCases[] = {
		{{0, 0, 10, 10}, {5, 5, 20, 20}, true, {5, 5, 10, 10}, {0, 0, 20, 20}},
		{{0, 0, 10, 10}, {10, 10, 12, 12}, true, {10, 10, 10, 10}, {0, 0, 12, 12}},
		{{0, 0, 10, 10}, {11, 0, 12, 10}, false, {11, 0, 10, 10}, {0, 0, 12, 10}},
		{{0, 0, 10, 10}, {}, false, {0, 0, -1, -1}, {0, 0, 10, 10}},
	};
	for (const auto& c : kCases) {
		EXPECT_EQ(c.a.Intersects(c.b), c.intersects);
		EXPECT_EQ(c.b.Intersects(c.a), c.intersects);
		BRect meet = c.a & c.b;
		EXPECT_EQ(meet.IsValid(), c.intersects);
		// For rectangles that do not meet, just the invalidity of the result is checked, not its
		// edges.
		if (c.intersects) {
			EXPECT_EQ(meet, c.intersection);
		}
		EXPECT_EQ(c.a | c.b, c.unionRect);
		EXPECT_EQ(c.b | c.a, c.unionRect);
	}
}

TEST(GeometryTest, ContainsIsInclusive)
{
	BRect rect(0, 0, 9, 9);
	EXPECT_TRUE(rect.Contains(BPoint(0, 0)));
	EXPECT_TRUE(rect.Contains(BPoint(9, 9)));
	EXPECT_FALSE(rect.Contains(BPoint(9.5f, 9)));
	EXPECT_FALSE(rect.Contains(BPoint(-0.1f, 0)));
	EXPECT_TRUE(rect.Contains(BRect(0, 0, 9, 9)));
	EXPECT_FALSE(rect.Contains(BRect(0, 0, 10, 9)));
	// The default edges 0, 0, -1, -1 would all pass the edge comparisons, so an invalid rectangle
	// must be refused separately.
	EXPECT_FALSE(rect.Contains(BRect()));
}

TEST(GeometryTest, OffsetsAndInsets)
{
	BRect rect(1, 2, 11, 22);
	EXPECT_EQ(rect.OffsetByCopy(5, -2), BRect(6, 0, 16, 20));
	EXPECT_EQ(rect.OffsetToCopy(0, 0), BRect(0, 0, 10, 20));
	// Both sides move inward: 1+2, 2+3, 11-2 and 22-3.
	EXPECT_EQ(rect.InsetByCopy(2, 3), BRect(3, 5, 9, 19));
	EXPECT_EQ(rect.LeftBottom(), BPoint(1, 22));
	EXPECT_EQ(rect.RightTop(), BPoint(11, 2));
	BPoint p(3, 4);
	p += BPoint(1, 1);
	EXPECT_EQ(p, BPoint(4, 5));
	EXPECT_EQ(p - BPoint(4, 5), B_ORIGIN);
}

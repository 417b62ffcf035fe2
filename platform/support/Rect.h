// BRect: a rectangle (left, top, right, bottom) whose edges are inclusive:
// Width() is right - left, so a rect of width 0 still covers one pixel
// column. A rect with right < left or bottom < top is invalid (empty).
#pragma once

#include <algorithm>

#include "Point.h"

class BRect {
public:
	float left;
	float top;
	float right;
	float bottom;

	// The default rect is invalid because right (-1) lies below left (0). It can therefore start a
	// union: operator| skips it and returns the first valid rect.
	constexpr BRect() : left(0), top(0), right(-1), bottom(-1) {}
	constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
	constexpr BRect(BPoint leftTop, BPoint rightBottom)
		: left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y) {}

	void Set(float l, float t, float r, float b) { left = l; top = t; right = r; bottom = b; }

	float Width() const { return right - left; }
	float Height() const { return bottom - top; }
	// The cast drops the fraction: a width of 10.7 gives 10. The inclusive edges cover one column
	// more than this number.
	int32 IntegerWidth() const { return (int32)(right - left); }
	int32 IntegerHeight() const { return (int32)(bottom - top); }
	bool IsValid() const { return left <= right && top <= bottom; }

	BPoint LeftTop() const { return BPoint(left, top); }
	BPoint RightBottom() const { return BPoint(right, bottom); }
	BPoint LeftBottom() const { return BPoint(left, bottom); }
	BPoint RightTop() const { return BPoint(right, top); }

	void SetLeftTop(BPoint p) { left = p.x; top = p.y; }
	void SetRightBottom(BPoint p) { right = p.x; bottom = p.y; }

	BRect& OffsetBy(float dx, float dy) { left += dx; right += dx; top += dy; bottom += dy; return *this; }
	BRect& OffsetBy(BPoint d) { return OffsetBy(d.x, d.y); }
	// Moving by the difference keeps the size: (10, 10, 30, 20) moved to (0, 0) shifts by -10 and
	// becomes (0, 0, 20, 10).
	BRect& OffsetTo(float x, float y) { return OffsetBy(x - left, y - top); }
	BRect& OffsetTo(BPoint p) { return OffsetTo(p.x, p.y); }
	BRect OffsetByCopy(float dx, float dy) const { BRect r(*this); return r.OffsetBy(dx, dy); }
	BRect OffsetByCopy(BPoint d) const { return OffsetByCopy(d.x, d.y); }
	BRect OffsetToCopy(float x, float y) const { BRect r(*this); return r.OffsetTo(x, y); }
	BRect OffsetToCopy(BPoint p) const { return OffsetToCopy(p.x, p.y); }

	// Positive values shrink and negative ones grow. Too large an inset makes the rect invalid:
	// (0, 0, 10, 10) inset by 6 gives (6, 6, 4, 4).
	BRect& InsetBy(float dx, float dy) { left += dx; right -= dx; top += dy; bottom -= dy; return *this; }
	BRect& InsetBy(BPoint d) { return InsetBy(d.x, d.y); }
	BRect InsetByCopy(float dx, float dy) const { BRect r(*this); return r.InsetBy(dx, dy); }

	bool Contains(BPoint p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
	bool Contains(const BRect& r) const
	{
		// An invalid r is never contained. This rect needs no test of its own, since edges that
		// enclose a valid r are in order themselves.
		return r.IsValid() && r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
	}
	bool Intersects(const BRect& r) const
	{
		// Edges are inclusive, so (0, 0, 10, 10) and (10, 0, 20, 10) intersect in column 10.
		return IsValid() && r.IsValid() && r.left <= right && r.right >= left && r.top <= bottom
			&& r.bottom >= top;
	}

	// Intersection; invalid when the two do not meet.
	BRect operator&(const BRect& r) const
	{
		// (0, 0, 10, 10) with (20, 0, 30, 10) gives left 20 and right 10, which IsValid rejects.
		return BRect(std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
			std::min(bottom, r.bottom));
	}
	// Smallest rect that holds both; an invalid operand is ignored.
	BRect operator|(const BRect& r) const
	{
		// When both are invalid, the result is r, still invalid.
		if (!IsValid())
			return r;
		if (!r.IsValid())
			return *this;
		return BRect(std::min(left, r.left), std::min(top, r.top), std::max(right, r.right),
			std::max(bottom, r.bottom));
	}

	bool operator==(const BRect& r) const
	{
		// Compares the edges exactly, so two invalid rects with different edges are unequal.
		return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
	}
	bool operator!=(const BRect& r) const { return !(*this == r); }
};

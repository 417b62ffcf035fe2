// BPoint: a point in a view's, window's or the screen's coordinates.
#pragma once

#include "SupportDefs.h"

class BPoint {
public:
	float x;
	float y;

	constexpr BPoint() : x(0), y(0) {}
	constexpr BPoint(float px, float py) : x(px), y(py) {}

	void Set(float px, float py) { x = px; y = py; }
	BPoint operator+(const BPoint& other) const { return BPoint(x + other.x, y + other.y); }
	BPoint operator-(const BPoint& other) const { return BPoint(x - other.x, y - other.y); }
	BPoint& operator+=(const BPoint& other) { x += other.x; y += other.y; return *this; }
	BPoint& operator-=(const BPoint& other) { x -= other.x; y -= other.y; return *this; }
	// Exact comparison without tolerance: points whose arithmetic rounded differently are unequal.
	bool operator==(const BPoint& other) const { return x == other.x && y == other.y; }
	bool operator!=(const BPoint& other) const { return !(*this == other); }
};

// A const at namespace scope has internal linkage, so including this header in several source
// files causes no duplicate definition.
const BPoint B_ORIGIN(0, 0);

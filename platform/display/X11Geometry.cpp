// X11Geometry: rounding, scaling and clamping to the protocol's numbers.
#include "X11Geometry.h"

#include <algorithm>
#include <cmath>

namespace {

const long kLowestPosition = -32768;
const long kHighestPosition = 32767;
const long kLargestSize = 32767;
// Logical numbers are clamped far beyond the protocol before they are
// scaled, so that nothing overflows on the way.
const long kLogicalLimit = 1 << 24;

// To the nearest pixel, within low..high (clamped in float first, so nothing
// overflows on the way to an integer); NaN gives low.
long ProtocolNumber(float value, long low, long high)
{
	if (std::isnan(value))
		return low;
	return std::lround(std::clamp(value, (float)low, (float)high));
}

}	// namespace

int XPosition(float coordinate, DeviceScale scale)
{
	long logical = ProtocolNumber(coordinate, -kLogicalLimit, kLogicalLimit);
	return (int)std::clamp<long>(scale.Edge((int32)logical), kLowestPosition, kHighestPosition);
}

unsigned int XSize(float size, DeviceScale scale)
{
	long logical = ProtocolNumber(size + 1, 1, kLogicalLimit);
	return (unsigned int)std::clamp<long>(scale.Count((int32)logical), 1, kLargestSize);
}

ProtocolGeometry GeometryOf(BRect frame, DeviceScale scale)
{
	return {XPosition(frame.left, scale), XPosition(frame.top, scale),
		XSize(frame.Width(), scale), XSize(frame.Height(), scale)};
}

BRect FrameOf(const ProtocolGeometry& geometry, DeviceScale scale)
{
	int32 left = scale.LogicalLength((float)geometry.x);
	int32 top = scale.LogicalLength((float)geometry.y);
	// At least one logical pixel, as X's sizes are at least one.
	int32 width = std::max(scale.LogicalLength((float)geometry.width), 1);
	int32 height = std::max(scale.LogicalLength((float)geometry.height), 1);
	return BRect(left, top, left + width - 1, top + height - 1);
}

BPoint LogicalPoint(int x, int y, DeviceScale scale)
{
	return BPoint(scale.Logical(x), scale.Logical(y));
}

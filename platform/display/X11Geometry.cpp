// X11Geometry: rounding and clamping to the protocol's numbers.
#include "X11Geometry.h"

#include <algorithm>
#include <cmath>

namespace {

const long kLowestPosition = -32768;
const long kHighestPosition = 32767;
const long kLargestSize = 32767;

// To the nearest pixel, within low..high (clamped in float first, so nothing
// overflows on the way to an integer); NaN gives low.
long ProtocolNumber(float value, long low, long high)
{
	if (std::isnan(value))
		return low;
	return std::lround(std::clamp(value, (float)low, (float)high));
}

}	// namespace

int XPosition(float coordinate)
{
	return (int)ProtocolNumber(coordinate, kLowestPosition, kHighestPosition);
}

unsigned int XSize(float size)
{
	return (unsigned int)ProtocolNumber(size + 1, 1, kLargestSize);
}

ProtocolGeometry GeometryOf(BRect frame)
{
	return {XPosition(frame.left), XPosition(frame.top), XSize(frame.Width()),
		XSize(frame.Height())};
}

BRect FrameOf(const ProtocolGeometry& geometry)
{
	return BRect(geometry.x, geometry.y, geometry.x + (int)geometry.width - 1,
		geometry.y + (int)geometry.height - 1);
}

// DeviceScale: the mapping between logical and device pixels, in double so
// that huge coordinates and factors such as 1.1 round the same everywhere.
#include "DeviceScale.h"

#include <algorithm>
#include <cmath>

namespace {

// Far beyond any framebuffer (8192 a side), and far from int32's limits
// even when multiplied by the largest factor.
const double kLimit = 1 << 26;

int32 Whole(double value)
{
	return (int32)std::clamp(value, -kLimit, kLimit);
}

}	// namespace

DeviceScale::DeviceScale(float factor)
	:
	fFactor(std::isfinite(factor) ? std::clamp(factor, kSmallest, kLargest) : 1.0f)
{
}

bool DeviceScale::IsInteger() const
{
	return fFactor == std::floor(fFactor);
}

int32 DeviceScale::Edge(int32 logical) const
{
	return Whole(std::floor((double)logical * fFactor + 0.5));
}

PixelRect DeviceScale::Device(PixelRect area) const
{
	if (area.IsEmpty())
		return PixelRect{};
	if (fFactor == 1.0f)
		return area;
	return PixelRect{Edge(area.left), Edge(area.top), Edge(area.right + 1) - 1,
		Edge(area.bottom + 1) - 1};
}

int32 DeviceScale::Logical(int32 device) const
{
	// The largest i with Edge(i) <= device: i x factor + 0.5 < device + 1.
	return Whole(std::ceil(((double)device + 0.5) / fFactor) - 1);
}

int32 DeviceScale::LogicalLength(float device) const
{
	if (!std::isfinite(device))
		return 0;
	return Whole(std::lround((double)device / fFactor));
}

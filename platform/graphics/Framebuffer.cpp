// Framebuffer and the float-to-pixel rules every drawing call shares.
#include "Framebuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Far outside any framebuffer, yet small enough that arithmetic on it in
// int32 never overflows.
const float kPixelLimit = 1 << 24;
const uint32 kOpaqueWhite = 0xffffffff;

int32 RoundedPixel(float value)
{
	// Clamping comes first because lround's result must fit the integer. Halves round away from
	// zero: 2.5 gives 3 and -2.5 gives -3. NaN would pass through clamp, so callers must rule it
	// out.
	return (int32)std::lround(std::clamp(value, -kPixelLimit, kPixelLimit));
}

}	// namespace

PixelRect PixelRect::Intersect(const PixelRect& other) const
{
	// Areas that do not meet come out empty without a special case: columns 0 to 4 and 10 to 14
	// give left 10, right 4.
	return PixelRect{std::max(left, other.left), std::max(top, other.top),
		std::min(right, other.right), std::min(bottom, other.bottom)};
}

PixelRect PixelRect::Union(const PixelRect& other) const
{
	// An empty rectangle still has coordinates that would stretch the result: the default one,
	// joined with columns 20 to 30, would give 0 to 30.
	if (IsEmpty())
		return other;
	if (other.IsEmpty())
		return *this;
	return PixelRect{std::min(left, other.left), std::min(top, other.top),
		std::max(right, other.right), std::max(bottom, other.bottom)};
}

PixelRect pixel_rect_for(BRect rect)
{
	if (!std::isfinite(rect.left) || !std::isfinite(rect.top) || !std::isfinite(rect.right)
		|| !std::isfinite(rect.bottom) || !rect.IsValid())
		return PixelRect{};
	return PixelRect{RoundedPixel(rect.left), RoundedPixel(rect.top), RoundedPixel(rect.right),
		RoundedPixel(rect.bottom)};
}

Framebuffer::Framebuffer(int32 width, int32 height)
{
	SetSize(width, height);
}

void Framebuffer::SetSize(int32 width, int32 height)
{
	fWidth = std::max<int32>(width, 0);
	fHeight = std::max<int32>(height, 0);
	// Old contents are dropped even when the size is unchanged, and pointers from Row() must not
	// be kept across this call.
	fPixels.assign((size_t)fWidth * fHeight, kOpaqueWhite);
}

uint32 Framebuffer::Pixel(int32 x, int32 y) const
{
	if (x < 0 || y < 0 || x >= fWidth || y >= fHeight)
		return 0;
	return Row(y)[x];
}

void Framebuffer::CopyFrom(const Framebuffer& source, PixelRect area)
{
	area = area.Intersect(Extent()).Intersect(source.Extent());
	if (area.IsEmpty())
		return;
	// Goes row by row because the two framebuffers may differ in width, and so in where each row
	// starts.
	for (int32 y = area.top; y <= area.bottom; y++)
		memcpy(Row(y) + area.left, source.Row(y) + area.left, (size_t)area.Width() * 4);
}

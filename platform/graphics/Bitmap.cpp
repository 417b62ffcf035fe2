// BBitmap: pixel storage in one of the colour spaces the painter can draw.
#include "Bitmap.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Larger than any icon or window the platform makes; refuses sizes that
// would only come from garbage bounds.
const int32 kMaximumSide = 1 << 15;
// At 2^28 bytes the limit also keeps every accepted size within int32, which BitsLength() relies
// on when it multiplies without widening.
const int64 kMaximumBytes = 256LL * 1024 * 1024;

// A result of 0 marks a colour space without storage here; the constructor then leaves the status
// at B_BAD_VALUE.
int32 BytesPerPixel(color_space space)
{
	switch (space) {
		case B_CMAP8:
			return 1;
		case B_RGB32:
		case B_RGBA32:
			return 4;
		default:
			return 0;
	}
}

// A side of the bitmap in pixels, or 0 when the bounds cannot make one.
int32 Side(float low, float high)
{
	// NaN compares false with everything, so high < low alone would let it through to the integer
	// conversion.
	if (!std::isfinite(low) || !std::isfinite(high) || high < low)
		return 0;
	// Edges are inclusive, hence the 1: bounds from 0 to 31 make 32 pixels, and 0 to 15.5 make 16,
	// the fraction being dropped.
	float side = std::floor(high - low + 1.0f);
	if (side < 1.0f || side > kMaximumSide)
		return 0;
	return (int32)side;
}

}	// namespace

BBitmap::BBitmap(BRect bounds, color_space space, bool acceptsViews, bool needsContiguousMemory)
	:
	fBounds(bounds),
	fSpace(space),
	fBytesPerRow(0),
	fBits(nullptr),
	fFlags((acceptsViews ? B_BITMAP_ACCEPTS_VIEWS : 0)
		| (needsContiguousMemory ? B_BITMAP_IS_CONTIGUOUS : 0)),
	fStatus(B_BAD_VALUE)
{
	int32 width = Side(bounds.left, bounds.right);
	int32 height = Side(bounds.top, bounds.bottom);
	int32 bytesPerPixel = BytesPerPixel(space);
	if (width == 0 || height == 0 || bytesPerPixel == 0)
		return;
	// Rounds the row up to a multiple of 4: 17 pixels of B_CMAP8 take 20 bytes, while 4-byte
	// pixels need no padding. The int64 arithmetic lets the size be tested before anything is
	// narrowed.
	int64 bytesPerRow = ((int64)width * bytesPerPixel + 3) & ~(int64)3;
	if (bytesPerRow * height > kMaximumBytes) {
		fStatus = B_NO_MEMORY;
		return;
	}
	// Zeroed memory makes a new B_CMAP8 bitmap palette index 0 throughout, not the transparent
	// index.
	fBits = static_cast<uint8*>(calloc((size_t)(bytesPerRow * height), 1));
	if (fBits == nullptr) {
		fStatus = B_NO_MEMORY;
		return;
	}
	fBytesPerRow = (int32)bytesPerRow;
	fStatus = B_OK;
}

BBitmap::~BBitmap()
{
	free(fBits);
}

status_t BBitmap::InitCheck() const
{
	return fStatus;
}

bool BBitmap::IsValid() const
{
	return fStatus == B_OK;
}

BRect BBitmap::Bounds() const
{
	return fBounds;
}

void* BBitmap::Bits() const
{
	return fBits;
}

int32 BBitmap::BitsLength() const
{
	if (fBits == nullptr)
		return 0;
	return fBytesPerRow * Side(fBounds.top, fBounds.bottom);
}

int32 BBitmap::BytesPerRow() const
{
	return fBytesPerRow;
}

color_space BBitmap::ColorSpace() const
{
	return fSpace;
}

uint32 BBitmap::Flags() const
{
	return fFlags;
}

void BBitmap::SetBits(const void* data, int32 length, int32 offset, color_space space)
{
	if (fBits == nullptr || data == nullptr || space != fSpace || length <= 0 || offset < 0)
		return;
	int32 total = BitsLength();
	if (offset >= total)
		return;
	// Data running past the end is cut off, not refused. Subtracting offset, already known to be
	// below total, avoids the overflow that offset + length could cause.
	int32 count = length < total - offset ? length : total - offset;
	memcpy(fBits + offset, data, (size_t)count);
}

rgb_color BBitmap::ColorAt(int32 x, int32 y) const
{
	const rgb_color transparent = B_TRANSPARENT_COLOR;
	int32 width = Side(fBounds.left, fBounds.right);
	int32 height = Side(fBounds.top, fBounds.bottom);
	if (fBits == nullptr || x < 0 || y < 0 || x >= width || y >= height)
		return transparent;
	const uint8* row = fBits + (int64)y * fBytesPerRow;
	if (fSpace == B_CMAP8)
		return system_colors()->color_list[row[x]];
	const uint8* pixel = row + x * 4;
	// The fourth byte of a B_RGB32 pixel is ignored, so zeroed pixels read as opaque black there
	// but as alpha 0 in B_RGBA32.
	uint8 alpha = fSpace == B_RGBA32 ? pixel[3] : 255;
	return make_color(pixel[2], pixel[1], pixel[0], alpha);
}

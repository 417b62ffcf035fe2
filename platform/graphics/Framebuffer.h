// Framebuffer: the 32-bit pixels a window draws into, one uint32 a pixel
// (0xAARRGGBB, so the bytes in memory are B, G, R, A as in B_RGB32 and in a
// 24-bit X visual). Pixel (x, y) covers the window's bounds point (x, y).
#pragma once

#include <vector>

#include "Rect.h"

// An integer rectangle of pixels, edges inclusive as BRect's; empty when
// right < left or bottom < top.
struct PixelRect {
	int32 left = 0;
	int32 top = 0;
	int32 right = -1;
	int32 bottom = -1;

	bool IsEmpty() const { return right < left || bottom < top; }
	int32 Width() const { return right - left + 1; }
	int32 Height() const { return bottom - top + 1; }
	PixelRect Intersect(const PixelRect& other) const;
	PixelRect Union(const PixelRect& other) const;
	bool operator==(const PixelRect& other) const = default;
};

// The pixels a BRect covers once its edges are rounded to the nearest
// pixel; empty for an invalid or non-finite rect. Huge coordinates are
// clamped before they become integers.
PixelRect pixel_rect_for(BRect rect);

class Framebuffer {
public:
	Framebuffer() = default;
	Framebuffer(int32 width, int32 height);

	// New size; the pixels are cleared to opaque white.
	void SetSize(int32 width, int32 height);
	int32 Width() const { return fWidth; }
	int32 Height() const { return fHeight; }
	PixelRect Extent() const { return PixelRect{0, 0, fWidth - 1, fHeight - 1}; }

	uint32* Row(int32 y) { return fPixels.data() + (size_t)y * fWidth; }
	const uint32* Row(int32 y) const { return fPixels.data() + (size_t)y * fWidth; }
	uint32 Pixel(int32 x, int32 y) const;	// 0 outside

	// Copies the area of source (clipped to both) to the same place here.
	void CopyFrom(const Framebuffer& source, PixelRect area);

private:
	int32 fWidth = 0;
	int32 fHeight = 0;
	std::vector<uint32> fPixels;
};

// BPainter: draws into a Framebuffer for one view at a time. It carries a
// translation (the window point where the view's coordinate origin lies) and
// a clip rectangle in window pixels (the view's visible area, its ancestors'
// and the area being updated); no call writes a pixel outside the clip or
// the framebuffer, whatever coordinates it is given.
//
// Pixel rules: coordinates are translated, then rounded to the nearest
// pixel (NaN or infinite coordinates draw nothing; huge ones are clamped in
// float first). A BRect covers the pixels from its rounded left to its
// rounded right and top to bottom, both inclusive; an invalid rect draws
// nothing. A line covers both its end points. Patterns are anchored at the
// window's pixel (0, 0): a set bit draws the high colour, a clear bit the low.
//
// Coordinates, the origin and the clip are logical pixels; the framebuffer
// is in device pixels, which a DeviceScale maps them to. Each logical pixel
// that a rule above covers becomes the device pixels of its block (so a line
// is at least one device pixel wide, and patterns keep their logical size);
// text is rendered at the scaled size, and a bitmap is scaled to its
// destination's device pixels: by nearest pixel at an integer factor, each
// source pixel an exact block, and smoothly (by the area each device pixel
// covers) at any other.
#pragma once

#include "DeviceScale.h"
#include "Framebuffer.h"
#include "GraphicsDefs.h"
#include "TextEngine.h"

// The pixels of a bitmap as the painter reads them: B_CMAP8 through the
// palette (whose B_TRANSPARENT_MAGIC_CMAP8 entry is transparent), B_RGB32
// opaque, B_RGBA32 with its alpha. Pixel (0, 0) is the bitmap's left-top.
struct BitmapPixels {
	const uint8* bits = nullptr;
	int32 width = 0;
	int32 height = 0;
	int32 bytesPerRow = 0;
	color_space space = B_NO_COLOR_SPACE;
	const rgb_color* palette = nullptr;
};

struct PaintStyle {
	rgb_color high = {0, 0, 0, 255};
	rgb_color low = {255, 255, 255, 255};
	drawing_mode mode = B_OP_COPY;
	float penSize = 1.0f;
};

class BPainter {
public:
	explicit BPainter(Framebuffer& target, DeviceScale scale = DeviceScale());

	void SetOrigin(BPoint origin);
	BPoint Origin() const { return fOrigin; }
	// In logical pixels, clipped to the framebuffer.
	void SetClip(PixelRect clip);
	PixelRect Clip() const { return fLogicalClip; }

	void FillRect(BRect rect, const pattern& fill, const PaintStyle& style);
	void StrokeRect(BRect rect, const pattern& stroke, const PaintStyle& style);
	void StrokeLine(BPoint start, BPoint end, const pattern& stroke, const PaintStyle& style);
	void FillTriangle(BPoint a, BPoint b, BPoint c, const pattern& fill, const PaintStyle& style);
	// Text in the high colour, anti-aliased over what is there; the start of
	// the baseline at baseline. Returns the advance in pixels.
	float DrawString(const FontSpec& font, const char* string, int32 length, BPoint baseline,
		const PaintStyle& style);
	// The source area of the bitmap (in its pixels) scaled to the
	// destination (nearest pixel).
	void DrawBitmap(const BitmapPixels& bitmap, BRect source, BRect destination,
		const PaintStyle& style);

private:
	// How a glyph's coverage becomes pixels: inverted where it is at least
	// half, or blended at the coverage times strength / 255.
	struct GlyphBlend {
		bool invert;
		uint32 strength;
	};

	PixelRect Translated(BRect rect) const;
	// area in logical pixels.
	void FillPixels(PixelRect area, const pattern& fill, const PaintStyle& style);
	void PutLogicalPixel(int32 x, int32 y, const pattern& fill, const PaintStyle& style);
	// x and y in device pixels.
	void PutPatternPixel(int32 x, int32 y, const pattern& fill, const PaintStyle& style);
	void DrawBitmapSmoothly(const BitmapPixels& bitmap, PixelRect from, PixelRect to,
		const PaintStyle& style);
	void PutColor(uint32* pixel, rgb_color color, const PaintStyle& style);
	// colorAt(i): the colour of the image's pixel i.
	template<typename ColorAt>
	void BlendGlyph(const GlyphImage& image, int32 left, int32 top, const GlyphBlend& blend,
		ColorAt colorAt);

	Framebuffer& fTarget;
	DeviceScale fScale;
	BPoint fOrigin;
	PixelRect fClip;	// in device pixels
	PixelRect fLogicalClip;
};

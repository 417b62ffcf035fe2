// BPainter: rectangles, lines, triangles, text and bitmaps under the
// drawing modes, all clipped to the painter's clip rectangle.
#include "Painter.h"

#include <algorithm>
#include <cmath>


namespace {

// Floats hold every whole number up to 2^24 exactly, and a value clamped to this range leaves
// plenty of room in an int32 for pen widths and differences.
const float kCoordinateLimit = 1 << 24;

uint32 Pack(rgb_color color)
{
	// The alpha byte is forced to 255 whatever color.alpha holds, so drawing leaves the target
	// opaque; callers must apply alpha before packing.
	return 0xff000000u | ((uint32)color.red << 16) | ((uint32)color.green << 8) | color.blue;
}

rgb_color Unpack(uint32 pixel)
{
	return make_color((pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
}

// Besides zero alpha, the exact red, green and blue of B_TRANSPARENT_COLOR count as transparent,
// whatever alpha comes with them.
bool IsTransparent(rgb_color color)
{
	return color.alpha == 0
		|| (color.red == B_TRANSPARENT_COLOR.red && color.green == B_TRANSPARENT_COLOR.green
			&& color.blue == B_TRANSPARENT_COLOR.blue);
}

uint8 Mix(uint8 over, uint8 under, uint32 alpha)
{
	// Division by 255, rounded, without dividing: text blends every pixel.
	uint32 value = over * alpha + under * (255 - alpha) + 128;
	// For example, over 200, under 100 and alpha 128 give value 38428; adding its high byte, 150,
	// and shifting yields 150. Alpha 0 returns under and alpha 255 returns over, both exactly.
	return (uint8)((value + (value >> 8)) >> 8);
}

uint32 Blend(uint32 pixel, rgb_color color, uint32 alpha)
{
	rgb_color under = Unpack(pixel);
	return Pack(make_color(Mix(color.red, under.red, alpha), Mix(color.green, under.green, alpha),
		Mix(color.blue, under.blue, alpha)));
}

// The combine function gets the drawn colour first and the existing pixel second; B_OP_SUBTRACT
// depends on that order.
template<typename Combine>
uint32 PerChannel(uint32 pixel, rgb_color color, Combine combine)
{
	rgb_color under = Unpack(pixel);
	return Pack(make_color(combine(color.red, under.red), combine(color.green, under.green),
		combine(color.blue, under.blue)));
}

bool PatternBit(const pattern& fill, int32 x, int32 y)
{
	// The highest bit of a row is its leftmost pixel, and the pattern repeats every 8 pixels: x
	// 10, y 9 tests bit 0x20 of data[1].
	return (fill.data[y & 7] & (0x80 >> (x & 7))) != 0;
}

int32 Round(float value)
{
	// Clamping comes first so that the conversion stays within int32. It does not catch NaN, so
	// callers test with Finite beforehand. Halves round away from zero: 2.5 becomes 3, -2.5
	// becomes -3.
	return (int32)std::lround(std::clamp(value, -kCoordinateLimit, kCoordinateLimit));
}

bool Finite(BPoint point)
{
	return std::isfinite(point.x) && std::isfinite(point.y);
}

// Cuts the segment a-b to the area (Liang-Barsky); false when nothing of it
// lies inside.
bool ClipSegment(BPoint* a, BPoint* b, float left, float top, float right, float bottom)
{
	// t0 and t1 bound the part of a + t * (b - a) still inside. With x running from -10 to 30 and
	// an area from 0 to 19, the left side raises t0 to 0.25 and the right side lowers t1 to 0.725,
	// which gives x 0 to 19.
	float t0 = 0.0f;
	float t1 = 1.0f;
	float dx = b->x - a->x;
	float dy = b->y - a->y;
	const float p[4] = {-dx, dx, -dy, dy};
	const float q[4] = {a->x - left, right - a->x, a->y - top, bottom - a->y};
	for (int32 i = 0; i < 4; i++) {
		// A segment parallel to this side never crosses it, so there is nothing to divide by; the
		// sign of q alone tells whether it lies outside.
		if (p[i] == 0.0f) {
			if (q[i] < 0.0f)
				return false;
			continue;
		}
		float t = q[i] / p[i];
		if (p[i] < 0.0f)
			t0 = std::max(t0, t);
		else
			t1 = std::min(t1, t);
		if (t0 > t1)
			return false;
	}
	// Both new ends are computed from the old start, which the next assignment overwrites.
	BPoint start = *a;
	*a = BPoint(start.x + t0 * dx, start.y + t0 * dy);
	*b = BPoint(start.x + t1 * dx, start.y + t1 * dy);
	return true;
}

// The colour of pixel x of a row of the bitmap.
rgb_color SourceColor(const BitmapPixels& bitmap, const uint8* row, int32 x)
{
	if (bitmap.space == B_CMAP8)
		return bitmap.palette[row[x]];
	// Four-byte pixels lie in memory as blue, green, red, alpha.
	const uint8* pixel = row + x * 4;
	return make_color(pixel[2], pixel[1], pixel[0], bitmap.space == B_RGBA32 ? pixel[3] : 255);
}

// The share of source pixel i in the span first..last (in source pixels,
// fractional).
double Overlap(int32 i, double first, double last)
{
	// Pixel i spans i to i + 1. For i = 2 and a span of 1.5 to 2.25 the share is 2.25 - 2 = 0.25.
	return std::min(last, (double)i + 1) - std::max(first, (double)i);
}

}	// namespace

BPainter::BPainter(Framebuffer& target, DeviceScale scale)
	:
	fTarget(target),
	fScale(scale),
	fOrigin(0, 0),
	fClip(target.Extent()),
	fLogicalClip{0, 0, scale.Logical(target.Width() - 1), scale.Logical(target.Height() - 1)}
{
}

void BPainter::SetOrigin(BPoint origin)
{
	// A NaN or infinite origin would spoil every coordinate added to it later, so it falls back to
	// zero.
	fOrigin = Finite(origin) ? origin : BPoint(0, 0);
}

void BPainter::SetClip(PixelRect clip)
{
	// The two clips describe the same area and must change together: fClip guards the pixel
	// writes, while fLogicalClip limits the work of StrokeLine and FillTriangle before scaling.
	fClip = fScale.Device(clip).Intersect(fTarget.Extent());
	fLogicalClip = clip.Intersect(
		PixelRect{0, 0, fScale.Logical(fTarget.Width() - 1), fScale.Logical(fTarget.Height() - 1)});
}

PixelRect BPainter::Translated(BRect rect) const
{
	return pixel_rect_for(rect.OffsetByCopy(fOrigin));
}

void BPainter::PutColor(uint32* pixel, rgb_color color, const PaintStyle& style)
{
	// There is no bounds check here: the pointer must already lie inside fClip.
	switch (style.mode) {
		case B_OP_COPY:
		case B_OP_SELECT:
			*pixel = Pack(color);
			return;
		case B_OP_OVER:
			if (IsTransparent(color))
				return;
			*pixel = color.alpha == 255 ? Pack(color) : Blend(*pixel, color, color.alpha);
			return;
		// The source colour serves only as a mask; what gets painted is the low colour.
		case B_OP_ERASE:
			if (!IsTransparent(color))
				*pixel = Pack(style.low);
			return;
		// Flipping the colour bits turns 0x123456 into 0xedcba9, and a second inversion restores
		// it. Code that draws in this mode must therefore touch each pixel once.
		case B_OP_INVERT:
			if (!IsTransparent(color))
				*pixel = (~*pixel & 0x00ffffff) | 0xff000000u;
			return;
		case B_OP_ALPHA:
			*pixel = Blend(*pixel, color, color.alpha);
			return;
		case B_OP_ADD:
			*pixel = PerChannel(*pixel, color, [](int a, int b) { return (uint8)std::min(a + b, 255); });
			return;
		case B_OP_SUBTRACT:
			*pixel = PerChannel(*pixel, color, [](int a, int b) { return (uint8)std::max(b - a, 0); });
			return;
		// The mean rounds down: 10 and 13 give 11.
		case B_OP_BLEND:
			*pixel = PerChannel(*pixel, color, [](int a, int b) { return (uint8)((a + b) / 2); });
			return;
		case B_OP_MIN:
			*pixel = PerChannel(*pixel, color, [](int a, int b) { return (uint8)std::min(a, b); });
			return;
		case B_OP_MAX:
			*pixel = PerChannel(*pixel, color, [](int a, int b) { return (uint8)std::max(a, b); });
			return;
	}
}

void BPainter::PutPatternPixel(int32 x, int32 y, const pattern& fill, const PaintStyle& style)
{
	// FillPixels has already clipped its area, but PutLogicalPixel comes straight here at scale 1
	// with points that may lie outside, so this test must stay.
	if (x < fClip.left || x > fClip.right || y < fClip.top || y > fClip.bottom)
		return;
	uint32* pixel = fTarget.Row(y) + x;
	// The pattern is looked up at the logical position, which gives all device pixels of one
	// logical pixel the same bit.
	if (PatternBit(fill, fScale.Logical(x), fScale.Logical(y)))
		PutColor(pixel, style.high, style);
	else if (style.mode == B_OP_COPY || style.mode == B_OP_ALPHA)
		PutColor(pixel, style.low, style);
	// In the other modes a clear bit leaves the background, as a
	// transparent pixel of a bitmap does.
}

void BPainter::PutLogicalPixel(int32 x, int32 y, const pattern& fill, const PaintStyle& style)
{
	// At scale 1 logical and device pixels coincide, so a thin line skips the area conversion for
	// each of its points.
	if (fScale.Factor() == 1.0f)
		PutPatternPixel(x, y, fill, style);
	else
		FillPixels(PixelRect{x, y, x, y}, fill, style);
}

void BPainter::FillPixels(PixelRect area, const pattern& fill, const PaintStyle& style)
{
	area = fScale.Device(area).Intersect(fClip);
	if (area.IsEmpty())
		return;
	// The common case, a solid copy (every view's background), by rows.
	bool solidHigh = std::all_of(fill.data, fill.data + 8, [](uint8 row) { return row == 0xff; });
	bool solidLow = std::all_of(fill.data, fill.data + 8, [](uint8 row) { return row == 0; });
	// Rows can be filled directly only because these modes ignore the old pixel and a solid
	// pattern has one colour throughout.
	if ((style.mode == B_OP_COPY || style.mode == B_OP_SELECT) && (solidHigh || solidLow)) {
		uint32 pixel = Pack(solidHigh ? style.high : style.low);
		for (int32 y = area.top; y <= area.bottom; y++)
			std::fill_n(fTarget.Row(y) + area.left, area.Width(), pixel);
		return;
	}
	for (int32 y = area.top; y <= area.bottom; y++) {
		for (int32 x = area.left; x <= area.right; x++)
			PutPatternPixel(x, y, fill, style);
	}
}

void BPainter::FillRect(BRect rect, const pattern& fill, const PaintStyle& style)
{
	FillPixels(Translated(rect), fill, style);
}

void BPainter::StrokeRect(BRect rect, const pattern& stroke, const PaintStyle& style)
{
	PixelRect area = Translated(rect);
	if (area.IsEmpty())
		return;
	// The four edges share no pixel, since a second write would undo an inversion or deepen a
	// blend. For rows 0 to 3, the top takes row 0, the bottom row 3 and the sides rows 1 and 2; a
	// single row or column is drawn once.
	FillPixels(PixelRect{area.left, area.top, area.right, area.top}, stroke, style);
	if (area.bottom > area.top)
		FillPixels(PixelRect{area.left, area.bottom, area.right, area.bottom}, stroke, style);
	if (area.bottom - area.top < 2)
		return;
	FillPixels(PixelRect{area.left, area.top + 1, area.left, area.bottom - 1}, stroke, style);
	if (area.right > area.left)
		FillPixels(PixelRect{area.right, area.top + 1, area.right, area.bottom - 1}, stroke, style);
}

void BPainter::StrokeLine(BPoint start, BPoint end, const pattern& stroke, const PaintStyle& style)
{
	if (!Finite(start) || !Finite(end) || fLogicalClip.IsEmpty())
		return;
	float penSize = std::isfinite(style.penSize) ? std::clamp(style.penSize, 1.0f, 256.0f) : 1.0f;
	int32 pen = (int32)std::lround(penSize);
	start += fOrigin;
	end += fOrigin;
	// The sum of two finite floats can still overflow to infinity, so the clamp follows the
	// translation.
	start = BPoint(std::clamp(start.x, -kCoordinateLimit, kCoordinateLimit),
		std::clamp(start.y, -kCoordinateLimit, kCoordinateLimit));
	end = BPoint(std::clamp(end.x, -kCoordinateLimit, kCoordinateLimit),
		std::clamp(end.y, -kCoordinateLimit, kCoordinateLimit));
	// The clip is widened by half the pen and one pixel, so that a thick line whose centre runs
	// just outside still shows its edge. Clipping also keeps the loop below from walking millions
	// of invisible steps.
	float margin = pen / 2.0f + 1.0f;
	if (!ClipSegment(&start, &end, fLogicalClip.left - margin, fLogicalClip.top - margin,
			fLogicalClip.right + margin, fLogicalClip.bottom + margin))
		return;

	int32 x = Round(start.x);
	int32 y = Round(start.y);
	int32 x1 = Round(end.x);
	int32 y1 = Round(end.y);
	int32 dx = std::abs(x1 - x);
	int32 dy = -std::abs(y1 - y);
	int32 stepX = x < x1 ? 1 : -1;
	int32 stepY = y < y1 ? 1 : -1;
	// Bresenham's algorithm for all directions, with dy kept negative. From (0, 0) to (3, 1) the
	// error starts at 3 - 1 = 2 and the points are (0, 0), (1, 0), (2, 1) and (3, 1).
	int32 error = dx + dy;
	// An even pen has its extra pixel to the right and below: a pen of 4 covers x - 1 to x + 2.
	int32 before = (pen - 1) / 2;
	for (;;) {
		if (pen == 1)
			PutLogicalPixel(x, y, stroke, style);
		else
			FillPixels(PixelRect{x - before, y - before, x - before + pen - 1, y - before + pen - 1},
				stroke, style);
		// The test follows the drawing, so a line whose ends coincide still paints one point.
		if (x == x1 && y == y1)
			break;
		// Both tests must see the error from before this step, so it is doubled once, ahead of
		// either change.
		int32 twice = 2 * error;
		if (twice >= dy) {
			error += dy;
			x += stepX;
		}
		if (twice <= dx) {
			error += dx;
			y += stepY;
		}
	}
}

void BPainter::FillTriangle(BPoint a, BPoint b, BPoint c, const pattern& fill,
	const PaintStyle& style)
{
	if (!Finite(a) || !Finite(b) || !Finite(c))
		return;
	BPoint points[3] = {a + fOrigin, b + fOrigin, c + fOrigin};
	for (BPoint& point : points) {
		point.x = std::clamp(point.x, -kCoordinateLimit, kCoordinateLimit);
		point.y = std::clamp(point.y, -kCoordinateLimit, kCoordinateLimit);
	}
	float minY = std::min({points[0].y, points[1].y, points[2].y});
	float maxY = std::max({points[0].y, points[1].y, points[2].y});
	// Only rows inside the clip are visited; a triangle wholly above or below it leaves top
	// greater than bottom and the loop never runs.
	int32 top = std::max(Round(minY), fLogicalClip.top);
	int32 bottom = std::min(Round(maxY), fLogicalClip.bottom);
	for (int32 row = top; row <= bottom; row++) {
		// Rows at the rounded extremes sample the vertex's own height.
		float y = std::clamp((float)row, minY, maxY);
		// The span starts inside out and widens to the outermost edge crossings. For (0, 0), (10,
		// 0), (0, 10), row 4 meets the slanted edge at x = 6 and the upright one at x = 0, so 0 to
		// 6 is filled.
		float left = kCoordinateLimit;
		float right = -kCoordinateLimit;
		for (int32 i = 0; i < 3; i++) {
			BPoint p = points[i];
			BPoint q = points[(i + 1) % 3];
			if ((y < std::min(p.y, q.y)) || (y > std::max(p.y, q.y)))
				continue;
			// A level edge adds both its ends; the interpolation below would divide by zero.
			if (p.y == q.y) {
				left = std::min({left, p.x, q.x});
				right = std::max({right, p.x, q.x});
				continue;
			}
			float x = p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y);
			left = std::min(left, x);
			right = std::max(right, x);
		}
		if (left > right)
			continue;
		FillPixels(PixelRect{Round(left), row, Round(right), row}, fill, style);
	}
}

template<typename ColorAt>
void BPainter::BlendGlyph(const GlyphImage& image, int32 left, int32 top, const GlyphBlend& blend,
	ColorAt colorAt)
{
	PixelRect area = PixelRect{left, top, left + image.width - 1, top + image.rows - 1}
		.Intersect(fClip);
	for (int32 y = area.top; y <= area.bottom; y++) {
		// Offsets count from the glyph's unclipped left and top, so a glyph cut by the clip still
		// reads its matching coverage.
		size_t rowStart = (size_t)(y - top) * image.width;
		const uint8* coverage = &image.coverage[rowStart];
		uint32* row = fTarget.Row(y);
		for (int32 x = area.left; x <= area.right; x++) {
			uint32 amount = coverage[x - left];
			if (amount == 0)
				continue;
			if (blend.invert) {
				if (amount >= 128)
					row[x] = (~row[x] & 0x00ffffff) | 0xff000000u;
				continue;
			}
			// Coverage 128 at strength 128 gives 64; at strength 255 the coverage is unchanged.
			amount = amount * blend.strength / 255;
			rgb_color color = colorAt(rowStart + x - left);
			row[x] = amount == 255 ? Pack(color) : Blend(row[x], color, amount);
		}
	}
}

float BPainter::DrawString(const FontSpec& font, const char* string, int32 length, BPoint baseline,
	const PaintStyle& style)
{
	// The glyphs are rendered at the device size; the advance that the
	// caller moves on by is the logical one, which StringWidth measures.
	TextEngine& engine = TextEngine::Default();
	FontSpec deviceFont = font;
	deviceFont.size = font.size * fScale.Factor();
	std::vector<PlacedGlyph> glyphs;
	int32 deviceAdvance = engine.Layout(deviceFont, string, length, &glyphs);
	// Away from scale 1 the text is measured again at its logical size, because glyph advances
	// rounded at the device size need not scale back to the same width.
	float advance = fScale.Factor() == 1.0f ? (float)deviceAdvance
		: engine.StringWidth(font, string, length);
	baseline += fOrigin;
	if (!Finite(baseline))
		return advance;
	int32 baseX = fScale.Edge(Round(baseline.x));
	int32 baseY = fScale.Edge(Round(baseline.y));
	// One blend per covered pixel: the colour and strength are settled per
	// call, not per pixel.
	rgb_color color = style.mode == B_OP_ERASE ? style.low : style.high;
	GlyphBlend blend{style.mode == B_OP_INVERT,
		style.mode == B_OP_ALPHA ? style.high.alpha : 255u};
	for (const PlacedGlyph& placed : glyphs) {
		// The image belongs to the engine's glyph cache, which only gains entries, so the pointer
		// outlives the lock that Layout held.
		const GlyphImage& image = *placed.image;
		int32 left = baseX + placed.penX + placed.offsetX + image.left;
		// image.top counts rows up from the baseline, hence the subtraction: baseline 20 and top 9
		// start the glyph at row 11.
		int32 top = baseY + placed.offsetY - image.top;
		// A colour glyph brings its own colours, except where the mode
		// draws in the low colour or inverts.
		if (!image.colors.empty() && style.mode != B_OP_ERASE) {
			BlendGlyph(image, left, top, blend,
				[&](size_t index) { return Unpack(image.colors[index]); });
		} else
			BlendGlyph(image, left, top, blend, [&](size_t) { return color; });
	}
	return advance;
}

void BPainter::DrawBitmap(const BitmapPixels& bitmap, BRect source, BRect destination,
	const PaintStyle& style)
{
	if (bitmap.bits == nullptr || (bitmap.space == B_CMAP8 && bitmap.palette == nullptr))
		return;
	PixelRect extent{0, 0, bitmap.width - 1, bitmap.height - 1};
	PixelRect from = pixel_rect_for(source).Intersect(extent);
	PixelRect to = fScale.Device(Translated(destination));
	if (from.IsEmpty() || to.IsEmpty())
		return;
	if (!fScale.IsInteger()) {
		DrawBitmapSmoothly(bitmap, from, to, style);
		return;
	}
	// Only the loop bounds are clipped; positions are still measured from the whole destination,
	// so a partial redraw picks the same source pixels as a full one.
	PixelRect area = to.Intersect(fClip);
	for (int32 y = area.top; y <= area.bottom; y++) {
		// With 4 source rows on 8 target rows, row 5 reads 5 * 4 / 8 = 2. The product is taken in
		// 64 bits because two large sizes could overflow 32.
		int32 sourceY = from.top + (int32)((int64)(y - to.top) * from.Height() / to.Height());
		const uint8* row = bitmap.bits + (int64)sourceY * bitmap.bytesPerRow;
		uint32* target = fTarget.Row(y);
		for (int32 x = area.left; x <= area.right; x++) {
			int32 sourceX = from.left + (int32)((int64)(x - to.left) * from.Width() / to.Width());
			PutColor(target + x, SourceColor(bitmap, row, sourceX), style);
		}
	}
}

// Each device pixel takes the mean of the source pixels under it, weighted
// by how much of each it covers and by their alpha (a transparent pixel adds
// only transparency), so edges are neither lost nor doubled.
void BPainter::DrawBitmapSmoothly(const BitmapPixels& bitmap, PixelRect from, PixelRect to,
	const PaintStyle& style)
{
	PixelRect area = to.Intersect(fClip);
	// These are source pixels per device pixel. With 4 on 6 the step is 0.667, so device pixel 1
	// spans 0.667 to 1.333 and takes equal shares of source pixels 0 and 1.
	double stepX = (double)from.Width() / to.Width();
	double stepY = (double)from.Height() / to.Height();
	for (int32 y = area.top; y <= area.bottom; y++) {
		double firstY = from.top + (y - to.top) * stepY;
		double lastY = firstY + stepY;
		uint32* target = fTarget.Row(y);
		for (int32 x = area.left; x <= area.right; x++) {
			double firstX = from.left + (x - to.left) * stepX;
			double lastX = firstX + stepX;
			double sum[4] = {0, 0, 0, 0};
			double weights = 0;
			// The second condition keeps a rounding error in lastY from reading past the last
			// source row.
			for (int32 sy = (int32)firstY; sy < lastY && sy <= from.bottom; sy++) {
				const uint8* row = bitmap.bits + (int64)sy * bitmap.bytesPerRow;
				double weightY = Overlap(sy, firstY, lastY);
				for (int32 sx = (int32)firstX; sx < lastX && sx <= from.right; sx++) {
					double weight = weightY * Overlap(sx, firstX, lastX);
					rgb_color color = SourceColor(bitmap, row, sx);
					double alpha = IsTransparent(color) ? 0 : color.alpha * weight;
					sum[0] += color.red * alpha;
					sum[1] += color.green * alpha;
					sum[2] += color.blue * alpha;
					sum[3] += alpha;
					// Transparent pixels count here though they add nothing to the sums, which is
					// what lowers the alpha of the result.
					weights += weight;
				}
			}
			if (weights <= 0)
				continue;
			rgb_color color = B_TRANSPARENT_COLOR;
			// Colour is divided by the summed alpha, and alpha by the covered area: half opaque
			// red and half transparent give pure red at alpha 128. With no alpha at all the pixel
			// stays B_TRANSPARENT_COLOR, avoiding a division by zero.
			if (sum[3] > 0) {
				color = make_color((uint8)std::lround(sum[0] / sum[3]),
					(uint8)std::lround(sum[1] / sum[3]), (uint8)std::lround(sum[2] / sum[3]),
					(uint8)std::lround(sum[3] / weights));
			}
			PutColor(target + x, color, style);
		}
	}
}

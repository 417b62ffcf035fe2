// IconPixels: fitting, averaging by area, and the palette; see IconPixels.h.
#include "IconPixels.h"

#include <algorithm>

#include "GraphicsDefs.h"

namespace {

// How much of each source pixel along one axis falls into one pixel of the
// result: the source span [first, last) with the weight of every pixel in
// it, the pixels at both ends counted by the part they cover.
struct Span {
	int32 first;
	std::vector<double> weights;
};

std::vector<Span> Spans(int32 sourceLength, int32 length)
{
	std::vector<Span> spans;
	const double step = double(sourceLength) / length;
	for (int32 i = 0; i < length; i++) {
		double start = i * step;
		double end = std::min(double(sourceLength), (i + 1) * step);
		Span span{int32(start), {}};
		for (int32 source = span.first; source < end; source++) {
			double covered = std::min(end, source + 1.0) - std::max(start, double(source));
			span.weights.push_back(covered);
		}
		spans.push_back(std::move(span));
	}
	return spans;
}

uint8 IndexFor(double alpha, double red, double green, double blue)
{
	if (alpha < 127.5)
		return B_TRANSPARENT_MAGIC_CMAP8;
	auto channel = [](double value) { return uint8(std::clamp(value + 0.5, 0.0, 255.0)); };
	return index_for_color(make_color(channel(red), channel(green), channel(blue)));
}

// The icon pixel that the two spans of the picture make.
uint8 Average(const Framebuffer& picture, const Span& column, const Span& row)
{
	double weight = 0, alpha = 0, red = 0, green = 0, blue = 0;
	for (size_t y = 0; y < row.weights.size(); y++) {
		for (size_t x = 0; x < column.weights.size(); x++) {
			uint32 pixel = picture.Pixel(column.first + int32(x), row.first + int32(y));
			double covered = column.weights[x] * row.weights[y];
			double opacity = (pixel >> 24) * covered;
			weight += covered;
			alpha += opacity;
			red += ((pixel >> 16) & 0xff) * opacity;
			green += ((pixel >> 8) & 0xff) * opacity;
			blue += (pixel & 0xff) * opacity;
		}
	}
	if (alpha <= 0 || weight <= 0)
		return B_TRANSPARENT_MAGIC_CMAP8;
	return IndexFor(alpha / weight, red / alpha, green / alpha, blue / alpha);
}

}	// namespace

std::vector<uint8> icon_from_pixels(const Framebuffer& picture, int32 size)
{
	const int32 width = picture.Width();
	const int32 height = picture.Height();
	if (width <= 0 || height <= 0 || size <= 0)
		return {};
	const int32 longer = std::max(width, height);
	const int32 fittedWidth = std::max<int32>(1, int32(int64(width) * size / longer));
	const int32 fittedHeight = std::max<int32>(1, int32(int64(height) * size / longer));
	const int32 left = (size - fittedWidth) / 2;
	const int32 top = (size - fittedHeight) / 2;
	const std::vector<Span> columns = Spans(width, fittedWidth);
	const std::vector<Span> rows = Spans(height, fittedHeight);

	std::vector<uint8> bits(size_t(size) * size, B_TRANSPARENT_MAGIC_CMAP8);
	for (int32 y = 0; y < fittedHeight; y++) {
		for (int32 x = 0; x < fittedWidth; x++)
			bits[size_t(top + y) * size + left + x] = Average(picture, columns[x], rows[y]);
	}
	return bits;
}

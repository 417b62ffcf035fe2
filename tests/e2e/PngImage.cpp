// PngImage over libpng's simplified reading interface, which converts any
// PNG to RGBA and reports errors without longjmp.
#include "PngImage.h"

#include <cstring>

#include <png.h>

namespace lwtest {

// A failed read leaves a default-constructed image, not the previous picture, because the members
// are filled only after decoding succeeds.
bool PngImage::Read(const std::string& path)
{
	*this = PngImage();
	png_image image;
	memset(&image, 0, sizeof(image));
	image.version = PNG_IMAGE_VERSION;
	if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
		return false;
	// Noted before the format is overwritten, since RGBA output has an alpha channel even when the
	// file has none.
	bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
	image.format = PNG_FORMAT_RGBA;
	std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
	if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) {
		png_image_free(&image);
		return false;
	}
	fWidth = (int)image.width;
	fHeight = (int)image.height;
	fHasAlpha = hasAlpha;
	fBytes = std::move(bytes);
	return true;
}

uint32_t PngImage::Pixel(int x, int y) const
{
	if (x < 0 || y < 0 || x >= fWidth || y >= fHeight)
		return 0;
	const uint8_t* p = &fBytes[((size_t)y * fWidth + x) * 4];
	// Packs the bytes as 0xAARRGGBB: 10 20 30 ff in hex gives 0xff102030.
	return ((uint32_t)p[3] << 24) | ((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | p[2];
}

// Both corners are included, row by row: Area(0, 0, 1, 1) gives four pixels, with 0 for positions
// outside the image.
std::vector<uint32_t> PngImage::Area(int left, int top, int right, int bottom) const
{
	std::vector<uint32_t> pixels;
	for (int y = top; y <= bottom; y++) {
		for (int x = left; x <= right; x++)
			pixels.push_back(Pixel(x, y));
	}
	return pixels;
}

}	// namespace lwtest

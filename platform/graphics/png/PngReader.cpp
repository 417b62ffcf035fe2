// PngReader over libpng's simplified interface, which converts every kind of
// PNG to one format and reports errors without longjmp. The pixels are
// decoded as B, G, R, A bytes straight into the framebuffer's rows, which is
// the byte order of a 0xAARRGGBB pixel in memory.
#include "PngReader.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <png.h>

static_assert(std::endian::native == std::endian::little,
	"a framebuffer pixel is B, G, R, A in memory only on a little-endian machine");

status_t PngReader::Read(const char* path, Framebuffer* pixels, bool* hasAlpha)
{
	if (path == nullptr || pixels == nullptr)
		return B_BAD_VALUE;
	*pixels = Framebuffer();
	FILE* file = fopen(path, "rb");
	if (file == nullptr)
		return status_from_errno(errno);

	png_image image;
	memset(&image, 0, sizeof(image));
	image.version = PNG_IMAGE_VERSION;
	status_t status = B_BAD_DATA;
	if (png_image_begin_read_from_stdio(&image, file) != 0) {
		int64 count = (int64)image.width * image.height;
		bool storesAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
		if (count > 0 && count <= kMaxPixels) {
			image.format = PNG_FORMAT_BGRA;
			pixels->SetSize((int32)image.width, (int32)image.height);
			if (png_image_finish_read(&image, nullptr, pixels->Row(0), 0, nullptr) != 0)
				status = B_OK;
		}
		if (status == B_OK && hasAlpha != nullptr)
			*hasAlpha = storesAlpha;
	}
	png_image_free(&image);
	fclose(file);
	if (status != B_OK)
		*pixels = Framebuffer();
	return status;
}

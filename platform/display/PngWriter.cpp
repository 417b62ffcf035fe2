// PngWriter over libpng. libpng reports errors by longjmp; nothing of ours
// with a destructor lives between setjmp and the calls that may jump.
#include "PngWriter.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <png.h>

// Packs the framebuffer's 32-bit pixels into RGB rows, then has libpng write them to the path. The
// arguments are checked and the rows filled before the file is opened, so bad arguments leave an
// existing file untouched. Once the file is open, each return closes it.
status_t PngWriter::Write(const char* path, const Framebuffer& pixels)
{
	if (path == nullptr || pixels.Width() <= 0 || pixels.Height() <= 0)
		return B_BAD_VALUE;
	// The cast comes first so that the whole product is computed in size_t rather than int32.
	std::vector<uint8> rows((size_t)pixels.Width() * pixels.Height() * 3);
	std::vector<png_bytep> rowPointers((size_t)pixels.Height());
	for (int32 y = 0; y < pixels.Height(); y++) {
		uint8* out = &rows[(size_t)y * pixels.Width() * 3];
		rowPointers[y] = out;
		const uint32* in = pixels.Row(y);
		for (int32 x = 0; x < pixels.Width(); x++) {
			// The top byte is dropped: 0xff336699 becomes the bytes 33, 66, 99.
			out[x * 3] = (in[x] >> 16) & 0xff;
			out[x * 3 + 1] = (in[x] >> 8) & 0xff;
			out[x * 3 + 2] = in[x] & 0xff;
		}
	}
	FILE* file = fopen(path, "wb");
	if (file == nullptr)
		return status_from_errno(errno);
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
	if (png == nullptr || info == nullptr) {
		png_destroy_write_struct(&png, &info);
		fclose(file);
		return B_NO_MEMORY;
	}
	// An error in one of the libpng calls below comes back here with a nonzero value.
	if (setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		fclose(file);
		return B_IO_ERROR;
	}
	png_init_io(png, file);
	png_set_IHDR(png, info, (png_uint_32)pixels.Width(), (png_uint_32)pixels.Height(), 8,
		PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
		PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	png_write_image(png, rowPointers.data());
	png_write_end(png, info);
	png_destroy_write_struct(&png, &info);
	// fclose writes out what stdio still buffers, so a full disk may show only here.
	return fclose(file) == 0 ? B_OK : B_IO_ERROR;
}

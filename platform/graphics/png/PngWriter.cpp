// PngWriter over libpng. libpng reports errors by longjmp; nothing of ours
// with a destructor lives between setjmp and the calls that may jump.
#include "PngWriter.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <png.h>

namespace {

// The libpng part alone, so that no object with a destructor shares a
// frame with setjmp.
status_t Encode(FILE* file, int32 width, int32 height, int colorType, png_bytep* rows)
{
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
	if (png == nullptr || info == nullptr) {
		png_destroy_write_struct(&png, &info);
		return B_NO_MEMORY;
	}
	if (setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		return B_IO_ERROR;
	}
	png_init_io(png, file);
	png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, colorType,
		PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	png_write_image(png, rows);
	png_write_end(png, info);
	png_destroy_write_struct(&png, &info);
	return B_OK;
}

// Both forms share one writer; they differ only in whether each pixel's
// alpha byte goes into the file.
status_t WritePixels(const char* path, const Framebuffer& pixels, bool withAlpha)
{
	if (path == nullptr || pixels.Width() <= 0 || pixels.Height() <= 0)
		return B_BAD_VALUE;
	const size_t channels = withAlpha ? 4 : 3;
	std::vector<uint8> rows((size_t)pixels.Width() * pixels.Height() * channels);
	std::vector<png_bytep> rowPointers((size_t)pixels.Height());
	for (int32 y = 0; y < pixels.Height(); y++) {
		uint8* out = &rows[(size_t)y * pixels.Width() * channels];
		rowPointers[y] = out;
		const uint32* in = pixels.Row(y);
		for (int32 x = 0; x < pixels.Width(); x++, out += channels) {
			out[0] = (in[x] >> 16) & 0xff;
			out[1] = (in[x] >> 8) & 0xff;
			out[2] = in[x] & 0xff;
			if (withAlpha)
				out[3] = (in[x] >> 24) & 0xff;
		}
	}
	FILE* file = fopen(path, "wb");
	if (file == nullptr)
		return status_from_errno(errno);
	status_t status = Encode(file, pixels.Width(), pixels.Height(),
		withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, rowPointers.data());
	if (fclose(file) != 0 && status == B_OK)
		status = B_IO_ERROR;
	return status;
}

}	// namespace

status_t PngWriter::Write(const char* path, const Framebuffer& pixels)
{
	return WritePixels(path, pixels, false);
}

status_t PngWriter::WriteWithAlpha(const char* path, const Framebuffer& pixels)
{
	return WritePixels(path, pixels, true);
}

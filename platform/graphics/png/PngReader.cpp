// PngReader over libpng's simplified interface, which converts every kind of
// PNG to one format and reports errors without longjmp. The pixels are
// decoded as B, G, R, A bytes straight into the framebuffer's rows, which is
// the byte order of a 0xAARRGGBB pixel in memory.
//
// libpng is loaded by the first read (dlopen), not by the program's start:
// the storage kit reads the icons of the desktop's applications through
// this reader, and every type lookup links storage, but only a process that
// reads a picture pays for the library.
#include "PngReader.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

#include <png.h>

static_assert(std::endian::native == std::endian::little,
	"a framebuffer pixel is B, G, R, A in memory only on a little-endian machine");

namespace {

#define LW_PNG_TEXT(number) #number
#define LW_PNG_NUMBER(number) LW_PNG_TEXT(number)
// The library these headers belong to, by its shared-object name.
const char kLibrary[] = "libpng" LW_PNG_NUMBER(PNG_LIBPNG_VER_DLLNUM)
	".so." LW_PNG_NUMBER(PNG_LIBPNG_VER_SONUM);

struct PngCalls {
	decltype(&png_image_begin_read_from_stdio) beginRead = nullptr;
	decltype(&png_image_finish_read) finishRead = nullptr;
	decltype(&png_image_free) free = nullptr;
};

// The three calls of the simplified interface, all or none.
PngCalls Load()
{
	void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
	if (library == nullptr)
		return PngCalls();
	PngCalls calls;
	calls.beginRead = reinterpret_cast<decltype(calls.beginRead)>(
		dlsym(library, "png_image_begin_read_from_stdio"));
	calls.finishRead = reinterpret_cast<decltype(calls.finishRead)>(
		dlsym(library, "png_image_finish_read"));
	calls.free = reinterpret_cast<decltype(calls.free)>(dlsym(library, "png_image_free"));
	if (calls.beginRead == nullptr || calls.finishRead == nullptr || calls.free == nullptr)
		return PngCalls();
	return calls;
}

// Null when libpng cannot be loaded. It stays loaded for the life of the
// process.
const PngCalls* Library()
{
	static const PngCalls sCalls = Load();
	return sCalls.beginRead != nullptr ? &sCalls : nullptr;
}

}	// namespace

status_t PngReader::Read(const char* path, Framebuffer* pixels, bool* hasAlpha)
{
	if (path == nullptr || pixels == nullptr)
		return B_BAD_VALUE;
	*pixels = Framebuffer();
	const PngCalls* png = Library();
	if (png == nullptr)
		return B_NOT_SUPPORTED;
	FILE* file = fopen(path, "rb");
	if (file == nullptr)
		return status_from_errno(errno);

	png_image image;
	memset(&image, 0, sizeof(image));
	image.version = PNG_IMAGE_VERSION;
	status_t status = B_BAD_DATA;
	if (png->beginRead(&image, file) != 0) {
		int64 count = (int64)image.width * image.height;
		bool storesAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
		if (count > 0 && count <= kMaxPixels) {
			image.format = PNG_FORMAT_BGRA;
			pixels->SetSize((int32)image.width, (int32)image.height);
			if (png->finishRead(&image, nullptr, pixels->Row(0), 0, nullptr) != 0)
				status = B_OK;
		}
		if (status == B_OK && hasAlpha != nullptr)
			*hasAlpha = storesAlpha;
	}
	png->free(&image);
	fclose(file);
	if (status != B_OK)
		*pixels = Framebuffer();
	return status;
}

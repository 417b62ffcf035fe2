// lw is one static program, and a shared library loaded into it would bring
// a second C library along, with its own heap, stdio and locks. So what the
// kits below lw load on first need is linked into lw instead (libpng, for
// the icons of the desktop's entries), and the loader's four calls, which
// the link sends here, answer from what is linked. Anything else (SQLite's
// extensions, which lw never loads) is refused as not found.
#include <cstring>

#include <png.h>

namespace {

struct LinkedFunction {
	const char* name;
	void* address;
};

struct LinkedLibrary {
	const char* name;
	const LinkedFunction* functions;
};

const LinkedFunction kPngFunctions[] = {
	{"png_image_begin_read_from_stdio", reinterpret_cast<void*>(&png_image_begin_read_from_stdio)},
	{"png_image_finish_read", reinterpret_cast<void*>(&png_image_finish_read)},
	{"png_image_free", reinterpret_cast<void*>(&png_image_free)},
	{nullptr, nullptr},
};

#define LW_PNG_TEXT(number) #number
#define LW_PNG_NUMBER(number) LW_PNG_TEXT(number)
const LinkedLibrary kLibraries[] = {
	{"libpng" LW_PNG_NUMBER(PNG_LIBPNG_VER_DLLNUM) ".so." LW_PNG_NUMBER(PNG_LIBPNG_VER_SONUM),
		kPngFunctions},
};

thread_local const char* tLastError = nullptr;

const char kNotLinked[] = "lw is a static program, and this library is not linked into it";
const char kNoSuchFunction[] = "no such function in the library linked into lw";

}	// namespace

extern "C" {

void* __wrap_dlopen(const char* name, int)
{
	for (const LinkedLibrary& library : kLibraries) {
		if (name != nullptr && strcmp(name, library.name) == 0)
			return const_cast<LinkedLibrary*>(&library);
	}
	tLastError = kNotLinked;
	return nullptr;
}

void* __wrap_dlsym(void* handle, const char* symbol)
{
	const auto* library = static_cast<const LinkedLibrary*>(handle);
	for (const LinkedFunction* function = library != nullptr ? library->functions : nullptr;
		function != nullptr && function->name != nullptr; function++) {
		if (strcmp(function->name, symbol) == 0)
			return function->address;
	}
	tLastError = kNoSuchFunction;
	return nullptr;
}

int __wrap_dlclose(void*)
{
	return 0;
}

char* __wrap_dlerror()
{
	const char* error = tLastError;
	tLastError = nullptr;
	return const_cast<char*>(error);
}

}

// TextLibraries: each library by its shared-object name, every call looked
// up at once, so that a table is whole or null.
#include "TextLibraries.h"

#include <dlfcn.h>

namespace {

// The names the libraries have kept across all their releases of this
// interface.
const char kHarfBuzz[] = "libharfbuzz.so.0";
const char kFriBidi[] = "libfribidi.so.0";
const char kFontconfig[] = "libfontconfig.so.1";

void* Symbol(void* library, const char* name, bool* complete)
{
	void* symbol = dlsym(library, name);
	if (symbol == nullptr)
		*complete = false;
	return symbol;
}

#define LW_TEXT_CALL_LOAD(name) \
	calls.name = reinterpret_cast<decltype(calls.name)>(Symbol(library, #name, &complete));

// The library's table; loaded false when the library or a call is missing.
// The library is never closed: faces and buffers made through it live as
// long as the process.
#define LW_TEXT_LIBRARY_LOADER(Calls, LIST) \
	Calls Load##Calls(const char* name, bool* loaded) \
	{ \
		Calls calls; \
		void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL); \
		bool complete = library != nullptr; \
		if (complete) { \
			LIST(LW_TEXT_CALL_LOAD) \
		} \
		*loaded = complete; \
		return calls; \
	}

LW_TEXT_LIBRARY_LOADER(HarfBuzzCalls, LW_HARFBUZZ_CALLS)
LW_TEXT_LIBRARY_LOADER(FriBidiCalls, LW_FRIBIDI_CALLS)
LW_TEXT_LIBRARY_LOADER(FontconfigCalls, LW_FONTCONFIG_CALLS)

}	// namespace

const HarfBuzzCalls* text_harfbuzz()
{
	static bool sLoaded = false;
	static const HarfBuzzCalls sCalls = LoadHarfBuzzCalls(kHarfBuzz, &sLoaded);
	return sLoaded ? &sCalls : nullptr;
}

const FriBidiCalls* text_fribidi()
{
	static bool sLoaded = false;
	static const FriBidiCalls sCalls = LoadFriBidiCalls(kFriBidi, &sLoaded);
	return sLoaded ? &sCalls : nullptr;
}

const FontconfigCalls* text_fontconfig()
{
	static bool sReady = false;
	static const FontconfigCalls sCalls = [] {
		FontconfigCalls calls = LoadFontconfigCalls(kFontconfig, &sReady);
		calls.loadedAt = time(nullptr);
		sReady = sReady && calls.FcInit() == FcTrue;
		return calls;
	}();
	return sReady ? &sCalls : nullptr;
}

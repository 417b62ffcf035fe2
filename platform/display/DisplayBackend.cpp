// DisplayBackend: choosing the process's back end. LW_DISPLAY and LW_SCREEN
// are read here and nowhere else.
#include "DisplayBackend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "HeadlessBackend.h"
#include "X11Backend.h"

namespace {

const int32 kDefaultWidth = 1024;
const int32 kDefaultHeight = 768;

// LW_SCREEN is "WxH"; anything else keeps the default size.
void HeadlessScreenSize(int32* width, int32* height)
{
	*width = kDefaultWidth;
	*height = kDefaultHeight;
	const char* value = getenv("LW_SCREEN");
	if (value == nullptr || *value == '\0')
		return;
	int parsedWidth = 0;
	int parsedHeight = 0;
	char tail = 0;
	if (sscanf(value, "%dx%d%c", &parsedWidth, &parsedHeight, &tail) != 2 || parsedWidth < 1
		|| parsedHeight < 1 || parsedWidth > 16384 || parsedHeight > 16384) {
		fprintf(stderr, "LW_SCREEN=\"%s\" is not WIDTHxHEIGHT; using %dx%d\n", value,
			kDefaultWidth, kDefaultHeight);
		return;
	}
	*width = parsedWidth;
	*height = parsedHeight;
}

// LW_DISPLAY names the back end; without it, X11 when DISPLAY is set.
bool WantsX11()
{
	const char* choice = getenv("LW_DISPLAY");
	if (choice != nullptr && *choice != '\0') {
		if (strcmp(choice, "x11") == 0)
			return true;
		if (strcmp(choice, "headless") != 0)
			fprintf(stderr, "LW_DISPLAY=\"%s\" is neither x11 nor headless; using headless\n", choice);
		return false;
	}
	const char* display = getenv("DISPLAY");
	return display != nullptr && *display != '\0';
}

DisplayBackend* MakeBackend()
{
	if (WantsX11()) {
		if (X11Backend* backend = X11Backend::Connect(nullptr))
			return backend;
		const char* display = getenv("DISPLAY");
		fprintf(stderr, "cannot open the X display \"%s\"\n", display != nullptr ? display : "");
		exit(1);
	}
	int32 width;
	int32 height;
	HeadlessScreenSize(&width, &height);
	return new HeadlessBackend(width, height);
}

}	// namespace

DisplayBackend::~DisplayBackend() = default;

DisplayBackend& DisplayBackend::Default()
{
	// Never destroyed: window threads may outlive static destruction.
	static DisplayBackend* sBackend = MakeBackend();
	return *sBackend;
}

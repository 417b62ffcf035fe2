// DisplayBackend: choosing the process's back end. LW_DISPLAY and LW_SCREEN
// are read here and nowhere else.
#include "DisplayBackend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "HeadlessBackend.h"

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

DisplayBackend* MakeBackend()
{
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

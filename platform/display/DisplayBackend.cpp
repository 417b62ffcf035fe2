// DisplayBackend: making the process's back end, the one that DisplayChoice
// names. LW_SCREEN is read here and nowhere else; it gives the headless
// screen in device pixels.
#include "DisplayBackend.h"

#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>

#include "DisplayChoice.h"
#include "HeadlessBackend.h"
#include "ScaleFactor.h"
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

// The X connection the application object began (DisplayChoice::ConnectEarly)
// before any window was made, so before the first use of the back end; that
// use takes it. One never taken is never destroyed, like the back end: its
// destructor would wait for a connection that the process no longer needs.
std::future<X11Backend*>* sEarlyConnection = nullptr;
bool sBackendMade = false;
// Application objects and the back end's first use may be on any threads.
std::mutex sEarlyLock;

void ConnectEarly()
{
	if (DisplayChoice::Chosen() != DisplayKind::kX11)
		return;
	std::lock_guard<std::mutex> guard(sEarlyLock);
	if (sEarlyConnection != nullptr || sBackendMade)
		return;
	sEarlyConnection = new std::future<X11Backend*>(
		std::async(std::launch::async, [] { return X11Backend::Connect(nullptr); }));
}

const bool sEarlyConnectSet = (DisplayChoice::SetEarlyConnect(ConnectEarly), true);

// A connection that failed is reported, and the process ended, here on the
// caller's thread, as when nothing connected early.
X11Backend* ConnectX11()
{
	std::unique_ptr<std::future<X11Backend*>> early;
	{
		std::lock_guard<std::mutex> guard(sEarlyLock);
		sBackendMade = true;
		early.reset(sEarlyConnection);
		sEarlyConnection = nullptr;
	}
	return early != nullptr ? early->get() : X11Backend::Connect(nullptr);
}

DisplayBackend* MakeBackend()
{
	switch (DisplayChoice::Chosen()) {
		case DisplayKind::kNone:
			DisplayChoice::Refuse();
		case DisplayKind::kX11:
			if (X11Backend* backend = ConnectX11())
				return backend;
			fprintf(stderr, "cannot open the X display \"%s\"\n", getenv("DISPLAY"));
			exit(1);
		case DisplayKind::kHeadless:
			break;
	}
	int32 width;
	int32 height;
	HeadlessScreenSize(&width, &height);
	// No X resources: the headless screen takes only the variables.
	return new HeadlessBackend(width, height, scale_factor_of_process(nullptr));
}

}	// namespace

DisplayBackend::~DisplayBackend() = default;

DisplayBackend& DisplayBackend::Default()
{
	// Never destroyed: window threads may outlive static destruction.
	static DisplayBackend* sBackend = MakeBackend();
	return *sBackend;
}

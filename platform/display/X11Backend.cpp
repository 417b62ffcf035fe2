// X11Backend: the connection, the display thread that owns it and runs the
// windows' commands in its EventLoop, and the error handlers.
#include "X11Backend.h"

#include <cstdio>
#include <type_traits>
#include <unistd.h>

#include <X11/Xlib.h>

#include "ScaleFactor.h"
#include "X11Geometry.h"
#include "X11Window.h"

static_assert(std::is_same_v<Atom, unsigned long>, "X11Backend::Atoms holds X atoms");

namespace {

// Errors that come from racing the server, not from a fault of ours: a
// window destroyed while requests for it were in flight, focus given to a
// window that is not viewable yet.
struct HarmlessError {
	unsigned char code;
	unsigned char request;	// 0: any request
};
const HarmlessError kHarmlessErrors[] = {
	{BadWindow, 0},
	{BadDrawable, 0},
	{BadMatch, 42},	// X_SetInputFocus
	{BadAccess, 26},	// X_GrabPointer while another client grabs
};

int HandleXError(Display* display, XErrorEvent* error)
{
	for (const HarmlessError& harmless : kHarmlessErrors) {
		if (error->error_code == harmless.code
			&& (harmless.request == 0 || error->request_code == harmless.request))
			return 0;
	}
	char text[256];
	XGetErrorText(display, error->error_code, text, sizeof(text));
	fprintf(stderr, "X error: %s (request %d.%d, resource 0x%lx)\n", text, error->request_code,
		error->minor_code, error->resourceid);
	return 0;
}

int HandleXIOError(Display*)
{
	fprintf(stderr, "lost the connection to the X display\n");
	fflush(stdout);
	fflush(stderr);
	_exit(1);
}

}	// namespace

X11Backend* X11Backend::Connect(const char* displayName)
{
	Display* display = XOpenDisplay(displayName);
	if (display == nullptr)
		return nullptr;
	return new X11Backend(display);
}

X11Backend::X11Backend(Display* display)
	:
	DisplayBackend(scale_factor_of_process(XResourceManagerString(display))),
	fDisplay(display)
{
	XSetErrorHandler(HandleXError);
	XSetIOErrorHandler(HandleXIOError);
	int screen = DefaultScreen(display);
	fScreenWidth = DisplayWidth(display, screen);
	fScreenHeight = DisplayHeight(display, screen);
	Visual* visual = DefaultVisual(display, screen);
	if (DefaultDepth(display, screen) < 24 || visual->red_mask != 0xff0000
		|| visual->green_mask != 0xff00 || visual->blue_mask != 0xff)
		fprintf(stderr, "the X display's visual is not 24-bit RGB; colours will be wrong\n");
	InternAtoms();
	fIdentity = X11Identity::OfRunningProgram();
	CreateLeader();
	if (fLoop.InitCheck() != B_OK) {
		fprintf(stderr, "cannot make the display thread's wake-up: %s\n",
			status_text(fLoop.InitCheck()));
		_exit(1);
	}
	fThread = std::thread([this] { Run(); });
	// The process may exit with the thread waiting in its loop; it owns
	// nothing that needs an orderly end.
	fThread.detach();
}

X11Backend::~X11Backend() = default;

std::unique_ptr<DisplayWindow> X11Backend::CreateWindow(DisplayClient* client, const void* owner,
	const DisplayWindowSettings& settings)
{
	auto window = std::make_unique<X11Window>(this, client, owner, settings);
	std::lock_guard<std::mutex> guard(fLock);
	fWindows.push_back(window.get());
	return window;
}

BRect X11Backend::ScreenFrame()
{
	return BRect(0, 0, Scale().LogicalLength(fScreenWidth) - 1,
		Scale().LogicalLength(fScreenHeight) - 1);
}

// The window takes the frame that its X window gets, so that Frame(), and
// what a program saves of it, is where the window really is.
BRect X11Backend::FitFrame(BRect frame) const
{
	return FrameOf(GeometryOf(frame, Scale()), Scale());
}

void X11Backend::Wake()
{
	fLoop.Wake();
}

void X11Backend::Queue(std::function<void()> command)
{
	std::lock_guard<std::mutex> guard(fLock);
	fCommands.push_back(std::move(command));
	Wake();
}

void X11Backend::Remove(X11Window* window)
{
	std::lock_guard<std::mutex> guard(fLock);
	// Commands queued for the window refer to it: run them now, then take
	// the X window down, all before the window's memory goes.
	std::deque<std::function<void()>> commands;
	commands.swap(fCommands);
	for (auto& command : commands)
		command();
	window->Destroy();
	XFlush(fDisplay);
	std::erase(fWindows, window);
	std::erase(fShownPopups, window);
	Forget(window);
	fInput.Forget(window);
}

X11Window* X11Backend::FindByXWindow(unsigned long xWindow) const
{
	for (X11Window* window : fWindows) {
		if (window->XWindow() == xWindow)
			return window;
	}
	return nullptr;
}

X11Window* X11Backend::TopmostPopup() const
{
	return fShownPopups.empty() ? nullptr : fShownPopups.back();
}

void X11Backend::Run()
{
	// After a wake-up too, not only when the connection is readable: Xlib
	// may have read events into its own queue while it wrote.
	fLoop.AddWatcher(ConnectionNumber(fDisplay), [this] { Pump(); });
	fLoop.SetWakeHandler([this] { Pump(); });
	Pump();
	status_t status = fLoop.Run();
	fprintf(stderr, "the display thread cannot wait for events: %s\n", status_text(status));
	_exit(1);
}

void X11Backend::Pump()
{
	std::lock_guard<std::mutex> guard(fLock);
	std::deque<std::function<void()>> commands;
	commands.swap(fCommands);
	for (auto& command : commands)
		command();
	while (XPending(fDisplay) > 0) {
		XEvent event;
		XNextEvent(fDisplay, &event);
		HandleEvent(event);
	}
	XFlush(fDisplay);
}

// XScreen over Xlib. Windows may vanish between two calls (the program
// quits, a menu closes); the error handler keeps such BadWindow and
// BadMatch answers from ending the test, and every call reports failure
// through its result instead.
#include "XScreen.h"

#include <X11Capture.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace lwtest {

namespace {

// Xlib ignores the value returned here. What matters is returning at all, since the default
// handler prints the error and exits the process.
int IgnoreError(Display*, XErrorEvent*)
{
	return 0;
}

}	// namespace

XScreen::~XScreen()
{
	Close();
}

void XScreen::Close()
{
	// The null check and the reset below let Close run repeatedly: Open calls it first, and the
	// destructor calls it again.
	if (fDisplay != nullptr)
		XCloseDisplay(fDisplay);
	fDisplay = nullptr;
}

bool XScreen::Open(const std::string& displayName)
{
	Close();
	fDisplay = XOpenDisplay(displayName.c_str());
	// The handler belongs to the whole process, not to this connection, and Close leaves it
	// installed.
	if (fDisplay != nullptr)
		XSetErrorHandler(IgnoreError);
	return fDisplay != nullptr;
}

std::vector<TopLevel> XScreen::MappedTopLevels()
{
	std::vector<TopLevel> windows;
	if (fDisplay == nullptr)
		return windows;
	Window root = DefaultRootWindow(fDisplay);
	Window rootReturn = 0;
	Window parent = 0;
	Window* children = nullptr;
	unsigned int count = 0;
	// The children come bottommost first, which gives the result its order. Xlib owns the array
	// until XFree.
	if (XQueryTree(fDisplay, root, &rootReturn, &parent, &children, &count) == 0)
		return windows;
	for (unsigned int index = 0; index < count; index++) {
		XWindowAttributes attributes;
		// A window destroyed since XQueryTree fails here and is skipped, as is an unmapped one.
		if (XGetWindowAttributes(fDisplay, children[index], &attributes) == 0
			|| attributes.map_state != IsViewable) {
			continue;
		}
		TopLevel window;
		window.id = children[index];
		window.overrideRedirect = attributes.override_redirect;
		char* name = nullptr;
		if (XFetchName(fDisplay, children[index], &name) != 0 && name != nullptr) {
			window.name = name;
			XFree(name);
		}
		// This asks the server again, so a window that vanished meanwhile is dropped rather than
		// listed with an empty frame.
		if (!Geometry(window.id, &window.frame))
			continue;
		windows.push_back(window);
	}
	if (children != nullptr)
		XFree(children);
	return windows;
}

std::vector<TopLevel> XScreen::MappedWindowsNamed(const std::string& name)
{
	std::vector<TopLevel> named;
	for (const TopLevel& window : MappedTopLevels()) {
		if (window.name == name)
			named.push_back(window);
	}
	return named;
}

bool XScreen::Geometry(unsigned long window, ScreenRect* frame)
{
	XWindowAttributes attributes;
	if (fDisplay == nullptr || XGetWindowAttributes(fDisplay, window, &attributes) == 0)
		return false;
	Window child = 0;
	int x = 0;
	int y = 0;
	// The attributes' own x and y are relative to the parent and include the border, so the
	// window's inner origin is translated instead. On failure *frame stays untouched.
	if (!XTranslateCoordinates(fDisplay, window, DefaultRootWindow(fDisplay), 0, 0, &x, &y,
			&child)) {
		return false;
	}
	*frame = ScreenRect{x, y, attributes.width, attributes.height};
	return true;
}

std::vector<uint32_t> XScreen::Pixels(unsigned long window, int x, int y, int width, int height)
{
	std::vector<uint32_t> pixels;
	Framebuffer image;
	// PixelRect includes both ends, hence the - 1: one pixel at (5, 7) is {5, 7, 5, 7}.
	if (X11Capture::Read(fDisplay, window, PixelRect{x, y, x + width - 1, y + height - 1}, &image)
		!= B_OK)
		return pixels;
	for (int row = 0; row < height; row++) {
		for (int column = 0; column < width; column++)
			pixels.push_back(image.Pixel(column, row) & 0xffffff);
	}
	return pixels;
}

uint32_t XScreen::Pixel(unsigned long window, int x, int y)
{
	std::vector<uint32_t> pixels = Pixels(window, x, y, 1, 1);
	// Pixels clears the top byte, so 0xffffffff cannot be mistaken for a colour that was read.
	return pixels.empty() ? 0xffffffffu : pixels[0];
}

bool XScreen::RequestClose(unsigned long window)
{
	if (fDisplay == nullptr)
		return false;
	XEvent event = {};
	event.xclient.type = ClientMessage;
	event.xclient.window = window;
	event.xclient.message_type = XInternAtom(fDisplay, "WM_PROTOCOLS", False);
	event.xclient.format = 32;
	event.xclient.data.l[0] = (long)XInternAtom(fDisplay, "WM_DELETE_WINDOW", False);
	event.xclient.data.l[1] = CurrentTime;
	// With an empty event mask the server delivers the event to the client that created the
	// window, whatever events it selected.
	Status sent = XSendEvent(fDisplay, window, False, NoEventMask, &event);
	XSync(fDisplay, False);
	return sent != 0;
}

}	// namespace lwtest

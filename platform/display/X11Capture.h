// X11Capture: what an X display shows, read back into a Framebuffer
// (0xffRRGGBB, whatever the channel masks of the visual). lw screenshot
// writes the screen or a window with it, and the tests that drive a real X
// server look at their windows' pixels through it, so that no one outside
// the display reads an XImage. The window ids are X's; a connection is the
// caller's Display (Xlib's "struct _XDisplay"), or one made for a single
// read. X errors on the caller's connection (a window that is gone or not
// viewable) go to the process's X error handler, as any other request's.
#pragma once

#include "Framebuffer.h"

struct _XDisplay;

class X11Capture {
public:
	// The area of window (in the window's coordinates; window 0 is the root
	// window, the whole screen) as the screen shows it; B_BAD_VALUE when it
	// cannot be read: the window is gone or not viewable, or the area is
	// empty or not within it.
	static status_t Read(_XDisplay* display, unsigned long window, PixelRect area,
		Framebuffer* pixels);
	// All of window.
	static status_t Read(_XDisplay* display, unsigned long window, Framebuffer* pixels);
	// All of window through a connection of its own to displayName (null:
	// $DISPLAY), closed before it returns; B_NO_INIT when that display
	// cannot be opened.
	static status_t ReadDisplay(const char* displayName, unsigned long window,
		Framebuffer* pixels);
};

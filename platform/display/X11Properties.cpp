// X11Properties: the typed property writers and readers of the back end.
#include "X11Properties.h"

#include <climits>
#include <cstring>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

// Writes, reads and sends on the connection it is given, keeping no state and never flushing, so
// requests can wait in Xlib's buffer. Each writer replaces a property's whole value. Format 32
// data goes to Xlib as C longs, even where a long has 64 bits, hence the unsigned long elements.
void SetCardinals(Display* display, Window window, Atom property,
	const std::vector<unsigned long>& values)
{
	XChangeProperty(display, window, property, XA_CARDINAL, 32, PropModeReplace,
		(const unsigned char*)values.data(), (int)values.size());
}

void SetWindowProperty(Display* display, Window window, Atom property, Window value)
{
	XChangeProperty(display, window, property, XA_WINDOW, 32, PropModeReplace,
		(const unsigned char*)&value, 1);
}

void SetAtomProperty(Display* display, Window window, Atom property, Atom value)
{
	XChangeProperty(display, window, property, XA_ATOM, 32, PropModeReplace,
		(const unsigned char*)&value, 1);
}

void SetUtf8Property(Display* display, Window window, Atom property, const std::string& text)
{
	// The length is in bytes and leaves out the final NUL.
	XChangeProperty(display, window, property, XInternAtom(display, "UTF8_STRING", False), 8,
		PropModeReplace, (const unsigned char*)text.data(), (int)text.size());
}

void SetClientMachine(Display* display, Window window)
{
	// The spare zeroed byte keeps the name terminated even if gethostname truncates it.
	char host[HOST_NAME_MAX + 1] = {};
	if (gethostname(host, sizeof(host) - 1) != 0)
		return;
	XTextProperty text;
	text.value = (unsigned char*)host;
	text.encoding = XA_STRING;
	text.format = 8;
	text.nitems = strlen(host);
	XSetWMClientMachine(display, window, &text);
}

// Returns 0 for a failed request, a missing property or another type, so a stored 0 looks the same
// as none.
unsigned long ReadLong(Display* display, Window window, Atom property, Atom type)
{
	Atom actualType = 0;
	int format = 0;
	unsigned long count = 0;
	unsigned long after = 0;
	unsigned char* data = nullptr;
	if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format,
			&count, &after, &data) != Success)
		return 0;
	// The data is read only once type, format and count all match.
	unsigned long value = actualType == type && format == 32 && count == 1
		? *(unsigned long*)data : 0;
	XFree(data);
	return value;
}

// The event's own window field still names its subject; only the destination is the root.
void SendToRoot(Display* display, XEvent& event, long mask)
{
	XSendEvent(display, DefaultRootWindow(display), False, mask, &event);
}

// X11Properties: writing and reading the window properties and root client
// messages of the window managers' conventions, in their types and formats.
// Called by the display thread only.
#pragma once

#include <string>
#include <vector>

#include <X11/Xlib.h>

void SetCardinals(Display* display, Window window, Atom property,
	const std::vector<unsigned long>& values);
// A property of type WINDOW (WM_CLIENT_LEADER, WM_TRANSIENT_FOR's kin).
void SetWindowProperty(Display* display, Window window, Atom property, Window value);
void SetAtomProperty(Display* display, Window window, Atom property, Atom value);
void SetUtf8Property(Display* display, Window window, Atom property, const std::string& text);
// WM_CLIENT_MACHINE: the host name, as a STRING.
void SetClientMachine(Display* display, Window window);

// The first value of a 32-bit property of the given type, or 0.
unsigned long ReadLong(Display* display, Window window, Atom property, Atom type);

// Sends a client message to the root window, as the conventions say
// requests to the window manager and to launchers go.
void SendToRoot(Display* display, XEvent& event, long mask);

// X11Backend's side of the window managers' and launchers' conventions:
// the atoms, the group's leader window, activation through
// _NET_ACTIVE_WINDOW, the answer to _NET_WM_PING, _NET_WM_USER_TIME and the
// end of a startup notification.
#include "X11Backend.h"

#include <algorithm>
#include <iterator>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "X11Properties.h"
#include "X11Window.h"

namespace {

// _NET_ACTIVE_WINDOW's source indication for a request of an application.
const long kSourceApplication = 1;
// A startup notification message travels in pieces of this many bytes.
const size_t kStartupPiece = 20;

}	// namespace

// In one request and one reply: asked one by one, each atom would wait for
// the server's answer before the next is sent.
void X11Backend::InternAtoms()
{
	struct Named {
		const char* name;
		unsigned long Atoms::*atom;
	};
	const Named kNamed[] = {
		{"WM_PROTOCOLS", &Atoms::protocols},
		{"WM_DELETE_WINDOW", &Atoms::deleteWindow},
		{"_NET_WM_PING", &Atoms::ping},
		{"_MOTIF_WM_HINTS", &Atoms::motifHints},
		{"_NET_WM_NAME", &Atoms::netName},
		{"_NET_WM_ICON_NAME", &Atoms::netIconName},
		{"UTF8_STRING", &Atoms::utf8String},
		{"_NET_WM_ICON", &Atoms::icon},
		{"_NET_WM_PID", &Atoms::pid},
		{"WM_CLIENT_LEADER", &Atoms::clientLeader},
		{"_NET_WM_USER_TIME", &Atoms::userTime},
		{"_NET_WM_WINDOW_TYPE", &Atoms::windowType},
		{"_NET_WM_WINDOW_TYPE_NORMAL", &Atoms::typeNormal},
		{"_NET_WM_WINDOW_TYPE_DIALOG", &Atoms::typeDialog},
		{"_NET_WM_WINDOW_TYPE_POPUP_MENU", &Atoms::typePopupMenu},
		{"_NET_ACTIVE_WINDOW", &Atoms::activeWindow},
		{"_NET_SUPPORTING_WM_CHECK", &Atoms::supportingCheck},
		{"_NET_STARTUP_ID", &Atoms::startupId},
		{"_NET_STARTUP_INFO_BEGIN", &Atoms::startupInfoBegin},
		{"_NET_STARTUP_INFO", &Atoms::startupInfo},
		{"_LW_TIMESTAMP", &Atoms::timestamp},
	};
	const int kCount = (int)std::size(kNamed);
	char* names[kCount];
	for (int index = 0; index < kCount; index++)
		names[index] = const_cast<char*>(kNamed[index].name);
	Atom atoms[kCount] = {};
	XInternAtoms(fDisplay, names, kCount, False, atoms);
	for (int index = 0; index < kCount; index++)
		fAtoms.*kNamed[index].atom = atoms[index];
}

// What every top-level window names as its group and client leader. It
// hears its own property changes, which is how ServerTime learns the time.
void X11Backend::CreateLeader()
{
	::Window root = DefaultRootWindow(fDisplay);
	fLeader = XCreateSimpleWindow(fDisplay, root, 0, 0, 1, 1, 0, 0, 0);
	XSelectInput(fDisplay, fLeader, PropertyChangeMask);
	XClassHint classHint;
	classHint.res_name = const_cast<char*>(fIdentity.instance.c_str());
	classHint.res_class = const_cast<char*>(fIdentity.className.c_str());
	XSetClassHint(fDisplay, fLeader, &classHint);
	SetWindowProperty(fDisplay, fLeader, fAtoms.clientLeader, fLeader);
	SetCardinals(fDisplay, fLeader, fAtoms.pid, {(unsigned long)getpid()});
	SetClientMachine(fDisplay, fLeader);
}

// The check window names itself too while the manager runs; a stale one
// left by a manager that has gone does not, or is gone.
bool X11Backend::HasWindowManager()
{
	::Window root = DefaultRootWindow(fDisplay);
	unsigned long check = ReadLong(fDisplay, root, fAtoms.supportingCheck, XA_WINDOW);
	return check != 0 && ReadLong(fDisplay, check, fAtoms.supportingCheck, XA_WINDOW) == check;
}

void X11Backend::ActivateWindow(X11Window* window)
{
	if (!HasWindowManager()) {
		XRaiseWindow(fDisplay, window->XWindow());
		XSetInputFocus(fDisplay, window->XWindow(), RevertToParent, CurrentTime);
		return;
	}
	::Window root = DefaultRootWindow(fDisplay);
	XEvent event = {};
	event.xclient.type = ClientMessage;
	event.xclient.window = window->XWindow();
	event.xclient.message_type = fAtoms.activeWindow;
	event.xclient.format = 32;
	event.xclient.data.l[0] = kSourceApplication;
	// Every activation answers a user's request (a second launch, a
	// message from another program), made now.
	event.xclient.data.l[1] = (long)ServerTime();
	event.xclient.data.l[2] = (long)ReadLong(fDisplay, root, fAtoms.activeWindow, XA_WINDOW);
	SendToRoot(fDisplay, event, SubstructureRedirectMask | SubstructureNotifyMask);
}

unsigned long X11Backend::ServerTime()
{
	XChangeProperty(fDisplay, fLeader, fAtoms.timestamp, XA_CARDINAL, 32, PropModeAppend,
		nullptr, 0);
	XEvent event;
	XWindowEvent(fDisplay, fLeader, PropertyChangeMask, &event);
	return event.xproperty.time;
}

// The reply is the same message, sent to the root.
void X11Backend::AnswerPing(const XEvent& event)
{
	XEvent reply = event;
	reply.xclient.window = DefaultRootWindow(fDisplay);
	SendToRoot(fDisplay, reply, SubstructureRedirectMask | SubstructureNotifyMask);
}

void X11Backend::NoteUserTime(X11Window* window, unsigned long time)
{
	SetCardinals(fDisplay, window->XWindow(), fAtoms.userTime, {time});
}

void X11Backend::CompleteStartup(X11Window* window)
{
	if (window != fStartupWindow)
		return;
	fStartupWindow = nullptr;
	SendStartupMessage(StartupRemoveMessage(fIdentity.startupId));
	fIdentity.startupId.clear();
}

// The text with its final NUL, in pieces: the first of type BEGIN, the
// others not.
void X11Backend::SendStartupMessage(const std::string& text)
{
	size_t length = text.size() + 1;
	for (size_t offset = 0; offset < length; offset += kStartupPiece) {
		XEvent event = {};
		event.xclient.type = ClientMessage;
		event.xclient.window = fLeader;
		event.xclient.message_type = offset == 0 ? fAtoms.startupInfoBegin : fAtoms.startupInfo;
		event.xclient.format = 8;
		size_t count = std::min(kStartupPiece, length - offset);
		for (size_t i = 0; i < count; i++)
			event.xclient.data.b[i] = text.c_str()[offset + i];
		SendToRoot(fDisplay, event, PropertyChangeMask);
	}
}

X11Window* X11Backend::FrontmostMainWindow() const
{
	if (fFrontmost != nullptr)
		return fFrontmost;
	auto shown = std::find_if(fWindows.rbegin(), fWindows.rend(),
		[](const X11Window* window) { return window->IsMain() && window->fShownOnScreen; });
	return shown != fWindows.rend() ? *shown : nullptr;
}

void X11Backend::Forget(X11Window* window)
{
	if (fFrontmost == window)
		fFrontmost = nullptr;
	if (fStartupWindow == window)
		fStartupWindow = nullptr;
}

// X11Window: the commands that make, change and take down an X window, its
// hints and properties, and the copy of its pixels to the server.
#include "X11Window.h"

#include <unistd.h>

#include <X11/Xutil.h>

#include "X11Backend.h"
#include "X11Geometry.h"
#include "X11Properties.h"

X11Window::X11Window(X11Backend* backend, DisplayClient* client, const void* owner,
	const DisplayWindowSettings& settings)
	:
	DisplayWindow(client, owner, settings.popup),
	fBackend(backend),
	fSettings(settings)
{
	fBackend->Queue([this] { Create(); });
}

X11Window::~X11Window()
{
	fBackend->Remove(this);
}

void X11Window::SetTitle(const char* title)
{
	std::string copy = title != nullptr ? title : "";
	fBackend->Queue([this, copy] {
		fSettings.title = copy.c_str();
		ApplyTitle();
	});
}

void X11Window::SetFrame(BRect frame)
{
	fBackend->Queue([this, frame] {
		fSettings.frame = frame;
		fReported = frame;
		fConfigureSerial = NextRequest(Xd());
		ProtocolGeometry geometry = GeometryOf(frame, fBackend->Scale());
		XMoveResizeWindow(Xd(), fWindow, geometry.x, geometry.y, geometry.width, geometry.height);
		ApplyHints();
	});
}

void X11Window::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
	fBackend->Queue([=, this] {
		fSettings.minWidth = minWidth;
		fSettings.maxWidth = maxWidth;
		fSettings.minHeight = minHeight;
		fSettings.maxHeight = maxHeight;
		ApplyHints();
	});
}

void X11Window::Show()
{
	fBackend->Queue([this] {
		if (fSettings.secondary)
			ApplyTransientFor();
		if (!IsPopup())
			ApplyStartupId();
		XMapRaised(Xd(), fWindow);
		bool wasShown = fShownOnScreen;
		fShownOnScreen = true;
		if (IsMain())
			fBackend->fFrontmost = this;
		if (IsPopup() && !wasShown)
			Grab();
	});
}

void X11Window::Hide()
{
	fBackend->Queue([this] { Unmap(); });
}

void X11Window::Activate()
{
	fBackend->Queue([this] {
		if (fShownOnScreen)
			fBackend->ActivateWindow(this);
		else
			XRaiseWindow(Xd(), fWindow);
	});
}

void X11Window::Create()
{
	Display* display = Xd();
	int screen = DefaultScreen(display);
	XSetWindowAttributes attributes = {};
	// White until the window's pixels are presented, unless they were
	// already.
	attributes.background_pixel = WhitePixel(display, screen);
	attributes.background_pixmap = fPixmap;
	attributes.override_redirect = IsPopup() ? True : False;
	attributes.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask
		| KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask;
	ProtocolGeometry geometry = GeometryOf(fSettings.frame, fBackend->Scale());
	fWindow = XCreateWindow(display, RootWindow(display, screen), geometry.x, geometry.y,
		geometry.width, geometry.height, 0, CopyFromParent, InputOutput, CopyFromParent,
		(fPixmap != 0 ? CWBackPixmap : CWBackPixel) | CWOverrideRedirect | CWEventMask,
		&attributes);
	fReported = fSettings.frame;
	ApplyIdentity();
	ApplyTitle();
	ApplyHints();
	if (fSettings.notZoomable || fSettings.notResizable)
		ApplyMotifHints();
}

void X11Window::Destroy()
{
	if (fPixmap != 0) {
		XFreeGC(Xd(), fGC);
		XFreePixmap(Xd(), fPixmap);
		fGC = nullptr;
		fPixmap = 0;
	}
	if (fWindow == 0)
		return;
	Unmap();
	XDestroyWindow(Xd(), fWindow);
	fWindow = 0;
}

void X11Window::Unmap()
{
	if (!fShownOnScreen)
		return;
	fShownOnScreen = false;
	XUnmapWindow(Xd(), fWindow);
	if (fBackend->fFrontmost == this)
		fBackend->fFrontmost = nullptr;
	if (IsPopup()) {
		std::erase(fBackend->fShownPopups, this);
		XUngrabKeyboard(Xd(), CurrentTime);
		XUngrabPointer(Xd(), CurrentTime);
	}
}

// The pointer and the keyboard: a click anywhere reaches the pop-up with
// its own coordinates (owner events off), and so does every key, wherever
// the focus would have gone.
void X11Window::Grab()
{
	fBackend->fShownPopups.push_back(this);
	XGrabPointer(Xd(), fWindow, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
		GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
	XGrabKeyboard(Xd(), fWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime);
}

// What every window of the application says of it: its class, group and
// leader, process, host and icon, the protocols it answers, its type.
void X11Window::ApplyIdentity()
{
	Display* display = Xd();
	const X11Backend::Atoms& atoms = fBackend->fAtoms;
	const X11Identity& identity = fBackend->fIdentity;
	Atom protocols[] = {atoms.deleteWindow, atoms.ping};
	XSetWMProtocols(display, fWindow, protocols, 2);
	XClassHint classHint;
	classHint.res_name = const_cast<char*>(identity.instance.c_str());
	classHint.res_class = const_cast<char*>(identity.className.c_str());
	XSetClassHint(display, fWindow, &classHint);
	XWMHints hints = {};
	hints.flags = InputHint | StateHint | WindowGroupHint;
	hints.input = IsPopup() ? False : True;
	hints.initial_state = NormalState;
	hints.window_group = fBackend->fLeader;
	XSetWMHints(display, fWindow, &hints);
	SetWindowProperty(display, fWindow, atoms.clientLeader, fBackend->fLeader);
	SetCardinals(display, fWindow, atoms.pid, {(unsigned long)getpid()});
	SetClientMachine(display, fWindow);
	if (!identity.icon.empty())
		SetCardinals(display, fWindow, atoms.icon, identity.icon);
	Atom type = IsPopup() ? atoms.typePopupMenu
		: fSettings.secondary ? atoms.typeDialog : atoms.typeNormal;
	SetAtomProperty(display, fWindow, atoms.windowType, type);
}

// Above the frontmost main window, in its group: it stays over it, goes
// with it between desktops and is no application of its own.
void X11Window::ApplyTransientFor()
{
	X11Window* main = fBackend->FrontmostMainWindow();
	if (main != nullptr)
		XSetTransientForHint(Xd(), fWindow, main->XWindow());
}

// The first window shown carries the launcher's ID; once it is on the
// screen the launch is complete (X11Backend::CompleteStartup).
void X11Window::ApplyStartupId()
{
	if (fBackend->fIdentity.startupId.empty() || fBackend->fStartupWindow != nullptr)
		return;
	SetUtf8Property(Xd(), fWindow, fBackend->fAtoms.startupId, fBackend->fIdentity.startupId);
	fBackend->fStartupWindow = this;
}

void X11Window::ApplyTitle()
{
	const char* title = fSettings.title.String();
	XStoreName(Xd(), fWindow, title);
	XSetIconName(Xd(), fWindow, title);
	SetUtf8Property(Xd(), fWindow, fBackend->fAtoms.netName, title);
	SetUtf8Property(Xd(), fWindow, fBackend->fAtoms.netIconName, title);
}

void X11Window::ApplyHints()
{
	XSizeHints* hints = XAllocSizeHints();
	hints->flags = PMinSize | PMaxSize | PWinGravity | USPosition | PPosition;
	ProtocolGeometry geometry = GeometryOf(fSettings.frame, fBackend->Scale());
	hints->x = geometry.x;
	hints->y = geometry.y;
	if (fSettings.notResizable) {
		hints->min_width = hints->max_width = (int)geometry.width;
		hints->min_height = hints->max_height = (int)geometry.height;
	} else {
		// Limits beyond what X carries (the program's 65000) become X's.
		hints->min_width = (int)XSize(fSettings.minWidth, fBackend->Scale());
		hints->max_width = (int)XSize(fSettings.maxWidth, fBackend->Scale());
		hints->min_height = (int)XSize(fSettings.minHeight, fBackend->Scale());
		hints->max_height = (int)XSize(fSettings.maxHeight, fBackend->Scale());
	}
	hints->win_gravity = StaticGravity;
	XSetWMNormalHints(Xd(), fWindow, hints);
	XFree(hints);
}

// Without the maximise function for B_NOT_ZOOMABLE, and without resize (and
// so maximise) for B_NOT_RESIZABLE.
void X11Window::ApplyMotifHints()
{
	// Motif hints: flags (functions), functions, decorations, input mode,
	// status.
	const long kFunctionsFlag = 1;
	const long kResize = 2;
	const long kMove = 4;
	const long kMinimize = 8;
	const long kMaximize = 16;
	const long kClose = 32;
	long functions = kMove | kMinimize | (fSettings.notClosable ? 0 : kClose);
	if (!fSettings.notResizable)
		functions |= kResize;
	if (!fSettings.notZoomable && !fSettings.notResizable)
		functions |= kMaximize;
	long hints[5] = {kFunctionsFlag, functions, 0, 0, 0};
	XChangeProperty(Xd(), fWindow, fBackend->fAtoms.motifHints, fBackend->fAtoms.motifHints, 32,
		PropModeReplace, (unsigned char*)hints, 5);
}

// Straight from the framebuffer, the area picked out of the whole image by
// XPutImage, with no copy of its own; the window is repainted from its
// background, and the display thread, woken, writes what is buffered.
void X11Window::Present(const Framebuffer& pixels, PixelRect area)
{
	std::lock_guard<std::mutex> guard(fBackend->fLock);
	if (pixels.Width() != fPixmapWidth || pixels.Height() != fPixmapHeight) {
		ReplacePixmap(pixels.Width(), pixels.Height());
		area = pixels.Extent();
	}
	area = area.Intersect(pixels.Extent());
	if (area.IsEmpty())
		return;
	Display* display = Xd();
	int screen = DefaultScreen(display);
	XImage* image = XCreateImage(display, DefaultVisual(display, screen),
		(unsigned int)DefaultDepth(display, screen), ZPixmap, 0, (char*)pixels.Row(0),
		(unsigned int)pixels.Width(), (unsigned int)pixels.Height(), 32, pixels.Width() * 4);
	if (image == nullptr)
		return;
	XPutImage(display, fPixmap, fGC, image, area.left, area.top, area.left, area.top,
		(unsigned int)area.Width(), (unsigned int)area.Height());
	image->data = nullptr;	// the pixels are the framebuffer's
	XDestroyImage(image);
	if (fWindow != 0) {
		XClearArea(display, fWindow, area.left, area.top, (unsigned int)area.Width(),
			(unsigned int)area.Height(), False);
	}
	fBackend->Wake();
}

// The old pixmap goes once the window no longer shows it; the new one's
// pixels are all put at once by the caller.
void X11Window::ReplacePixmap(int32 width, int32 height)
{
	Display* display = Xd();
	int screen = DefaultScreen(display);
	Pixmap old = fPixmap;
	fPixmap = XCreatePixmap(display, RootWindow(display, screen), (unsigned int)width,
		(unsigned int)height, (unsigned int)DefaultDepth(display, screen));
	fPixmapWidth = width;
	fPixmapHeight = height;
	if (fGC == nullptr)
		fGC = XCreateGC(display, fPixmap, 0, nullptr);
	if (fWindow != 0)
		XSetWindowBackgroundPixmap(display, fWindow, fPixmap);
	if (old != 0)
		XFreePixmap(display, old);
}

Display* X11Window::Xd() const
{
	return fBackend->fDisplay;
}

// X11Backend: the display thread, X windows, event translation (through the
// InputBuilder) and the error handlers.
#include "X11Backend.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "AppDefs.h"
#include "DisplayClient.h"
#include "InputDefs.h"
#include "Message.h"

namespace {

// The protocol carries positions as 16-bit signed numbers and sizes as 16-bit
// numbers that the server takes up to 32767; anything beyond wraps round on
// the wire, and a window asked for x = -38977 lands at 26559.
const long kLowestPosition = -32768;
const long kHighestPosition = 32767;
const long kLargestSize = 32767;

// A window's place and size as they cross into X.
struct ProtocolGeometry {
	int x;
	int y;
	unsigned int width;
	unsigned int height;
};

// A coordinate or size as the protocol carries it: to the nearest pixel,
// within low..high (clamped in float first, so nothing overflows on the way
// to an integer); NaN gives low. Every number that goes to the server goes
// through here.
long ProtocolNumber(float value, long low, long high)
{
	if (std::isnan(value))
		return low;
	return std::lround(std::clamp(value, (float)low, (float)high));
}

int XPosition(float coordinate)
{
	return (int)ProtocolNumber(coordinate, kLowestPosition, kHighestPosition);
}

// A BRect's edges are both pixels of the window: one more than its width.
unsigned int XSize(float size)
{
	return (unsigned int)ProtocolNumber(size + 1, 1, kLargestSize);
}

ProtocolGeometry GeometryOf(BRect frame)
{
	return {XPosition(frame.left), XPosition(frame.top), XSize(frame.Width()),
		XSize(frame.Height())};
}

BRect FrameOf(const ProtocolGeometry& geometry)
{
	return BRect(geometry.x, geometry.y, geometry.x + (int)geometry.width - 1,
		geometry.y + (int)geometry.height - 1);
}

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

uint32 Modifiers(unsigned int state)
{
	uint32 modifiers = 0;
	if (state & ShiftMask)
		modifiers |= B_SHIFT_KEY;
	if (state & ControlMask)
		modifiers |= B_CONTROL_KEY;
	if (state & Mod1Mask)
		modifiers |= B_COMMAND_KEY;
	if (state & Mod4Mask)
		modifiers |= B_OPTION_KEY;
	if (state & LockMask)
		modifiers |= B_CAPS_LOCK;
	return modifiers;
}

uint32 Buttons(unsigned int state)
{
	uint32 buttons = 0;
	if (state & Button1Mask)
		buttons |= B_PRIMARY_MOUSE_BUTTON;
	if (state & Button3Mask)
		buttons |= B_SECONDARY_MOUSE_BUTTON;
	if (state & Button2Mask)
		buttons |= B_TERTIARY_MOUSE_BUTTON;
	return buttons;
}

uint32 ButtonFor(unsigned int button)
{
	switch (button) {
		case Button1:
			return B_PRIMARY_MOUSE_BUTTON;
		case Button2:
			return B_TERTIARY_MOUSE_BUTTON;
		case Button3:
			return B_SECONDARY_MOUSE_BUTTON;
		default:
			return 0;
	}
}

// The pointer of a button or motion event; buttons are those held after it.
PointerState PointerOf(int x, int y, int rootX, int rootY, uint32 buttons, unsigned int state)
{
	return PointerState{BPoint(x, y), BPoint(rootX, rootY), buttons, Modifiers(state)};
}

void AppendUTF8(uint32 codepoint, char* out)
{
	if (codepoint < 0x80) {
		out[0] = (char)codepoint;
		out[1] = 0;
	} else if (codepoint < 0x800) {
		out[0] = (char)(0xc0 | (codepoint >> 6));
		out[1] = (char)(0x80 | (codepoint & 0x3f));
		out[2] = 0;
	} else if (codepoint < 0x10000) {
		out[0] = (char)(0xe0 | (codepoint >> 12));
		out[1] = (char)(0x80 | ((codepoint >> 6) & 0x3f));
		out[2] = (char)(0x80 | (codepoint & 0x3f));
		out[3] = 0;
	} else {
		out[0] = (char)(0xf0 | (codepoint >> 18));
		out[1] = (char)(0x80 | ((codepoint >> 12) & 0x3f));
		out[2] = (char)(0x80 | ((codepoint >> 6) & 0x3f));
		out[3] = (char)(0x80 | (codepoint & 0x3f));
		out[4] = 0;
	}
}

// The "bytes" and "key" of a key press; false for keys that send nothing
// (modifiers alone).
bool KeyBytes(KeySym symbol, char* bytes, int32* key)
{
	*key = 0;
	const struct {
		KeySym symbol;
		char byte;
		int32 key;
	} kSpecial[] = {
		{XK_Return, B_RETURN, 0}, {XK_KP_Enter, B_ENTER, 0}, {XK_Escape, B_ESCAPE, 0},
		{XK_Tab, B_TAB, 0}, {XK_ISO_Left_Tab, B_TAB, 0}, {XK_BackSpace, B_BACKSPACE, 0},
		{XK_Delete, B_DELETE, 0}, {XK_Insert, B_INSERT, 0}, {XK_Home, B_HOME, 0},
		{XK_End, B_END, 0}, {XK_Page_Up, B_PAGE_UP, 0}, {XK_Page_Down, B_PAGE_DOWN, 0},
		{XK_Left, B_LEFT_ARROW, 0}, {XK_Right, B_RIGHT_ARROW, 0}, {XK_Up, B_UP_ARROW, 0},
		{XK_Down, B_DOWN_ARROW, 0}, {XK_F1, B_FUNCTION_KEY, B_F1_KEY},
		{XK_F2, B_FUNCTION_KEY, B_F2_KEY}, {XK_F3, B_FUNCTION_KEY, B_F3_KEY},
		{XK_F4, B_FUNCTION_KEY, B_F4_KEY}, {XK_F5, B_FUNCTION_KEY, B_F5_KEY},
	};
	for (const auto& special : kSpecial) {
		if (special.symbol == symbol) {
			bytes[0] = special.byte;
			bytes[1] = 0;
			*key = special.key;
			return true;
		}
	}
	uint32 codepoint = 0;
	if ((symbol >= 0x20 && symbol <= 0x7e) || (symbol >= 0xa0 && symbol <= 0xff))
		codepoint = (uint32)symbol;
	else if ((symbol & 0xff000000) == 0x01000000)
		codepoint = (uint32)(symbol & 0x00ffffff);
	if (codepoint == 0)
		return false;
	AppendUTF8(codepoint, bytes);
	return true;
}

}	// namespace

struct X11Backend::Atoms {
	Atom protocols;
	Atom deleteWindow;
	Atom motifHints;
	Atom netName;
	Atom utf8String;
};

// One BWindow's X window. Everything but the shown pixels is touched only
// by the display thread or with the back end's lock held.
class X11Window : public DisplayWindow {
public:
	X11Window(X11Backend* backend, DisplayClient* client, const void* owner,
		const DisplayWindowSettings& settings)
		:
		DisplayWindow(client, owner, settings.popup),
		fBackend(backend),
		fSettings(settings)
	{
		fBackend->Queue([this] { Create(); });
	}

	~X11Window() override { fBackend->Remove(this); }

	void SetTitle(const char* title) override
	{
		std::string copy = title != nullptr ? title : "";
		fBackend->Queue([this, copy] {
			fSettings.title = copy.c_str();
			ApplyTitle();
		});
	}

	void SetFrame(BRect frame) override
	{
		fBackend->Queue([this, frame] {
			fSettings.frame = frame;
			fReported = frame;
			fConfigureSerial = NextRequest(Xd());
			ProtocolGeometry geometry = GeometryOf(frame);
			XMoveResizeWindow(Xd(), fWindow, geometry.x, geometry.y, geometry.width,
				geometry.height);
			ApplyHints();
		});
	}

	void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight) override
	{
		fBackend->Queue([=, this] {
			fSettings.minWidth = minWidth;
			fSettings.maxWidth = maxWidth;
			fSettings.minHeight = minHeight;
			fSettings.maxHeight = maxHeight;
			ApplyHints();
		});
	}

	void Show() override
	{
		fBackend->Queue([this] {
			XMapRaised(Xd(), fWindow);
			fShownOnScreen = true;
			if (IsPopup()) {
				fBackend->fShownPopups.push_back(this);
				XGrabPointer(Xd(), fWindow, False,
					ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
					GrabModeAsync, None, None, CurrentTime);
			}
		});
	}

	void Hide() override
	{
		fBackend->Queue([this] { Unmap(); });
	}

	void Activate() override
	{
		fBackend->Queue([this] {
			XRaiseWindow(Xd(), fWindow);
			if (fShownOnScreen)
				XSetInputFocus(Xd(), fWindow, RevertToParent, CurrentTime);
		});
	}

	// Display thread, back-end lock held.
	void Create()
	{
		Display* display = Xd();
		int screen = DefaultScreen(display);
		XSetWindowAttributes attributes = {};
		attributes.background_pixel = WhitePixel(display, screen);
		attributes.override_redirect = IsPopup() ? True : False;
		attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask
			| PointerMotionMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask
			| FocusChangeMask;
		ProtocolGeometry geometry = GeometryOf(fSettings.frame);
		fWindow = XCreateWindow(display, RootWindow(display, screen), geometry.x, geometry.y,
			geometry.width, geometry.height, 0, CopyFromParent, InputOutput, CopyFromParent,
			CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
		fGC = XCreateGC(display, fWindow, 0, nullptr);
		fReported = fSettings.frame;
		XSetWMProtocols(display, fWindow, &fBackend->fAtoms->deleteWindow, 1);
		XClassHint classHint;
		classHint.res_name = const_cast<char*>(program_invocation_short_name);
		classHint.res_class = const_cast<char*>("Linkwright");
		XSetClassHint(display, fWindow, &classHint);
		ApplyTitle();
		ApplyHints();
		if (fSettings.notZoomable || fSettings.notResizable) {
			// Motif hints: flags (functions), functions, decorations,
			// input mode, status.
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
			XChangeProperty(display, fWindow, fBackend->fAtoms->motifHints,
				fBackend->fAtoms->motifHints, 32, PropModeReplace, (unsigned char*)hints, 5);
		}
	}

	void Destroy()
	{
		if (fWindow == 0)
			return;
		Unmap();
		XFreeGC(Xd(), fGC);
		XDestroyWindow(Xd(), fWindow);
		fWindow = 0;
	}

	void Unmap()
	{
		if (!fShownOnScreen)
			return;
		fShownOnScreen = false;
		XUnmapWindow(Xd(), fWindow);
		if (IsPopup()) {
			std::erase(fBackend->fShownPopups, this);
			XUngrabPointer(Xd(), CurrentTime);
		}
	}

	void ApplyTitle()
	{
		const char* title = fSettings.title.String();
		XStoreName(Xd(), fWindow, title);
		XChangeProperty(Xd(), fWindow, fBackend->fAtoms->netName, fBackend->fAtoms->utf8String, 8,
			PropModeReplace, (const unsigned char*)title, (int)strlen(title));
	}

	void ApplyHints()
	{
		XSizeHints* hints = XAllocSizeHints();
		hints->flags = PMinSize | PMaxSize | PWinGravity | USPosition | PPosition;
		ProtocolGeometry geometry = GeometryOf(fSettings.frame);
		hints->x = geometry.x;
		hints->y = geometry.y;
		if (fSettings.notResizable) {
			hints->min_width = hints->max_width = (int)geometry.width;
			hints->min_height = hints->max_height = (int)geometry.height;
		} else {
			// Limits beyond what X carries (the program's 65000) become X's.
			hints->min_width = (int)XSize(fSettings.minWidth);
			hints->max_width = (int)XSize(fSettings.maxWidth);
			hints->min_height = (int)XSize(fSettings.minHeight);
			hints->max_height = (int)XSize(fSettings.maxHeight);
		}
		hints->win_gravity = StaticGravity;
		XSetWMNormalHints(Xd(), fWindow, hints);
		XFree(hints);
	}

	// Copies an area of the shown pixels to the X window.
	void PutPixels(PixelRect area)
	{
		if (fWindow == 0)
			return;
		std::vector<uint32> buffer;
		{
			std::lock_guard<std::mutex> guard(fShownLock);
			area = area.Intersect(fShown.Extent());
			if (area.IsEmpty())
				return;
			buffer.resize((size_t)area.Width() * area.Height());
			for (int32 y = area.top; y <= area.bottom; y++) {
				memcpy(&buffer[(size_t)(y - area.top) * area.Width()], fShown.Row(y) + area.left,
					(size_t)area.Width() * 4);
			}
		}
		Display* display = Xd();
		int screen = DefaultScreen(display);
		XImage* image = XCreateImage(display, DefaultVisual(display, screen),
			(unsigned int)DefaultDepth(display, screen), ZPixmap, 0, (char*)buffer.data(),
			(unsigned int)area.Width(), (unsigned int)area.Height(), 32, area.Width() * 4);
		if (image == nullptr)
			return;
		XPutImage(display, fWindow, fGC, image, 0, 0, area.left, area.top,
			(unsigned int)area.Width(), (unsigned int)area.Height());
		image->data = nullptr;	// the buffer is ours
		XDestroyImage(image);
	}

	Display* Xd() const { return fBackend->fDisplay; }

	X11Backend* fBackend;
	DisplayWindowSettings fSettings;
	::Window fWindow = 0;
	GC fGC = nullptr;
	bool fShownOnScreen = false;
	BRect fReported;	// the frame the window last learned
	// The request that set fReported: configure events older than it
	// describe sizes the window has already left behind.
	unsigned long fConfigureSerial = 0;
	PixelRect fDirty;
	bool fFlushQueued = false;

protected:
	void Presented(PixelRect area) override
	{
		std::lock_guard<std::mutex> guard(fBackend->fLock);
		fDirty = fDirty.Union(area);
		if (fFlushQueued)
			return;
		fFlushQueued = true;
		fBackend->fCommands.push_back([this] {
			fFlushQueued = false;
			PixelRect dirty = fDirty;
			fDirty = PixelRect{};
			PutPixels(dirty);
		});
		fBackend->Wake();
	}
};

X11Backend* X11Backend::Connect(const char* displayName)
{
	Display* display = XOpenDisplay(displayName);
	if (display == nullptr)
		return nullptr;
	return new X11Backend(display);
}

X11Backend::X11Backend(Display* display)
	:
	fDisplay(display),
	fAtoms(std::make_unique<Atoms>())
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
	fAtoms->protocols = XInternAtom(display, "WM_PROTOCOLS", False);
	fAtoms->deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
	fAtoms->motifHints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
	fAtoms->netName = XInternAtom(display, "_NET_WM_NAME", False);
	fAtoms->utf8String = XInternAtom(display, "UTF8_STRING", False);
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
	return BRect(0, 0, fScreenWidth - 1, fScreenHeight - 1);
}

// The window takes the frame that its X window gets, so that Frame(), and
// what a program saves of it, is where the window really is.
BRect X11Backend::FitFrame(BRect frame) const
{
	return FrameOf(GeometryOf(frame));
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
	fInput.Forget(window);
}

X11Window* X11Backend::FindByXWindow(unsigned long xWindow) const
{
	for (X11Window* window : fWindows) {
		if (window->fWindow == xWindow)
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

void X11Backend::HandleEvent(XEvent& event)
{
	X11Window* window = FindByXWindow(event.xany.window);
	if (window == nullptr)
		return;
	DisplayClient* client = window->Client();

	switch (event.type) {
		case Expose:
		{
			const XExposeEvent& expose = event.xexpose;
			window->PutPixels(PixelRect{expose.x, expose.y, expose.x + expose.width - 1,
				expose.y + expose.height - 1});
			break;
		}
		case ButtonPress:
		{
			const XButtonEvent& press = event.xbutton;
			bigtime_t now = system_time();
			// Buttons 4 and 5 are the wheel, one step up or down a press.
			if (press.button == Button4 || press.button == Button5) {
				client->PostDisplayMessage(InputBuilder::Wheel(
					PointerOf(press.x, press.y, press.x_root, press.y_root, Buttons(press.state),
						press.state),
					press.button == Button4 ? -1.0f : 1.0f, now));
				break;
			}
			uint32 button = ButtonFor(press.button);
			int32 clicks = fInput.CountClick(window, button, BPoint(press.x_root, press.y_root),
				now);
			client->PostDisplayMessage(InputBuilder::MouseDown(
				PointerOf(press.x, press.y, press.x_root, press.y_root,
					Buttons(press.state) | button, press.state),
				clicks, now));
			break;
		}
		case ButtonRelease:
		{
			const XButtonEvent& release = event.xbutton;
			if (release.button == Button4 || release.button == Button5)
				break;
			client->PostDisplayMessage(InputBuilder::Pointer(B_MOUSE_UP,
				PointerOf(release.x, release.y, release.x_root, release.y_root,
					Buttons(release.state) & ~ButtonFor(release.button), release.state),
				system_time()));
			break;
		}
		case MotionNotify:
		{
			const XMotionEvent& motion = event.xmotion;
			client->PostDisplayMessage(InputBuilder::Pointer(B_MOUSE_MOVED,
				PointerOf(motion.x, motion.y, motion.x_root, motion.y_root, Buttons(motion.state),
					motion.state),
				system_time()));
			break;
		}
		case KeyPress:
		{
			XKeyEvent& press = event.xkey;
			char latin[8];
			KeySym symbol = NoSymbol;
			XLookupString(&press, latin, sizeof(latin), &symbol, nullptr);
			char bytes[8];
			int32 key = 0;
			if (!KeyBytes(symbol, bytes, &key))
				break;
			BMessage* message = InputBuilder::KeyDown(bytes,
				key != 0 ? key : (int32)press.keycode, Modifiers(press.state), system_time());
			// Pop-ups take no focus of their own; the keys are theirs.
			X11Window* popup = TopmostPopup();
			(popup != nullptr ? popup : window)->Client()->PostDisplayMessage(message);
			break;
		}
		case ConfigureNotify:
		{
			const XConfigureEvent& configure = event.xconfigure;
			if (configure.serial < window->fConfigureSerial)
				break;
			// Through a window manager's frame the event's position is the
			// frame's; ask where the content is on the screen.
			int rootX = 0;
			int rootY = 0;
			::Window child;
			XTranslateCoordinates(fDisplay, window->fWindow, DefaultRootWindow(fDisplay), 0, 0,
				&rootX, &rootY, &child);
			BRect frame = FrameOf(ProtocolGeometry{rootX, rootY, (unsigned int)configure.width,
				(unsigned int)configure.height});
			BRect& reported = window->fReported;
			if (frame.LeftTop() != reported.LeftTop()) {
				BMessage* moved = new BMessage(B_WINDOW_MOVED);
				moved->AddPoint("where", frame.LeftTop());
				client->PostDisplayMessage(moved);
			}
			if (frame.Width() != reported.Width() || frame.Height() != reported.Height()) {
				BMessage* resized = new BMessage(B_WINDOW_RESIZED);
				resized->AddFloat("width", frame.Width());
				resized->AddFloat("height", frame.Height());
				client->PostDisplayMessage(resized);
			}
			reported = frame;
			break;
		}
		case ClientMessage:
		{
			const XClientMessageEvent& message = event.xclient;
			if (message.message_type == fAtoms->protocols
				&& (Atom)message.data.l[0] == fAtoms->deleteWindow)
				client->PostDisplayMessage(new BMessage(B_QUIT_REQUESTED));
			break;
		}
		case FocusIn:
		case FocusOut:
		{
			if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab)
				break;
			BMessage* message = new BMessage(B_WINDOW_ACTIVATED);
			message->AddBool("active", event.type == FocusIn);
			client->PostDisplayMessage(message);
			break;
		}
		default:
			break;
	}
}

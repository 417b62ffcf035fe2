// X11Backend's event translation: X events into the messages the windows'
// queues get. Pointer and key messages are made by the InputBuilder, which
// also counts the clicks; the modifier and button bits and the bytes of a
// key are read here from the event's state and keysym. ConfigureNotify
// becomes B_WINDOW_MOVED and B_WINDOW_RESIZED with the content's root
// position; WM_DELETE_WINDOW becomes B_QUIT_REQUESTED and _NET_WM_PING is
// answered; focus changes become B_WINDOW_ACTIVATED. Exposures need
// nothing: the server repaints from the window's background pixmap. Presses and keys set the window's
// _NET_WM_USER_TIME; the first map of the window that carries a startup ID
// completes the launch.
#include "X11Backend.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "AppDefs.h"
#include "DisplayClient.h"
#include "InputDefs.h"
#include "Message.h"
#include "X11Geometry.h"
#include "X11Window.h"

namespace {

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

// The pointer of a button or motion event in logical pixels; buttons are
// those held after it.
PointerState PointerOf(DeviceScale scale, int x, int y, int rootX, int rootY, uint32 buttons,
	unsigned int state)
{
	return PointerState{LogicalPoint(x, y, scale), LogicalPoint(rootX, rootY, scale), buttons,
		Modifiers(state)};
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

void X11Backend::HandleEvent(XEvent& event)
{
	X11Window* window = FindByXWindow(event.xany.window);
	if (window == nullptr)
		return;
	DisplayClient* client = window->Client();
	switch (event.type) {
		case ButtonPress:
			HandleButtonPress(window, event);
			break;
		case ButtonRelease:
		{
			const XButtonEvent& release = event.xbutton;
			if (release.button == Button4 || release.button == Button5)
				break;
			client->PostDisplayMessage(InputBuilder::Pointer(B_MOUSE_UP,
				PointerOf(Scale(), release.x, release.y, release.x_root, release.y_root,
					Buttons(release.state) & ~ButtonFor(release.button), release.state),
				system_time()));
			break;
		}
		case MotionNotify:
		{
			const XMotionEvent& motion = event.xmotion;
			client->PostDisplayMessage(InputBuilder::Pointer(B_MOUSE_MOVED,
				PointerOf(Scale(), motion.x, motion.y, motion.x_root, motion.y_root, Buttons(motion.state),
					motion.state),
				system_time()));
			break;
		}
		case KeyPress:
			HandleKeyPress(window, event);
			break;
		case ConfigureNotify:
			HandleConfigure(window, event);
			break;
		case MapNotify:
			CompleteStartup(window);
			break;
		case ClientMessage:
		{
			const XClientMessageEvent& message = event.xclient;
			if (message.message_type != fAtoms.protocols)
				break;
			if ((Atom)message.data.l[0] == fAtoms.deleteWindow)
				client->PostDisplayMessage(new BMessage(B_QUIT_REQUESTED));
			else if ((Atom)message.data.l[0] == fAtoms.ping)
				AnswerPing(event);
			break;
		}
		case FocusIn:
		case FocusOut:
		{
			if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab)
				break;
			if (event.type == FocusIn && window->IsMain())
				fFrontmost = window;
			BMessage* message = new BMessage(B_WINDOW_ACTIVATED);
			message->AddBool("active", event.type == FocusIn);
			client->PostDisplayMessage(message);
			break;
		}
		default:
			break;
	}
}

// Buttons 4 and 5 are the wheel, one step up or down a press.
void X11Backend::HandleButtonPress(X11Window* window, XEvent& event)
{
	const XButtonEvent& press = event.xbutton;
	bigtime_t now = system_time();
	NoteUserTime(window, press.time);
	if (press.button == Button4 || press.button == Button5) {
		window->Client()->PostDisplayMessage(InputBuilder::Wheel(
			PointerOf(Scale(), press.x, press.y, press.x_root, press.y_root, Buttons(press.state),
				press.state),
			press.button == Button4 ? -1.0f : 1.0f, now));
		return;
	}
	uint32 button = ButtonFor(press.button);
	int32 clicks = fInput.CountClick(window, button, LogicalPoint(press.x_root, press.y_root, Scale()), now);
	window->Client()->PostDisplayMessage(InputBuilder::MouseDown(
		PointerOf(Scale(), press.x, press.y, press.x_root, press.y_root, Buttons(press.state) | button,
			press.state),
		clicks, now));
}

void X11Backend::HandleKeyPress(X11Window* window, XEvent& event)
{
	XKeyEvent& press = event.xkey;
	NoteUserTime(window, press.time);
	char latin[8];
	KeySym symbol = NoSymbol;
	XLookupString(&press, latin, sizeof(latin), &symbol, nullptr);
	char bytes[8];
	int32 key = 0;
	if (!KeyBytes(symbol, bytes, &key))
		return;
	BMessage* message = InputBuilder::KeyDown(bytes, key != 0 ? key : (int32)press.keycode,
		Modifiers(press.state), system_time());
	// Pop-ups take no focus of their own; the keys are theirs.
	X11Window* popup = TopmostPopup();
	(popup != nullptr ? popup : window)->Client()->PostDisplayMessage(message);
}

void X11Backend::HandleConfigure(X11Window* window, XEvent& event)
{
	const XConfigureEvent& configure = event.xconfigure;
	if (configure.serial < window->fConfigureSerial)
		return;
	// Through a window manager's frame the event's position is the frame's;
	// ask where the content is on the screen.
	int rootX = 0;
	int rootY = 0;
	::Window child;
	XTranslateCoordinates(fDisplay, window->XWindow(), DefaultRootWindow(fDisplay), 0, 0, &rootX,
		&rootY, &child);
	BRect frame = FrameOf(ProtocolGeometry{rootX, rootY, (unsigned int)configure.width,
		(unsigned int)configure.height}, Scale());
	BRect& reported = window->fReported;
	DisplayClient* client = window->Client();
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
}

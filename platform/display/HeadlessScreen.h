// HeadlessScreen: the test-facing control of the headless display. Every
// function works only when the process uses the headless back end
// (LW_DISPLAY=headless, as the test main sets); otherwise they do nothing
// and report failure. Points are in screen coordinates; input is routed as
// HeadlessBackend.h describes and arrives in the windows' queues as the X11
// back end's would. Points and the frame are logical pixels, as the
// program's; pixels and snapshots are the screen's device pixels (the same
// at a scale factor of 1).
#pragma once

#include "GraphicsDefs.h"
#include "InputDefs.h"
#include "Rect.h"

class BWindow;

class HeadlessScreen {
public:
	static bool IsActive();	// the headless back end is in use
	static BRect Frame();
	// The scale factor the screen took (LW_SCALE or GDK_SCALE).
	static float ScaleFactor();

	static void MoveMouse(BPoint where);
	static void MouseDown(BPoint where, uint32 buttons = B_PRIMARY_MOUSE_BUTTON);
	static void MouseUp(BPoint where);
	static void Click(BPoint where);	// down and up
	static void Wheel(BPoint where, float deltaY);
	// To the active window (or a shown pop-up).
	static void TypeKey(const char* bytes, uint32 modifiers = 0, int32 key = 0);
	// As the close box would: B_QUIT_REQUESTED to the window.
	static void CloseWindow(BWindow* window);

	// Waits until every window's queue is empty, no window is handling a
	// message (one blocked on a pop-up excepted) and every window has drawn
	// and shown what was invalid. False on timeout.
	static bool WaitForIdle(bigtime_t timeout);

	static status_t WriteScreenPNG(const char* path);
	static status_t WriteWindowPNG(BWindow* window, const char* path);
	static rgb_color ScreenPixel(int32 x, int32 y);
	// In the window's device pixels, as last shown.
	static rgb_color WindowPixel(BWindow* window, int32 x, int32 y);
};

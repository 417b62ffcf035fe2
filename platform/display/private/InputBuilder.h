// InputBuilder: the one maker of the display's input messages, for both back
// ends: the pointer and key messages with the fields that views read (their
// bits are in InputDefs.h), and the one count of clicks. A back end keeps one
// builder, used under its own lock, and hands it what its events say: where
// the pointer is in the window and on the screen, what is held, and when.
//
// A press is one more click of the press before it when it is in the same
// window, with the same button, within kDoubleClickTime of it and within
// kDoubleClickDistance pixels of it on the screen, on each axis; any other
// press is a first click.
#pragma once

#include "Point.h"

class BMessage;

// The pointer at an event: the buttons are those held after it.
struct PointerState {
	BPoint where;	// in the window's coordinates
	BPoint screenWhere;
	uint32 buttons = 0;
	uint32 modifiers = 0;
};

class InputBuilder {
public:
	static const bigtime_t kDoubleClickTime = 500000;
	static constexpr float kDoubleClickDistance = 4;

	// The "clicks" of a press of button in window (null: on no window) at
	// time when, by the rule above.
	int32 CountClick(const void* window, uint32 button, BPoint screenWhere, bigtime_t when);
	// The window has gone: a window made later at its address starts its
	// own count.
	void Forget(const void* window);

	// B_MOUSE_MOVED or B_MOUSE_UP.
	static BMessage* Pointer(uint32 what, const PointerState& pointer, bigtime_t when);
	static BMessage* MouseDown(const PointerState& pointer, int32 clicks, bigtime_t when);
	// B_MOUSE_WHEEL_CHANGED; a positive delta scrolls down.
	static BMessage* Wheel(const PointerState& pointer, float deltaY, bigtime_t when);
	// B_KEY_DOWN: the bytes the key types, the key's code (a function key's
	// B_F*_KEY) and the modifiers held.
	static BMessage* KeyDown(const char* bytes, int32 key, uint32 modifiers, bigtime_t when);

private:
	const void* fLastWindow = nullptr;
	uint32 fLastButton = 0;
	BPoint fLastPoint;
	bigtime_t fLastTime = 0;
	int32 fClicks = 0;
};

// InputBuilder: the fields of the input messages and the double-click rule.
#include "InputBuilder.h"

#include <cmath>

#include "AppDefs.h"
#include "Message.h"

// Builds the input messages that views read and counts quick successive clicks. CountClick
// compares a press with the last one remembered in the object, then remembers the new one, so
// calling it twice for one press would count two clicks. Forget breaks that run for a window.
// MouseDown and Wheel start from the fields that Pointer lays down and add their own.
int32 InputBuilder::CountClick(const void* window, uint32 button, BPoint screenWhere,
	bigtime_t when)
{
	// The time limit is exclusive; the distance limit is inclusive and tested on each axis
	// separately. Both are measured from the previous press, not from the first of the run.
	bool again = window != nullptr && window == fLastWindow && button == fLastButton
		&& when - fLastTime < kDoubleClickTime
		&& std::fabs(screenWhere.x - fLastPoint.x) <= kDoubleClickDistance
		&& std::fabs(screenWhere.y - fLastPoint.y) <= kDoubleClickDistance;
	// There is no upper limit: a third quick press gives 3.
	fClicks = again ? fClicks + 1 : 1;
	fLastWindow = window;
	fLastButton = button;
	fLastPoint = screenWhere;
	fLastTime = when;
	return fClicks;
}

void InputBuilder::Forget(const void* window)
{
	// Clearing the window is enough, as the next CountClick then finds no match and starts again
	// at 1.
	if (fLastWindow == window)
		fLastWindow = nullptr;
}

BMessage* InputBuilder::Pointer(uint32 what, const PointerState& pointer, bigtime_t when)
{
	BMessage* message = new BMessage(what);
	message->AddInt64("when", when);
	message->AddPoint("where", pointer.where);
	message->AddPoint("screen_where", pointer.screenWhere);
	message->AddInt32("buttons", (int32)pointer.buttons);
	message->AddInt32("modifiers", (int32)pointer.modifiers);
	return message;
}

BMessage* InputBuilder::MouseDown(const PointerState& pointer, int32 clicks, bigtime_t when)
{
	BMessage* message = Pointer(B_MOUSE_DOWN, pointer, when);
	message->AddInt32("clicks", clicks);
	return message;
}

BMessage* InputBuilder::Wheel(const PointerState& pointer, float deltaY, bigtime_t when)
{
	BMessage* message = Pointer(B_MOUSE_WHEEL_CHANGED, pointer, when);
	message->AddFloat("be:wheel_delta_x", 0.0f);
	message->AddFloat("be:wheel_delta_y", deltaY);
	return message;
}

BMessage* InputBuilder::KeyDown(const char* bytes, int32 key, uint32 modifiers, bigtime_t when)
{
	BMessage* message = new BMessage(B_KEY_DOWN);
	message->AddInt64("when", when);
	message->AddString("bytes", bytes);
	message->AddInt32("key", key);
	message->AddInt32("modifiers", (int32)modifiers);
	// Going through uint8 keeps a byte above 0x7f positive: 0xc3 gives 195, not -61.
	message->AddInt32("raw_char", (int32)(uint8)bytes[0]);
	return message;
}

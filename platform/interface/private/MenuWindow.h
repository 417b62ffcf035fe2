// MenuWindow: the pop-up window that shows an open menu, and the tracking
// that runs it.
//
// Track runs in the owner window's thread (from the field's MouseDown) and
// blocks it until the menu closes. Meanwhile the pop-up window's own thread
// draws the menu and handles the pointer and the keys; the menu is handed
// over to that thread when the window is shown and back when the owner,
// woken through the mutex and condition variable below, takes the pop-up's
// lock and detaches the menu. So the menu is never used by two threads at
// once, and nothing can change it while it is open.
//
// Input reaches the menu view as usual (a pop-up window hands a press
// outside every view to its last child) and the menu passes it on here.
// Moving the pointer highlights the enabled item under it; releasing
// the button over an enabled item chooses it (a click on it, or a press on
// the field dragged onto it); a press outside the menu dismisses it; Up and
// Down move the highlight, Enter or Space choose, Escape dismisses.
#pragma once

#include <condition_variable>
#include <mutex>

#include "Window.h"

class BMenu;
class BMenuItem;

class MenuWindow : public BWindow {
public:
	// Opens the menu just below anchor (a rectangle in screen coordinates,
	// the field's button), at least as wide as it, above it when there is
	// no room below; returns the chosen item, or null when the menu was
	// dismissed.
	static BMenuItem* Track(BMenu* menu, BRect anchor, BWindow* owner);

	// Closing the pop-up from outside dismisses the menu; the tracking
	// closes the window itself once it has taken the menu back.
	bool QuitRequested() override;

private:
	friend class BMenu;

	MenuWindow(BMenu* menu, BRect frame, BWindow* owner);

	static BRect PlaceMenu(BMenu* menu, BRect anchor, BWindow* owner);
	void MarkOwnerWaiting();
	int32 WaitForResult();
	void Finish(int32 index);
	bool IsFinished();

	// From the menu's hooks, in the menu's coordinates; ignored once the
	// menu has a result.
	void PointerMoved(BPoint where);
	void PointerPressed(BPoint where);
	void PointerReleased(BPoint where);
	void KeyPressed(const char* bytes);
	void MoveHighlight(int direction);

	BMenu* fMenu;
	BWindow* fOwner;
	std::mutex fResultLock;
	std::condition_variable fResultReady;
	bool fFinished;
	int32 fChosenIndex;
};

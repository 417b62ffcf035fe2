// BAlert: a small window with a message and one to three buttons, centred
// on the screen. Go shows it and returns at once; it never waits for the
// user, so a caller whose thread must keep running (an application's about
// request) can start one freely. The last button is the default and starts
// with the focus; Tab moves it among the buttons. Pressing a button (a
// click, Space or Enter for the focused one, Escape for the first of several
// or the only one) tells the invoker given to Go, if any, which button it
// was ("which", int32, from 0) and closes the alert, which then deletes
// itself with its views.
#pragma once

#include "Window.h"

class BButton;
class BInvoker;
class BTextView;

enum button_width {
	B_WIDTH_AS_USUAL = 0,
	B_WIDTH_FIXED = 1,
	B_WIDTH_FROM_WIDEST = 2,
	B_WIDTH_FROM_LABEL = 3,
};

enum alert_type {
	B_EMPTY_ALERT = 0,
	B_INFO_ALERT = 1,
	B_IDEA_ALERT = 2,
	B_WARNING_ALERT = 3,
	B_STOP_ALERT = 4,
};

class BAlert : public BWindow {
public:
	BAlert(const char* title, const char* text, const char* button0,
		const char* button1 = nullptr, const char* button2 = nullptr,
		button_width width = B_WIDTH_AS_USUAL, alert_type type = B_INFO_ALERT);
	~BAlert() override;

	void MessageReceived(BMessage* message) override;
	void DispatchMessage(BMessage* message, BHandler* handler) override;
	// Closed without a press (its close box, or the application quitting):
	// the invoker hears the first button, as Escape would have pressed it.
	bool QuitRequested() override;

	// Shows the alert; returns -1 at once (no button has been pressed yet).
	int32 Go();
	// Shows the alert and returns B_OK at once; the alert owns invoker and
	// invokes it with "which" added when a button is pressed.
	status_t Go(BInvoker* invoker);

	BButton* ButtonAt(int32 index) const;	// null out of range
	int32 CountButtons() const;
	BTextView* TextView() const;
	alert_type Type() const;

private:
	void Layout(button_width width);
	void Press(int32 index);
	void Answer(int32 index);
	int32 FocusedButton() const;

	BTextView* fTextView;
	BButton* fButtons[3];
	int32 fButtonCount;
	BInvoker* fInvoker;
	alert_type fType;
};

// DisplayChoice: where the process shows its windows, decided once from
// LW_DISPLAY (read here and nowhere else) and DISPLAY. An
// application shown on a screen that nobody sees helps nobody, so the
// virtual (headless) screen is only ever taken when LW_DISPLAY asks for it;
// without an X display to show on, the answer is none, and the application
// object refuses to start (Application.h), as does the display kit when a
// window is made without one.
#pragma once

enum class DisplayKind { kX11, kHeadless, kNone };

class DisplayChoice {
public:
	// LW_DISPLAY "headless" asks for the virtual screen; otherwise X11 (a
	// value other than "x11" is warned about and ignored), and X11 without a
	// DISPLAY to connect to is none.
	static DisplayKind Chosen();
	// Says on standard error that the program needs an X display and how
	// to run it headless, and ends the process with status 1.
	[[noreturn]] static void Refuse();

	// The display kit, where it is linked, gives the function that begins
	// connecting to the chosen display; the application object calls
	// ConnectEarly once it knows it is the instance that will show the
	// windows, so that the connection is made while the application reads
	// its files. Without a display kit it does nothing.
	static void SetEarlyConnect(void (*connect)());
	static void ConnectEarly();
};

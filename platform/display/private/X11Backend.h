// X11Backend: windows on a real X display through Xlib. One display thread
// owns the connection, in an EventLoop that watches the X connection's
// descriptor. Window threads queue commands (create, map, move, show
// pixels) and wake the loop; the display thread runs them, and turns X
// events into messages posted to the windows' queues. Xlib is only ever
// called with the back end's mutex held: by the display thread, and by a
// window's destructor, which runs what is queued and takes its X window down
// at once so that nothing refers to it afterwards. The display thread never
// takes a window's lock, so the order is always window lock, then this
// mutex, then a window's queue.
//
// The back end is spread over files by concern: the connection, its thread
// and the error handlers here (X11Backend.cpp); each BWindow's X window with
// its hints and properties in X11Window; the translation of X events into
// input messages in X11Events.cpp, through the InputBuilder that the
// headless back end shares; the protocol's limits on positions and sizes in
// X11Geometry. Positions and sizes reach X clamped to what the protocol
// carries instead of wrapping round, and the window takes the clamped frame
// as its own (FitFrame). Keys typed while a pop-up is shown go to it. X
// errors go through one handler that ignores a named list of harmless ones;
// losing the connection ends the process with status 1 and a message on
// stderr.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "DisplayBackend.h"
#include "EventLoop.h"
#include "InputBuilder.h"

class X11Window;
struct _XDisplay;

class X11Backend : public DisplayBackend {
public:
	// Connects to displayName (null: $DISPLAY); null when that fails.
	static X11Backend* Connect(const char* displayName);
	~X11Backend() override;

	std::unique_ptr<DisplayWindow> CreateWindow(DisplayClient* client, const void* owner,
		const DisplayWindowSettings& settings) override;
	BRect ScreenFrame() override;
	// Whole pixels, positions and sizes within what the protocol carries.
	BRect FitFrame(BRect frame) const override;
	bool IsHeadless() const override { return false; }

private:
	friend class X11Window;

	// The atoms of the window manager's protocols and properties (X's Atom
	// is an unsigned long).
	struct Atoms {
		unsigned long protocols;
		unsigned long deleteWindow;
		unsigned long motifHints;
		unsigned long netName;
		unsigned long utf8String;
	};

	X11Backend(_XDisplay* display);
	void Run();
	// Runs the queued commands, handles every X event there is, flushes.
	void Pump();
	void Wake();
	// Queues work for the display thread; it runs with fLock held.
	void Queue(std::function<void()> command);
	void Remove(X11Window* window);
	// X11Events.cpp: one X event into what the windows are told.
	void HandleEvent(union _XEvent& event);
	void HandleButtonPress(X11Window* window, union _XEvent& event);
	void HandleKeyPress(X11Window* window, union _XEvent& event);
	void HandleConfigure(X11Window* window, union _XEvent& event);
	X11Window* FindByXWindow(unsigned long xWindow) const;
	X11Window* TopmostPopup() const;

	_XDisplay* fDisplay;
	EventLoop fLoop;
	Atoms fAtoms;
	int32 fScreenWidth;
	int32 fScreenHeight;
	std::thread fThread;

	std::mutex fLock;
	std::deque<std::function<void()>> fCommands;
	std::vector<X11Window*> fWindows;
	std::vector<X11Window*> fShownPopups;
	InputBuilder fInput;
};

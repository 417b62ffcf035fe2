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
#include <string>
#include <thread>
#include <vector>

#include "DisplayBackend.h"
#include "EventLoop.h"
#include "InputBuilder.h"
#include "X11Identity.h"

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
		unsigned long ping;
		unsigned long motifHints;
		unsigned long netName;
		unsigned long netIconName;
		unsigned long utf8String;
		unsigned long icon;
		unsigned long pid;
		unsigned long clientLeader;
		unsigned long userTime;
		unsigned long windowType;
		unsigned long typeNormal;
		unsigned long typeDialog;
		unsigned long typePopupMenu;
		unsigned long activeWindow;
		unsigned long supportingCheck;
		unsigned long startupId;
		unsigned long startupInfoBegin;
		unsigned long startupInfo;
		unsigned long timestamp;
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

	// X11Manager.cpp: what the window manager and launchers are told and
	// asked. The leader is an unmapped window that names the application's
	// group and carries its identity.
	void InternAtoms();
	void CreateLeader();
	// A window manager that follows the conventions runs now.
	bool HasWindowManager();
	// Asks the window manager to bring the window forward (it de-iconifies
	// it and switches to its desktop as it decides); without one, raises
	// and focuses it.
	void ActivateWindow(X11Window* window);
	// The server's current time, from a property change of the leader.
	unsigned long ServerTime();
	void AnswerPing(const union _XEvent& event);
	void NoteUserTime(X11Window* window, unsigned long time);
	// Ends the launcher's startup notification once the first window that
	// carries its ID is shown.
	void CompleteStartup(X11Window* window);
	void SendStartupMessage(const std::string& text);
	// The main window (not a pop-up, not an alert or panel) that was last
	// focused or shown, or null.
	X11Window* FrontmostMainWindow() const;
	void Forget(X11Window* window);

	_XDisplay* fDisplay;
	EventLoop fLoop;
	Atoms fAtoms;
	X11Identity fIdentity;
	unsigned long fLeader = 0;
	X11Window* fFrontmost = nullptr;
	X11Window* fStartupWindow = nullptr;
	int32 fScreenWidth;
	int32 fScreenHeight;
	std::thread fThread;

	std::mutex fLock;
	std::deque<std::function<void()>> fCommands;
	std::vector<X11Window*> fWindows;
	std::vector<X11Window*> fShownPopups;
	InputBuilder fInput;
};

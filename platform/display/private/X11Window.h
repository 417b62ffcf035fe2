// X11Window: one BWindow's X window, made unmapped with the window. It
// carries the title (WM_NAME and _NET_WM_NAME, and the icon names),
// the application's identity (X11Identity: WM_CLASS, _NET_WM_ICON; and
// WM_HINTS and WM_CLIENT_LEADER naming the back end's leader window as its
// group, _NET_WM_PID, WM_CLIENT_MACHINE), WM_NORMAL_HINTS with the size
// limits and StaticGravity (so that the position the program sets, and
// Frame(), is the content's under a reparenting window manager too),
// _MOTIF_WM_HINTS without the functions the window lacks, WM_DELETE_WINDOW
// and _NET_WM_PING, and its _NET_WM_WINDOW_TYPE: normal, dialog for alerts
// and panels (transient for the frontmost main window when shown), pop-up
// menu for pop-ups. A pop-up is override-redirect and grabs the pointer and
// the keyboard while it is shown.
//
// The calls of DisplayWindow come from the window's thread and become
// commands for the display thread; everything but the shown pixels is
// touched only there, or with the back end's lock held.
#pragma once

#include <X11/Xlib.h>

#include "DisplayWindow.h"

class X11Backend;

class X11Window : public DisplayWindow {
public:
	X11Window(X11Backend* backend, DisplayClient* client, const void* owner,
		const DisplayWindowSettings& settings);
	~X11Window() override;

	void SetTitle(const char* title) override;
	void SetFrame(BRect frame) override;
	void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight) override;
	void Show() override;
	void Hide() override;
	void Activate() override;

	// The display thread's, or with the back end's lock held.
	void Create();
	void Destroy();
	// Copies an area of the shown pixels to the X window.
	void PutPixels(PixelRect area);
	::Window XWindow() const { return fWindow; }
	// Neither a pop-up nor an alert or panel.
	bool IsMain() const { return !IsPopup() && !fSettings.secondary; }

protected:
	// Schedules the changed area's copy to the X window, joined with any
	// copy still queued.
	void Presented(PixelRect area) override;

private:
	// The event translation reads and keeps the frame the window learned.
	friend class X11Backend;

	void Unmap();
	void Grab();
	void ApplyIdentity();
	void ApplyTransientFor();
	void ApplyStartupId();
	void ApplyTitle();
	void ApplyHints();
	void ApplyMotifHints();
	Display* Xd() const;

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
};

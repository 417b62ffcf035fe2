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
// commands for the display thread, all but Present; everything is touched
// only there, or with the back end's lock held. The window's pixels go
// from its framebuffer to a pixmap of the server's that is the X window's
// background (Present, on the window's thread, with that lock): the
// process keeps no copy of them, and the server repaints what is exposed
// without asking.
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
	void Present(const Framebuffer& pixels, PixelRect area) override;

	// The display thread's, or with the back end's lock held.
	void Create();
	void Destroy();
	::Window XWindow() const { return fWindow; }
	// Neither a pop-up nor an alert or panel.
	bool IsMain() const { return !IsPopup() && !fSettings.secondary; }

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
	// A pixmap of the given size in place of the background's.
	void ReplacePixmap(int32 width, int32 height);
	Display* Xd() const;

	X11Backend* fBackend;
	DisplayWindowSettings fSettings;
	::Window fWindow = 0;
	Pixmap fPixmap = 0;	// the window's pixels, its background
	int32 fPixmapWidth = 0;
	int32 fPixmapHeight = 0;
	GC fGC = nullptr;	// for the pixmap, made with the first
	bool fShownOnScreen = false;
	BRect fReported;	// the frame the window last learned
	// The request that set fReported: configure events older than it
	// describe sizes the window has already left behind.
	unsigned long fConfigureSerial = 0;
};

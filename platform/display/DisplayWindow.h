// DisplayWindow: a back end's side of one window, made by the back end for
// each BWindow. The window draws into its own framebuffer and hands the
// changed area to Present, which puts it where the screen shows it: the
// headless back end copies it into the window's shown pixels, the X11 back
// end into a pixmap of the X server. Calls come from the window's thread
// with the window locked.
#pragma once

#include "Framebuffer.h"
#include "String.h"

class DisplayClient;

struct DisplayWindowSettings {
	BRect frame;	// content area in screen coordinates
	BString title;
	bool popup = false;
	// An alert or a panel: it belongs to the application's frontmost main
	// window.
	bool secondary = false;
	bool notZoomable = false;
	bool notResizable = false;
	bool notClosable = false;
	float minWidth = 0;
	float maxWidth = 32768;
	float minHeight = 0;
	float maxHeight = 32768;
};

class DisplayWindow {
public:
	DisplayWindow(DisplayClient* client, const void* owner, bool popup);
	virtual ~DisplayWindow();
	DisplayWindow(const DisplayWindow&) = delete;
	DisplayWindow& operator=(const DisplayWindow&) = delete;

	virtual void SetTitle(const char* title) = 0;
	// The content area in screen coordinates, set by the program.
	virtual void SetFrame(BRect frame) = 0;
	virtual void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight) = 0;
	virtual void Show() = 0;
	virtual void Hide() = 0;
	virtual void Activate() = 0;

	// Copies area of the window's pixels to what the screen shows.
	virtual void Present(const Framebuffer& pixels, PixelRect area) = 0;

	DisplayClient* Client() const { return fClient; }
	const void* Owner() const { return fOwner; }
	bool IsPopup() const { return fPopup; }

private:
	DisplayClient* fClient;
	const void* fOwner;
	bool fPopup;
};

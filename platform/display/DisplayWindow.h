// DisplayWindow: a back end's side of one window, made by the back end for
// each BWindow. The window draws into its own framebuffer and hands the
// changed area to Present, which copies it into the pixels the screen shows;
// the back end puts those on the screen (the X11 back end in its display
// thread). Calls come from the window's thread with the window locked.
#pragma once

#include <mutex>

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
	void Present(const Framebuffer& pixels, PixelRect area);
	// A copy of what the screen shows of this window, and one pixel of it
	// (0 outside).
	Framebuffer ShownPixels() const;
	uint32 ShownPixel(int32 x, int32 y) const;

	DisplayClient* Client() const { return fClient; }
	const void* Owner() const { return fOwner; }
	bool IsPopup() const { return fPopup; }

protected:
	// Called after Present with the area that changed, outside the lock of
	// the shown pixels; the X11 back end schedules the copy to its window.
	virtual void Presented(PixelRect area);

	// Guards fShown; leaf lock.
	mutable std::mutex fShownLock;
	Framebuffer fShown;

private:
	DisplayClient* fClient;
	const void* fOwner;
	bool fPopup;
};

// DisplayBackend: the seam between the interface kit and the screen. Two
// back ends implement it: X11 (a real display, one X window per BWindow,
// driven by a display thread) and headless (a virtual screen in memory with
// an input-injection interface for tests, HeadlessScreen.h). Which one a
// process uses is decided once, by LW_DISPLAY ("x11" or "headless"; without
// it X11 when DISPLAY is set, else headless).
#pragma once

#include <memory>

#include "DeviceScale.h"
#include "DisplayWindow.h"

class DisplayBackend {
public:
	explicit DisplayBackend(DeviceScale scale) : fScale(scale) {}
	virtual ~DisplayBackend();

	// The process's back end, made on first use.
	static DisplayBackend& Default();

	virtual std::unique_ptr<DisplayWindow> CreateWindow(DisplayClient* client, const void* owner,
		const DisplayWindowSettings& settings) = 0;
	// The screen's frame, (0, 0, width - 1, height - 1), in logical pixels.
	virtual BRect ScreenFrame() = 0;
	// The frame a window asked to have frame takes on this screen: frame
	// itself, unless the window system cannot carry it. A size fits the
	// same wherever the window lies.
	virtual BRect FitFrame(BRect frame) const { return frame; }
	virtual bool IsHeadless() const = 0;
	// Device pixels per logical pixel (ScaleFactor.h): windows' frames,
	// sizes and pointer positions are logical here and multiplied on the
	// way to the screen; framebuffers are in device pixels.
	DeviceScale Scale() const { return fScale; }

private:
	const DeviceScale fScale;
};

// X11Capture: XGetImage and the conversion of its pixels by the image's
// channel masks.
#include "X11Capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The shift that brings a channel mask's top bit to bit 7.
int ShiftFor(unsigned long mask)
{
	int shift = 0;
	// A mask of 0xff0000 takes 16 steps and 0xff takes none. A ten-bit mask such as 0x3ff00000
	// takes 22, which drops the channel's two lowest bits.
	while (mask > 0xff) {
		mask >>= 1;
		shift++;
	}
	return shift;
}

void CopyImage(XImage* image, Framebuffer* pixels)
{
	pixels->SetSize(image->width, image->height);
	int redShift = ShiftFor(image->red_mask);
	int greenShift = ShiftFor(image->green_mask);
	int blueShift = ShiftFor(image->blue_mask);
	for (int y = 0; y < image->height; y++) {
		uint32* row = pixels->Row(y);
		for (int x = 0; x < image->width; x++) {
			unsigned long pixel = XGetPixel(image, x, y);
			uint32 red = (pixel & image->red_mask) >> redShift;
			uint32 green = (pixel & image->green_mask) >> greenShift;
			uint32 blue = (pixel & image->blue_mask) >> blueShift;
			// The top byte is set outright, since the masks have removed the bits of the X pixel
			// that belong to no channel.
			row[x] = 0xff000000 | (red << 16) | (green << 8) | blue;
		}
	}
}

// 0 is the root window, the whole screen.
Window WindowOrRoot(Display* display, unsigned long window)
{
	return window != 0 ? window : DefaultRootWindow(display);
}

}	// namespace

status_t X11Capture::Read(Display* display, unsigned long window, PixelRect area,
	Framebuffer* pixels)
{
	// Only a negative origin is refused here; an area that runs past the right or bottom edge is
	// left for XGetImage to refuse.
	if (display == nullptr || pixels == nullptr || area.IsEmpty() || area.left < 0
		|| area.top < 0)
		return B_BAD_VALUE;
	XImage* image = XGetImage(display, WindowOrRoot(display, window), area.left, area.top,
		(unsigned int)area.Width(), (unsigned int)area.Height(), AllPlanes, ZPixmap);
	if (image == nullptr)
		return B_BAD_VALUE;
	CopyImage(image, pixels);
	// The pixels have been copied into the framebuffer's rows by now, so the image can go.
	XDestroyImage(image);
	return B_OK;
}

status_t X11Capture::Read(Display* display, unsigned long window, Framebuffer* pixels)
{
	// Needed before WindowOrRoot, which reads the display when window is 0. A null pixels is
	// caught by the other Read.
	if (display == nullptr)
		return B_BAD_VALUE;
	XWindowAttributes attributes;
	if (XGetWindowAttributes(display, WindowOrRoot(display, window), &attributes) == 0)
		return B_BAD_VALUE;
	// The right and bottom edges are inclusive: a window 800 pixels wide ends at 799.
	return Read(display, window, PixelRect{0, 0, attributes.width - 1, attributes.height - 1},
		pixels);
}

status_t X11Capture::ReadDisplay(const char* displayName, unsigned long window,
	Framebuffer* pixels)
{
	Display* display = XOpenDisplay(displayName);
	if (display == nullptr)
		return B_NO_INIT;
	// The status is kept so that the connection is closed whether the read worked or not.
	status_t status = Read(display, window, pixels);
	XCloseDisplay(display);
	return status;
}

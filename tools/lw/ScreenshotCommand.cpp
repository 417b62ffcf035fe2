// lw screenshot: writes what an X display shows (the whole screen, or one
// window) to a PNG file; the run script and the end-to-end test use it on
// Xvfb, where no other screenshot tool is at hand.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <Framebuffer.h>
#include <PngWriter.h>

#include "CommandRegistry.h"
#include "TerminalText.h"

namespace {

const char* kUsage =
	"usage: lw screenshot [--display NAME] [--window ID] PATH\n"
	"\n"
	"Writes the screen of the X display (DISPLAY unless --display names one),\n"
	"or the window with the X id ID (decimal or 0x hex), to PATH as a PNG file.\n"
	"Exits 1 when the display or the window cannot be read or the file cannot\n"
	"be written, 2 when the arguments are wrong.\n";

// The shift that brings a channel mask's top bit to bit 7.
int ShiftFor(unsigned long mask)
{
	int shift = 0;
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
			row[x] = 0xff000000 | (red << 16) | (green << 8) | blue;
		}
	}
}

// A window id in decimal or 0x hex; nothing else, and never 0 (which would
// quietly mean the whole screen).
bool ParseWindowId(const char* text, Window* window)
{
	char* end = nullptr;
	errno = 0;
	unsigned long id = strtoul(text, &end, 0);
	if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || id == 0)
		return false;
	*window = id;
	return true;
}

int RunScreenshot(int argc, char** argv)
{
	const char* displayName = nullptr;
	const char* path = nullptr;
	Window window = 0;
	for (int index = 1; index < argc; index++) {
		if (strcmp(argv[index], "--display") == 0 && index + 1 < argc)
			displayName = argv[++index];
		else if (strcmp(argv[index], "--window") == 0 && index + 1 < argc) {
			if (!ParseWindowId(argv[++index], &window)) {
				fprintf(stderr, "lw screenshot: %s is not an X window id\n",
					TerminalText(argv[index]).c_str());
				return kExitUsage;
			}
		}
		else if (path == nullptr && argv[index][0] != '-')
			path = argv[index];
		else {
			fputs(kUsage, stderr);
			return kExitUsage;
		}
	}
	if (path == nullptr) {
		fputs(kUsage, stderr);
		return kExitUsage;
	}

	Display* display = XOpenDisplay(displayName);
	if (display == nullptr) {
		const char* shownName = displayName != nullptr ? displayName : getenv("DISPLAY");
		fprintf(stderr, "lw screenshot: cannot open the X display %s\n",
			shownName != nullptr ? TerminalText(shownName).c_str() : "(DISPLAY is not set)");
		return kExitFailure;
	}
	if (window == 0)
		window = DefaultRootWindow(display);
	XWindowAttributes attributes;
	XImage* image = nullptr;
	if (XGetWindowAttributes(display, window, &attributes) != 0) {
		image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes,
			ZPixmap);
	}
	if (image == nullptr) {
		fprintf(stderr, "lw screenshot: cannot read the window 0x%lx\n", window);
		XCloseDisplay(display);
		return kExitFailure;
	}
	Framebuffer pixels;
	CopyImage(image, &pixels);
	XDestroyImage(image);
	XCloseDisplay(display);

	status_t status = PngWriter::Write(path, pixels);
	if (status != B_OK) {
		fprintf(stderr, "lw screenshot: cannot write %s: %s\n", TerminalText(path).c_str(),
			status_text(status));
		return kExitFailure;
	}
	return kExitSuccess;
}

// Runs in the helper lw-screenshot, so that lw links neither X11 nor a PNG
// library; lw lists it (HelperCommands.cpp).
CommandRegistration sRegistration({"screenshot", nullptr, kUsage, RunScreenshot});

}	// namespace

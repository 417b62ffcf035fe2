// lw screenshot: writes what an X display shows (the whole screen, or one
// window) to a PNG file; the run script and the end-to-end test use it on
// Xvfb, where no other screenshot tool is at hand.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <PngWriter.h>
#include <X11Capture.h>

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

// A window id in decimal or 0x hex; nothing else, and never 0 (which would
// quietly mean the whole screen).
bool ParseWindowId(const char* text, unsigned long* window)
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
	unsigned long window = 0;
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

	Framebuffer pixels;
	status_t status = X11Capture::ReadDisplay(displayName, window, &pixels);
	if (status == B_NO_INIT) {
		const char* shownName = displayName != nullptr ? displayName : getenv("DISPLAY");
		fprintf(stderr, "lw screenshot: cannot open the X display %s\n",
			shownName != nullptr ? TerminalText(shownName).c_str() : "(DISPLAY is not set)");
		return kExitFailure;
	}
	if (status != B_OK) {
		fprintf(stderr, "lw screenshot: cannot read the window 0x%lx\n", window);
		return kExitFailure;
	}

	status = PngWriter::Write(path, pixels);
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

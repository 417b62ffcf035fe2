// XScreen: the test's own connection to the X server, to look at the screen
// as a user sees it: which top-level windows are mapped, where they are,
// what their pixels are; and to ask a window to close as a window manager
// does (WM_DELETE_WINDOW). No window manager runs on the test's server, so
// top-level windows are children of the root.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace lwtest {

struct ScreenRect {
	int x = 0;	// left-top corner in root coordinates
	int y = 0;
	int width = 0;
	int height = 0;
};

struct TopLevel {
	unsigned long id = 0;
	std::string name;	// WM_NAME, "" when it has none
	bool overrideRedirect = false;
	ScreenRect frame;
};

class XScreen {
public:
	XScreen() = default;
	~XScreen();
	XScreen(const XScreen&) = delete;
	XScreen& operator=(const XScreen&) = delete;

	bool Open(const std::string& displayName);
	void Close();
	bool IsOpen() const { return fDisplay != nullptr; }

	// The mapped children of the root, bottom to top.
	std::vector<TopLevel> MappedTopLevels();
	std::vector<TopLevel> MappedWindowsNamed(const std::string& name);
	// The window's frame in root coordinates; false when it is gone.
	bool Geometry(unsigned long window, ScreenRect* frame);
	// The window's pixels (0xRRGGBB) in its own coordinates, row by row;
	// empty when it cannot be read.
	std::vector<uint32_t> Pixels(unsigned long window, int x, int y, int width, int height);
	uint32_t Pixel(unsigned long window, int x, int y);
	// Sends WM_PROTOCOLS / WM_DELETE_WINDOW, as a window manager's close
	// button does.
	bool RequestClose(unsigned long window);

private:
	Display* fDisplay = nullptr;
};

}	// namespace lwtest

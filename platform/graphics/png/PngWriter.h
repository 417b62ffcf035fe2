// PngWriter: saves a framebuffer as an 8-bit PNG file: RGB for snapshots of
// the headless screen and of windows, RGBA where transparency matters (an
// application's icon turned into a desktop icon).
#pragma once

#include "Framebuffer.h"

class PngWriter {
public:
	// The alpha byte of each pixel is dropped.
	static status_t Write(const char* path, const Framebuffer& pixels);
	// The alpha byte of each pixel is kept (0 transparent, 255 opaque).
	static status_t WriteWithAlpha(const char* path, const Framebuffer& pixels);
};

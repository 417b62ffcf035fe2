// PngWriter: saves a framebuffer as an 8-bit RGB PNG file (snapshots of the
// headless screen and of windows).
#pragma once

#include "Framebuffer.h"

class PngWriter {
public:
	static status_t Write(const char* path, const Framebuffer& pixels);
};

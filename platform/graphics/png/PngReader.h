// PngReader: reads a PNG file of any kind (grey, palette, RGB, with or
// without alpha, 8 or 16 bits) into a Framebuffer, one 0xAARRGGBB pixel
// each; a file without alpha reads as opaque. The one reader of the tree:
// the register tool's icons, the icons of the desktop's applications, the
// tests' snapshots and golden images. libpng is loaded at the first read.
#pragma once

#include "Framebuffer.h"

class PngReader {
public:
	// B_OK and the pixels. The file's own errors (B_ENTRY_NOT_FOUND,
	// B_PERMISSION_DENIED, ...) when it cannot be opened, B_BAD_DATA when it
	// is no PNG, is damaged or holds more pixels than kMaxPixels,
	// B_NOT_SUPPORTED when libpng cannot be loaded; pixels is then empty.
	// hasAlpha, when given, tells whether the file stores alpha.
	static status_t Read(const char* path, Framebuffer* pixels, bool* hasAlpha = nullptr);

	// The largest picture read: a 4096 x 4096 screen, 64 MiB of pixels. The
	// size is checked from the header before anything is allocated.
	static const int64 kMaxPixels = 4096 * 4096;
};

// PngImage: a PNG file read back through the platform's reader, for tests
// that check what a tool wrote (icons, screenshots) pixel by pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <Framebuffer.h>

namespace lwtest {

class PngImage {
public:
	// False (and an empty image) when the file is not a readable PNG.
	bool Read(const std::string& path);

	int Width() const { return fPixels.Width(); }
	int Height() const { return fPixels.Height(); }
	// Whether the file itself stores an alpha channel.
	bool HasAlpha() const { return fHasAlpha; }
	// 0xAARRGGBB, or 0 outside the image.
	uint32_t Pixel(int x, int y) const;
	// The pixels of the rectangle (edges inclusive), row by row; the parts
	// outside the image read as 0.
	std::vector<uint32_t> Area(int left, int top, int right, int bottom) const;

private:
	Framebuffer fPixels;
	bool fHasAlpha = false;
};

}	// namespace lwtest

// PngImage over the platform's PNG reader.
#include "PngImage.h"

#include <PngReader.h>

namespace lwtest {

// The fresh object drops the size, pixels and alpha flag of an earlier read before the reader
// runs.
bool PngImage::Read(const std::string& path)
{
	*this = PngImage();
	return PngReader::Read(path.c_str(), &fPixels, &fHasAlpha) == B_OK;
}

uint32_t PngImage::Pixel(int x, int y) const
{
	return fPixels.Pixel(x, y);
}

std::vector<uint32_t> PngImage::Area(int left, int top, int right, int bottom) const
{
	// Stays empty when right is below left or bottom is below top.
	std::vector<uint32_t> pixels;
	for (int y = top; y <= bottom; y++) {
		for (int x = left; x <= right; x++)
			pixels.push_back(Pixel(x, y));
	}
	return pixels;
}

}	// namespace lwtest

// DisplayWindow: the shown copy of a window's pixels, shared by both back
// ends.
#include "DisplayWindow.h"

DisplayWindow::DisplayWindow(DisplayClient* client, const void* owner, bool popup)
	:
	fClient(client),
	fOwner(owner),
	fPopup(popup)
{
}

DisplayWindow::~DisplayWindow() = default;

void DisplayWindow::Present(const Framebuffer& pixels, PixelRect area)
{
	{
		std::lock_guard<std::mutex> guard(fShownLock);
		if (fShown.Width() != pixels.Width() || fShown.Height() != pixels.Height()) {
			fShown.SetSize(pixels.Width(), pixels.Height());
			area = pixels.Extent();
		}
		fShown.CopyFrom(pixels, area);
	}
	Presented(area.Intersect(pixels.Extent()));
}

Framebuffer DisplayWindow::ShownPixels() const
{
	std::lock_guard<std::mutex> guard(fShownLock);
	return fShown;
}

uint32 DisplayWindow::ShownPixel(int32 x, int32 y) const
{
	std::lock_guard<std::mutex> guard(fShownLock);
	return fShown.Pixel(x, y);
}

void DisplayWindow::Presented(PixelRect)
{
}

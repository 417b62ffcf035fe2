// HeadlessScreen: forwards to the process's headless back end.
#include "HeadlessScreen.h"

#include "HeadlessBackend.h"
#include "Looper.h"
#include "PngWriter.h"

namespace {

HeadlessBackend* Backend()
{
	DisplayBackend& backend = DisplayBackend::Default();
	if (!backend.IsHeadless())
		return nullptr;
	return static_cast<HeadlessBackend*>(&backend);
}

rgb_color ColorOf(uint32 pixel)
{
	return make_color((pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff, pixel >> 24);
}

}	// namespace

bool HeadlessScreen::IsActive()
{
	return Backend() != nullptr;
}

BRect HeadlessScreen::Frame()
{
	HeadlessBackend* backend = Backend();
	return backend != nullptr ? backend->ScreenFrame() : BRect();
}

float HeadlessScreen::ScaleFactor()
{
	HeadlessBackend* backend = Backend();
	return backend != nullptr ? backend->Scale().Factor() : 1.0f;
}

void HeadlessScreen::MoveMouse(BPoint where)
{
	if (HeadlessBackend* backend = Backend())
		backend->MoveMouse(where);
}

void HeadlessScreen::MouseDown(BPoint where, uint32 buttons)
{
	if (HeadlessBackend* backend = Backend())
		backend->MouseDown(where, buttons);
}

void HeadlessScreen::MouseUp(BPoint where)
{
	if (HeadlessBackend* backend = Backend())
		backend->MouseUp(where);
}

void HeadlessScreen::Click(BPoint where)
{
	MouseDown(where);
	MouseUp(where);
}

void HeadlessScreen::Wheel(BPoint where, float deltaY)
{
	if (HeadlessBackend* backend = Backend())
		backend->Wheel(where, deltaY);
}

void HeadlessScreen::TypeKey(const char* bytes, uint32 modifiers, int32 key)
{
	if (HeadlessBackend* backend = Backend())
		backend->TypeKey(bytes, modifiers, key);
}

void HeadlessScreen::CloseWindow(BWindow* window)
{
	if (HeadlessBackend* backend = Backend())
		backend->CloseWindow(window);
}

// A window becomes idle only through what a looper does with its lock held
// (handles a message; hides or quits the window, which is locked for it) or
// by going away, and each ends in a release of the lock or a removal from
// the loopers' table that has the windows asked again. An owner waiting for
// a pop-up is marked so before the pop-up shows, whose first message brings
// the question round.
bool HeadlessScreen::WaitForIdle(bigtime_t timeout)
{
	HeadlessBackend* backend = Backend();
	if (backend == nullptr)
		return false;
	return BLooper::WaitForLoopers(timeout, [backend] { return backend->AllIdle(); }) == B_OK;
}

status_t HeadlessScreen::WriteScreenPNG(const char* path)
{
	HeadlessBackend* backend = Backend();
	if (backend == nullptr)
		return B_NOT_SUPPORTED;
	return PngWriter::Write(path, backend->Compose());
}

status_t HeadlessScreen::WriteWindowPNG(BWindow* window, const char* path)
{
	HeadlessBackend* backend = Backend();
	if (backend == nullptr)
		return B_NOT_SUPPORTED;
	Framebuffer pixels;
	if (!backend->WindowPixels(window, &pixels))
		return B_BAD_VALUE;
	return PngWriter::Write(path, pixels);
}

rgb_color HeadlessScreen::ScreenPixel(int32 x, int32 y)
{
	HeadlessBackend* backend = Backend();
	return ColorOf(backend != nullptr ? backend->ScreenPixel(x, y) : 0);
}

rgb_color HeadlessScreen::WindowPixel(BWindow* window, int32 x, int32 y)
{
	HeadlessBackend* backend = Backend();
	uint32 pixel = 0;
	if (backend != nullptr)
		backend->WindowPixel(window, x, y, &pixel);
	return ColorOf(pixel);
}

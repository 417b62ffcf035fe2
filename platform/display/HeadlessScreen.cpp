// HeadlessScreen: forwards to the process's headless back end.
#include "HeadlessScreen.h"

#include <chrono>
#include <thread>

#include "HeadlessBackend.h"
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

bool HeadlessScreen::WaitForIdle(bigtime_t timeout)
{
	HeadlessBackend* backend = Backend();
	if (backend == nullptr)
		return false;
	// Idle twice in a row, a little apart: a window thread that has just
	// taken a message from its queue but not yet begun to handle it looks
	// idle for that instant.
	bigtime_t now = system_time();
	bigtime_t deadline = timeout > B_INFINITE_TIMEOUT - now ? B_INFINITE_TIMEOUT : now + timeout;
	int32 idleChecks = 0;
	while (system_time() < deadline) {
		idleChecks = backend->AllIdle() ? idleChecks + 1 : 0;
		if (idleChecks == 3)
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return false;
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

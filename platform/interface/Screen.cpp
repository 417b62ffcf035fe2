// BScreen: the display has one screen, so every window lies on it.
#include "Screen.h"

#include "DisplayBackend.h"

BScreen::BScreen(screen_id id)
	:
	fFrame(DisplayBackend::Default().ScreenFrame()),
	fValid(id.id == B_MAIN_SCREEN_ID.id)
{
}

BScreen::BScreen(BWindow*)
	:
	fFrame(DisplayBackend::Default().ScreenFrame()),
	fValid(true)
{
}

BScreen::~BScreen() = default;

bool BScreen::IsValid() const
{
	return fValid;
}

BRect BScreen::Frame() const
{
	return fValid ? fFrame : BRect();
}

color_space BScreen::ColorSpace() const
{
	return B_RGB32;
}

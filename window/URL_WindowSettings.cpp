// The saved window frame: one flattened "sett" message with the rect
// "winframe" at the start of the settings file, written in place and never
// truncated; and the placement rules used when the window is built.
#include "URL_Window.h"

#include <cmath>

#include <File.h>
#include <Screen.h>

#include "URL_Messages.h"

namespace {

const char* kFrameField = "winframe";

// A frame with a number that is not finite would move the window to NaN:
// it counts as no saved frame at all. Any other rectangle is used as read,
// also one without area or turned inside out: the size limits govern the
// size it gives.
bool IsUsableFrame(const BRect& frame)
{
	return std::isfinite(frame.left) && std::isfinite(frame.top) && std::isfinite(frame.right)
		&& std::isfinite(frame.bottom);
}

}	// namespace

void URL_Window::SaveSettings()
{
	status_t status = B_OK;
	BMessage settings(kSettingsMessage);
	settings.AddRect(kFrameField, Frame());

	fSettingsFile->Seek(0, SEEK_SET);
	if (fSettingsFile->Position() != 0)
		PrintErrorMessage("SaveSettings(), Seek(): ", status);

	status = settings.Flatten(fSettingsFile);
	if (status != B_OK)
		PrintErrorMessage("SaveSettings(), Flatten()", status);
}

void URL_Window::ReadSettings()
{
	BMessage settings;
	BRect frame;

	status_t status = settings.Unflatten(fSettingsFile);
	if (status != B_OK)
		PrintErrorMessage("Unflatten()", status);

	if (settings.FindRect(kFrameField, &frame) == B_OK && IsUsableFrame(frame)) {
		MoveTo(frame.LeftTop());
		ResizeTo(frame.Width(), frame.Height());
	} else
		CenterWindowOnScreen();
	PushWindowOnScreen();
}

// Only the screen's right and bottom enter: its left-top is (0, 0).
void URL_Window::CenterWindowOnScreen()
{
	BRect screenFrame = BScreen(this).Frame();
	BRect bounds = Bounds();
	float x = screenFrame.right / 2.0f - bounds.Width() / 2.0f;
	float y = screenFrame.bottom / 2.0f - bounds.Height() / 2.0f;
	MoveTo(x, y);
}

// Every test looks at the frame as it was on entry. The left rule is applied
// after the right one and so wins; the bottom rule wins over the top one.
// A window crossing the top goes to y = 40, below where a menu bar would be.
void URL_Window::PushWindowOnScreen()
{
	BRect screenFrame = BScreen(this).Frame();
	BRect frame = Frame();
	float x = frame.left;
	float y = frame.top;

	if (frame.right > screenFrame.right)
		x = screenFrame.right - frame.Width();
	if (frame.left < screenFrame.left)
		x = 0;
	if (frame.top < screenFrame.top)
		y = 40;
	if (frame.bottom > screenFrame.bottom)
		y = screenFrame.bottom - frame.Height();
	MoveTo(x, y);
}

// BButton: drawing the bevel and label, and tracking a press.
#include "Button.h"

#include <algorithm>
#include <cmath>

namespace {

// GetPreferredSize never reports less than this width, whatever the label.
const float kMinimumWidth = 75.0f;
const float kLabelPadding = 20.0f;	// across: room for the bevel around the label
const float kVerticalPadding = 12.0f;

}	// namespace

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	:
	BControl(frame, name, label, message, resizingMode, flags),
	fDefault(false),
	fTracking(false)
{
}

BButton::~BButton() = default;

void BButton::MakeDefault(bool isDefault)
{
	// Setting the same state again costs no redraw. The flag changes only how the button is drawn
	// here; BAlert picks its Enter button by index.
	if (isDefault == fDefault)
		return;
	fDefault = isDefault;
	Invalidate();
}

bool BButton::IsDefault() const
{
	return fDefault;
}

void BButton::GetPreferredSize(float* width, float* height)
{
	font_height metrics;
	GetFontHeight(&metrics);
	const char* label = Label() != nullptr ? Label() : "";
	// Either pointer may be null to skip that size. A label 40 wide gives 60 with padding, so 75
	// is returned; one 90.3 wide gives 110.3, rounded up to 111.
	if (width != nullptr)
		*width = std::max(kMinimumWidth, std::ceil(StringWidth(label) + kLabelPadding));
	if (height != nullptr)
		*height = std::ceil(metrics.ascent + metrics.descent) + kVerticalPadding;
}

// A raised bevel (light above and left, dark below and right) that turns
// over while pressed; a default button has a second, dark outer frame. The
// frame next to the bevel shows the focus.
void BButton::Draw(BRect /*updateRect*/)
{
	rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
	bool pressed = Value() == B_CONTROL_ON;
	BRect frame = Bounds();
	rgb_color outline = tint_color(panel, IsEnabled() ? B_DARKEN_4_TINT : B_DARKEN_2_TINT);

	if (fDefault) {
		SetHighColor(outline);
		StrokeRect(frame);
		// The extra frame is taken from the inside, so a default button keeps its size and only
		// its face shrinks by a pixel on each side.
		frame.InsetBy(1, 1);
	}
	SetHighColor(IsFocusVisible() ? ui_color(B_KEYBOARD_NAVIGATION_COLOR) : outline);
	StrokeRect(frame);
	frame.InsetBy(1, 1);

	rgb_color face = pressed ? tint_color(panel, B_DARKEN_2_TINT)
		: ui_color(B_CONTROL_BACKGROUND_COLOR);
	SetHighColor(face);
	FillRect(frame);
	rgb_color light = tint_color(panel, B_LIGHTEN_MAX_TINT);
	rgb_color shadow = tint_color(panel, B_DARKEN_2_TINT);
	SetHighColor(pressed ? shadow : light);
	StrokeLine(frame.LeftBottom(), frame.LeftTop());
	// Continues from the pen position the previous line left. The dark pair below starts at this
	// corner, so the four strokes must stay in this order.
	StrokeLine(frame.RightTop());
	SetHighColor(pressed ? light : shadow);
	StrokeLine(frame.RightBottom());
	StrokeLine(frame.LeftBottom());

	const char* label = Label();
	if (label == nullptr)
		return;
	font_height metrics;
	GetFontHeight(&metrics);
	BRect bounds = Bounds();
	float textHeight = std::ceil(metrics.ascent) + std::ceil(metrics.descent);
	// Width() is right minus left, one less than the pixels covered, hence the + 1. Bounds from 0
	// to 74 and a label 40 wide give floor(35 / 2) = 17.
	float x = bounds.left + std::floor((bounds.Width() + 1 - StringWidth(label)) / 2);
	float y = bounds.top + std::floor((bounds.Height() + 1 - textHeight) / 2)
		+ std::ceil(metrics.ascent);
	if (pressed) {
		x++;
		y++;
	}
	SetLowColor(face);
	SetHighColor(IsEnabled() ? ui_color(B_PANEL_TEXT_COLOR) : tint_color(panel, B_DARKEN_2_TINT));
	DrawString(label, BPoint(x, y));
}

void BButton::MouseDown(BPoint /*where*/)
{
	if (!IsEnabled())
		return;
	fTracking = true;
	SetValue(B_CONTROL_ON);
	// Keeps pointer events coming while the mouse is outside the button, so MouseUp can end the
	// tracking wherever the release happens.
	SetMouseEventMask(B_POINTER_EVENTS);
}

void BButton::MouseMoved(BPoint where, uint32 /*transit*/, const BMessage* /*dragMessage*/)
{
	if (fTracking)
		SetValue(Bounds().Contains(where) ? B_CONTROL_ON : B_CONTROL_OFF);
}

void BButton::MouseUp(BPoint where)
{
	if (!fTracking)
		return;
	fTracking = false;
	SetValue(B_CONTROL_OFF);
	// The release point decides: dragging off the button before letting go cancels the press.
	if (Bounds().Contains(where))
		Invoke();
}

void BButton::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && (bytes[0] == B_ENTER || bytes[0] == B_SPACE) && IsEnabled()) {
		Invoke();
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}

// BControl: label, value and enabled state, and invoking with the value.
#include "Control.h"

#include "Message.h"
#include "Window.h"

// Holds the state that drawing and invoking share. The setters store a change and request a
// redraw, and Invoke reads the enabled state and value when called, so a new value must be set
// before invoking.
BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	:
	BView(frame, name, resizingMode, flags),
	BInvoker(message, nullptr),
	fLabel(label),
	fHasLabel(label != nullptr),
	fValue(B_CONTROL_OFF),
	fEnabled(true)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	SetLowColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

BControl::~BControl() = default;

void BControl::AttachedToWindow()
{
	BView::AttachedToWindow();
	// A target that is already valid when the view is attached stays.
	if (!Messenger().IsValid())
		SetTarget(Window());
}

void BControl::SetLabel(const char* label)
{
	// The flag tells null from an empty label, since both are stored as "".
	fHasLabel = label != nullptr;
	fLabel.SetTo(label != nullptr ? label : "");
	Invalidate();
}

const char* BControl::Label() const
{
	return fHasLabel ? fLabel.String() : nullptr;
}

void BControl::SetValue(int32 value)
{
	if (value == fValue)
		return;
	fValue = value;
	Invalidate();
}

int32 BControl::Value() const
{
	return fValue;
}

void BControl::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	Invalidate();
}

bool BControl::IsEnabled() const
{
	return fEnabled;
}

status_t BControl::Invoke(BMessage* message)
{
	if (!fEnabled)
		return B_NOT_ALLOWED;
	BMessage* source = message != nullptr ? message : Message();
	if (source == nullptr)
		return B_BAD_VALUE;
	// Adding to the control's own message would pile up fields with each invocation.
	BMessage copy(*source);
	copy.AddInt64("when", system_time());
	copy.AddInt32("be:value", fValue);
	return BInvoker::Invoke(&copy);
}

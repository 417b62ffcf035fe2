// BControl: a view that is also an invoker: it has a label, a value and an
// enabled state, and sends its message when the user operates it. Its
// target is its window unless one was set.
#pragma once

#include "Invoker.h"
#include "View.h"

enum {
	B_CONTROL_OFF = 0,
	B_CONTROL_ON = 1,
};

class BControl : public BView, public BInvoker {
public:
	BControl(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode, uint32 flags);
	~BControl() override;

	void AttachedToWindow() override;

	virtual void SetLabel(const char* label);	// copied; null is none
	const char* Label() const;	// null when there is none
	virtual void SetValue(int32 value);
	int32 Value() const;
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;

	// Sends message (or the control's own) with "when" and "be:value"
	// added; nothing when the control is disabled.
	status_t Invoke(BMessage* message = nullptr) override;

private:
	BString fLabel;
	bool fHasLabel;
	int32 fValue;
	bool fEnabled;
};

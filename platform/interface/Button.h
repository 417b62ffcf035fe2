// BButton: a bevelled push button with its label centred. Pressing it shows
// it pushed in while the pointer stays over it; releasing over it invokes.
// Enter or space invokes a button that has the focus, and while its window
// is active its inner frame line shows that focus in the keyboard
// navigation colour. A default button is drawn with a heavier frame, and a
// window that wants Enter to reach it gives it the focus (BAlert does).
#pragma once

#include "Control.h"

class BButton : public BControl {
public:
	BButton(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BButton() override;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void GetPreferredSize(float* width, float* height) override;

	virtual void MakeDefault(bool isDefault);
	bool IsDefault() const;

private:
	bool fDefault;
	bool fTracking;
};

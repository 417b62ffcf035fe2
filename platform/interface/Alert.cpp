// BAlert: building and placing the alert's views, and closing it when a
// button is pressed.
#include "Alert.h"

#include <algorithm>
#include <cmath>

#include "AppDefs.h"
#include "Button.h"
#include "Invoker.h"
#include "Message.h"
#include "Screen.h"
#include "TextView.h"

namespace {

const uint32 kButtonPressed = 'ALbp';
const float kWidth = 320.0f;
const float kMargin = 12.0f;
const float kButtonGap = 8.0f;
const float kMinimumButtonWidth = 75.0f;

}	// namespace

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
	const char* button2, button_width width, alert_type type)
	:
	BWindow(BRect(0, 0, kWidth, 100), title, B_MODAL_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE),
	fTextView(nullptr),
	fButtons{nullptr, nullptr, nullptr},
	fButtonCount(0),
	fInvoker(nullptr),
	fType(type)
{
	BView* background = new BView(Bounds(), "background", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	background->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	AddChild(background);

	BRect textFrame(kMargin, kMargin, kWidth - kMargin, kMargin + 20);
	fTextView = new BTextView(textFrame, "_tv_", textFrame.OffsetToCopy(0, 0),
		B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
	fTextView->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	fTextView->SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
	fTextView->MakeEditable(false);
	fTextView->MakeSelectable(false);
	fTextView->SetText(text);
	background->AddChild(fTextView);

	for (const char* label : {button0, button1, button2}) {
		if (label == nullptr)
			break;
		BMessage* message = new BMessage(kButtonPressed);
		message->AddInt32("which", fButtonCount);
		fButtons[fButtonCount] = new BButton(BRect(0, 0, kMinimumButtonWidth, 24), "_b_", label,
			message, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
		background->AddChild(fButtons[fButtonCount]);
		fButtonCount++;
	}
	Layout(width);
	// Space and Enter press the default button until Tab moves the focus.
	if (fButtonCount > 0)
		fButtons[fButtonCount - 1]->MakeFocus(true);
}

BAlert::~BAlert()
{
	delete fInvoker;
}

// The text takes as many lines as it needs; the buttons sit in a row below
// it, the last (the default) at the right, and the alert is centred on the
// screen.
void BAlert::Layout(button_width width)
{
	float textHeight = std::max(fTextView->TextHeight(0, fTextView->CountLines() - 1),
		fTextView->LineHeight());
	fTextView->ResizeTo(kWidth - 2 * kMargin, textHeight - 1);
	BRect textRect = fTextView->TextRect();
	textRect.bottom = textRect.top + textHeight - 1;
	fTextView->SetTextRect(textRect);

	float widths[3] = {0, 0, 0};
	float widest = 0;
	float buttonHeight = 0;
	for (int32 i = 0; i < fButtonCount; i++) {
		fButtons[i]->GetPreferredSize(&widths[i], &buttonHeight);
		if (width == B_WIDTH_AS_USUAL || width == B_WIDTH_FIXED)
			widths[i] = std::max(widths[i], kMinimumButtonWidth);
		widest = std::max(widest, widths[i]);
	}
	// The window takes its size first: the buttons follow its bottom edge.
	float buttonTop = kMargin + textHeight + kMargin;
	float height = buttonTop + buttonHeight + kMargin;
	ResizeTo(kWidth, height);
	float right = kWidth - kMargin;
	for (int32 i = fButtonCount - 1; i >= 0; i--) {
		float buttonWidth = width == B_WIDTH_FROM_WIDEST ? widest : widths[i];
		fButtons[i]->ResizeTo(buttonWidth, buttonHeight);
		fButtons[i]->MoveTo(right - buttonWidth, buttonTop);
		right -= buttonWidth + kButtonGap;
	}
	if (fButtonCount > 0)
		fButtons[fButtonCount - 1]->MakeDefault(true);

	BRect screen = BScreen(this).Frame();
	MoveTo(screen.left + std::floor((screen.Width() - kWidth) / 2),
		screen.top + std::floor((screen.Height() - height) / 2));
}

int32 BAlert::Go()
{
	Show();
	return -1;
}

status_t BAlert::Go(BInvoker* invoker)
{
	delete fInvoker;
	fInvoker = invoker;
	Show();
	return B_OK;
}

void BAlert::Press(int32 index)
{
	if (index < 0 || index >= fButtonCount)
		return;
	Answer(index);
	Quit();
}

// Quit itself does not come here, so a press is answered once.
bool BAlert::QuitRequested()
{
	Answer(0);
	return true;
}

void BAlert::Answer(int32 index)
{
	if (fInvoker == nullptr || index < 0 || index >= fButtonCount)
		return;
	BMessage message = fInvoker->Message() != nullptr ? *fInvoker->Message() : BMessage();
	message.AddInt32("which", index);
	fInvoker->Invoke(&message);
}

void BAlert::MessageReceived(BMessage* message)
{
	int32 which = -1;
	if (message->what == kButtonPressed && message->FindInt32("which", &which) == B_OK) {
		Press(which);
		return;
	}
	BWindow::MessageReceived(message);
}

// Enter presses the focused button, or the default one when the focus is
// elsewhere; Escape presses the first. With no button to press the key
// takes the window's usual road, which also marks the display's input as
// handled.
void BAlert::DispatchMessage(BMessage* message, BHandler* handler)
{
	const char* bytes = nullptr;
	if (fButtonCount > 0 && message->what == B_KEY_DOWN
		&& message->FindString("bytes", &bytes) == B_OK
		&& bytes != nullptr && bytes[0] != '\0' && bytes[1] == '\0') {
		if (bytes[0] == B_ENTER) {
			int32 focused = FocusedButton();
			Press(focused >= 0 ? focused : fButtonCount - 1);
			return;
		}
		if (bytes[0] == B_ESCAPE) {
			Press(0);
			return;
		}
	}
	BWindow::DispatchMessage(message, handler);
}

// The index of the button that has the focus, or -1.
int32 BAlert::FocusedButton() const
{
	for (int32 i = 0; i < fButtonCount; i++) {
		if (fButtons[i]->IsFocus())
			return i;
	}
	return -1;
}

BButton* BAlert::ButtonAt(int32 index) const
{
	if (index < 0 || index >= fButtonCount)
		return nullptr;
	return fButtons[index];
}

int32 BAlert::CountButtons() const
{
	return fButtonCount;
}

BTextView* BAlert::TextView() const
{
	return fTextView;
}

alert_type BAlert::Type() const
{
	return fType;
}

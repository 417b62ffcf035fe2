// BMenuField: the label, the pop-up button and the opening of the menu.
#include "MenuField.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "InterfaceDefs.h"
#include "Menu.h"
#include "MenuItem.h"
#include "MenuWindow.h"
#include "TextEngine.h"

namespace {

// Gap between the label's text and the button when the divider is chosen
// for the label; inner spaces of the button.
const float kLabelGap = 6;
const float kButtonTextInset = 6;
const float kButtonVerticalInset = 5;
const float kArrowWidth = 8;
const float kArrowInset = 6;

}	// namespace

BMenuField::BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
	uint32 resizingMode, uint32 flags)
	:
	BView(frame, name, resizingMode, flags),
	fLabel(label != nullptr ? label : ""),
	fHasLabel(label != nullptr),
	fMenu(menu),
	fMenuItem(new BMenuItem(menu)),
	fDivider(0),
	fEnabled(true)
{
	if (fHasLabel)
		fDivider = std::ceil(StringWidth(label)) + kLabelGap;
	if (fMenu != nullptr)
		fMenu->SetOwner(this, fMenuItem);
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

BMenuField::~BMenuField()
{
	if (fMenu != nullptr)
		fMenu->fField = nullptr;
	delete fMenuItem;	// and with it the menu
}

void BMenuField::SetLabel(const char* label)
{
	fHasLabel = label != nullptr;
	fLabel = fHasLabel ? label : "";
	Invalidate();
}

const char* BMenuField::Label() const
{
	return fHasLabel ? fLabel.String() : nullptr;
}

BMenu* BMenuField::Menu() const
{
	return fMenu;
}

BMenuItem* BMenuField::MenuItem() const
{
	return fMenuItem;
}

void BMenuField::SetDivider(float xCoordinate)
{
	fDivider = std::max(0.0f, xCoordinate);
	Invalidate();
}

float BMenuField::Divider() const
{
	return fDivider;
}

void BMenuField::SetEnabled(bool enabled)
{
	if (fEnabled == enabled)
		return;
	fEnabled = enabled;
	Invalidate();
}

bool BMenuField::IsEnabled() const
{
	return fEnabled && (fMenu == nullptr || fMenu->IsEnabled());
}

// As tall as a line of text with the insets, at most the field's height,
// at the top of the field; from the divider to the right edge.
BRect BMenuField::ButtonFrame() const
{
	font_height fontHeight;
	GetFontHeight(&fontHeight);
	float textHeight = std::ceil(fontHeight.ascent + fontHeight.descent + fontHeight.leading);
	// The button leaves the frame's first row free: frames are inclusive, so
	// a sibling laid out just above the field shares that row, and drawn
	// after the field it would cover the button's top border.
	BRect bounds = Bounds();
	float top = std::min(bounds.bottom, bounds.top + 1);
	float bottom = std::min(bounds.bottom, top + textHeight + 2 * kButtonVerticalInset - 1);
	return BRect(bounds.left + fDivider, top, bounds.right, bottom);
}

void BMenuField::Draw(BRect)
{
	DrawLabel();
	DrawButton();
}

void BMenuField::MouseDown(BPoint)
{
	OpenMenu();
}

void BMenuField::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER || bytes[0] == B_DOWN_ARROW)) {
		OpenMenu();
		return;
	}
	BView::KeyDown(bytes, numBytes);
}

void BMenuField::GetPreferredSize(float* width, float* height)
{
	float labelWidth = fMenuItem->Label() != nullptr ? StringWidth(fMenuItem->Label()) : 0;
	if (width != nullptr) {
		*width = fDivider + std::ceil(labelWidth) + 2 * kButtonTextInset + kArrowWidth
			+ kArrowInset;
	}
	if (height != nullptr) {
		font_height fontHeight;
		GetFontHeight(&fontHeight);
		*height = std::ceil(fontHeight.ascent + fontHeight.descent + fontHeight.leading)
			+ 2 * kButtonVerticalInset - 1;
	}
}

// Runs in the window's thread, which the tracking blocks until the menu
// closes; the choice is applied here afterwards, so the menu is never
// changed while it is on screen.
void BMenuField::OpenMenu()
{
	BWindow* owner = Window();
	if (owner == nullptr || fMenu == nullptr || !IsEnabled())
		return;
	BMenuItem* chosen = MenuWindow::Track(fMenu, ConvertToScreen(ButtonFrame()), owner);
	if (chosen == nullptr)
		return;
	if (fMenu->IsRadioMode())
		chosen->SetMarked(true);
	chosen->Invoke();
}

void BMenuField::DrawLabel()
{
	if (!fHasLabel || fDivider <= 0)
		return;
	BRect button = ButtonFrame();
	font_height fontHeight;
	GetFontHeight(&fontHeight);
	float baseline = button.top + kButtonVerticalInset + std::round(fontHeight.ascent);
	rgb_color text = ui_color(B_PANEL_TEXT_COLOR);
	SetHighColor(IsEnabled() ? text : tint_color(ViewColor(), B_DARKEN_3_TINT));
	SetLowColor(ViewColor());
	DrawString(fLabel.String(), BPoint(Bounds().left, baseline));
}

// A raised button: a light face with a dark frame, which shows the focus,
// the shown label at the left and a small down arrow at the right.
void BMenuField::DrawButton()
{
	BRect button = ButtonFrame();
	if (!button.IsValid())
		return;
	rgb_color face = ui_color(B_CONTROL_BACKGROUND_COLOR);
	rgb_color border = ui_color(B_CONTROL_BORDER_COLOR);
	SetDrawingMode(B_OP_COPY);
	SetHighColor(face);
	FillRect(button);
	SetHighColor(tint_color(face, B_LIGHTEN_MAX_TINT));
	StrokeLine(BPoint(button.left + 1, button.bottom - 1), BPoint(button.left + 1, button.top + 1));
	StrokeLine(BPoint(button.right - 1, button.top + 1));
	SetHighColor(IsFocusVisible() ? ui_color(B_KEYBOARD_NAVIGATION_COLOR) : border);
	StrokeRect(button);

	rgb_color text = IsEnabled() ? ui_color(B_PANEL_TEXT_COLOR) : tint_color(face, B_DARKEN_3_TINT);
	SetHighColor(text);
	SetLowColor(face);
	font_height fontHeight;
	GetFontHeight(&fontHeight);
	float baseline = button.top + kButtonVerticalInset + std::round(fontHeight.ascent);
	float arrowRight = button.right - kArrowInset;
	float textWidth = arrowRight - kArrowWidth - kButtonTextInset - (button.left + kButtonTextInset);
	if (fMenuItem->Label() != nullptr) {
		DrawString(FittedLabel(fMenuItem->Label(), textWidth).String(),
			BPoint(button.left + kButtonTextInset, baseline));
	}

	float arrowTop = std::round((button.top + button.bottom) / 2) - 2;
	FillTriangle(BPoint(arrowRight - kArrowWidth, arrowTop), BPoint(arrowRight, arrowTop),
		BPoint(arrowRight - kArrowWidth / 2, arrowTop + kArrowWidth / 2));
}

// The label loses whole clusters from its end, so that a letter never
// loses its marks, nor a conjunct or an emoji sequence its second half.
BString BMenuField::FittedLabel(const char* label, float width) const
{
	if (StringWidth(label) <= width)
		return BString(label);
	const char* ellipsis = "\xe2\x80\xa6";
	BFont font;
	GetFont(&font);
	std::vector<int32> cuts;
	TextEngine::Default().GetClusterBoundaries(font.EngineFont(), label,
		static_cast<int32>(strlen(label)), &cuts);
	BString shown;
	// Every cut but the first (nothing kept) and the last (the whole label).
	for (size_t i = cuts.size() - 1; i > 1; i--) {
		shown.SetTo(label, cuts[i - 1]);
		shown << ellipsis;
		if (StringWidth(shown.String()) <= width)
			return shown;
	}
	return BString(ellipsis);
}

void BMenuField::MenuChanged()
{
	Invalidate();
}

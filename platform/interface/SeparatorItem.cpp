// BSeparatorItem: a disabled, label-less item drawn as a line across the menu.
#include "SeparatorItem.h"

#include <cmath>

#include "InterfaceDefs.h"
#include "Menu.h"

namespace {

// Content height: with the menu's vertical padding above and below, the
// separator is a thin band with its line in the middle.
const float kSeparatorContentHeight = 2;

}	// namespace

BSeparatorItem::BSeparatorItem()
	:
	BMenuItem(static_cast<const char*>(nullptr), nullptr)
{
	BMenuItem::SetEnabled(false);
}

BSeparatorItem::~BSeparatorItem() = default;

void BSeparatorItem::SetEnabled(bool)
{
}

void BSeparatorItem::GetContentSize(float* width, float* height)
{
	if (width != nullptr)
		*width = 0;
	if (height != nullptr)
		*height = kSeparatorContentHeight;
}

void BSeparatorItem::Draw()
{
	BMenu* menu = Menu();
	if (menu == nullptr)
		return;
	BRect frame = Frame();
	rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
	menu->SetHighColor(background);
	menu->FillRect(frame);

	// A dark line with a light one below it, inset from the menu's sides.
	float y = std::floor((frame.top + frame.bottom) / 2);
	menu->SetHighColor(tint_color(background, B_DARKEN_2_TINT));
	menu->StrokeLine(BPoint(frame.left + 3, y), BPoint(frame.right - 3, y));
	menu->SetHighColor(tint_color(background, B_LIGHTEN_2_TINT));
	menu->StrokeLine(BPoint(frame.left + 3, y + 1), BPoint(frame.right - 3, y + 1));
}

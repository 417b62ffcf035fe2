// BMenuItem: label, mark, state and the choice message of one menu entry, its
// measurement and its drawing into the menu that holds it.
#include "MenuItem.h"

#include <cmath>

#include "Errors.h"
#include "Font.h"
#include "InterfaceDefs.h"
#include "Menu.h"
#include "Window.h"

namespace {

// The text's font: the menu's, or the plain font for an item in no menu.
void GetItemFontHeight(const BMenu* menu, font_height* height)
{
	if (menu != nullptr)
		menu->GetFontHeight(height);
	else
		be_plain_font->GetHeight(height);
}

float ItemStringWidth(const BMenu* menu, const char* string)
{
	return menu != nullptr ? menu->StringWidth(string) : be_plain_font->StringWidth(string);
}

}	// namespace

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
	:
	fLabel(label != nullptr ? label : ""),
	fHasLabel(label != nullptr),
	fSubmenu(nullptr),
	fMenu(nullptr),
	fShortcut(shortcut),
	fModifiers(modifiers),
	fEnabled(true),
	fMarked(false),
	fSelected(false)
{
	SetMessage(message);
}

// The label is a copy of the menu's title, which UpdateOwnerLabel later keeps in step. A null
// submenu gives an item without a label.
BMenuItem::BMenuItem(BMenu* submenu, BMessage* message)
	:
	BMenuItem(submenu != nullptr ? submenu->Title() : nullptr, message)
{
	fSubmenu = submenu;
	if (submenu != nullptr)
		submenu->fSuperitem = this;
}

BMenuItem::~BMenuItem()
{
	// Leaves the menu first, so that its list does not keep a pointer to a deleted item.
	if (fMenu != nullptr)
		fMenu->RemoveItem(this);
	BMenu* submenu = fSubmenu;
	// Cleared before the delete, so that the submenu's destructor finds nothing to reset in this
	// half-destroyed item.
	fSubmenu = nullptr;
	delete submenu;
}

void BMenuItem::SetLabel(const char* label)
{
	// A null label and an empty one differ: Label() returns null for the first and "" for the
	// second.
	fHasLabel = label != nullptr;
	fLabel = fHasLabel ? label : "";
	if (fMenu != nullptr)
		fMenu->ItemChanged();
}

const char* BMenuItem::Label() const
{
	return fHasLabel ? fLabel.String() : nullptr;
}

void BMenuItem::SetEnabled(bool enabled)
{
	if (fEnabled == enabled)
		return;
	fEnabled = enabled;
	// A disabled item cannot be chosen, so it must not stay highlighted.
	if (!enabled)
		fSelected = false;
	if (fMenu != nullptr)
		fMenu->Invalidate(Frame());
}

bool BMenuItem::IsEnabled() const
{
	return fEnabled;
}

void BMenuItem::SetMarked(bool marked)
{
	fMarked = marked;
	// Outside a menu only the flag is kept; AddItem applies the radio rule when the item joins
	// one.
	if (fMenu == nullptr)
		return;
	if (marked)
		fMenu->ItemMarked(this);
	fMenu->UpdateOwnerLabel();
	// The whole menu is redrawn, since in radio mode another row may have lost its mark.
	fMenu->Invalidate();
}

bool BMenuItem::IsMarked() const
{
	return fMarked;
}

void BMenuItem::SetShortcut(char shortcut, uint32 modifiers)
{
	fShortcut = shortcut;
	fModifiers = modifiers;
}

char BMenuItem::Shortcut(uint32* modifiers) const
{
	if (modifiers != nullptr)
		*modifiers = fModifiers;
	return fShortcut;
}

BMenu* BMenuItem::Submenu() const
{
	return fSubmenu;
}

BMenu* BMenuItem::Menu() const
{
	return fMenu;
}

BRect BMenuItem::Frame() const
{
	// Brings the frame up to date after changes of items, font or width. An item in no menu
	// returns the frame it was last given.
	if (fMenu != nullptr)
		fMenu->LayoutItems();
	return fFrame;
}

bool BMenuItem::IsSelected() const
{
	return fSelected;
}

status_t BMenuItem::Invoke(BMessage* message)
{
	const BMessage* source = message != nullptr ? message : Message();
	if (source == nullptr)
		return B_BAD_VALUE;

	// The fields go into a copy; added to the item's own message they would pile up with every
	// choice.
	BMessage copy(*source);
	copy.AddInt64("when", system_time());
	copy.AddInt32("index", fMenu != nullptr ? fMenu->IndexOf(this) : -1);
	// A target set on the item wins; without one the message goes to the window that owns the
	// menu.
	if (Messenger().IsValid())
		return BInvoker::Invoke(&copy);

	BWindow* window = fMenu != nullptr ? fMenu->OwnerWindow() : nullptr;
	if (window == nullptr)
		return B_BAD_PORT_ID;
	return window->PostMessage(&copy, window);
}

// Gives the bare text size; MeasureItems adds the mark column, margin and padding. Rounding up
// keeps rows on whole pixels: 11.2 + 3.1 + 0.5 becomes 15. An item without a label has width 0 but
// keeps its line height.
void BMenuItem::GetContentSize(float* width, float* height)
{
	font_height fontHeight;
	GetItemFontHeight(fMenu, &fontHeight);
	if (width != nullptr)
		*width = std::ceil(ItemStringWidth(fMenu, Label() != nullptr ? Label() : ""));
	if (height != nullptr)
		*height = std::ceil(fontHeight.ascent + fontHeight.descent + fontHeight.leading);
}

void BMenuItem::DrawContent()
{
	if (fMenu == nullptr || Label() == nullptr)
		return;
	font_height fontHeight;
	fMenu->GetFontHeight(&fontHeight);
	// DrawString places text by its baseline, so the ascent is added to the top of the content.
	BPoint where = ContentLocation();
	where.y += std::round(fontHeight.ascent);
	fMenu->DrawString(Label(), where);
}

void BMenuItem::Draw()
{
	if (fMenu == nullptr)
		return;
	BRect frame = Frame();
	rgb_color background = fSelected ? ui_color(B_MENU_SELECTION_BACKGROUND_COLOR)
		: ui_color(B_MENU_BACKGROUND_COLOR);
	rgb_color text = fSelected ? ui_color(B_MENU_SELECTED_ITEM_TEXT_COLOR)
		: ui_color(B_MENU_ITEM_TEXT_COLOR);
	if (!fEnabled)
		text = tint_color(background, B_DARKEN_3_TINT);

	fMenu->SetHighColor(background);
	// The menu's view colour is transparent, so the item must fill its whole row or old pixels
	// would show through.
	fMenu->FillRect(frame);
	fMenu->SetLowColor(background);
	fMenu->SetHighColor(text);

	if (fMarked) {
		// A check mark centred in the mark column, two pixels thick.
		float x = frame.left + (BMenu::kMarkColumn - 9) / 2;
		float y = std::round((frame.top + frame.bottom) / 2);
		// Two passes, one row apart, give the thickness. For a frame with left 1 and rows 1 to 20,
		// x is 5 and y is 11: the first pass runs from (5, 10) to (8, 13) and up to (14, 7).
		for (float dy = 0; dy <= 1; dy++) {
			fMenu->StrokeLine(BPoint(x, y - 1 + dy), BPoint(x + 3, y + 2 + dy));
			fMenu->StrokeLine(BPoint(x + 3, y + 2 + dy), BPoint(x + 9, y - 4 + dy));
		}
	}
	DrawContent();
}

// Changes this item alone; SelectItem clears the previous one, which keeps the selection single.
void BMenuItem::Highlight(bool on)
{
	if (fSelected == on)
		return;
	fSelected = on;
	if (fMenu != nullptr)
		fMenu->Invalidate(Frame());
}

BPoint BMenuItem::ContentLocation() const
{
	BRect frame = Frame();
	// For an item whose frame starts at (1, 1) the content starts at (18, 4).
	return BPoint(frame.left + BMenu::kMarkColumn, frame.top + BMenu::kVerticalPadding);
}

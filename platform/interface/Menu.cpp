// BMenu: the item list, radio marking, the column layout and the drawing of a
// menu; the pop-up side of it lives in MenuWindow.
#include "Menu.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Errors.h"
#include "MenuField.h"
#include "MenuItem.h"
#include "MenuWindow.h"
#include "SeparatorItem.h"
#include "Window.h"

// Rectangles are inclusive: a width is right minus left. With a widest label of 50 the natural
// width is 1 + 17 + 50 + 12 + 1 - 1 = 80, so the border runs along columns 0 and 80 and the items
// fill columns 1 to 79.
const float BMenu::kBorder = 1;
const float BMenu::kMarkColumn = 17;
const float BMenu::kRightMargin = 12;
const float BMenu::kVerticalPadding = 3;

BMenu::BMenu(const char* title, menu_layout layout)
	:
	BView(BRect(0, 0, 0, 0), title, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW),
	fTitle(title != nullptr ? title : ""),
	fLayout(layout),
	fField(nullptr),
	fSuperitem(nullptr),
	fRadioMode(false),
	fLabelFromMarked(false),
	fEnabled(true),
	fMeasured(false),
	fLayoutWidth(-1),
	fNaturalWidth(0),
	fNaturalHeight(0)
{
	// Every item paints its own background; Draw fills only what the items
	// leave, so no pixel is filled twice.
	SetViewColor(B_TRANSPARENT_COLOR);
}

BMenu::~BMenu()
{
	// Deleted by someone other than its owner: the owner forgets it.
	if (fSuperitem != nullptr && fSuperitem->fSubmenu == this)
		fSuperitem->fSubmenu = nullptr;
	if (fField != nullptr && fField->fMenu == this)
		fField->fMenu = nullptr;
	// Clearing fMenu first keeps the item's destructor from calling RemoveItem, which would erase
	// from fItems while this loop walks it.
	for (BMenuItem* item : fItems) {
		item->fMenu = nullptr;
		delete item;
	}
}

bool BMenu::AddItem(BMenuItem* item)
{
	return AddItem(item, CountItems());
}

bool BMenu::AddItem(BMenuItem* item, int32 index)
{
	// An index equal to CountItems() is valid and appends. The fMenu test keeps an item from
	// standing in two lists, where both menus would delete it.
	if (item == nullptr || item->fMenu != nullptr || index < 0 || index > CountItems())
		return false;
	fItems.insert(fItems.begin() + index, item);
	item->fMenu = this;
	// In radio mode the newcomer takes the mark over from the others. This comes before
	// ItemChanged, so that the owner's label is worked out from the final marks.
	if (item->fMarked)
		ItemMarked(item);
	ItemChanged();
	return true;
}

bool BMenu::AddSeparatorItem()
{
	return AddItem(new BSeparatorItem);
}

BMenuItem* BMenu::RemoveItem(int32 index)
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	BMenuItem* item = fItems[index];
	fItems.erase(fItems.begin() + index);
	item->fMenu = nullptr;
	// The highlight belongs to the tracking of this menu and must not follow the item elsewhere.
	// The mark does stay with the item.
	item->fSelected = false;
	ItemChanged();
	return item;
}

bool BMenu::RemoveItem(BMenuItem* item)
{
	// An absent item gives index -1, which the other RemoveItem refuses, so the result is false.
	return RemoveItem(IndexOf(item)) != nullptr;
}

bool BMenu::RemoveItems(int32 index, int32 count, bool deleteItems)
{
	if (index < 0 || count < 0 || index > CountItems())
		return false;
	// A count that is too large is cut to what is there: index 3 and count 10 in a menu of 5
	// removes 2 items. An index equal to CountItems() removes nothing and still succeeds.
	count = std::min(count, CountItems() - index);
	for (int32 i = 0; i < count; i++) {
		// The same index each time, because the items behind the removed one move down into its
		// place. RemoveItem has also cleared fMenu, so deleting the item does not try to remove it
		// again.
		BMenuItem* item = RemoveItem(index);
		if (deleteItems)
			delete item;
	}
	return true;
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	return fItems[index];
}

int32 BMenu::CountItems() const
{
	return static_cast<int32>(fItems.size());
}

int32 BMenu::IndexOf(const BMenuItem* item) const
{
	auto found = std::find(fItems.begin(), fItems.end(), item);
	return found == fItems.end() ? -1 : static_cast<int32>(found - fItems.begin());
}

// Searches depth first: an item, then everything in its submenu, then the next item. With
// duplicate labels the first in that order wins, and labels must match exactly, including case.
BMenuItem* BMenu::FindItem(const char* label) const
{
	if (label == nullptr)
		return nullptr;
	for (BMenuItem* item : fItems) {
		if (item->Label() != nullptr && strcmp(item->Label(), label) == 0)
			return item;
		if (BMenuItem* found = item->Submenu() != nullptr ? item->Submenu()->FindItem(label) : nullptr)
			return found;
	}
	return nullptr;
}

BMenuItem* BMenu::FindItem(uint32 command) const
{
	for (BMenuItem* item : fItems) {
		// The message test keeps an item without a message from matching, even when command 0 is
		// looked for.
		if (item->Message() != nullptr && item->Command() == command)
			return item;
		if (BMenuItem* found = item->Submenu() != nullptr ? item->Submenu()->FindItem(command) : nullptr)
			return found;
	}
	return nullptr;
}

BMenuItem* BMenu::FindMarked() const
{
	for (BMenuItem* item : fItems) {
		if (item->IsMarked())
			return item;
	}
	return nullptr;
}

void BMenu::SetRadioMode(bool on)
{
	fRadioMode = on;
	// Keep the first marked item, so that the menu starts out obeying the
	// rule it now follows.
	if (BMenuItem* marked = FindMarked(); on && marked != nullptr)
		ItemMarked(marked);
	UpdateOwnerLabel();
}

bool BMenu::IsRadioMode() const
{
	return fRadioMode;
}

void BMenu::SetLabelFromMarked(bool on)
{
	fLabelFromMarked = on;
	UpdateOwnerLabel();
}

bool BMenu::IsLabelFromMarked() const
{
	return fLabelFromMarked;
}

// A failure does not stop the loop: the remaining items are still given the target, and the first
// error is what the caller gets. Items inside submenus are not touched.
status_t BMenu::SetTargetForItems(BHandler* target)
{
	status_t result = B_OK;
	for (BMenuItem* item : fItems) {
		status_t status = item->SetTarget(target);
		if (result == B_OK)
			result = status;
	}
	return result;
}

status_t BMenu::SetTargetForItems(BMessenger messenger)
{
	status_t result = B_OK;
	for (BMenuItem* item : fItems) {
		status_t status = item->SetTarget(messenger);
		if (result == B_OK)
			result = status;
	}
	return result;
}

void BMenu::SetEnabled(bool enabled)
{
	if (fEnabled == enabled)
		return;
	fEnabled = enabled;
	Invalidate();
	// The field counts as enabled only while its menu is, so its button has to be redrawn too.
	if (fField != nullptr)
		fField->MenuChanged();
}

bool BMenu::IsEnabled() const
{
	return fEnabled;
}

const char* BMenu::Title() const
{
	return fTitle.String();
}

menu_layout BMenu::Layout() const
{
	return fLayout;
}

BMenuItem* BMenu::Superitem() const
{
	return fSuperitem;
}

BWindow* BMenu::OwnerWindow() const
{
	// The owner is asked before Window(), because an open menu is attached to the pop-up and
	// Window() would return that. A submenu climbs through its superitem's menu until it reaches a
	// field or a menu without an owner.
	if (fField != nullptr)
		return fField->Window();
	if (fSuperitem != nullptr && fSuperitem->Menu() != nullptr)
		return fSuperitem->Menu()->OwnerWindow();
	return Window();
}

void BMenu::Draw(BRect updateRect)
{
	LayoutItems();
	BRect bounds = Bounds();
	// Starts at the last row of the top border, so that in an empty menu the rest begins at row 1,
	// directly under it.
	float itemsBottom = bounds.top + kBorder - 1;
	for (BMenuItem* item : fItems) {
		if (item->fFrame.Intersects(updateRect))
			item->Draw();
		itemsBottom = item->fFrame.bottom;
	}
	// Below the items (an empty menu, or one made taller than they are).
	BRect rest(bounds.left, itemsBottom + 1, bounds.right, bounds.bottom);
	SetHighColor(ui_color(B_MENU_BACKGROUND_COLOR));
	if (rest.Intersects(updateRect))
		FillRect(rest);
	// The frame is stroked last because the fill of the rest reaches to the edges of the bounds.
	SetHighColor(tint_color(ui_color(B_MENU_BACKGROUND_COLOR), B_DARKEN_3_TINT));
	StrokeRect(bounds);
}

void BMenu::GetPreferredSize(float* width, float* height)
{
	MeasureItems();
	if (width != nullptr)
		*width = fNaturalWidth;
	if (height != nullptr)
		*height = fNaturalHeight;
}

void BMenu::MouseDown(BPoint where)
{
	// Tracking is null unless the menu sits in a pop-up, and then the press has no effect.
	if (MenuWindow* tracking = Tracking())
		tracking->PointerPressed(where);
}

void BMenu::MouseUp(BPoint where)
{
	if (MenuWindow* tracking = Tracking())
		tracking->PointerReleased(where);
}

void BMenu::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (MenuWindow* tracking = Tracking())
		tracking->PointerMoved(where);
}

void BMenu::KeyDown(const char* bytes, int32 numBytes)
{
	MenuWindow* tracking = Tracking();
	if (tracking == nullptr || numBytes < 1) {
		BView::KeyDown(bytes, numBytes);
		return;
	}
	tracking->KeyPressed(bytes);
}

BMenuItem* BMenu::ItemAtPoint(BPoint where)
{
	LayoutItems();
	for (BMenuItem* item : fItems) {
		// A disabled item ends the search with null, just like a point outside all items.
		if (item->fFrame.Contains(where))
			return item->IsEnabled() ? item : nullptr;
	}
	return nullptr;
}

void BMenu::LayoutItems()
{
	MeasureItems();
	float width = Bounds().Width();
	if (width == fLayoutWidth)
		return;
	// A menu narrower than its content keeps full-width items: with bounds 60 wide and a natural
	// width of 80, the items end at 79.
	float right = std::max(width, fNaturalWidth) - kBorder;
	for (BMenuItem* item : fItems)
		item->fFrame.right = right;
	fLayoutWidth = width;
}

// Tops, bottoms and the natural size. An empty menu is as tall as one
// empty item, so that it still shows as a menu.
void BMenu::MeasureItems()
{
	BFont font;
	GetFont(&font);
	// Measuring is put off until a layout or size is asked for, so adding many items in a row
	// costs one pass.
	if (fMeasured && font == fMeasuredFont)
		return;
	fMeasuredFont = font;
	float top = kBorder;
	float widest = 0;
	for (BMenuItem* item : fItems) {
		float width = 0;
		float height = 0;
		item->GetContentSize(&width, &height);
		float itemHeight = height + 2 * kVerticalPadding;
		// With content 14 high an item is 20 high: the first covers rows 1 to 20 and the next
		// starts at 21. The right edge is provisional; LayoutItems sets it.
		item->fFrame = BRect(kBorder, top, kBorder, top + itemHeight - 1);
		top += itemHeight;
		widest = std::max(widest, width);
	}
	if (fItems.empty()) {
		font_height fontHeight;
		GetFontHeight(&fontHeight);
		top += std::ceil(fontHeight.ascent + fontHeight.descent + fontHeight.leading)
			+ 2 * kVerticalPadding;
	}
	fNaturalWidth = kBorder + kMarkColumn + widest + kRightMargin + kBorder - 1;
	fNaturalHeight = top + kBorder - 1;
	fMeasured = true;
	// Makes LayoutItems set the right edges again even when the bounds width is unchanged, since
	// the frames were just rebuilt.
	fLayoutWidth = -1;
}

// Writes fMarked directly, as SetMarked would update the owner's label and redraw for each item.
// AddItem and SetMarked do both once, afterwards.
void BMenu::ItemMarked(BMenuItem* item)
{
	if (!fRadioMode)
		return;
	for (BMenuItem* other : fItems) {
		if (other != item)
			other->fMarked = false;
	}
}

void BMenu::ItemChanged()
{
	fMeasured = false;
	UpdateOwnerLabel();
	Invalidate();
}

void BMenu::UpdateOwnerLabel()
{
	if (fSuperitem == nullptr)
		return;
	const char* label = fTitle.String();
	BMenuItem* marked = fLabelFromMarked ? FindMarked() : nullptr;
	if (marked != nullptr && marked->Label() != nullptr)
		label = marked->Label();
	// Stops here when nothing changes, because SetLabel makes the superitem's own menu measure and
	// redraw itself.
	if (fSuperitem->Label() != nullptr && strcmp(fSuperitem->Label(), label) == 0)
		return;
	fSuperitem->SetLabel(label);
	if (fField != nullptr)
		fField->MenuChanged();
}

void BMenu::SetOwner(BMenuField* field, BMenuItem* superitem)
{
	fField = field;
	fSuperitem = superitem;
	UpdateOwnerLabel();
}

MenuWindow* BMenu::Tracking() const
{
	// The cast of a null window is null as well, so this also works for a menu that is not
	// attached.
	return dynamic_cast<MenuWindow*>(Window());
}

BMenuItem* BMenu::SelectedItem() const
{
	for (BMenuItem* item : fItems) {
		if (item->IsSelected())
			return item;
	}
	return nullptr;
}

void BMenu::SelectItem(BMenuItem* item)
{
	BMenuItem* previous = SelectedItem();
	// Selecting the same item again causes no redraw. A null item just clears the highlight.
	if (previous == item)
		return;
	if (previous != nullptr)
		previous->Highlight(false);
	if (item != nullptr)
		item->Highlight(true);
}

// Does not wrap around. With three items and the middle one disabled, going down from the first
// skips index 1 and returns the third; going down from the third gives null.
BMenuItem* BMenu::NextSelectable(const BMenuItem* from, int direction) const
{
	int32 count = CountItems();
	int32 index = from != nullptr ? IndexOf(from) + direction : (direction > 0 ? 0 : count - 1);
	for (; index >= 0 && index < count; index += direction) {
		if (fItems[index]->IsEnabled())
			return fItems[index];
	}
	return nullptr;
}

// BMenu: a view that holds a list of BMenuItems, lays them out in a column
// and draws them. The menu owns its items and deletes them when it goes.
//
// A menu is shown by its owner, usually a BMenuField: the owner runs the
// tracking (MenuWindow), which attaches the menu to a pop-up window for as
// long as it is open. While the menu is open the owner's thread is blocked,
// so only the pop-up's thread reads and draws it; at any other time the menu
// belongs to the owner's thread.
//
// Items always stand in one column: a menu made with B_ITEMS_IN_ROW or
// B_ITEMS_IN_MATRIX keeps its layout value (Layout()) but is laid out as a
// column, which is all that menus opened from a field need.
//
// In radio mode at most one item is marked: marking one, or adding one that
// is already marked, unmarks all the others. With label-from-marked the
// owner's button shows the marked item's label (the title when none is).
#pragma once

#include <vector>

#include "Messenger.h"
#include "View.h"

class BMenuField;
class BMenuItem;
class MenuWindow;

enum menu_layout {
	B_ITEMS_IN_ROW = 0,
	B_ITEMS_IN_COLUMN = 1,
	B_ITEMS_IN_MATRIX = 2,
};

class BMenu : public BView {
public:
	BMenu(const char* title, menu_layout layout = B_ITEMS_IN_COLUMN);
	~BMenu() override;	// deletes the items

	// Adding takes ownership; an item that already belongs to a menu, or an
	// index out of 0..CountItems(), is refused.
	bool AddItem(BMenuItem* item);
	bool AddItem(BMenuItem* item, int32 index);
	bool AddSeparatorItem();
	// Removing hands the item back to the caller (null when out of range).
	BMenuItem* RemoveItem(int32 index);
	bool RemoveItem(BMenuItem* item);
	bool RemoveItems(int32 index, int32 count, bool deleteItems = false);

	BMenuItem* ItemAt(int32 index) const;
	int32 CountItems() const;
	int32 IndexOf(const BMenuItem* item) const;
	BMenuItem* FindItem(const char* label) const;
	BMenuItem* FindItem(uint32 command) const;
	BMenuItem* FindMarked() const;

	void SetRadioMode(bool on);
	bool IsRadioMode() const;
	void SetLabelFromMarked(bool on);
	bool IsLabelFromMarked() const;
	status_t SetTargetForItems(BHandler* target);
	status_t SetTargetForItems(BMessenger messenger);
	void SetEnabled(bool enabled);
	bool IsEnabled() const;

	const char* Title() const;
	menu_layout Layout() const;
	// The item that stands for this menu in its owner (a menu field's
	// button), or null.
	BMenuItem* Superitem() const;

	// The window that a chosen item's message goes to when the item has no
	// target of its own: the owner's window (or the menu's own when it is
	// attached directly to a window).
	BWindow* OwnerWindow() const;

	void Draw(BRect updateRect) override;
	void GetPreferredSize(float* width, float* height) override;
	// While the menu is open these go to its tracking.
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void KeyDown(const char* bytes, int32 numBytes) override;

	// Item geometry, shared by the items and the tracking.
	static const float kBorder;
	static const float kMarkColumn;
	static const float kRightMargin;
	static const float kVerticalPadding;

	// The selectable item at a point in the menu's coordinates, or null.
	BMenuItem* ItemAtPoint(BPoint where);
	// Places the items in a column, each as tall as its content plus the
	// padding and as wide as the menu (or as the widest content when the
	// menu is narrower). Items are measured again only after a change.
	void LayoutItems();

private:
	friend class BMenuItem;
	friend class BMenuField;
	friend class MenuWindow;

	void MeasureItems();
	void ItemMarked(BMenuItem* item);
	void ItemChanged();
	void UpdateOwnerLabel();
	void SetOwner(BMenuField* field, BMenuItem* superitem);
	MenuWindow* Tracking() const;

	// Highlighting during tracking: at most one item is selected.
	BMenuItem* SelectedItem() const;
	void SelectItem(BMenuItem* item);
	// The next selectable item after (direction 1) or before (-1) from, or
	// the first (last) one when from is null; null when there is none.
	BMenuItem* NextSelectable(const BMenuItem* from, int direction) const;

	BString fTitle;
	menu_layout fLayout;
	std::vector<BMenuItem*> fItems;
	BMenuField* fField;
	BMenuItem* fSuperitem;
	bool fRadioMode;
	bool fLabelFromMarked;
	bool fEnabled;
	bool fMeasured;
	BFont fMeasuredFont;	// a font change measures the items again
	float fLayoutWidth;	// the bounds width the items were placed for
	float fNaturalWidth;
	float fNaturalHeight;
};

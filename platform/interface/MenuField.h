// BMenuField: an optional label followed by a pop-up button that shows the
// menu's marked item (label-from-marked) or its title, with a small down
// arrow. A click on the button opens the menu below the field and tracks it
// until an item is chosen or the menu is dismissed; the chosen item is then
// marked (radio mode) and invoked, all in the field's window thread.
//
// A label too long for the button is cut at a character boundary and ends
// in an ellipsis; the item's own label stays whole.
//
// The label area lies left of the divider. A field made without a label has
// no label area (divider 0); a label set on it later is kept (Label()) but
// not shown, so that the button keeps the whole width.
#pragma once

#include "View.h"

class BMenu;
class BMenuItem;

class BMenuField : public BView {
public:
	// Owns the menu.
	BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BMenuField() override;

	void SetLabel(const char* label);
	const char* Label() const;	// the field's own label, null when none
	BMenu* Menu() const;
	// The item that stands for the pop-up; its label is what the button
	// shows.
	BMenuItem* MenuItem() const;
	void SetDivider(float xCoordinate);
	float Divider() const;
	void SetEnabled(bool enabled);
	bool IsEnabled() const;

	// The button's rectangle in the field's coordinates.
	BRect ButtonFrame() const;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void GetPreferredSize(float* width, float* height) override;

private:
	friend class BMenu;

	void OpenMenu();
	void DrawLabel();
	void DrawButton();
	void MenuChanged();
	BString FittedLabel(const char* label, float width) const;

	BString fLabel;
	bool fHasLabel;
	BMenu* fMenu;
	BMenuItem* fMenuItem;
	float fDivider;
	bool fEnabled;
};

// URL_MenuItem: a menu entry that shows an application file's mini icon to
// the left of its label. The icon is read once, when the item is made.
//
// The label is drawn 20 to the right of the content location, beside the
// icon, so the item measures 20 wider than a plain item with the same label
// (its height is a plain item's): measured as a plain item, the menu, sized
// to its widest label, would cut off the end of that label at its edge, and
// two full paths that differ only there would look the same.
#pragma once

#include <MenuItem.h>

class BBitmap;
struct entry_ref;

class URL_MenuItem : public BMenuItem {
public:
	URL_MenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers,
		entry_ref* ref);
	~URL_MenuItem() override;

protected:
	void GetContentSize(float* width, float* height) override;
	void DrawContent() override;
	void Highlight(bool on) override;

private:
	BBitmap* fIcon;
};

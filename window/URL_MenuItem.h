// URL_MenuItem: a menu entry that shows an application file's mini icon to
// the left of its label. The icon is read once, when the item is made.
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
	void DrawContent() override;
	void Highlight(bool on) override;

private:
	BBitmap* fIcon;
};

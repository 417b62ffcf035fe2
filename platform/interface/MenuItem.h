// BMenuItem: one entry of a BMenu: a label, a choice message it owns (as a
// BInvoker), a mark, an enabled state and a shortcut. The menu lays its items
// out from their GetContentSize and calls Draw, which paints the background,
// the highlight and the mark and then DrawContent; subclasses draw their own
// content by overriding DrawContent. Drawing goes to Menu(), the view that
// holds the item, and happens only while the menu draws.
//
// Invoked, an item sends a copy of its message, with "when" (int64, the
// time) and "index" (int32, its place in the menu) added, to its target; with
// no target set, to the window of the view that owns the menu (the menu
// field's window for a pop-up menu).
#pragma once

#include "Archivable.h"
#include "Invoker.h"
#include "Rect.h"
#include "String.h"

class BMenu;

class BMenuItem : public BArchivable, public BInvoker {
public:
	BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
	// An item that stands for a whole menu (the button of a menu field): its
	// label is the menu's title; it owns the menu.
	BMenuItem(BMenu* submenu, BMessage* message = nullptr);
	~BMenuItem() override;

	virtual void SetLabel(const char* label);
	const char* Label() const;	// null when made without one (a separator)
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;
	// In a radio-mode menu marking an item unmarks every other one.
	virtual void SetMarked(bool marked);
	bool IsMarked() const;
	virtual void SetShortcut(char shortcut, uint32 modifiers);
	char Shortcut(uint32* modifiers = nullptr) const;

	BMenu* Submenu() const;
	BMenu* Menu() const;	// the menu that holds the item, or null
	BRect Frame() const;	// in the menu's coordinates
	bool IsSelected() const;	// highlighted

	status_t Invoke(BMessage* message = nullptr) override;

protected:
	// The size of the content area: the label's width in the menu's font and
	// the font's height (ascent + descent + leading), both rounded up.
	virtual void GetContentSize(float* width, float* height);
	// The label, its baseline at the content location's y + the font's
	// ascent, so the text fills the content area from its top.
	virtual void DrawContent();
	// Background (highlighted or not), the mark, then DrawContent with the
	// item's text colours set in the menu.
	virtual void Draw();
	// Records the highlight state and has the item drawn again.
	virtual void Highlight(bool on);
	// Left-top of the content area in the menu's coordinates: the frame's
	// left-top moved right past the mark's column and down by the padding.
	BPoint ContentLocation() const;

private:
	friend class BMenu;

	BString fLabel;
	bool fHasLabel;
	BMenu* fSubmenu;
	BMenu* fMenu;
	BRect fFrame;
	char fShortcut;
	uint32 fModifiers;
	bool fEnabled;
	bool fMarked;
	bool fSelected;
};

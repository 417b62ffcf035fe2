// BListItem: one row of a BListView, and BStringItem, a row that shows a
// line of text. An item knows its own size (Update measures it in the
// list's font), its selection state and its outline level; the list owns
// the order, the item draws itself into the frame the list gives it.
#pragma once

#include "Font.h"
#include "Rect.h"

class BView;

class BListItem {
public:
	BListItem(uint32 outlineLevel = 0, bool expanded = true);
	virtual ~BListItem();

	float Height() const;
	float Width() const;
	void SetHeight(float height);
	void SetWidth(float width);

	bool IsSelected() const;
	void Select();
	void Deselect();
	void SetEnabled(bool enabled);
	bool IsEnabled() const;

	uint32 OutlineLevel() const;
	void SetOutlineLevel(uint32 level);
	void SetExpanded(bool expanded);
	bool IsExpanded() const;

	// Draws the row into owner (the list) at frame; complete asks for the
	// background too, not only what differs from the list's own colour.
	virtual void DrawItem(BView* owner, BRect frame, bool complete = false) = 0;
	// Measures the item in font; the list calls it when the item is added
	// and when the list's width or font changes.
	virtual void Update(BView* owner, const BFont* font);

private:
	float fWidth;
	float fHeight;
	uint32 fOutlineLevel;
	bool fSelected;
	bool fEnabled;
	bool fExpanded;
};

class BStringItem : public BListItem {
public:
	// The item keeps its own copy of text.
	BStringItem(const char* text, uint32 outlineLevel = 0, bool expanded = true);
	~BStringItem() override;

	void DrawItem(BView* owner, BRect frame, bool complete = false) override;
	void Update(BView* owner, const BFont* font) override;

	virtual void SetText(const char* text);
	const char* Text() const;

private:
	BString fText;
	float fBaselineOffset;
};

// BListView: a column of BListItems, one under the other, with a single or
// multiple selection. The list holds its items but does not own them:
// RemoveItem hands an item back, and whoever added an item deletes it.
//
// Every change of the selection, made by the user or by a call, runs the
// SelectionChanged hook and sends one copy of the selection message (with
// an int32 "index", the first selected row or -1) to the list's target,
// which is its window unless set otherwise: exactly once per change, and
// not at all when a call leaves the selection as it was. Removing selected
// rows is such a change too, so a list emptied by removing its rows one by
// one reports the lost selection once. Invoking (a double click or Enter on
// the selection) sends the invocation message.
//
// The list keeps a vertical scroll bar that targets it (one placed beside
// it by a BScrollView) in step with its content: range, proportion and
// steps follow from the items' heights and the visible height, and keeping
// the selection in view moves that bar.
#pragma once

#include <deque>
#include <vector>

#include "Invoker.h"
#include "List.h"
#include "ListItem.h"
#include "View.h"

class BScrollBar;

enum list_view_type {
	B_SINGLE_SELECTION_LIST = 0,
	B_MULTIPLE_SELECTION_LIST = 1,
};

class BListView : public BView, public BInvoker {
public:
	BListView(BRect frame, const char* name, list_view_type type = B_SINGLE_SELECTION_LIST,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
	~BListView() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void FrameResized(float newWidth, float newHeight) override;
	void MakeFocus(bool focused = true) override;
	void MessageReceived(BMessage* message) override;

	// Called after every change of the selection, before the message goes.
	virtual void SelectionChanged();

	// Items. The Add and Remove calls fail (false or null) for an index out
	// of range or a null item.
	virtual bool AddItem(BListItem* item);
	virtual bool AddItem(BListItem* item, int32 index);
	virtual bool AddList(const BList* items);	// appends, in order
	virtual BListItem* RemoveItem(int32 index);
	virtual bool RemoveItem(BListItem* item);
	virtual bool RemoveItems(int32 index, int32 count);
	virtual void MakeEmpty();
	int32 CountItems() const;
	bool IsEmpty() const;
	BListItem* ItemAt(int32 index) const;	// null out of range
	BListItem* FirstItem() const;
	BListItem* LastItem() const;
	int32 IndexOf(BListItem* item) const;	// -1 when absent
	int32 IndexOf(BPoint point) const;	// the row under a point, -1 when none
	bool HasItem(BListItem* item) const;
	void SwapItems(int32 a, int32 b);

	// Selection.
	list_view_type ListType() const;
	void SetListType(list_view_type type);
	// An index out of range deselects everything. extend keeps the rows
	// already selected (multiple-selection lists only).
	void Select(int32 index, bool extend = false);
	void Select(int32 from, int32 to, bool extend = false);
	void Deselect(int32 index);
	void DeselectAll();
	void DeselectExcept(int32 exceptFrom, int32 exceptTo);
	bool IsItemSelected(int32 index) const;
	// The index-th selected row in list order, or -1.
	int32 CurrentSelection(int32 index = 0) const;

	virtual void SetSelectionMessage(BMessage* message);	// takes ownership
	BMessage* SelectionMessage() const;
	uint32 SelectionCommand() const;
	virtual void SetInvocationMessage(BMessage* message);	// takes ownership
	BMessage* InvocationMessage() const;
	uint32 InvocationCommand() const;

	void ScrollToSelection();
	BRect ItemFrame(int32 index) const;	// invalid out of range
	void InvalidateItem(int32 index);

private:
	// Applies a new selection set; true when it differed from the old one.
	bool ApplySelection(const std::vector<bool>& selected);
	void CommitSelection(const std::vector<bool>& selected);
	std::vector<bool> SelectionSet() const;
	void NotifySelectionChanged();
	status_t InvokeWithIndex(const BMessage* message);
	uint32 CurrentModifiers() const;
	void ItemsChanged(bool selectionLost);
	void UpdateItem(BListItem* item);
	BScrollBar* VerticalBar() const;
	void UpdateScrollBar();
	int32 VisibleRowCount() const;
	float DataHeight() const;

	// A double-ended store: lists are emptied by taking row 0 again and
	// again, and each such removal must not move the rows that stay.
	std::deque<BListItem*> fItems;
	list_view_type fListType;
	BMessage* fSelectionMessage;
	int32 fAnchor;	// the row that keyboard moves and shift-clicks start from
	// The rows' heights added up as they come and go, so that adding many
	// rows does not sum them all again each time. Heights are taken when a
	// row is added and when the list is attached to a window.
	float fDataHeight;
	bool fTracking;	// the button went down on a row of a single list
};

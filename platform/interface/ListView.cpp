// BListView: the item column, its selection and how it reports changes,
// mouse and keyboard selection, and the scroll bar kept in step.
#include "ListView.h"

#include <algorithm>

#include "AppDefs.h"
#include "Message.h"
#include "ScrollBar.h"
#include "ScrollView.h"
#include "Window.h"

BListView::BListView(BRect frame, const char* name, list_view_type type, uint32 resizingMode,
	uint32 flags)
	:
	BView(frame, name, resizingMode, flags),
	fListType(type),
	fSelectionMessage(nullptr),
	fAnchor(-1),
	fDataHeight(0),
	fTracking(false)
{
	SetViewColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
	SetLowColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
}

BListView::~BListView()
{
	delete fSelectionMessage;
}

// Messages go to the window unless a target was set; items are measured
// again since the font may have changed while the list was detached.
void BListView::AttachedToWindow()
{
	BView::AttachedToWindow();
	if (!Messenger().IsValid())
		SetTarget(Window());
	fDataHeight = 0;
	for (BListItem* item : fItems) {
		UpdateItem(item);
		fDataHeight += item->Height();
	}
	UpdateScrollBar();
}

void BListView::FrameResized(float newWidth, float newHeight)
{
	BView::FrameResized(newWidth, newHeight);
	UpdateScrollBar();
}

// A scroll view around the list shows the focus in its border.
void BListView::MakeFocus(bool focused)
{
	BView::MakeFocus(focused);
	if (BScrollView* scroll = dynamic_cast<BScrollView*>(Parent()))
		scroll->TargetFocusChanged();
}

void BListView::Draw(BRect updateRect)
{
	BRect bounds = Bounds();
	float top = 0;
	for (BListItem* item : fItems) {
		BRect frame(bounds.left, top, bounds.right, top + item->Height() - 1);
		top += item->Height();
		if (frame.top > updateRect.bottom)
			break;
		if (frame.Intersects(updateRect))
			item->DrawItem(this, frame, false);
	}
}

void BListView::UpdateItem(BListItem* item)
{
	BFont font;
	GetFont(&font);
	item->Update(this, &font);
}

// Items.

bool BListView::AddItem(BListItem* item)
{
	return AddItem(item, CountItems());
}

// A new row comes unselected, so adding never changes the selection.
bool BListView::AddItem(BListItem* item, int32 index)
{
	if (item == nullptr || index < 0 || index > CountItems())
		return false;
	item->Deselect();
	UpdateItem(item);
	fItems.insert(fItems.begin() + index, item);
	fDataHeight += item->Height();
	if (fAnchor >= index)
		fAnchor++;
	ItemsChanged(false);
	return true;
}

bool BListView::AddList(const BList* items)
{
	if (items == nullptr)
		return false;
	for (int32 i = 0; i < items->CountItems(); i++) {
		if (items->ItemAt(i) == nullptr)
			return false;
	}
	for (int32 i = 0; i < items->CountItems(); i++) {
		BListItem* item = static_cast<BListItem*>(items->ItemAt(i));
		item->Deselect();
		UpdateItem(item);
		fItems.push_back(item);
		fDataHeight += item->Height();
	}
	ItemsChanged(false);
	return true;
}

BListItem* BListView::RemoveItem(int32 index)
{
	BListItem* item = ItemAt(index);
	if (item == nullptr)
		return nullptr;
	RemoveItems(index, 1);
	return item;
}

bool BListView::RemoveItem(BListItem* item)
{
	return RemoveItem(IndexOf(item)) != nullptr;
}

// Removed rows leave unselected; losing a selected row is a change of the
// selection and is reported once for the whole removal.
bool BListView::RemoveItems(int32 index, int32 count)
{
	// Compared without adding, so a huge count cannot wrap round.
	if (index < 0 || count < 0 || index > CountItems() || count > CountItems() - index)
		return false;
	bool selectionLost = false;
	for (int32 i = index; i < index + count; i++) {
		selectionLost = selectionLost || fItems[i]->IsSelected();
		fItems[i]->Deselect();
		fDataHeight -= fItems[i]->Height();
	}
	fItems.erase(fItems.begin() + index, fItems.begin() + index + count);
	if (fAnchor >= index + count)
		fAnchor -= count;
	else if (fAnchor >= index)
		fAnchor = -1;
	ItemsChanged(selectionLost);
	return true;
}

void BListView::MakeEmpty()
{
	RemoveItems(0, CountItems());
}

void BListView::ItemsChanged(bool selectionLost)
{
	Invalidate();
	UpdateScrollBar();
	if (selectionLost)
		NotifySelectionChanged();
}

int32 BListView::CountItems() const
{
	return static_cast<int32>(fItems.size());
}

bool BListView::IsEmpty() const
{
	return fItems.empty();
}

BListItem* BListView::ItemAt(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	return fItems[index];
}

BListItem* BListView::FirstItem() const
{
	return ItemAt(0);
}

BListItem* BListView::LastItem() const
{
	return ItemAt(CountItems() - 1);
}

int32 BListView::IndexOf(BListItem* item) const
{
	auto found = std::find(fItems.begin(), fItems.end(), item);
	if (item == nullptr || found == fItems.end())
		return -1;
	return static_cast<int32>(found - fItems.begin());
}

int32 BListView::IndexOf(BPoint point) const
{
	if (point.y < 0)
		return -1;
	float top = 0;
	for (int32 i = 0; i < CountItems(); i++) {
		top += fItems[i]->Height();
		if (point.y < top)
			return i;
	}
	return -1;
}

bool BListView::HasItem(BListItem* item) const
{
	return IndexOf(item) >= 0;
}

void BListView::SwapItems(int32 a, int32 b)
{
	if (ItemAt(a) == nullptr || ItemAt(b) == nullptr)
		return;
	std::swap(fItems[a], fItems[b]);
	InvalidateItem(a);
	InvalidateItem(b);
}

BRect BListView::ItemFrame(int32 index) const
{
	if (ItemAt(index) == nullptr)
		return BRect();
	float top = 0;
	for (int32 i = 0; i < index; i++)
		top += fItems[i]->Height();
	BRect bounds = Bounds();
	return BRect(bounds.left, top, bounds.right, top + fItems[index]->Height() - 1);
}

void BListView::InvalidateItem(int32 index)
{
	BRect frame = ItemFrame(index);
	if (frame.IsValid())
		Invalidate(frame);
}

float BListView::DataHeight() const
{
	return fDataHeight;
}

// Selection.

list_view_type BListView::ListType() const
{
	return fListType;
}

// Narrowing a multiple selection to a single list keeps its first row.
void BListView::SetListType(list_view_type type)
{
	fListType = type;
	int32 first = CurrentSelection(0);
	if (type == B_SINGLE_SELECTION_LIST && CurrentSelection(1) >= 0)
		DeselectExcept(first, first);
}

std::vector<bool> BListView::SelectionSet() const
{
	std::vector<bool> selected(fItems.size());
	for (size_t i = 0; i < fItems.size(); i++)
		selected[i] = fItems[i]->IsSelected();
	return selected;
}

bool BListView::ApplySelection(const std::vector<bool>& selected)
{
	bool changed = false;
	for (int32 i = 0; i < CountItems(); i++) {
		if (fItems[i]->IsSelected() == selected[i])
			continue;
		changed = true;
		if (selected[i])
			fItems[i]->Select();
		else
			fItems[i]->Deselect();
		InvalidateItem(i);
	}
	return changed;
}

void BListView::CommitSelection(const std::vector<bool>& selected)
{
	if (ApplySelection(selected))
		NotifySelectionChanged();
}

void BListView::NotifySelectionChanged()
{
	SelectionChanged();
	if (fSelectionMessage != nullptr)
		InvokeWithIndex(fSelectionMessage);
}

// The target gets a copy, so the list's own message never carries the
// fields of an earlier change.
status_t BListView::InvokeWithIndex(const BMessage* message)
{
	BMessage copy(*message);
	copy.AddInt32("index", CurrentSelection(0));
	return Invoke(&copy);
}

void BListView::SelectionChanged()
{
}

void BListView::Select(int32 index, bool extend)
{
	if (ItemAt(index) == nullptr) {
		DeselectAll();
		return;
	}
	Select(index, index, extend);
}

// A single-selection list takes only the first row of a range.
void BListView::Select(int32 from, int32 to, bool extend)
{
	if (from > to)
		std::swap(from, to);
	from = std::max(from, 0);
	to = std::min(to, CountItems() - 1);
	if (from > to) {
		DeselectAll();
		return;
	}
	if (fListType == B_SINGLE_SELECTION_LIST) {
		to = from;
		extend = false;
	}
	std::vector<bool> selected = extend ? SelectionSet() : std::vector<bool>(fItems.size());
	std::fill(selected.begin() + from, selected.begin() + to + 1, true);
	fAnchor = from;
	CommitSelection(selected);
}

void BListView::Deselect(int32 index)
{
	if (ItemAt(index) == nullptr)
		return;
	std::vector<bool> selected = SelectionSet();
	selected[index] = false;
	CommitSelection(selected);
}

void BListView::DeselectAll()
{
	CommitSelection(std::vector<bool>(fItems.size()));
}

void BListView::DeselectExcept(int32 exceptFrom, int32 exceptTo)
{
	std::vector<bool> selected = SelectionSet();
	for (int32 i = 0; i < CountItems(); i++)
		selected[i] = selected[i] && i >= exceptFrom && i <= exceptTo;
	CommitSelection(selected);
}

bool BListView::IsItemSelected(int32 index) const
{
	BListItem* item = ItemAt(index);
	return item != nullptr && item->IsSelected();
}

int32 BListView::CurrentSelection(int32 index) const
{
	if (index < 0)
		return -1;
	for (int32 i = 0; i < CountItems(); i++) {
		if (fItems[i]->IsSelected() && index-- == 0)
			return i;
	}
	return -1;
}

void BListView::SetSelectionMessage(BMessage* message)
{
	delete fSelectionMessage;
	fSelectionMessage = message;
}

BMessage* BListView::SelectionMessage() const
{
	return fSelectionMessage;
}

uint32 BListView::SelectionCommand() const
{
	return fSelectionMessage != nullptr ? fSelectionMessage->what : 0;
}

void BListView::SetInvocationMessage(BMessage* message)
{
	SetMessage(message);
}

BMessage* BListView::InvocationMessage() const
{
	return Message();
}

uint32 BListView::InvocationCommand() const
{
	return Command();
}

// Scrolling.

BScrollBar* BListView::VerticalBar() const
{
	BView* parent = Parent();
	if (parent == nullptr)
		return nullptr;
	for (int32 i = 0; i < parent->CountChildren(); i++) {
		// The list itself is skipped before the cast: a failed cast from a
		// class of two bases is the slow kind, and the bar is looked for
		// each time the rows change.
		if (parent->ChildAt(i) == this)
			continue;
		BScrollBar* bar = dynamic_cast<BScrollBar*>(parent->ChildAt(i));
		if (bar != nullptr && bar->Target() == this && bar->Orientation() == B_VERTICAL)
			return bar;
	}
	return nullptr;
}

// The range is how far the content reaches below the visible part; a page
// step keeps one row of the old page in view.
void BListView::UpdateScrollBar()
{
	BScrollBar* bar = VerticalBar();
	if (bar == nullptr)
		return;
	float visible = Bounds().Height() + 1;
	float data = DataHeight();
	float row = fItems.empty() ? 0 : fItems.front()->Height();
	bar->SetProportion(data > 0 ? std::min(1.0f, visible / data) : 1.0f);
	bar->SetSteps(std::max(1.0f, row), std::max(1.0f, visible - row));
	bar->SetRange(0, std::max(0.0f, data - visible));
}

void BListView::ScrollToSelection()
{
	BRect frame = ItemFrame(CurrentSelection(0));
	if (!frame.IsValid())
		return;
	BRect bounds = Bounds();
	float top;
	if (frame.top < bounds.top)
		top = frame.top;
	else if (frame.bottom > bounds.bottom)
		top = frame.bottom - bounds.Height();
	else
		return;
	if (BScrollBar* bar = VerticalBar())
		bar->SetValue(top);
	else
		ScrollTo(bounds.left, top);
}

int32 BListView::VisibleRowCount() const
{
	float row = fItems.empty() ? 0 : fItems.front()->Height();
	if (row <= 0)
		return 1;
	return std::max<int32>(1, static_cast<int32>((Bounds().Height() + 1) / row));
}

// Input.

uint32 BListView::CurrentModifiers() const
{
	int32 modifiers = 0;
	BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
	if (message != nullptr)
		message->FindInt32("modifiers", &modifiers);
	return static_cast<uint32>(modifiers);
}

// A click selects the row under the pointer; in a multiple list Shift
// extends from the anchor and Command toggles the row. A second click on a
// selected row invokes.
void BListView::MouseDown(BPoint where)
{
	if (!IsFocus())
		MakeFocus(true);
	int32 index = IndexOf(where);
	if (index < 0)
		return;

	int32 clicks = 1;
	BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
	if (message != nullptr)
		message->FindInt32("clicks", &clicks);
	if (clicks >= 2 && IsItemSelected(index)) {
		if (Message() != nullptr)
			InvokeWithIndex(Message());
		return;
	}

	uint32 modifiers = CurrentModifiers();
	if (fListType == B_MULTIPLE_SELECTION_LIST && (modifiers & B_SHIFT_KEY) != 0 && fAnchor >= 0) {
		int32 anchor = fAnchor;
		Select(std::min(anchor, index), std::max(anchor, index), false);
		fAnchor = anchor;
	} else if (fListType == B_MULTIPLE_SELECTION_LIST && (modifiers & B_COMMAND_KEY) != 0) {
		if (IsItemSelected(index))
			Deselect(index);
		else
			Select(index, true);
	} else {
		Select(index, false);
		fTracking = fListType == B_SINGLE_SELECTION_LIST;
		if (fTracking)
			SetMouseEventMask(B_POINTER_EVENTS);
	}
	ScrollToSelection();
}

// While the button is held after a click in a single list, the selection
// follows the pointer over the rows.
void BListView::MouseMoved(BPoint where, uint32 /*transit*/, const BMessage* /*dragMessage*/)
{
	if (!fTracking)
		return;
	int32 index = IndexOf(where);
	if (index < 0 || index == CurrentSelection(0))
		return;
	Select(index, false);
	ScrollToSelection();
}

void BListView::MouseUp(BPoint /*where*/)
{
	fTracking = false;
}

// Arrow, Home, End and page keys move the selection (Shift extends it in a
// multiple list); Enter invokes it. With nothing selected the first move
// lands on the first row.
void BListView::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes != 1 || IsEmpty()) {
		BView::KeyDown(bytes, numBytes);
		return;
	}
	int32 last = CountItems() - 1;
	int32 current = fAnchor >= 0 && IsItemSelected(fAnchor) ? fAnchor : CurrentSelection(0);
	int32 target;
	switch (bytes[0]) {
		case B_UP_ARROW:
			target = current < 0 ? 0 : std::max(0, current - 1);
			break;
		case B_DOWN_ARROW:
			target = current < 0 ? 0 : std::min(last, current + 1);
			break;
		case B_HOME:
			target = 0;
			break;
		case B_END:
			target = last;
			break;
		case B_PAGE_UP:
			target = std::max(0, current - VisibleRowCount());
			break;
		case B_PAGE_DOWN:
			target = std::min(last, std::max(current, 0) + VisibleRowCount());
			break;
		case B_ENTER:
			if (current >= 0 && Message() != nullptr)
				InvokeWithIndex(Message());
			return;
		default:
			BView::KeyDown(bytes, numBytes);
			return;
	}
	bool extend = fListType == B_MULTIPLE_SELECTION_LIST && (CurrentModifiers() & B_SHIFT_KEY) != 0;
	if (extend && current >= 0) {
		int32 anchor = current;
		Select(std::min(anchor, target), std::max(anchor, target), true);
		fAnchor = target;
	} else {
		Select(target, false);
	}
	ScrollToSelection();
}

// The wheel over the list scrolls it through its bar, so the two stay in
// step; a list without a bar leaves the wheel to its parents.
void BListView::MessageReceived(BMessage* message)
{
	BScrollBar* bar = VerticalBar();
	if (message->what == B_MOUSE_WHEEL_CHANGED && bar != nullptr) {
		bar->MessageReceived(message);
		return;
	}
	BView::MessageReceived(message);
}

// BListView: items in and out, the selection and the one message each
// change of it sends, selection by click and keys, and the selection kept
// in view through the scroll bar.
#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <AppDefs.h>
#include <ListItem.h>
#include <ListView.h>
#include <ScrollBar.h>
#include <ScrollView.h>

#include "WidgetTestWindow.h"

using namespace widgettest;

namespace {

// Two distinct codes let the recording window count selections and invocations apart.
const uint32 kSelection = 'slct';
const uint32 kInvocation = 'invk';

// The text carries the index a row started with, so a test can still tell which row it holds after
// its index has moved. The returned vector owns the items and lists get raw pointers, so it must
// outlive the list: the tests declare it before the list.
std::vector<std::unique_ptr<BStringItem>> MakeItems(int count)
{
	std::vector<std::unique_ptr<BStringItem>> items;
	for (int i = 0; i < count; i++)
		items.push_back(std::make_unique<BStringItem>(("row " + std::to_string(i)).c_str()));
	return items;
}

// A dynamic_cast of null gives null, so a null item, or one of another type, yields a null text
// rather than a crash. EXPECT_STREQ accepts null; building a std::string from it would not be
// valid.
const char* TextOf(BListItem* item)
{
	BStringItem* row = dynamic_cast<BStringItem*>(item);
	return row != nullptr ? row->Text() : nullptr;
}

// A list not in a window: the bookkeeping of items needs no display.
TEST(ListViewItems, AddInsertAndLookUp)
{
	auto items = MakeItems(4);
	BListView list(BRect(0, 0, 100, 100), "list");
	EXPECT_TRUE(list.AddItem(items[0].get()));
	EXPECT_TRUE(list.AddItem(items[2].get()));
	// Row 2 stands at index 1 here and is pushed to 2. The next call inserts at 3, which equals
	// the count and therefore appends: [0,2], [0,1,2], [0,1,2,3].
	EXPECT_TRUE(list.AddItem(items[1].get(), 1));
	EXPECT_TRUE(list.AddItem(items[3].get(), 3));
	// A null item, an index past the count and a negative index are refused; the count of four
	// below shows that none of them left a trace.
	EXPECT_FALSE(list.AddItem(nullptr));
	EXPECT_FALSE(list.AddItem(items[0].get(), 9));
	EXPECT_FALSE(list.AddItem(items[0].get(), -1));

	ASSERT_EQ(list.CountItems(), 4);
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(list.ItemAt(i), items[i].get()) << i;
		EXPECT_EQ(list.IndexOf(items[i].get()), i);
	}
	EXPECT_EQ(list.ItemAt(-1), nullptr);
	EXPECT_EQ(list.ItemAt(4), nullptr);
	EXPECT_EQ(list.FirstItem(), items[0].get());
	EXPECT_EQ(list.LastItem(), items[3].get());
	BStringItem stranger("stranger");
	EXPECT_EQ(list.IndexOf(&stranger), -1);
	EXPECT_FALSE(list.HasItem(&stranger));
	// IndexOf also takes a point; the cast names the overload for items.
	EXPECT_EQ(list.IndexOf(static_cast<BListItem*>(nullptr)), -1);
}

TEST(ListViewItems, RemoveHandsItemsBackInOrderThenNull)
{
	auto items = MakeItems(3);
	BListView list(BRect(0, 0, 100, 100), "list");
	for (auto& item : items)
		list.AddItem(item.get());

	std::vector<std::string> removed;
	// A literal 0 is also a null pointer constant, so the cast makes plain that the overload
	// taking an index is meant. The loop ends on the null that an empty list returns.
	while (BListItem* item = list.RemoveItem(static_cast<int32>(0)))
		removed.push_back(TextOf(item));
	EXPECT_EQ(removed, (std::vector<std::string>{"row 0", "row 1", "row 2"}));
	EXPECT_TRUE(list.IsEmpty());
	EXPECT_EQ(list.RemoveItem(static_cast<int32>(0)), nullptr);
	EXPECT_EQ(list.RemoveItem(-1), nullptr);
	// The item itself still exists, owned by the vector; the list refuses it because it no longer
	// holds it.
	EXPECT_FALSE(list.RemoveItem(items[0].get()));
	EXPECT_EQ(list.FirstItem(), nullptr);
	EXPECT_EQ(list.LastItem(), nullptr);
}

TEST(ListViewItems, RemoveByPointerAndRanges)
{
	auto items = MakeItems(6);
	BListView list(BRect(0, 0, 100, 100), "list");
	for (auto& item : items)
		list.AddItem(item.get());

	EXPECT_TRUE(list.RemoveItem(items[1].get()));
	// Five rows are left, 0, 2, 3, 4 and 5. Five rows from index 3 would reach index 7, so the
	// call is refused as a whole instead of taking the two that exist. In the next call the sum of
	// index and count does not fit in an int32.
	EXPECT_FALSE(list.RemoveItems(3, 5));
	EXPECT_FALSE(list.RemoveItems(1, std::numeric_limits<int32>::max()));	// past the end, not wrapped
	EXPECT_EQ(list.CountItems(), 5);
	// Takes indexes 1 and 2 of [0,2,3,4,5], leaving [0,4,5].
	EXPECT_TRUE(list.RemoveItems(1, 2));	// rows 2 and 3
	ASSERT_EQ(list.CountItems(), 3);
	EXPECT_STREQ(TextOf(list.ItemAt(0)), "row 0");
	EXPECT_STREQ(TextOf(list.ItemAt(1)), "row 4");
	EXPECT_STREQ(TextOf(list.ItemAt(2)), "row 5");
	list.MakeEmpty();
	EXPECT_EQ(list.CountItems(), 0);
}

TEST(ListViewItems, NoSelectionMeansNegativeAndNull)
{
	auto items = MakeItems(2);
	BListView list(BRect(0, 0, 100, 100), "list");
	// Checked on the empty list and again once filled: adding rows selects none of them.
	EXPECT_LT(list.CurrentSelection(0), 0);
	for (auto& item : items)
		list.AddItem(item.get());
	EXPECT_LT(list.CurrentSelection(0), 0);
	// A negative index from CurrentSelection can go straight into ItemAt and comes back as null.
	// The random tests below rely on this to compare "nothing selected" with a null pointer.
	EXPECT_EQ(list.ItemAt(list.CurrentSelection(0)), nullptr);
	EXPECT_FALSE(list.IsItemSelected(0));
}

// Rows stack without gaps, and a point finds the row it lies on.
TEST(ListViewItems, FramesStackAndPointsFindRows)
{
	auto items = MakeItems(3);
	BListView list(BRect(0, 0, 100, 100), "list");
	for (auto& item : items)
		list.AddItem(item.get());
	BRect first = list.ItemFrame(0);
	BRect second = list.ItemFrame(1);
	ASSERT_TRUE(first.IsValid());
	EXPECT_GT(first.Height(), 0);
	// The bottom edge of a BRect belongs to the rectangle, so the next row starts one further
	// down, not on the same coordinate.
	EXPECT_EQ(second.top, first.bottom + 1);
	EXPECT_FALSE(list.ItemFrame(3).IsValid());
	// Both edge lines of row 1 belong to row 1. One line below the last row, or above the first,
	// belongs to no row.
	EXPECT_EQ(list.IndexOf(BPoint(5, second.top)), 1);
	EXPECT_EQ(list.IndexOf(BPoint(5, second.bottom)), 1);
	EXPECT_EQ(list.IndexOf(BPoint(5, list.ItemFrame(2).bottom + 1)), -1);
	EXPECT_EQ(list.IndexOf(BPoint(5, -1)), -1);
}

// Counts the selection changes it is told of; SelectionChanged runs exactly
// when the selection message goes.
class CountingListView : public BListView {
public:
	CountingListView(list_view_type type) : BListView(BRect(0, 0, 100, 100), "list", type) {}
	void SelectionChanged() override { fChanges++; }
	// Never reset, so it is compared with a running total: a report missed or doubled at one step
	// stays visible at the steps after it.
	int fChanges = 0;
};

// Random calls against a model of which rows are selected: after each call
// the list's selection is the model's, and it reported a change exactly when
// the model's selection changed.
void RunRandomSelections(list_view_type type)
{
	// Declared before the list, so the items are destroyed after it. At each step a row is either
	// in the list or in spare, never in both.
	std::vector<std::unique_ptr<BStringItem>> pool = MakeItems(40);
	CountingListView list(type);
	std::vector<BListItem*> rows;	// the model: rows in order
	std::vector<BListItem*> selected;	// and the selected ones, in row order
	std::vector<BListItem*> spare;	// rows not in the list, to add again
	for (auto& item : pool)
		spare.push_back(item.get());
	int expectedChanges = 0;
	// Fixed seeds repeat the same sequence on each run, so the step number in a failure message
	// can be reached again. The two list types walk different sequences.
	std::mt19937 random(type == B_SINGLE_SELECTION_LIST ? 7 : 11);
	bool multiple = type == B_MULTIPLE_SELECTION_LIST;

	// Takes the model's next selection and counts a change only if it differs from the present
	// one. The comparison is by sequence, so callers must pass the rows in row order, or the same
	// set would look like a change.
	auto select = [&](const std::vector<BListItem*>& now) {
		if (now != selected)
			expectedChanges++;
		selected = now;
	};
	// Keeps the order of the rest. For a row that was not selected it returns an equal vector,
	// which select then counts as no change.
	auto without = [&](BListItem* gone) {
		std::vector<BListItem*> rest;
		for (BListItem* item : selected) {
			if (item != gone)
				rest.push_back(item);
		}
		return rest;
	};
	// Walking the rows, not the argument, sorts the result and drops duplicates: rows 1 and 4 with
	// row 1 pushed again give {1, 4}, so selecting a selected row counts as no change.
	auto inRowOrder = [&](const std::vector<BListItem*>& items) {
		std::vector<BListItem*> ordered;
		for (BListItem* row : rows) {
			if (std::find(items.begin(), items.end(), row) != items.end())
				ordered.push_back(row);
		}
		return ordered;
	};

	for (int step = 0; step < 3000; step++) {
		int32 count = static_cast<int32>(rows.size());
		// With 5 rows the draw is 0 to 7 and the index -1 to 6, so -1, 5 and 6 miss. The 3 also
		// keeps the divisor above zero when the list is empty.
		int32 index = int32(random() % (count + 3)) - 1;	// sometimes out of range
		// Two of the eight draws add a row and one removes a single row, so the list tends to grow
		// between the rare emptyings.
		switch (random() % 8) {
			case 0:
			case 7: {
				if (spare.empty())
					break;
				// An index outside the list would be refused, so it is moved to the nearest end:
				// -1 becomes 0, and count + 1 becomes count, which appends. No change of selection
				// is expected, since the model holds pointers and a selected row that moves down
				// stays selected.
				int32 at = std::clamp<int32>(index, 0, count);
				BListItem* item = spare.back();
				spare.pop_back();
				ASSERT_TRUE(list.AddItem(item, at));
				rows.insert(rows.begin() + at, item);
				break;
			}
			case 1: {
				bool extend = random() % 2 == 0;
				list.Select(index, extend);
				// An index outside the list clears the selection even when extending. Inside it,
				// extend adds to the selection only in a multiple list; a single list replaces its
				// row.
				if (index < 0 || index >= count)
					select({});
				else if (extend && multiple)
					select(inRowOrder([&] { auto s = selected; s.push_back(rows[index]); return s; }()));
				else
					select({rows[index]});
				break;
			}
			case 2: {
				int32 to = int32(random() % (count + 3)) - 1;
				bool extend = random() % 2 == 0;
				list.Select(index, to, extend);
				// The ends may come in either order and are cut to the list. With 5 rows, 6 and 3
				// give rows 3 to 4; 5 and 6 give from 5 and last 4, which is empty and clears the
				// selection. An empty list has last -1, so it ends there too.
				int32 from = std::max(std::min(index, to), 0);
				int32 last = std::min(std::max(index, to), count - 1);
				if (from > last) {
					select({});
					break;
				}
				// A single list keeps just the lowest row of the range, whichever end was named
				// first, and ignores extend.
				if (!multiple) {
					select({rows[from]});
					break;
				}
				// Rows already selected may be pushed a second time here; inRowOrder merges them.
				std::vector<BListItem*> now = extend ? selected : std::vector<BListItem*>();
				for (int32 i = from; i <= last; i++)
					now.push_back(rows[i]);
				select(inRowOrder(now));
				break;
			}
			case 3:
				// Unlike Select, an index outside the list leaves the selection as it is.
				list.Deselect(index);
				if (index >= 0 && index < count)
					select(without(rows[index]));
				break;
			case 4: {
				BListItem* removed = list.RemoveItem(index);
				if (index < 0 || index >= count) {
					ASSERT_EQ(removed, nullptr);
					break;
				}
				// The list must hand back the very row the model has at that index. Losing a
				// selected row counts as one change; losing another row only shifts indexes, which
				// the model's pointers do not notice.
				ASSERT_EQ(removed, rows[index]);
				rows.erase(rows.begin() + index);
				spare.push_back(removed);
				select(without(removed));
				break;
			}
			case 5:
				list.DeselectAll();
				select({});
				break;
			case 6:
				// Together with the switch this empties the list in about one step of 160, leaving
				// it time to fill in between. However many rows were selected, their loss is one
				// change.
				if (random() % 20 == 0) {
					list.MakeEmpty();
					spare.insert(spare.end(), rows.begin(), rows.end());
					rows.clear();
					select({});
				}
				break;
		}
		ASSERT_EQ(list.CountItems(), static_cast<int32>(rows.size())) << "step " << step;
		// CurrentSelection(i) gives the index of the i-th selected row and goes negative after the
		// last. The indexes are turned into items because the model holds items. The checks are
		// fatal, as one divergence would make the steps after it fail too.
		std::vector<BListItem*> actual;
		for (int32 i = 0; list.CurrentSelection(i) >= 0; i++)
			actual.push_back(list.ItemAt(list.CurrentSelection(i)));
		ASSERT_EQ(actual, selected) << "step " << step;
		ASSERT_EQ(list.fChanges, expectedChanges) << "step " << step;
	}
	// Guards the test itself: if the walk hardly touched the selection, the checks above would
	// pass while proving little.
	EXPECT_GT(expectedChanges, 300) << "the walk changed the selection often";
}

// Here the model's branches for extending and for ranges collapse to one row, so a call that would
// widen a multiple selection replaces it instead.
TEST(ListViewSelection, RandomCallsReportEachChangeOnceInASingleList)
{
	RunRandomSelections(B_SINGLE_SELECTION_LIST);
}

TEST(ListViewSelection, RandomCallsReportEachChangeOnceInAMultipleList)
{
	RunRandomSelections(B_MULTIPLE_SELECTION_LIST);
}

// Rows taken and given at both ends, runs taken from the front, rows
// selected now and then: after each call the rows, their indexes both ways
// and the selected row are the model's, and the list reported a change
// exactly when the selected row went.
TEST(ListViewItems, AddsAndRemovalsAtBothEndsKeepOrderIndexesAndSelection)
{
	std::vector<std::unique_ptr<BStringItem>> pool = MakeItems(48);
	CountingListView list(B_SINGLE_SELECTION_LIST);
	// A deque takes and gives rows at both ends and can still be read by index for the comparison
	// below.
	std::deque<BListItem*> rows;	// the model
	std::vector<BListItem*> spare;
	for (auto& item : pool)
		spare.push_back(item.get());
	BListItem* selected = nullptr;
	int expectedChanges = 0;
	std::mt19937 random(5);

	// Books a row that has left the list: it becomes available again, and if it was the selected
	// one, its loss counts as one change.
	auto taken = [&](BListItem* item) {
		spare.push_back(item);
		if (item == selected) {
			selected = nullptr;
			expectedChanges++;
		}
	};
	for (int step = 0; step < 4000; step++) {
		int32 count = static_cast<int32>(rows.size());
		// The draws ask for more removals than additions, as a run takes up to four rows, so the
		// list tends to stay short and its empty state gets tested too.
		switch (random() % 6) {
			case 0:
			case 1: {
				if (spare.empty())
					break;
				bool front = random() % 2 == 0;
				BListItem* item = spare.back();
				spare.pop_back();
				// Uses both forms of AddItem: at index 0, and without an index, which appends.
				ASSERT_TRUE(front ? list.AddItem(item, 0) : list.AddItem(item));
				if (front)
					rows.push_front(item);
				else
					rows.push_back(item);
				break;
			}
			case 2:
			case 3: {
				bool front = random() % 2 == 0;
				// On an empty list this asks for index 0 or -1, and both must return null.
				BListItem* removed = list.RemoveItem(front ? 0 : count - 1);
				BListItem* expected = rows.empty() ? nullptr : front ? rows.front() : rows.back();
				ASSERT_EQ(removed, expected) << "step " << step;
				if (removed == nullptr)
					break;
				if (front)
					rows.pop_front();
				else
					rows.pop_back();
				taken(removed);
				break;
			}
			case 4: {
				int32 run = static_cast<int32>(random() % 5);
				// The run is 0 to 4 rows. A run longer than the list is refused whole: with 2 rows
				// and a run of 3 nothing goes, and the loop below leaves the model alone as well.
				// A run of 0 succeeds even on an empty list.
				ASSERT_EQ(list.RemoveItems(0, run), run <= count) << "step " << step;
				for (int32 i = 0; run <= count && i < run; i++) {
					taken(rows.front());
					rows.pop_front();
				}
				break;
			}
			case 5: {
				// Also keeps the remainder below from dividing by zero.
				if (count == 0)
					break;
				BListItem* row = rows[random() % count];
				// Goes through IndexOf, so a wrong index would select another row and fail the
				// selection check below.
				list.Select(list.IndexOf(row));
				expectedChanges += row != selected ? 1 : 0;
				selected = row;
				break;
			}
		}
		ASSERT_EQ(list.CountItems(), static_cast<int32>(rows.size())) << "step " << step;
		// Checks the lookup in both directions for the whole list after each step, so an index
		// left wrong by a change at the front is caught at the step that caused it.
		for (int32 i = 0; i < list.CountItems(); i++) {
			ASSERT_EQ(list.ItemAt(i), rows[i]) << "step " << step << ", row " << i;
			ASSERT_EQ(list.IndexOf(rows[i]), i) << "step " << step << ", row " << i;
		}
		ASSERT_EQ(list.FirstItem(), rows.empty() ? nullptr : rows.front()) << "step " << step;
		ASSERT_EQ(list.LastItem(), rows.empty() ? nullptr : rows.back()) << "step " << step;
		ASSERT_EQ(list.ItemAt(list.CurrentSelection(0)), selected) << "step " << step;
		ASSERT_EQ(list.fChanges, expectedChanges) << "step " << step;
	}
	EXPECT_GT(expectedChanges, 200) << "the walk changed the selection often";
}

// Puts a list of 30 rows into a scroll view in a shown window that records both messages. Tests
// touch the views inside Locked and call Idle before counting messages, since these reach the
// window through its queue.
class ListViewWindowTest : public testing::Test {
protected:
	void SetUp() override
	{
		fItems = MakeItems(kRows);
		fWindow = new RecordingWindow(BRect(100, 100, 400, 300), {kSelection, kInvocation});
		BView* background = new BView(fWindow->Bounds(), "background", B_FOLLOW_ALL_SIDES, 0);
		fWindow->AddChild(background);
		// The framework calls SetUp after construction, so a derived fixture's ListType applies
		// here; called from the constructor it would not.
		fList = new BListView(BRect(10, 10, 150, 110), "List", ListType(), B_FOLLOW_ALL_SIDES);
		fList->SetSelectionMessage(new BMessage(kSelection));
		fList->SetInvocationMessage(new BMessage(kInvocation));
		for (auto& item : fItems)
			fList->AddItem(item.get());
		// The scroll view takes the list as its target and is itself what goes into the
		// background; the list is not added separately. The last two arguments ask for a vertical
		// bar only.
		fScroll = new BScrollView("Scroll", fList, B_FOLLOW_ALL_SIDES, 0, false, true);
		background->AddChild(fScroll);
		fWindow->Show();
		Idle();
	}

	// Runs before the fixture's members are destroyed, so the window and its list are gone while
	// fItems still owns the rows.
	void TearDown() override { CloseAndWait(fWindow); }

	virtual list_view_type ListType() const { return B_SINGLE_SELECTION_LIST; }

	// Gives a point at mid-height of the row, 20 in from its left edge. It holds for the present
	// rows and scroll position only, so ask again after either changes. The row must exist and be
	// in view to be clicked.
	BPoint RowOnScreen(int32 index)
	{
		BRect frame;
		Locked(fWindow, [&] { frame = fList->ItemFrame(index); });
		return OnScreen(fWindow, fList, BPoint(frame.left + 20, (frame.top + frame.bottom) / 2));
	}

	// Gives the first selected row only. The starting -99 differs from the -1 that the step table
	// expects for no selection.
	int32 Selected()
	{
		int32 selected = -99;
		Locked(fWindow, [&] { selected = fList->CurrentSelection(0); });
		return selected;
	}

	// The bar's range starts at 0, so -1 cannot be mistaken for a real position.
	float BarValue()
	{
		float value = -1;
		Locked(fWindow, [&] { value = fScroll->ScrollBar(B_VERTICAL)->Value(); });
		return value;
	}

	// Indexes run from 0 to 29, so kRows itself serves as the first index past the end.
	static const int kRows = 30;
	std::vector<std::unique_ptr<BStringItem>> fItems;
	RecordingWindow* fWindow = nullptr;
	BListView* fList = nullptr;
	BScrollView* fScroll = nullptr;
};

// Each step names what it does to the list and how many selection messages
// must have arrived in total once the window has handled everything.
TEST_F(ListViewWindowTest, EveryChangeOfSelectionSendsOneMessage)
{
	struct Step {
		const char* what;
		std::function<void(BListView*)> action;
		size_t messages;
		int32 selected;
	};
	// Each step starts from the state the one before left, so their order matters. With row 2
	// selected, removing row 0 moves the selection to index 1 and sends nothing; removing index 1
	// then takes that very row and sends the seventh message.
	const Step steps[] = {
		{"select row 0", [](BListView* l) { l->Select(0, false); }, 1, 0},
		{"select row 0 again", [](BListView* l) { l->Select(0, false); }, 1, 0},
		{"select row 3", [](BListView* l) { l->Select(3); }, 2, 3},
		{"select past the end", [](BListView* l) { l->Select(kRows); }, 3, -1},
		{"select past the end again", [](BListView* l) { l->Select(kRows); }, 3, -1},
		{"select a negative row", [](BListView* l) { l->Select(-1); }, 3, -1},
		{"select row 5", [](BListView* l) { l->Select(5); }, 4, 5},
		{"deselect another row", [](BListView* l) { l->Deselect(2); }, 4, 5},
		{"select a negative row", [](BListView* l) { l->Select(-4); }, 5, -1},
		{"select row 2", [](BListView* l) { l->Select(2); }, 6, 2},
		{"remove an unselected row", [](BListView* l) { l->RemoveItem(static_cast<int32>(0)); },
			6, 1},
		{"remove the selected row", [](BListView* l) { l->RemoveItem(static_cast<int32>(1)); },
			7, -1},
		{"deselect all with none selected", [](BListView* l) { l->DeselectAll(); }, 7, -1},
		{"select row 0", [](BListView* l) { l->Select(0); }, 8, 0},
		{"empty the list", [](BListView* l) { l->MakeEmpty(); }, 9, -1},
	};
	for (const Step& step : steps) {
		Locked(fWindow, [&] { step.action(fList); });
		Idle();
		EXPECT_EQ(fWindow->Count(kSelection), step.messages) << step.what;
		EXPECT_EQ(Selected(), step.selected) << step.what;
	}
	// The first message comes from selecting row 0 and the third from selecting past the end. The
	// size check keeps the indexing below valid.
	std::vector<BMessage> received = fWindow->Received();
	ASSERT_GE(received.size(), 3u);
	int32 index = -99;
	EXPECT_EQ(received[0].FindInt32("index", &index), B_OK);
	EXPECT_EQ(index, 0);
	EXPECT_EQ(received[2].FindInt32("index", &index), B_OK);
	EXPECT_EQ(index, -1) << "a deselection reports no row";
	EXPECT_EQ(fWindow->Count(kInvocation), 0u);
}

TEST_F(ListViewWindowTest, EmptyingRowByRowReportsTheLostSelectionOnce)
{
	Locked(fWindow, [&] { fList->Select(0); });
	// Row 0 is selected and goes first, so the second message comes from the first removal; the
	// other 29 send nothing.
	Locked(fWindow, [&] {
		while (fList->RemoveItem(static_cast<int32>(0)) != nullptr) {
		}
	});
	Idle();
	EXPECT_EQ(fWindow->Count(kSelection), 2u);
	EXPECT_LT(Selected(), 0);
}

// Rows taken from above leave the selected row selected (its index moves
// with it), the keys go on from it, and the list keeps its scrolling
// origin while the rows move up under it.
TEST_F(ListViewWindowTest, RemovingRowsAboveKeepsTheSelectedRowTheKeysAndTheScroll)
{
	float rowHeight = 0;
	float visible = 0;
	Locked(fWindow, [&] {
		fList->MakeFocus(true);
		fList->Select(20);
		fList->ScrollToSelection();
		rowHeight = fList->ItemAt(0)->Height();
		// Height() is the distance between the edges, one less than the number of pixel lines
		// shown.
		visible = fList->Bounds().Height() + 1;
	});
	float scrolled = BarValue();
	// Without a real scroll, the later comparisons would only set zero against zero.
	ASSERT_GT(scrolled, 0);
	float max = -1;
	float top = -1;
	const char* text = nullptr;
	Locked(fWindow, [&] {
		for (int i = 0; i < 3; i++)
			fList->RemoveItem(static_cast<int32>(0));
		// Read under the same lock as the removals, so the bar and the list must already be right
		// when RemoveItem returns.
		fScroll->ScrollBar(B_VERTICAL)->GetRange(nullptr, &max);
		top = fList->Bounds().top;
		text = TextOf(fList->ItemAt(fList->CurrentSelection(0)));
	});
	Idle();
	EXPECT_EQ(Selected(), 17);
	EXPECT_STREQ(text, "row 20");
	EXPECT_EQ(fWindow->Count(kSelection), 1u) << "the selected row stayed";
	EXPECT_EQ(BarValue(), scrolled);
	EXPECT_EQ(top, scrolled);
	// The range is the height of the rows less the part that shows: rows 15 high with 100 showing
	// would give 27 * 15 - 100 = 305.
	EXPECT_FLOAT_EQ(max, (kRows - 3) * rowHeight - visible);

	const char down[] = {B_DOWN_ARROW, 0};
	HeadlessScreen::TypeKey(down);
	// The arrow moves from index 17 to 18, where "row 21" now stands. Had the keys kept the old
	// index 20, they would land on a later row.
	ASSERT_TRUE(fWindow->WaitForCount(kSelection, 2));
	Idle();
	Locked(fWindow, [&] { text = TextOf(fList->ItemAt(fList->CurrentSelection(0))); });
	EXPECT_STREQ(text, "row 21");
}

// However the list stood, taking row 0 until none is left ends with no
// selection, the lost one reported once, the bar and the list at the top
// and nothing left on the screen of the rows.
TEST_F(ListViewWindowTest, EmptyingFromTheFrontLeavesNoSelectionAndTheBarAtTheTop)
{
	const struct {
		const char* what;
		int32 selected;	// -1: none
		bool scrolled;	// to the selected row
	} cases[] = {
		{"nothing selected, at the top", -1, false},
		{"the first row selected", 0, false},
		{"the last row selected, scrolled to the end", kRows - 1, true},
		{"a middle row selected, scrolled to it", 15, true},
	};
	// The window's record is not cleared between cases, so the expected count runs on: 0, 2, 4, 6.
	size_t messages = 0;
	for (const auto& c : cases) {
		Locked(fWindow, [&] {
			for (auto& item : fItems)
				fList->AddItem(item.get());
			if (c.selected >= 0)
				fList->Select(c.selected);
			if (c.scrolled)
				fList->ScrollToSelection();
		});
		messages += c.selected >= 0 ? 2 : 0;	// the selection, then its loss
		// Confirms the starting position of the case before the rows are taken.
		EXPECT_EQ(BarValue() > 0, c.scrolled) << c.what;
		float max = -1;
		float top = -1;
		Locked(fWindow, [&] {
			while (fList->RemoveItem(static_cast<int32>(0)) != nullptr) {
			}
			fScroll->ScrollBar(B_VERTICAL)->GetRange(nullptr, &max);
			top = fList->Bounds().top;
		});
		Idle();
		EXPECT_EQ(fWindow->Count(kSelection), messages) << c.what;
		EXPECT_LT(Selected(), 0) << c.what;
		EXPECT_EQ(BarValue(), 0) << c.what;
		EXPECT_EQ(max, 0) << c.what;
		EXPECT_EQ(top, 0) << c.what;
		ExpectShownAsRedrawn(fWindow, c.what);
	}
}

// Each change of the rows, in a list scrolled and with a row selected, is
// shown as drawing the whole window again shows it: the list and its bar
// ask for every pixel that changed to be drawn again.
TEST_F(ListViewWindowTest, EachChangeOfTheRowsIsShownAsAFullRedrawShowsIt)
{
	// Kept in fItems so that they live until the window has closed. The pointers below are to the
	// items, which stay in place when the vector grows.
	for (const char* text : {"new first row", "new last row"})
		fItems.push_back(std::make_unique<BStringItem>(text));
	BListItem* first = fItems[kRows].get();
	BListItem* last = fItems[kRows + 1].get();
	// The steps build on each other: 30 rows, then 29, 30 and 31. Taking the rows from 20 on
	// removes 11, among them the selected row, which is back at index 20 by then; 20, 2 and 0 rows
	// follow.
	const struct {
		const char* what;
		std::function<void(BListView*)> action;
	} steps[] = {
		{"row 20 selected and scrolled to", [](BListView* l) {
			l->Select(20);
			l->ScrollToSelection();
		}},
		{"the first row taken", [](BListView* l) { l->RemoveItem(static_cast<int32>(0)); }},
		{"a row added at the front", [&](BListView* l) { l->AddItem(first, 0); }},
		{"a row added at the end", [&](BListView* l) { l->AddItem(last); }},
		{"the rows from 20 on taken",
			[](BListView* l) { l->RemoveItems(20, l->CountItems() - 20); }},
		{"all but two rows taken from the front", [](BListView* l) {
			while (l->CountItems() > 2)
				l->RemoveItem(static_cast<int32>(0));
		}},
		{"the last rows taken", [](BListView* l) { l->MakeEmpty(); }},
		{"the rows back", [&](BListView* l) {
			// Stops at kRows, so the two extra rows at the end of fItems stay out.
			for (int i = 0; i < kRows; i++)
				l->AddItem(fItems[i].get());
		}},
	};
	for (const auto& step : steps) {
		Locked(fWindow, [&] { step.action(fList); });
		ExpectShownAsRedrawn(fWindow, step.what);
	}
}

TEST_F(ListViewWindowTest, ClickSelectsTheRowUnderThePointer)
{
	HeadlessScreen::Click(RowOnScreen(2));
	ASSERT_TRUE(fWindow->WaitForCount(kSelection, 1));
	Idle();
	EXPECT_EQ(Selected(), 2);
	bool focus = false;
	Locked(fWindow, [&] { focus = fList->IsFocus(); });
	EXPECT_TRUE(focus) << "a click gives the list the focus";

	HeadlessScreen::Click(RowOnScreen(4));
	ASSERT_TRUE(fWindow->WaitForCount(kSelection, 2));
	Idle();
	EXPECT_EQ(Selected(), 4);
	// An exact count: neither the release of the button nor the change of focus sends a selection.
	EXPECT_EQ(fWindow->Count(kSelection), 2u);
}

TEST_F(ListViewWindowTest, ScrollViewBorderShowsTheListsFocus)
{
	BRect inner;
	// Inset by one, the rectangle's left edge lies on the second pixel column of the border; the
	// sample is taken 20 down, away from the corner.
	Locked(fWindow, [&] { inner = fScroll->ConvertToWindow(fScroll->Bounds().InsetByCopy(1, 1)); });
	rgb_color focus = ui_color(B_KEYBOARD_NAVIGATION_COLOR);
	auto borderPixel = [&] {
		return HeadlessScreen::WindowPixel(fWindow, int32(inner.left), int32(inner.top) + 20);
	};
	// Must differ first, or the match below could come from a border that has this colour anyway.
	EXPECT_NE(borderPixel(), focus);
	Locked(fWindow, [&] { fList->MakeFocus(true); });
	Idle();
	EXPECT_EQ(borderPixel(), focus);
	Locked(fWindow, [&] { fList->MakeFocus(false); });
	Idle();
	EXPECT_NE(borderPixel(), focus);
}

TEST_F(ListViewWindowTest, DraggingWithTheButtonHeldMovesTheSelection)
{
	// Both points are taken before the press, while the list is at rest. The pointer jumps from
	// row 1 to row 3, so row 2 is never selected and sends no message.
	BPoint second = RowOnScreen(1);
	BPoint fourth = RowOnScreen(3);
	HeadlessScreen::MouseDown(second);
	HeadlessScreen::MoveMouse(fourth);
	HeadlessScreen::MouseUp(fourth);
	Idle();
	EXPECT_EQ(Selected(), 3);
	EXPECT_EQ(fWindow->Count(kSelection), 2u) << "one for the press, one for the new row";
	HeadlessScreen::MoveMouse(second);
	Idle();
	EXPECT_EQ(Selected(), 3) << "without the button the pointer selects nothing";
}

TEST_F(ListViewWindowTest, ClickOnTheSelectedRowSendsNoSelection)
{
	// This call accounts for the single message expected; the click adds none.
	Locked(fWindow, [&] { fList->Select(1); });
	Idle();
	HeadlessScreen::Click(RowOnScreen(1));
	Idle();
	EXPECT_EQ(fWindow->Count(kSelection), 1u);
	EXPECT_EQ(Selected(), 1);
}

TEST_F(ListViewWindowTest, ArrowAndJumpKeysMoveTheSelection)
{
	// Selecting row 0 sends the first message, so the table's running totals start at 2.
	Locked(fWindow, [&] {
		fList->MakeFocus(true);
		fList->Select(0);
	});
	Idle();
	struct Key {
		const char* bytes;
		int32 selected;
		size_t messages;
	};
	// A key is typed as a string of its byte, ended by the zero.
	const char down[] = {B_DOWN_ARROW, 0};
	const char up[] = {B_UP_ARROW, 0};
	const char home[] = {B_HOME, 0};
	const char end[] = {B_END, 0};
	const char pageDown[] = {B_PAGE_DOWN, 0};
	const Key keys[] = {
		{down, 1, 2},
		{down, 2, 3},
		{up, 1, 4},
		{up, 0, 5},
		{up, 0, 5},	// already at the top: no change, no message
		{end, kRows - 1, 6},
		{down, kRows - 1, 6},
		{home, 0, 7},
		{pageDown, -2, 8},	// somewhere below, checked below
	};
	for (const Key& key : keys) {
		HeadlessScreen::TypeKey(key.bytes);
		Idle();
		EXPECT_EQ(fWindow->Count(kSelection), key.messages) << int(key.bytes[0]);
		// A negative entry skips the exact check, as the size of a page depends on the row height;
		// the check after the loop covers it.
		if (key.selected >= 0) {
			EXPECT_EQ(Selected(), key.selected) << int(key.bytes[0]);
		}
	}
	EXPECT_GT(Selected(), 1) << "page down moves by more than a row";
}

TEST_F(ListViewWindowTest, KeysWithNothingSelectedStartAtTheFirstRow)
{
	// Nothing is selected, so no message precedes the key. The arrow must choose row 0, not step
	// past it to row 1.
	Locked(fWindow, [&] { fList->MakeFocus(true); });
	const char down[] = {B_DOWN_ARROW, 0};
	HeadlessScreen::TypeKey(down);
	ASSERT_TRUE(fWindow->WaitForCount(kSelection, 1));
	EXPECT_EQ(Selected(), 0);
}

TEST_F(ListViewWindowTest, SelectionBelowTheVisibleRowsIsScrolledIntoView)
{
	EXPECT_EQ(BarValue(), 0);
	const char end[] = {B_END, 0};
	Locked(fWindow, [&] { fList->MakeFocus(true); });
	// The key alone must bring the row into view; there is no call to ScrollToSelection here,
	// unlike in the way back up below.
	HeadlessScreen::TypeKey(end);
	ASSERT_TRUE(fWindow->WaitForCount(kSelection, 1));
	Idle();
	BRect bounds;
	BRect row;
	Locked(fWindow, [&] {
		bounds = fList->Bounds();
		row = fList->ItemFrame(kRows - 1);
	});
	EXPECT_GT(BarValue(), 0);
	// The top of a view's bounds is its scrolling origin, so it equals the bar's value.
	EXPECT_EQ(bounds.top, BarValue()) << "the bar scrolls the list";
	EXPECT_TRUE(bounds.Contains(row)) << "the last row is in view";

	Locked(fWindow, [&] {
		fList->Select(0);
		fList->ScrollToSelection();
		bounds = fList->Bounds();
	});
	EXPECT_EQ(BarValue(), 0);
	EXPECT_EQ(bounds.top, 0);
}

TEST_F(ListViewWindowTest, BarRangeFollowsTheItems)
{
	float min = -1;
	float max = -1;
	float rowHeight = 0;
	float visible = 0;
	float proportion = 0;
	Locked(fWindow, [&] {
		BScrollBar* bar = fScroll->ScrollBar(B_VERTICAL);
		bar->GetRange(&min, &max);
		proportion = bar->Proportion();
		rowHeight = fList->ItemAt(0)->Height();
		visible = fList->Bounds().Height() + 1;
	});
	EXPECT_EQ(min, 0);
	// With rows 15 high and 100 showing, the range would end at 450 - 100 = 350 and the proportion
	// would be 100 / 450, about 0.22.
	EXPECT_FLOAT_EQ(max, kRows * rowHeight - visible);
	EXPECT_FLOAT_EQ(proportion, visible / (kRows * rowHeight));

	Locked(fWindow, [&] {
		// Leaves rows 0 and 1. They are lower than the view, so the plain difference would be
		// negative; the range must stop at 0.
		fList->RemoveItems(2, kRows - 2);
		fScroll->ScrollBar(B_VERTICAL)->GetRange(&min, &max);
	});
	EXPECT_EQ(max, 0) << "two rows fit: nothing to scroll";
}

TEST_F(ListViewWindowTest, BarRangeFollowsTheListsHeight)
{
	float before = -1;
	float after = -1;
	float listGrowth = 0;
	Locked(fWindow, [&] {
		BScrollBar* bar = fScroll->ScrollBar(B_VERTICAL);
		bar->GetRange(nullptr, &before);
		float height = fList->Bounds().Height();
		// The window, background, scroll view and list resize in a chain, each following all sides
		// of its parent. The values are read under the same lock, so the resize must have reached
		// the bar by the time ResizeBy returns.
		fWindow->ResizeBy(0, 60);
		listGrowth = fList->Bounds().Height() - height;
		bar->GetRange(nullptr, &after);
	});
	EXPECT_EQ(listGrowth, 60) << "the list follows the window";
	EXPECT_EQ(after, before - 60) << "a taller list has less to scroll";
}

TEST_F(ListViewWindowTest, WheelOverTheListScrollsIt)
{
	BPoint overList = RowOnScreen(1);	// stays over the list as it scrolls
	HeadlessScreen::Wheel(overList, 1);
	Idle();
	float value = BarValue();
	EXPECT_GT(value, 0);
	BRect bounds;
	Locked(fWindow, [&] { bounds = fList->Bounds(); });
	EXPECT_EQ(bounds.top, value);
	// Five notches back after one forward would lead above the first row, so this tests the lower
	// limit of the bar.
	HeadlessScreen::Wheel(overList, -5);
	Idle();
	EXPECT_EQ(BarValue(), 0) << "the wheel stops at the top";
}

TEST_F(ListViewWindowTest, EnterAndDoubleClickInvoke)
{
	Locked(fWindow, [&] {
		fList->MakeFocus(true);
		fList->Select(3);
	});
	const char enter[] = {B_ENTER, 0};
	HeadlessScreen::TypeKey(enter);
	ASSERT_TRUE(fWindow->WaitForCount(kInvocation, 1));
	// Row 3 is selected already, so the clicks change nothing; two in quick succession count as a
	// double click and send one invocation. That makes it the last message received, which the
	// check of the index relies on.
	HeadlessScreen::Click(RowOnScreen(3));
	HeadlessScreen::Click(RowOnScreen(3));
	ASSERT_TRUE(fWindow->WaitForCount(kInvocation, 2));
	int32 index = -1;
	EXPECT_EQ(fWindow->Received().back().FindInt32("index", &index), B_OK);
	EXPECT_EQ(index, 3);
}

// Differs from its base only in the type of list that SetUp builds; rows, window and messages are
// the same.
class MultipleListViewTest : public ListViewWindowTest {
protected:
	list_view_type ListType() const override { return B_MULTIPLE_SELECTION_LIST; }

	// A click on the row with Shift held, posted as the window system sends
	// one: the headless screen's pointer carries no modifiers.
	void ShiftClick(int32 index)
	{
		BPoint where;
		Locked(fWindow, [&] {
			BRect frame = fList->ItemFrame(index);
			where = fList->ConvertToWindow(BPoint(frame.left + 20, (frame.top + frame.bottom) / 2));
		});
		// The press must come before the release, and on release no button is held, so buttons is
		// 0. The point is in window coordinates because the message goes to the window.
		for (uint32 what : {B_MOUSE_DOWN, B_MOUSE_UP}) {
			BMessage message(what);
			message.AddPoint("where", where);
			message.AddInt32("buttons", what == B_MOUSE_DOWN ? B_PRIMARY_MOUSE_BUTTON : 0);
			message.AddInt32("modifiers", B_SHIFT_KEY);
			message.AddInt32("clicks", 1);
			ASSERT_EQ(fWindow->PostMessage(&message), B_OK);
		}
		Idle();
	}

	// Compares texts, not indexes, because the tests that use it insert or remove rows above the
	// selection.
	std::vector<std::string> SelectedTexts()
	{
		std::vector<std::string> texts;
		Locked(fWindow, [&] {
			for (int32 i = 0; fList->CurrentSelection(i) >= 0; i++)
				texts.push_back(TextOf(fList->ItemAt(fList->CurrentSelection(i))));
		});
		return texts;
	}
};

TEST_F(MultipleListViewTest, ExtendKeepsRowsAndRangesSelectMany)
{
	std::vector<int32> selected;
	// Takes no lock itself, so it is called from inside the Locked blocks, right after the change
	// it looks at.
	auto collect = [&] {
		selected.clear();
		for (int32 i = 0; fList->CurrentSelection(i) >= 0; i++)
			selected.push_back(fList->CurrentSelection(i));
	};
	Locked(fWindow, [&] {
		fList->Select(1);
		fList->Select(4, true);
		collect();
	});
	EXPECT_EQ(selected, (std::vector<int32>{1, 4}));
	Locked(fWindow, [&] {
		fList->Select(2, 3, true);
		collect();
	});
	EXPECT_EQ(selected, (std::vector<int32>{1, 2, 3, 4}));
	Locked(fWindow, [&] {
		// The ends are given in reverse and without extend, so rows 5 and 6 replace the four
		// selected before.
		fList->Select(6, 5, false);
		collect();
	});
	EXPECT_EQ(selected, (std::vector<int32>{5, 6}));
	Locked(fWindow, [&] {
		// Turning the list into a single one keeps the first selected row and drops the rest.
		fList->SetListType(B_SINGLE_SELECTION_LIST);
		collect();
	});
	EXPECT_EQ(selected, (std::vector<int32>{5}));
	Idle();
	// One message for each of the two single selections, the two ranges and the change of type,
	// however many rows a call touched.
	EXPECT_EQ(fWindow->Count(kSelection), 5u);
}

TEST_F(MultipleListViewTest, ShiftClickAfterAnInsertAboveReachesFromTheSameRow)
{
	HeadlessScreen::Click(RowOnScreen(2));
	Idle();
	fItems.push_back(std::make_unique<BStringItem>("new row"));
	// The insert moves "row 2" from index 2 to 3, so the Shift click at 4 must cover 3 to 4. A
	// start left at index 2 would take in "row 1" as well. A failed assertion here leaves only the
	// lambda, not the test.
	Locked(fWindow, [&] { ASSERT_TRUE(fList->AddItem(fItems.back().get(), 0)); });
	ShiftClick(4);
	EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"row 2", "row 3"}));
}

TEST_F(MultipleListViewTest, ShiftClickAfterRemovalsAboveReachesFromTheSameRow)
{
	HeadlessScreen::Click(RowOnScreen(5));
	Idle();
	// Two rows go from above, so "row 5" moves from index 5 to 3 and the click at 6 covers 3 to 6,
	// which are rows 5 to 8. A start left at index 5 would give only rows 7 and 8.
	Locked(fWindow, [&] {
		ASSERT_NE(fList->RemoveItem(static_cast<int32>(0)), nullptr);
		ASSERT_TRUE(fList->RemoveItems(0, 1));
	});
	ShiftClick(6);
	EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"row 5", "row 6", "row 7", "row 8"}));
}

TEST_F(ListViewWindowTest, RangeInASingleListSelectsOneRow)
{
	int32 second = 0;
	Locked(fWindow, [&] {
		// The single list keeps the first row of the range and disregards extend, as the model in
		// RunRandomSelections does; asking for a second selected row gives a negative index.
		fList->Select(2, 5, true);
		second = fList->CurrentSelection(1);
	});
	EXPECT_EQ(Selected(), 2);
	EXPECT_LT(second, 0);
}

}	// namespace

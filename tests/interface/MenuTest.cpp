// BMenu without a screen: the item list, radio marking, the owner's label,
// ownership of the items and the column layout.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <SeparatorItem.h>

namespace {

// Counts its own destruction, to show who deletes items.
class CountedItem : public BMenuItem {
public:
	// The message gives the item a command, though the tests here look only at labels, marks and
	// deletions. The counter must outlive the item.
	CountedItem(const char* label, int* deletions)
		:
		BMenuItem(label, new BMessage('test')),
		fDeletions(deletions)
	{
	}
	~CountedItem() override { (*fDeletions)++; }

private:
	int* fDeletions;
};

// Lists the labels in menu order, so one comparison checks both content and order. A separator's
// label is null, which a std::string can't be made from, so it is shown as "<null>".
std::vector<std::string> Labels(const BMenu& menu)
{
	std::vector<std::string> labels;
	for (int32 i = 0; i < menu.CountItems(); i++) {
		const char* label = menu.ItemAt(i)->Label();
		labels.push_back(label != nullptr ? label : "<null>");
	}
	return labels;
}

// Unlike Labels, this hands the label straight to std::string, so a marked item must have one.
std::vector<std::string> MarkedLabels(const BMenu& menu)
{
	std::vector<std::string> labels;
	for (int32 i = 0; i < menu.CountItems(); i++) {
		if (menu.ItemAt(i)->IsMarked())
			labels.push_back(menu.ItemAt(i)->Label());
	}
	return labels;
}

}	// namespace

TEST(MenuTest, AddsInsertsAndFindsItems)
{
	BMenu menu("Title");
	EXPECT_STREQ(menu.Title(), "Title");
	EXPECT_EQ(menu.Layout(), B_ITEMS_IN_COLUMN);
	EXPECT_EQ(menu.CountItems(), 0);
	EXPECT_EQ(menu.ItemAt(0), nullptr);

	BMenuItem* alpha = new BMenuItem("Alpha", new BMessage('alph'));
	BMenuItem* gamma = new BMenuItem("Gamma", new BMessage('gamm'));
	BMenuItem* beta = new BMenuItem("Beta", new BMessage('beta'));
	ASSERT_TRUE(menu.AddItem(alpha));
	ASSERT_TRUE(menu.AddItem(gamma));
	// Index 1 puts Beta before Gamma, which moves up to 2; the separator then goes to the end.
	ASSERT_TRUE(menu.AddItem(beta, 1));
	ASSERT_TRUE(menu.AddSeparatorItem());
	EXPECT_EQ(Labels(menu), (std::vector<std::string>{"Alpha", "Beta", "Gamma", "<null>"}));

	EXPECT_EQ(menu.ItemAt(0), alpha);
	// Four items have the indexes 0 to 3, so 4 is the first one past the end.
	EXPECT_EQ(menu.ItemAt(4), nullptr);
	EXPECT_EQ(menu.ItemAt(-1), nullptr);
	EXPECT_EQ(menu.IndexOf(beta), 1);
	EXPECT_EQ(menu.IndexOf(nullptr), -1);
	EXPECT_EQ(alpha->Menu(), &menu);
	EXPECT_EQ(menu.FindItem("Gamma"), gamma);
	EXPECT_EQ(menu.FindItem("gamma"), nullptr);
	// The separator's label is null too, yet a search for null does not find it.
	EXPECT_EQ(menu.FindItem(static_cast<const char*>(nullptr)), nullptr);
	EXPECT_EQ(menu.FindItem('beta'), beta);
	EXPECT_EQ(menu.FindItem('none'), nullptr);
}

TEST(MenuTest, RefusesItemsItCannotTake)
{
	BMenu menu("Title");
	BMenu other("Other");
	BMenuItem* item = new BMenuItem("Alpha", nullptr);
	ASSERT_TRUE(other.AddItem(item));

	EXPECT_FALSE(menu.AddItem(nullptr));
	EXPECT_FALSE(menu.AddItem(item));	// it belongs to the other menu
	// A refused item still belongs to the caller, which is why the test deletes it at the end. The
	// menu is empty, so index 1 is already past its end.
	BMenuItem* loose = new BMenuItem("Loose", nullptr);
	EXPECT_FALSE(menu.AddItem(loose, 1));
	EXPECT_FALSE(menu.AddItem(loose, -1));
	EXPECT_EQ(menu.CountItems(), 0);
	EXPECT_EQ(item->Menu(), &other);
	delete loose;
}

TEST(MenuTest, RemoveItemZeroUntilNullEmptiesTheMenu)
{
	int deletions = 0;
	BMenu menu("Title");
	menu.AddItem(new CountedItem("None", &deletions));
	menu.AddSeparatorItem();
	menu.AddItem(new CountedItem("App", &deletions));

	int removed = 0;
	// A plain 0 could also stand for a null item pointer, so the cast picks the overload that
	// takes an index. The items behind a removed one move down, so index 0 reaches them all in
	// turn.
	while (BMenuItem* item = menu.RemoveItem(static_cast<int32>(0))) {
		EXPECT_EQ(item->Menu(), nullptr);
		delete item;
		removed++;
	}
	EXPECT_EQ(removed, 3);
	// Three items came out but two were counted: the separator is not a CountedItem.
	EXPECT_EQ(deletions, 2);
	EXPECT_EQ(menu.CountItems(), 0);
	EXPECT_EQ(menu.RemoveItem(static_cast<int32>(0)), nullptr);	// empty stays empty
}

TEST(MenuTest, RemovedItemsAreHandedBackNotDeleted)
{
	// Declared before the menu, so it still exists when the menu's destructor deletes "Other" and
	// adds to it.
	int deletions = 0;
	BMenu menu("Title");
	CountedItem* kept = new CountedItem("Kept", &deletions);
	menu.AddItem(kept);
	menu.AddItem(new CountedItem("Other", &deletions));

	EXPECT_EQ(menu.RemoveItem(5), nullptr);
	EXPECT_EQ(menu.RemoveItem(-1), nullptr);
	// Removing by pointer answers true or false, while removing by index returns the item or null.
	EXPECT_TRUE(menu.RemoveItem(kept));
	EXPECT_FALSE(menu.RemoveItem(kept));	// no longer there
	EXPECT_EQ(deletions, 0);
	EXPECT_EQ(menu.CountItems(), 1);
	delete kept;
	EXPECT_EQ(deletions, 1);
}

TEST(MenuTest, RemoveItemsTakesARangeAndDeletesWhenAsked)
{
	// One row is one call on a fresh menu of four items, with the labels left and the deletions
	// counted right after it. An index equal to the count, 4, succeeds and removes nothing; 5 and
	// -1 fail.
	struct Case {
		int32 index;
		int32 count;
		bool deleteItems;
		bool result;
		std::vector<std::string> left;
		int deletions;
	};
	const Case cases[] = {
		{1, 2, true, true, {"0", "3"}, 2},
		{1, 2, false, true, {"0", "3"}, 0},
		{2, 10, true, true, {"0", "1"}, 2},	// the count is cut at the end
		{4, 1, true, true, {"0", "1", "2", "3"}, 0},
		{5, 1, true, false, {"0", "1", "2", "3"}, 0},
		{-1, 1, true, false, {"0", "1", "2", "3"}, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << "index " << c.index << " count " << c.count);
		int deletions = 0;
		// Declared outside the inner block, so the items handed back outlive the menu and are
		// deleted apart from it.
		std::vector<std::unique_ptr<BMenuItem>> handedBack;
		{
			BMenu menu("Title");
			std::vector<BMenuItem*> items;
			for (const char* label : {"0", "1", "2", "3"}) {
				items.push_back(new CountedItem(label, &deletions));
				menu.AddItem(items.back());
			}
			// For index 2 and count 10 only "2" and "3" are there to take, so two deletions are
			// expected.
			EXPECT_EQ(menu.RemoveItems(c.index, c.count, c.deleteItems), c.result);
			EXPECT_EQ(Labels(menu), c.left);
			EXPECT_EQ(deletions, c.deletions);
			for (BMenuItem* item : items) {
				// The order of the tests matters: after a call that deletes, some pointers in the
				// list are dangling, and Menu() must not be called on them. With deleteItems
				// false, a null Menu() marks an item that was handed back.
				if (!c.deleteItems && item->Menu() == nullptr)
					handedBack.emplace_back(item);
			}
		}
		// In the second case the menu's end deleted "0" and "3", and this deletes "1" and "2",
		// which makes 4. In the first case two went in the call and two with the menu.
		handedBack.clear();
		EXPECT_EQ(deletions, 4);	// the menu deleted the rest, the caller its own
	}
}

TEST(MenuTest, DeletingTheMenuDeletesItsItems)
{
	int deletions = 0;
	BMenu* menu = new BMenu("Title");
	for (const char* label : {"a", "b", "c"})
		menu->AddItem(new CountedItem(label, &deletions));
	// The menu takes the separator as well, but it doesn't count itself, so the total stays 3.
	menu->AddSeparatorItem();
	delete menu;
	EXPECT_EQ(deletions, 3);
}

TEST(MenuTest, DeletingAnItemTakesItOutOfItsMenu)
{
	BMenu menu("Title");
	BMenuItem* item = new BMenuItem("Alpha", nullptr);
	menu.AddItem(item);
	menu.AddItem(new BMenuItem("Beta", nullptr));
	// The item's destructor takes it off the list. Otherwise the menu would keep a dangling
	// pointer and delete the item again at its own end.
	delete item;
	EXPECT_EQ(Labels(menu), (std::vector<std::string>{"Beta"}));
}

TEST(MenuTest, RadioModeKeepsOnlyTheLastMarkedItem)
{
	BMenu menu("None");
	menu.SetRadioMode(true);
	EXPECT_TRUE(menu.IsRadioMode());
	BMenuItem* none = new BMenuItem("None", nullptr);
	none->SetMarked(true);	// marked before it is added, as the program does
	menu.AddItem(none);
	menu.AddSeparatorItem();
	BMenuItem* alpha = new BMenuItem("Alpha", nullptr);
	BMenuItem* beta = new BMenuItem("Beta", nullptr);
	menu.AddItem(alpha);
	menu.AddItem(beta);
	// Adding unmarked items leaves the mark where it was.
	EXPECT_EQ(MarkedLabels(menu), (std::vector<std::string>{"None"}));

	beta->SetMarked(true);	// after it was added
	EXPECT_EQ(MarkedLabels(menu), (std::vector<std::string>{"Beta"}));
	EXPECT_EQ(menu.FindMarked(), beta);

	BMenuItem* gamma = new BMenuItem("Gamma", nullptr);
	gamma->SetMarked(true);	// marked, then added: it wins over Beta
	menu.AddItem(gamma);
	EXPECT_EQ(MarkedLabels(menu), (std::vector<std::string>{"Gamma"}));

	none->SetMarked(true);
	EXPECT_EQ(MarkedLabels(menu), (std::vector<std::string>{"None"}));
	// Radio mode allows at most one mark, not exactly one: clearing the last leaves none, and no
	// other item takes over.
	none->SetMarked(false);
	EXPECT_EQ(menu.FindMarked(), nullptr);
}

TEST(MenuTest, WithoutRadioModeMarksAreIndependent)
{
	BMenu menu("Options");
	BMenuItem* alpha = new BMenuItem("Alpha", nullptr);
	BMenuItem* beta = new BMenuItem("Beta", nullptr);
	alpha->SetMarked(true);
	menu.AddItem(alpha);
	menu.AddItem(beta);
	beta->SetMarked(true);
	EXPECT_EQ(MarkedLabels(menu), (std::vector<std::string>{"Alpha", "Beta"}));
	// Beta was marked last, but FindMarked goes by the order in the list and returns the first
	// marked item.
	EXPECT_EQ(menu.FindMarked(), alpha);

	// Switching radio mode on keeps the first marked item only.
	menu.SetRadioMode(true);
	EXPECT_EQ(MarkedLabels(menu), (std::vector<std::string>{"Alpha"}));
}

TEST(MenuTest, OwnerLabelFollowsTheMarkedItem)
{
	BMenu* menu = new BMenu("None");
	menu->SetRadioMode(true);
	menu->SetLabelFromMarked(true);
	// The field takes over the menu, so the test never deletes it, and the field's going out of
	// scope ends both.
	BMenuField field(BRect(10, 120, 200, 150), "app dropdown", nullptr, menu);
	BMenuItem* shown = field.MenuItem();
	ASSERT_NE(shown, nullptr);
	EXPECT_EQ(menu->Superitem(), shown);
	EXPECT_EQ(shown->Submenu(), menu);
	EXPECT_STREQ(shown->Label(), "None");	// the title while nothing is marked

	BMenuItem* alpha = new BMenuItem("Alpha", nullptr);
	alpha->SetMarked(true);
	// Alpha is marked already, so it is the adding that changes the label. Beta below takes the
	// other way: added first, marked after.
	menu->AddItem(alpha);
	EXPECT_STREQ(shown->Label(), "Alpha");

	BMenuItem* beta = new BMenuItem("Beta", nullptr);
	menu->AddItem(beta);
	beta->SetMarked(true);
	EXPECT_STREQ(shown->Label(), "Beta");

	// No mark changes here; the new text of the marked item alone must reach the owner.
	beta->SetLabel("Beta 2");
	EXPECT_STREQ(shown->Label(), "Beta 2");

	// Alpha lost its mark when Beta was marked, so taking Beta out leaves no marked item and the
	// label falls back to the title.
	menu->RemoveItem(beta);
	EXPECT_STREQ(shown->Label(), "None");	// nothing marked is left
	delete beta;

	// Marked again so that the label reads "Alpha" first; with nothing marked it would be "None"
	// already and the switch below would change nothing.
	alpha->SetMarked(true);
	menu->SetLabelFromMarked(false);
	EXPECT_STREQ(shown->Label(), "None");	// the title again
}

TEST(MenuTest, SeparatorHasNoLabelAndIsNeverEnabled)
{
	BMenu menu("Title");
	menu.AddSeparatorItem();
	BMenuItem* separator = menu.ItemAt(0);
	ASSERT_NE(separator, nullptr);
	EXPECT_NE(dynamic_cast<BSeparatorItem*>(separator), nullptr);
	EXPECT_EQ(separator->Label(), nullptr);
	EXPECT_EQ(separator->Message(), nullptr);
	EXPECT_FALSE(separator->IsEnabled());
	// Enabling a separator has no effect.
	separator->SetEnabled(true);
	EXPECT_FALSE(separator->IsEnabled());
	// A null label does not count as an empty one, so searching for "" does not find the
	// separator.
	EXPECT_EQ(menu.FindItem(""), nullptr);
}

TEST(MenuTest, ItemsStackInAColumnAsWideAsTheMenu)
{
	BMenu menu("Title");
	menu.AddItem(new BMenuItem("Short", nullptr));
	menu.AddSeparatorItem();
	menu.AddItem(new BMenuItem("A rather longer label", nullptr));
	menu.AddItem(new BMenuItem("", nullptr));

	float width = 0;
	float height = 0;
	menu.GetPreferredSize(&width, &height);
	// Items are as wide as the menu, so it gets its preferred size before the frames are compared
	// with that width.
	menu.ResizeTo(width, height);

	float expectedTop = BMenu::kBorder;
	for (int32 i = 0; i < menu.CountItems(); i++) {
		SCOPED_TRACE(i);
		BRect frame = menu.ItemAt(i)->Frame();
		EXPECT_EQ(frame.top, expectedTop);	// no gaps, no overlaps
		EXPECT_EQ(frame.left, BMenu::kBorder);
		EXPECT_EQ(frame.right, width - BMenu::kBorder);
		EXPECT_GT(frame.Height(), 0);
		// Frames include their bottom row, so the next item starts one below it: an item ending on
		// row 20 is followed by one starting on row 21.
		expectedTop = frame.bottom + 1;
	}
	// Takes back the + 1 of the last round to get the last item's bottom. With that on row 40 and
	// a border of 1, the height is 41.
	EXPECT_EQ(height, expectedTop - 1 + BMenu::kBorder);
	EXPECT_LT(menu.ItemAt(1)->Frame().Height(), menu.ItemAt(0)->Frame().Height());
	// The item with the empty label is as tall as the others, since the height comes from the font
	// and not the text.
	EXPECT_EQ(menu.ItemAt(3)->Frame().Height(), menu.ItemAt(0)->Frame().Height());

	// The widest label decides the width.
	float longest = menu.StringWidth("A rather longer label");
	EXPECT_GE(width, longest + BMenu::kMarkColumn + 2 * BMenu::kBorder);

	// A wider menu stretches its items; a label change measures them again.
	menu.ResizeTo(width + 40, height);
	EXPECT_EQ(menu.ItemAt(0)->Frame().right, width + 40 - BMenu::kBorder);
	menu.ItemAt(0)->SetLabel("A label much longer than every other one in here");
	float widerWidth = 0;
	menu.GetPreferredSize(&widerWidth, nullptr);
	EXPECT_GT(widerWidth, width);
}

TEST(MenuTest, EmptyMenuStillHasASize)
{
	BMenu menu("Title");
	float width = 0;
	float height = 0;
	menu.GetPreferredSize(&width, &height);
	// More than the two borders alone, so an empty menu still leaves some room between them.
	EXPECT_GT(width, 2 * BMenu::kBorder);
	EXPECT_GT(height, 2 * BMenu::kBorder);
}

TEST(MenuTest, ItemAtPointFindsOnlySelectableItems)
{
	BMenu menu("Title");
	menu.AddItem(new BMenuItem("Alpha", nullptr));
	menu.AddSeparatorItem();
	BMenuItem* disabled = new BMenuItem("Disabled", nullptr);
	disabled->SetEnabled(false);
	menu.AddItem(disabled);
	float width = 0;
	float height = 0;
	menu.GetPreferredSize(&width, &height);
	// The points tested below come from the frames and from this size, so the menu must have it
	// first.
	menu.ResizeTo(width, height);

	auto centre = [&](int32 index) {
		BRect frame = menu.ItemAt(index)->Frame();
		return BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
	};
	EXPECT_EQ(menu.ItemAtPoint(centre(0)), menu.ItemAt(0));
	EXPECT_EQ(menu.ItemAtPoint(centre(1)), nullptr);
	EXPECT_EQ(menu.ItemAtPoint(centre(2)), nullptr);
	EXPECT_EQ(menu.ItemAtPoint(BPoint(width / 2, height + 5)), nullptr);
	// The height is that of the first item, which is selectable, so only the x left of the menu
	// can rule the point out.
	EXPECT_EQ(menu.ItemAtPoint(BPoint(-3, centre(0).y)), nullptr);
}

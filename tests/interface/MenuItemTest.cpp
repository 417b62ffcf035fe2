// BMenuItem without a screen: its state, its measurement, where its content
// goes, and the failures of Invoke.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include <Errors.h>
#include <Font.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>

namespace {

// Like the program's item: draws its own content, measures as the base.
class ContentItem : public BMenuItem {
public:
	using BMenuItem::BMenuItem;
	using BMenuItem::ContentLocation;

	// GetContentSize can't be called from a test directly, so this public method forwards to it.
	// Both pointers go through as given, and the tests pass nullptr for a size they don't need.
	void ContentSize(float* width, float* height) { GetContentSize(width, height); }

protected:
	void DrawContent() override {}
	void Highlight(bool on) override { BMenuItem::Highlight(on); }
};

// The counterpart of ContentItem: it opens up the same two methods but overrides no drawing, so
// any difference in size between the two would come from the DrawContent override.
class PlainItem : public BMenuItem {
public:
	using BMenuItem::BMenuItem;
	using BMenuItem::ContentLocation;

	void ContentSize(float* width, float* height) { GetContentSize(width, height); }
};

class CountedMenu : public BMenu {
public:
	// The counter belongs to the test and is written from the destructor, so it must outlive the
	// menu.
	CountedMenu(const char* title, int* deletions) : BMenu(title), fDeletions(deletions) {}
	~CountedMenu() override { (*fDeletions)++; }

private:
	int* fDeletions;
};

// Adds the three parts first and rounds up once. With 9.3 + 2.4 + 0.5 = 12.2 the line is 13 high;
// rounding each part by itself would give 10 + 3 + 1 = 14.
float FontLineHeight(const BMenu& menu)
{
	font_height height;
	menu.GetFontHeight(&height);
	return std::ceil(height.ascent + height.descent + height.leading);
}

}	// namespace

TEST(MenuItemTest, KeepsItsOwnCopyOfTheLabelAndItsState)
{
	// A writable array, so the text can be overwritten after the item has been made. Both words
	// have eight letters, so the copy fits the nine bytes exactly.
	char label[] = "Original";
	BMenuItem item(label, new BMessage('papp'), 'O', B_COMMAND_KEY);
	strcpy(label, "Changed!");
	EXPECT_STREQ(item.Label(), "Original");
	EXPECT_EQ(item.Command(), static_cast<uint32>('papp'));
	uint32 modifiers = 0;
	EXPECT_EQ(item.Shortcut(&modifiers), 'O');
	EXPECT_EQ(modifiers, static_cast<uint32>(B_COMMAND_KEY));
	EXPECT_TRUE(item.IsEnabled());
	EXPECT_FALSE(item.IsMarked());
	EXPECT_FALSE(item.IsSelected());
	EXPECT_EQ(item.Menu(), nullptr);

	item.SetLabel("Renamed");
	item.SetEnabled(false);
	item.SetMarked(true);
	item.SetShortcut('R', 0);
	EXPECT_STREQ(item.Label(), "Renamed");
	EXPECT_FALSE(item.IsEnabled());
	EXPECT_TRUE(item.IsMarked());
	EXPECT_EQ(item.Shortcut(), 'R');

	// The cast picks the constructor that takes a label. A bare nullptr would fit the one that
	// takes a BMenu pointer as well.
	BMenuItem unnamed(static_cast<const char*>(nullptr), nullptr);
	EXPECT_EQ(unnamed.Label(), nullptr);
}

TEST(MenuItemTest, ItemForASubmenuIsNamedAfterItAndOwnsIt)
{
	int deletions = 0;
	BMenu* submenu = new CountedMenu("Applications", &deletions);
	BMenuItem* item = new BMenuItem(submenu);
	EXPECT_STREQ(item->Label(), "Applications");
	EXPECT_EQ(item->Submenu(), submenu);
	EXPECT_EQ(submenu->Superitem(), item);
	// The test never deletes the submenu itself, so the one counted deletion can only come from
	// the item.
	delete item;
	EXPECT_EQ(deletions, 1);
}

TEST(MenuItemTest, ContentSizeIsTheLabelWidthAndTheFontHeight)
{
	// The last label has 9 characters in 12 bytes of UTF-8, so a width worked out per byte would
	// not match StringWidth.
	const char* labels[] = {"", "None", "NetPositive", "/boot/apps/a much longer path/Browser",
		"Caf\xc3\xa9 \xe2\x86\x92 ok"};
	BMenu menu("Title");
	for (const char* label : labels) {
		SCOPED_TRACE(label);
		PlainItem* plain = new PlainItem(label, nullptr);
		ContentItem* own = new ContentItem(label, nullptr);
		// Added before they are measured, because an item takes its font from its menu. The menu
		// owns both from here on and keeps them until the test ends.
		menu.AddItem(plain);
		menu.AddItem(own);

		// Starts at -1 so that the width 0 of the empty label is seen to be written, not left
		// over.
		float plainWidth = -1;
		float plainHeight = -1;
		plain->ContentSize(&plainWidth, &plainHeight);
		EXPECT_EQ(plainWidth, std::ceil(menu.StringWidth(label)));
		EXPECT_EQ(plainHeight, FontLineHeight(menu));
		if (*label != '\0') {
			EXPECT_GT(plainWidth, 0);
		}

		// An item that draws its own content measures as a plain one.
		float ownWidth = -1;
		float ownHeight = -1;
		own->ContentSize(&ownWidth, &ownHeight);
		EXPECT_EQ(ownWidth, plainWidth);
		EXPECT_EQ(ownHeight, plainHeight);
		EXPECT_EQ(own->Frame().Height(), plain->Frame().Height());
		EXPECT_EQ(own->Frame().Width(), plain->Frame().Width());
	}
}

TEST(MenuItemTest, ContentSizeFollowsTheMenuFont)
{
	BMenu menu("Title");
	PlainItem* item = new PlainItem("Label", nullptr);
	menu.AddItem(item);
	float width = 0;
	float height = 0;
	item->ContentSize(&width, &height);
	// A copy of the frame, taken before the font grows, to compare with the new one below.
	BRect frame = item->Frame();

	menu.SetFontSize(24);
	float bigWidth = 0;
	float bigHeight = 0;
	item->ContentSize(&bigWidth, &bigHeight);
	EXPECT_GT(bigWidth, width);
	EXPECT_GT(bigHeight, height);
	EXPECT_EQ(bigHeight, FontLineHeight(menu));
	EXPECT_GT(item->Frame().Height(), frame.Height());	// the menu measured it again

	// Outside any menu an item measures in the plain font.
	PlainItem loose("Label", nullptr);
	float looseWidth = 0;
	// The height is not wanted here; a null pointer leaves it out.
	loose.ContentSize(&looseWidth, nullptr);
	EXPECT_EQ(looseWidth, std::ceil(be_plain_font->StringWidth("Label")));
}

TEST(MenuItemTest, ContentLocationIsPastTheMarkColumnAndThePadding)
{
	BMenu menu("Title");
	PlainItem* first = new PlainItem("First", nullptr);
	ContentItem* second = new ContentItem("Second", nullptr);
	menu.AddItem(first);
	menu.AddSeparatorItem();
	menu.AddItem(second);

	for (BMenuItem* item : {static_cast<BMenuItem*>(first), static_cast<BMenuItem*>(second)}) {
		BRect frame = item->Frame();
		// ContentLocation is public in the two test classes but not through a BMenuItem pointer,
		// so the call goes through the typed pointers.
		BPoint location = item == first ? first->ContentLocation() : second->ContentLocation();
		EXPECT_EQ(location, BPoint(frame.left + BMenu::kMarkColumn,
			frame.top + BMenu::kVerticalPadding));
	}
	// The loop compares places relative to each frame; this one pins the first item to the menu's
	// own corner.
	EXPECT_EQ(first->ContentLocation(),
		BPoint(BMenu::kBorder + BMenu::kMarkColumn, BMenu::kBorder + BMenu::kVerticalPadding));
	// The content area fits in the item: padding above and below.
	float height = 0;
	second->ContentSize(nullptr, &height);
	// Frames include their last row, hence the - 1: content of height 14 from row 5 ends on row
	// 18, and with the frame's bottom at 20 rows 19 and 20 are the padding.
	EXPECT_EQ(second->Frame().bottom - (second->ContentLocation().y + height - 1),
		BMenu::kVerticalPadding);
}

TEST(MenuItemTest, InvokeFailsWithoutAMessageOrSomewhereToSendIt)
{
	// This item has no target and no window either, so B_BAD_VALUE also shows that the message is
	// checked first.
	BMenuItem noMessage("No message", nullptr);
	EXPECT_EQ(noMessage.Invoke(), B_BAD_VALUE);

	// Neither a target nor a window to fall back on.
	BMenu menu("Title");
	BMenuItem* item = new BMenuItem("Nowhere", new BMessage('papp'));
	menu.AddItem(item);
	EXPECT_EQ(item->Invoke(), B_BAD_PORT_ID);
	// In no menu at all, the item fails with the same error as one whose menu has no window.
	BMenuItem loose("Loose", new BMessage('papp'));
	EXPECT_EQ(loose.Invoke(), B_BAD_PORT_ID);
}

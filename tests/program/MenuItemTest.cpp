// The application menu item: the mini icon of the application's file drawn
// one unit above the content location, transparent pixels leaving the menu's
// background, the label 20 to the right with its baseline 4 above the bottom
// of the content area, the menu left in B_OP_OVER, and the item measured 20
// wider than a plain one, so that the menu holds the widest label whole.
// Checked on the pixels of the real window's open menu.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <Bitmap.h>
#include <Font.h>
#include <HeadlessScreen.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Node.h>
#include <View.h>
#include <Window.h>

#include "ProgramFixture.h"
#include "URL_MenuItem.h"

namespace lwtest {
namespace {

const char* kHttp = "application/x-vnd.Be.URL.http";

// Reaches the protected members of the base item that the test measures.
struct ItemAccess : BMenuItem {
	using BMenuItem::ContentLocation;
	using BMenuItem::GetContentSize;
};

bool IsInk(rgb_color color)
{
	return color.red < 110 && color.green < 110 && color.blue < 110;
}

// One string a row over the area, '#' for ink and '.' for anything else.
std::vector<std::string> InkRows(BRect area, const std::function<rgb_color(int32, int32)>& pixel)
{
	std::vector<std::string> rows;
	for (int32 y = static_cast<int32>(area.top); y <= static_cast<int32>(area.bottom); y++) {
		std::string row;
		for (int32 x = static_cast<int32>(area.left); x <= static_cast<int32>(area.right); x++)
			row += IsInk(pixel(x, y)) ? '#' : '.';
		rows.push_back(row);
	}
	return rows;
}

// A string drawn as a menu item's label is drawn: the menu's colours, its
// font, B_OP_OVER, the start of the baseline at the given point.
class ReferenceView : public BView {
public:
	ReferenceView(BRect frame, const BFont& font, const std::string& text, BPoint baseline)
		:
		BView(frame, "reference", B_FOLLOW_ALL_SIDES, B_WILL_DRAW),
		fFont(font),
		fText(text),
		fBaseline(baseline)
	{
		SetViewColor(ui_color(B_MENU_BACKGROUND_COLOR));
	}

	void Draw(BRect /*updateRect*/) override
	{
		SetFont(&fFont);
		SetLowColor(ui_color(B_MENU_BACKGROUND_COLOR));
		SetHighColor(ui_color(B_MENU_ITEM_TEXT_COLOR));
		SetDrawingMode(B_OP_OVER);
		DrawString(fText.c_str(), fBaseline);
	}

private:
	BFont fFont;
	std::string fText;
	BPoint fBaseline;
};

class MenuItemTest : public ProgramFixture {
protected:
	void SetUp() override
	{
		ProgramFixture::SetUp();
		RegisterApplication("application/x-vnd.test-Icon", {kHttp});
		entry_ref ref = AddExecutable(kQueryVolume, "HIMH", "application/x-vnd.test-Icon");
		WriteHalfRedIcon(ref);
	}

	// Left half opaque red, right half transparent.
	void WriteHalfRedIcon(const entry_ref& ref)
	{
		fRed = index_for_color(make_color(255, 0, 0));
		uint8 icon[256];
		for (int y = 0; y < 16; y++) {
			for (int x = 0; x < 16; x++)
				icon[y * 16 + x] = x < 8 ? fRed : B_TRANSPARENT_MAGIC_CMAP8;
		}
		BNode node(&ref);
		ASSERT_EQ(node.WriteAttr("BEOS:M:STD_ICON", B_MINI_ICON_TYPE, 0, icon, sizeof(icon)),
			static_cast<ssize_t>(sizeof(icon)));
	}

	void OpenMenuOnHttp()
	{
		StartProgram();
		SelectRow(2);
		ASSERT_NO_FATAL_FAILURE(OpenMenu());
	}

	void CloseMenu()
	{
		HeadlessScreen::TypeKey("\x1b");
		WaitForIdle();
	}

	// What the item measures and how the menu stands, read with the open
	// menu's window locked.
	struct ItemLayout {
		BPoint content;
		float width = 0;
		float height = 0;
		BRect frame;
		BFont font;
		BPoint inWindow;	// the menu's origin in its window
		drawing_mode mode = B_OP_COPY;
		std::string label;
	};

	void ReadLayout(BMenuItem* item, ItemLayout* layout)
	{
		BWindow* menuWindow = Menu()->Window();
		ASSERT_TRUE(menuWindow->Lock());
		layout->content = (item->*(&ItemAccess::ContentLocation))();
		(item->*(&ItemAccess::GetContentSize))(&layout->width, &layout->height);
		layout->frame = item->Frame();
		Menu()->GetFont(&layout->font);
		layout->inWindow = Menu()->ConvertToWindow(B_ORIGIN);
		layout->mode = Menu()->DrawingMode();
		layout->label = item->Label();
		menuWindow->Unlock();
	}

	rgb_color MenuPixel(BPoint inMenu)
	{
		BPoint onScreen = Menu()->ConvertToScreen(inMenu);
		return HeadlessScreen::ScreenPixel(static_cast<int32>(onScreen.x),
			static_cast<int32>(onScreen.y));
	}

	uint8 fRed = 0;
};

TEST_F(MenuItemTest, DrawsTheIconAboveTheContentLocationAndTheLabelBesideIt)
{
	OpenMenuOnHttp();
	BMenuItem* item = Menu()->ItemAt(2);
	ASSERT_NE(dynamic_cast<URL_MenuItem*>(item), nullptr);
	ASSERT_STREQ(item->Label(), "HIMH");

	ItemLayout layout;
	ASSERT_NO_FATAL_FAILURE(ReadLayout(item, &layout));
	BPoint content = layout.content;
	float width = layout.width;
	float height = layout.height;

	rgb_color red = system_colors()->color_list[fRed];
	// The icon's left-top is (x, y - 1).
	EXPECT_EQ(MenuPixel(BPoint(content.x + 1, content.y - 1 + 1)), red);
	EXPECT_EQ(MenuPixel(BPoint(content.x + 7, content.y - 1 + 15)), red);
	EXPECT_NE(MenuPixel(BPoint(content.x + 1, content.y - 2)), red);
	// Transparent pixels show the menu's background.
	rgb_color background = MenuPixel(BPoint(content.x + 12, content.y + 4));
	EXPECT_NE(background, red);
	EXPECT_EQ(background.alpha, 255);

	// The label: ink starts 20 to the right of the content location, and its
	// lowest ink (no descenders in "HIMH") rests on the baseline at
	// y + height - 4.
	float baseline = content.y + height - 4;
	int lowestInk = -1;
	int leftmostInk = 1 << 20;
	for (int y = static_cast<int>(content.y); y <= static_cast<int>(baseline + 3); y++) {
		for (int x = static_cast<int>(content.x + 16); x < static_cast<int>(content.x + 20 + width);
				x++) {
			if (!IsInk(MenuPixel(BPoint(x, y))))
				continue;
			lowestInk = std::max(lowestInk, y);
			leftmostInk = std::min(leftmostInk, x);
		}
	}
	EXPECT_GE(lowestInk, static_cast<int>(baseline) - 1);
	EXPECT_LE(lowestInk, static_cast<int>(baseline));
	EXPECT_GE(leftmostInk, static_cast<int>(content.x + 20));
	EXPECT_LE(leftmostInk, static_cast<int>(content.x + 22));

	EXPECT_EQ(layout.mode, B_OP_OVER);
	CloseMenu();
}

// The label's ink, row for row, is that of the same string drawn with the
// same font at (x + 20, y + height - 4): a label one pixel off does not match.
TEST_F(MenuItemTest, TheLabelMatchesTheSameStringDrawnAtItsBaseline)
{
	OpenMenuOnHttp();
	BMenuItem* item = Menu()->ItemAt(2);
	ASSERT_NE(dynamic_cast<URL_MenuItem*>(item), nullptr);

	ItemLayout layout;
	ASSERT_NO_FATAL_FAILURE(ReadLayout(item, &layout));
	BPoint content = layout.content;

	// Right of the icon, over the item's whole height. The menu window's own
	// pixels, not the screen's: the window may lie half a pixel off the grid.
	BRect area(content.x + 16, layout.frame.top, content.x + 24 + layout.width,
		layout.frame.bottom);
	BWindow* menuWindow = Menu()->Window();
	std::vector<std::string> drawn = InkRows(area, [&](int32 x, int32 y) {
		return HeadlessScreen::WindowPixel(menuWindow, x + static_cast<int32>(layout.inWindow.x),
			y + static_cast<int32>(layout.inWindow.y));
	});
	CloseMenu();

	BWindow* reference = new BWindow(BRect(40, 40, 40 + area.right + 10, 40 + area.bottom + 10),
		"reference", B_TITLED_WINDOW, 0);
	reference->AddChild(new ReferenceView(reference->Bounds(), layout.font, layout.label,
		BPoint(content.x + 20, content.y + layout.height - 4)));
	reference->Show();
	ASSERT_TRUE(WaitForIdle());
	std::vector<std::string> expected = InkRows(area,
		[&](int32 x, int32 y) { return HeadlessScreen::WindowPixel(reference, x, y); });
	reference->Lock();
	reference->Quit();

	EXPECT_TRUE(std::any_of(expected.begin(), expected.end(),
		[](const std::string& row) { return row.find('#') != std::string::npos; }))
		<< "the reference string left no ink";
	EXPECT_EQ(drawn, expected);
}

TEST_F(MenuItemTest, MeasuresAPlainItemsHeightAndItsWidthWithRoomForTheIcon)
{
	OpenMenuOnHttp();
	BMenuItem* item = Menu()->ItemAt(2);
	BMenuItem* plain = new BMenuItem("HIMH", nullptr);

	BWindow* menuWindow = Menu()->Window();
	ASSERT_TRUE(menuWindow->Lock());
	float itemWidth, itemHeight, plainWidth, plainHeight;
	(item->*(&ItemAccess::GetContentSize))(&itemWidth, &itemHeight);
	Menu()->AddItem(plain);
	(plain->*(&ItemAccess::GetContentSize))(&plainWidth, &plainHeight);
	Menu()->RemoveItem(plain);
	menuWindow->Unlock();
	delete plain;

	EXPECT_FLOAT_EQ(itemWidth, plainWidth + 20);
	EXPECT_FLOAT_EQ(itemHeight, plainHeight);
	CloseMenu();
}

// Two copies are listed by full path; the widest path sets the menu's width,
// and paths that differ only in their last letter must still be told apart.
TEST_F(MenuItemTest, TheWidestLabelIsDrawnWholeInsideTheMenu)
{
	const std::string folder = "copies/a-folder-deep-enough-to-be-the-widest/Viewer";
	AddExecutable(kQueryVolume, folder + "A", "application/x-vnd.test-Icon");
	AddExecutable(kQueryVolume, folder + "B", "application/x-vnd.test-Icon");
	OpenMenuOnHttp();
	ASSERT_TRUE(Menu()->Window()->Lock());
	float menuWidth = Menu()->Bounds().Width();
	float labelsWidth = 0;
	Menu()->GetPreferredSize(&labelsWidth, nullptr);
	Menu()->Window()->Unlock();
	ASSERT_FLOAT_EQ(menuWidth, labelsWidth) << "the labels, not the field, must set the width";

	// The ink of each copy's last letter, column by column, within the room
	// that its label takes and a few pixels beyond.
	std::vector<std::vector<bool>> lastLetters;
	for (const char* last : {"A", "B"}) {
		BWindow* menuWindow = Menu()->Window();
		ASSERT_TRUE(menuWindow->Lock());
		BMenuItem* item = nullptr;
		for (int32 index = 0; index < Menu()->CountItems(); index++) {
			BMenuItem* candidate = Menu()->ItemAt(index);
			std::string label = candidate->Label() != nullptr ? candidate->Label() : "";
			if (label.size() > folder.size() && label.ends_with(folder + last))
				item = candidate;
		}
		if (item == nullptr)
			menuWindow->Unlock();
		ASSERT_NE(item, nullptr) << "no entry for the copy " << last;
		std::string label = item->Label();
		BPoint content = (item->*(&ItemAccess::ContentLocation))();
		BRect frame = item->Frame();
		float labelEnd = content.x + 20 + Menu()->StringWidth(label.c_str());
		float letterStart = labelEnd - Menu()->StringWidth(last);
		menuWindow->Unlock();
		SCOPED_TRACE(label);

		EXPECT_LE(labelEnd, frame.right + 1) << "the label reaches past the menu's edge";
		std::vector<bool> ink;
		bool anyInk = false;
		for (int x = static_cast<int>(letterStart); x < static_cast<int>(labelEnd) + 2; x++) {
			for (int y = static_cast<int>(frame.top); y <= static_cast<int>(frame.bottom); y++) {
				bool isInk = x <= frame.right && IsInk(MenuPixel(BPoint(x, y)));
				ink.push_back(isInk);
				anyInk = anyInk || isInk;
			}
		}
		EXPECT_TRUE(anyInk) << "the last letter is not drawn";
		lastLetters.push_back(ink);
	}
	EXPECT_NE(lastLetters[0], lastLetters[1]) << "the copies' last letters look the same";
	CloseMenu();
}

}	// namespace
}	// namespace lwtest

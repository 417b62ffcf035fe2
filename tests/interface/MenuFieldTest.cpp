// BMenuField: its label area, its button, its ownership of the menu, and a
// button that shows the marked entry.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include <HeadlessScreen.h>
#include <InterfaceDefs.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Window.h>

namespace {

const bigtime_t kTimeout = 5000000;

class CountedMenu : public BMenu {
public:
	CountedMenu(const char* title, int* deletions) : BMenu(title), fDeletions(deletions) {}
	~CountedMenu() override { (*fDeletions)++; }

private:
	int* fDeletions;
};

class CountedItem : public BMenuItem {
public:
	CountedItem(const char* label, int* deletions) : BMenuItem(label, nullptr), fDeletions(deletions) {}
	~CountedItem() override { (*fDeletions)++; }

private:
	int* fDeletions;
};

bool IsInk(rgb_color pixel, rgb_color face)
{
	return std::abs(pixel.red - face.red) + std::abs(pixel.green - face.green)
		+ std::abs(pixel.blue - face.blue) > 120;
}

}	// namespace

TEST(MenuFieldTest, WithoutALabelTheButtonTakesTheWholeWidth)
{
	BMenuField field(BRect(10, 120, 200, 150), "app dropdown", nullptr, new BMenu("None"));
	EXPECT_EQ(field.Label(), nullptr);
	EXPECT_EQ(field.Divider(), 0);
	BRect button = field.ButtonFrame();
	EXPECT_EQ(button.left, 0);
	EXPECT_EQ(button.right, field.Bounds().right);

	// A label given later is kept but makes no room for itself.
	field.SetLabel("None");
	EXPECT_STREQ(field.Label(), "None");
	EXPECT_EQ(field.Divider(), 0);
	EXPECT_EQ(field.ButtonFrame().left, 0);
	field.SetLabel(nullptr);
	EXPECT_EQ(field.Label(), nullptr);
}

TEST(MenuFieldTest, LabelAreaEndsAtTheDivider)
{
	BMenuField field(BRect(0, 0, 250, 30), "field", "Open with:", new BMenu("None"));
	EXPECT_STREQ(field.Label(), "Open with:");
	EXPECT_GT(field.Divider(), field.StringWidth("Open with:"));
	EXPECT_EQ(field.ButtonFrame().left, field.Divider());

	const struct {
		float set;
		float expected;
	} cases[] = {{80, 80}, {0, 0}, {-5, 0}};
	for (const auto& c : cases) {
		field.SetDivider(c.set);
		EXPECT_EQ(field.Divider(), c.expected);
		EXPECT_EQ(field.ButtonFrame().left, c.expected);
	}
}

TEST(MenuFieldTest, ButtonIsOneLineHighAtMostTheFieldsHeight)
{
	BMenuField tall(BRect(10, 120, 200, 150), "tall", nullptr, new BMenu("None"));
	font_height height;
	tall.GetFontHeight(&height);
	float line = std::ceil(height.ascent + height.descent + height.leading);
	BRect button = tall.ButtonFrame();
	// The first row stays free for a sibling whose frame ends on it.
	EXPECT_EQ(button.top, 1);
	EXPECT_GT(button.Height(), line);
	EXPECT_LT(button.Height(), tall.Bounds().Height());
	float preferredHeight = 0;
	tall.GetPreferredSize(nullptr, &preferredHeight);
	EXPECT_EQ(preferredHeight, button.Height());

	BMenuField flat(BRect(0, 0, 100, 8), "flat", nullptr, new BMenu("None"));
	EXPECT_EQ(flat.ButtonFrame().bottom, 8);
}

TEST(MenuFieldTest, DeletingTheFieldDeletesItsMenuAndItems)
{
	int menus = 0;
	int items = 0;
	BMenu* menu = new CountedMenu("None", &menus);
	menu->AddItem(new CountedItem("One", &items));
	menu->AddItem(new CountedItem("Two", &items));
	BMenuField* field = new BMenuField(BRect(0, 0, 100, 20), "field", nullptr, menu);
	EXPECT_EQ(field->Menu(), menu);
	EXPECT_EQ(field->MenuItem()->Submenu(), menu);
	delete field;
	EXPECT_EQ(menus, 1);
	EXPECT_EQ(items, 2);

	// A menu deleted first is forgotten by its field, not deleted twice.
	BMenu* early = new CountedMenu("None", &menus);
	field = new BMenuField(BRect(0, 0, 100, 20), "field", nullptr, early);
	delete early;
	EXPECT_EQ(field->Menu(), nullptr);
	EXPECT_EQ(field->MenuItem()->Submenu(), nullptr);
	delete field;
	EXPECT_EQ(menus, 2);
}

TEST(MenuFieldTest, ButtonShowsTheMarkedEntryAndAnArrow)
{
	BWindow* window = new BWindow(BRect(100, 100, 400, 250), "field", B_TITLED_WINDOW, 0);
	BMenu* menu = new BMenu("None");
	menu->SetRadioMode(true);
	menu->SetLabelFromMarked(true);
	BMenuItem* shortItem = new BMenuItem("Ok", nullptr);
	BMenuItem* longItem = new BMenuItem("A considerably longer label", nullptr);
	shortItem->SetMarked(true);
	menu->AddItem(shortItem);
	menu->AddItem(longItem);
	BMenuField* field = new BMenuField(BRect(10, 10, 260, 40), "field", nullptr, menu);
	window->AddChild(field);
	window->Show();
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));

	const rgb_color face = ui_color(B_CONTROL_BACKGROUND_COLOR);
	BRect button = field->ButtonFrame().OffsetByCopy(10, 10);	// in the window
	float middle = std::round((button.top + button.bottom) / 2);
	// The rightmost ink of the label, left of the arrow's area.
	auto labelInkRight = [&]() {
		float right = -1;
		for (float y = button.top + 2; y < button.bottom - 1; y++) {
			for (float x = button.left + 2; x < button.right - 20; x++) {
				if (IsInk(HeadlessScreen::WindowPixel(window, x, y), face))
					right = std::max(right, x);
			}
		}
		return right;
	};
	float shortRight = labelInkRight();
	EXPECT_GT(shortRight, button.left);
	// The arrow: ink in the middle of its area at the right, face around it.
	bool arrowInk = false;
	for (float x = button.right - 14; x <= button.right - 6; x++)
		arrowInk = arrowInk || IsInk(HeadlessScreen::WindowPixel(window, x, middle - 1), face);
	EXPECT_TRUE(arrowInk);

	window->Lock();
	longItem->SetMarked(true);	// the field is told and draws again
	window->Unlock();
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	EXPECT_GT(labelInkRight(), shortRight + 50);

	// Too long for the button: cut short of the arrow, which stays clear.
	window->Lock();
	longItem->SetLabel("/boot/home/config/apps/a very long path/to a browser/NetPositive");
	window->Unlock();
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	EXPECT_GT(labelInkRight(), button.right - 40);
	for (float y = button.top + 2; y < button.bottom - 1; y++) {
		for (float x = button.right - 19; x < button.right - 14; x++)
			EXPECT_FALSE(IsInk(HeadlessScreen::WindowPixel(window, x, y), face)) << x << "," << y;
	}
	EXPECT_STREQ(field->MenuItem()->Label(), longItem->Label());	// whole, only drawn short

	window->Lock();
	window->Quit();
	EXPECT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
}

// A label too long loses whole clusters: made of one cluster repeated (a
// conjunct with a vowel sign drawn before it), the shortened label shows as
// a whole number of them and the ellipsis, exactly as a wide field shows
// that many written out, whatever the width.
TEST(MenuFieldTest, LabelTooLongIsCutBetweenClusters)
{
	const std::string kCluster = "\xe0\xa4\x95\xe0\xa5\x8d\xe0\xa4\xb7\xe0\xa4\xbf";	// ksha + i
	const char* kEllipsis = "\xe2\x80\xa6";
	const int kCount = 12;
	auto repeated = [&](int count) {
		std::string label;
		for (int i = 0; i < count; i++)
			label += kCluster;
		return label;
	};
	BWindow* window = new BWindow(BRect(100, 100, 600, 250), "fields", B_TITLED_WINDOW, 0);
	auto addField = [&](float top, float width, const std::string& label) {
		BMenu* menu = new BMenu("None");
		menu->SetRadioMode(true);
		menu->SetLabelFromMarked(true);
		BMenuItem* item = new BMenuItem(label.c_str(), nullptr);
		item->SetMarked(true);
		menu->AddItem(item);
		BMenuField* field = new BMenuField(BRect(10, top, 10 + width, top + 30), "field", nullptr, menu);
		window->AddChild(field);
		return field;
	};
	BMenuField* narrow = addField(10, 60, repeated(kCount));
	BMenuItem* written = addField(60, 480, "")->Menu()->ItemAt(0);
	window->Show();
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));

	auto sameLabels = [&]() {
		BRect button = narrow->ButtonFrame().OffsetByCopy(narrow->Frame().LeftTop());
		for (float y = button.top + 2; y < button.bottom - 1; y++) {
			for (float x = button.left + 2; x < button.right - 20; x++) {
				rgb_color a = HeadlessScreen::WindowPixel(window, x, y);
				rgb_color b = HeadlessScreen::WindowPixel(window, x, y + 50);
				if (a.red != b.red || a.green != b.green || a.blue != b.blue)
					return false;
			}
		}
		return true;
	};
	for (float width = 60; width <= 130; width += 7) {
		window->Lock();
		narrow->ResizeTo(width, 30);
		window->Unlock();
		int shown = -1;
		for (int count = 0; count < kCount && shown < 0; count++) {
			window->Lock();
			written->SetLabel((repeated(count) + kEllipsis).c_str());
			window->Unlock();
			ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
			if (sameLabels())
				shown = count;
		}
		EXPECT_GT(shown, 0) << "at width " << width << " the field shows whole clusters";
	}

	window->Lock();
	window->Quit();
	EXPECT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
}

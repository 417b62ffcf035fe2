// The window as it is built: its views, their frames at the default size,
// how they follow when the window is resized, and a window that is closed
// before its second stage of set-up ever ran.
#include <Application.h>
#include <File.h>
#include <ListView.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <ScrollView.h>
#include <StringView.h>
#include <TextView.h>

#include "ProgramFixture.h"
#include "TestEnvironment.h"
#include "URL_Window.h"

namespace lwtest {
namespace {

// A window built as the application builds it, but never shown: no thread,
// no "init", so no monitoring and no messenger.
class LayoutTest : public testing::Test {
protected:
	// The order counts: the home is reset before anything that could read it is built, and a
	// BApplication must exist before a BWindow can.
	void SetUp() override
	{
		ResetTemporaryHome();
		fApplication = new BApplication("application/x-vnd.test-layout");
		fWindow = new URL_Window(&fUnopenedSettings);
		// The lock stays held through the test body until TearDown, so the tests read and resize
		// the views without locking for themselves.
		ASSERT_TRUE(fWindow->Lock());
	}

	// Undoes SetUp in reverse. A window whose thread never started is deleted directly instead of
	// through Quit, and the application goes last because the window depends on it.
	void TearDown() override
	{
		fWindow->Unlock();
		delete fWindow;
		delete fApplication;
	}

	// A missing view is recorded as a failure under its name, but the test goes on and the caller
	// receives the null.
	BView* View(const char* name) const
	{
		BView* view = fWindow->FindView(name);
		EXPECT_NE(view, nullptr) << name;
		return view;
	}

	// The text view bears the same name as the box around it, so a search by name stops at the
	// box; the text is therefore picked by type among the box's children, null if there is none.
	BView* DescriptionText() const
	{
		BView* box = View("description");
		for (int32 index = 0; index < box->CountChildren(); index++) {
			if (dynamic_cast<BTextView*>(box->ChildAt(index)) != nullptr)
				return box->ChildAt(index);
		}
		return nullptr;
	}

	// The list's frame in the coordinates of "view", where it was placed.
	BRect ListFrameInTopView() const
	{
		BView* list = View("List");
		return list->Parent()->ConvertToParent(list->Frame());
	}

	// Never opened, so it holds no settings to read and the window falls back on its defaults. As
	// a member it outlives the window, which receives its address.
	BFile fUnopenedSettings;
	BApplication* fApplication = nullptr;
	URL_Window* fWindow = nullptr;
};

TEST_F(LayoutTest, BuildsTheViewTreeInItsOrder)
{
	EXPECT_STREQ(fWindow->Title(), "Linkwright");
	EXPECT_EQ(fWindow->Type(), B_TITLED_WINDOW);
	EXPECT_EQ(fWindow->Flags(), static_cast<uint32>(B_NOT_ZOOMABLE));

	ASSERT_EQ(fWindow->CountChildren(), 1);
	BView* top = fWindow->ChildAt(0);
	EXPECT_STREQ(top->Name(), "view");
	ASSERT_EQ(top->CountChildren(), 2);
	EXPECT_NE(dynamic_cast<BScrollView*>(top->ChildAt(0)), nullptr);
	EXPECT_STREQ(top->ChildAt(0)->Name(), "Scroll");
	EXPECT_STREQ(top->ChildAt(1)->Name(), "description");

	BView* box = top->ChildAt(1);
	ASSERT_EQ(box->CountChildren(), 4);
	const char* names[] = {"app dropdown", "prefapp", "description_label", "description"};
	for (int32 index = 0; index < 4; index++)
		EXPECT_STREQ(box->ChildAt(index)->Name(), names[index]);
	EXPECT_STREQ(dynamic_cast<BStringView*>(box->ChildAt(1))->Text(), "Preferred Application");
	EXPECT_STREQ(dynamic_cast<BStringView*>(box->ChildAt(2))->Text(), "Description");

	BTextView* text = dynamic_cast<BTextView*>(box->ChildAt(3));
	ASSERT_NE(text, nullptr);
	EXPECT_FALSE(text->IsEditable());
	EXPECT_FALSE(text->IsSelectable());
	EXPECT_EQ(text->TextRect(), BRect(0, 0, 190, 50));
	EXPECT_EQ(text->ViewColor(), make_color(216, 216, 216, 255));
	EXPECT_EQ(text->TextLength(), 0);
}

TEST_F(LayoutTest, StartsWithNoRowsAndNoneInTheMenu)
{
	BListView* list = dynamic_cast<BListView*>(View("List"));
	ASSERT_NE(list, nullptr);
	EXPECT_EQ(list->CountItems(), 0);
	// A negative index means that no row is selected.
	EXPECT_LT(list->CurrentSelection(0), 0);
	BMenuField* field = dynamic_cast<BMenuField*>(View("app dropdown"));
	ASSERT_NE(field, nullptr);
	ASSERT_EQ(field->Menu()->CountItems(), 2);
	EXPECT_STREQ(field->Menu()->ItemAt(0)->Label(), "None");
	EXPECT_TRUE(field->Menu()->ItemAt(0)->IsMarked());
	EXPECT_STREQ(field->MenuItem()->Label(), "None");
}

TEST_F(LayoutTest, TakesItsDefaultSizeAndCentresWithoutSettings)
{
	BRect frame = fWindow->Frame();
	EXPECT_FLOAT_EQ(frame.Width(), 350);
	EXPECT_FLOAT_EQ(frame.Height(), 264);
	// 336.5 + 350 / 2 is 511.5 and 251.5 + 264 / 2 is 383.5, the middle of a 1024 x 768 screen;
	// the tolerance of 0.5 accepts the whole number on either side.
	EXPECT_NEAR(frame.left, 336.5, 0.5);
	EXPECT_NEAR(frame.top, 251.5, 0.5);

	EXPECT_EQ(View("view")->Frame(), BRect(1, 1, 350, 264));
	EXPECT_EQ(ListFrameInTopView(), BRect(11, 11, 100, 252));
	EXPECT_EQ(View("description")->Frame(), BRect(127, 8, 340, 254));
	EXPECT_EQ(View("app dropdown")->Frame(), BRect(10, 120, 200, 150));
	EXPECT_EQ(View("prefapp")->Frame(), BRect(10, 90, 150, 120));
	EXPECT_EQ(View("description_label")->Frame(), BRect(10, 2, 150, 30));
	EXPECT_EQ(DescriptionText()->Frame(), BRect(10, 30, 200, 80));
}

// One case: the size asked for and the frames then expected, both in the coordinates of "view".
// The name ends up in the test's name, so it must be unique and alphanumeric.
struct Resize {
	const char* name;
	float width;
	float height;
	BRect list;
	BRect box;
};

void PrintTo(const Resize& resize, std::ostream* out)
{
	*out << resize.name;
}

class LayoutResizeTest : public LayoutTest, public testing::WithParamInterface<Resize> {};

TEST_P(LayoutResizeTest, ViewsFollowTheirResizingModes)
{
	const Resize& resize = GetParam();
	fWindow->ResizeTo(resize.width, resize.height);

	EXPECT_EQ(ListFrameInTopView(), resize.list);
	EXPECT_EQ(View("description")->Frame(), resize.box);
	// Inside the box nothing moves, and the text keeps its 50 of height.
	EXPECT_EQ(View("app dropdown")->Frame(), BRect(10, 120, 200, 150));
	EXPECT_EQ(View("prefapp")->Frame(), BRect(10, 90, 150, 120));
	EXPECT_EQ(DescriptionText()->Frame(), BRect(10, 30, 200, 80));
}

// Extra width widens the list and shifts the box: 100 more takes the list's right from 100 to 200
// and the box's left from 127 to 227. Extra height stretches both: 29 more takes their bottoms
// from 252 to 281 and from 254 to 283.
INSTANTIATE_TEST_SUITE_P(Sizes, LayoutResizeTest, testing::Values(
	Resize{"Wider", 450, 264, BRect(11, 11, 200, 252), BRect(227, 8, 440, 254)},
	Resize{"Taller", 350, 293, BRect(11, 11, 100, 281), BRect(127, 8, 340, 283)},
	// Below the limits the window stops at 350 x 235.
	Resize{"Smaller", 200, 100, BRect(11, 11, 100, 223), BRect(127, 8, 340, 225)}),
	[](const testing::TestParamInfo<Resize>& info) { return std::string(info.param.name); });

}	// namespace
}	// namespace lwtest

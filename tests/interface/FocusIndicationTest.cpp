// The focus indication of every control that takes the focus: a default and
// a plain button, a menu field and a list in a scroll view. The line that
// frames the control turns the keyboard navigation colour all round while
// the control is the focus view of the active window, and only then: Tab
// moves it from control to control, and it goes while another window is
// active. Snapshots of each focused control go to the build folder's
// screenshots/ for a look.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Button.h>
#include <ListItem.h>
#include <ListView.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <ScrollView.h>

#include "TestEnvironment.h"
#include "FocusRing.h"
#include "WidgetTestWindow.h"

using namespace widgettest;

namespace {

struct Control {
	const char* name;
	BView* focus;	// the view that takes the focus
	BRect ring;	// where the indication lies, in window coordinates
};

class FocusIndicationTest : public testing::Test {
protected:
	void SetUp() override
	{
		for (const char* text : {"file", "ftp", "http", "https"})
			fRows.push_back(std::make_unique<BStringItem>(text));
		fWindow = new RecordingWindow(BRect(40, 40, 340, 260), {});
		BButton* defaultButton = new BButton(BRect(10, 10, 100, 34), "default", "Default",
			nullptr);
		defaultButton->MakeDefault(true);
		BButton* plainButton = new BButton(BRect(110, 10, 200, 34), "plain", "Plain", nullptr);
		BMenu* menu = new BMenu("Menu");
		menu->AddItem(new BMenuItem("First", nullptr));
		BMenuField* field = new BMenuField(BRect(10, 50, 200, 80), "field", nullptr, menu);
		BListView* list = new BListView(BRect(12, 102, 150, 190), "list");
		for (auto& row : fRows)
			list->AddItem(row.get());
		BScrollView* scroll = new BScrollView("scroll", list, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0,
			false, true, B_FANCY_BORDER);
		for (BView* view : {(BView*)defaultButton, (BView*)plainButton, (BView*)field,
				(BView*)scroll})
			fWindow->AddChild(view);
		fWindow->Show();
		Idle();

		// The default button's indication is its inner frame, inside the dark
		// outer one; the scroll view's the line next to the list, inside its
		// etched outer line.
		Locked(fWindow, [&] {
			fControls = {
				{"default-button", defaultButton,
					defaultButton->ConvertToWindow(defaultButton->Bounds().InsetByCopy(1, 1))},
				{"plain-button", plainButton, plainButton->ConvertToWindow(plainButton->Bounds())},
				{"menu-field", field, field->ConvertToWindow(field->ButtonFrame())},
				{"list", list, scroll->ConvertToWindow(scroll->Bounds().InsetByCopy(1, 1))},
			};
		});
	}

	void TearDown() override { CloseAndWait(fWindow); }

	// The ring whole on the focused control (null: none) and not a pixel of
	// it on any other.
	void ExpectRingOnlyOn(const BView* focused, const std::string& when)
	{
		for (const Control& control : fControls) {
			int32 total = 0;
			int32 found = lwtest::FocusColoredOutline(fWindow, control.ring, &total);
			if (control.focus == focused)
				EXPECT_EQ(found, total) << control.name << " shows its whole ring " << when;
			else
				EXPECT_EQ(found, 0) << control.name << " shows no ring " << when;
		}
	}

	void Snapshot(const Control& control)
	{
		std::string folder = lwtest::BuildDirectory() + "/screenshots";
		std::filesystem::create_directories(folder);
		std::string path = folder + "/focus-" + control.name + ".png";
		EXPECT_EQ(HeadlessScreen::WriteWindowPNG(fWindow, path.c_str()), B_OK);
	}

	std::vector<std::unique_ptr<BStringItem>> fRows;
	RecordingWindow* fWindow = nullptr;
	std::vector<Control> fControls;
};

TEST_F(FocusIndicationTest, TabMovesTheRingFromControlToControl)
{
	ExpectRingOnlyOn(nullptr, "before anything has the focus");
	const char tab[] = {B_TAB, 0};
	for (size_t step = 0; step <= fControls.size(); step++) {
		const Control& control = fControls[step % fControls.size()];
		HeadlessScreen::TypeKey(tab);
		Idle();
		BView* focus = nullptr;
		Locked(fWindow, [&] { focus = fWindow->CurrentFocus(); });
		ASSERT_EQ(focus, control.focus) << "Tab " << step + 1;
		ExpectRingOnlyOn(control.focus, "after Tab " + std::to_string(step + 1));
		if (step < fControls.size())
			Snapshot(control);
	}

	// Taken away without going elsewhere, the focus leaves no ring.
	Locked(fWindow, [&] { fControls[0].focus->MakeFocus(false); });
	Idle();
	ExpectRingOnlyOn(nullptr, "once the focus is gone");
}

TEST_F(FocusIndicationTest, TheRingShowsOnlyWhileTheWindowIsActive)
{
	for (const Control& control : fControls) {
		Locked(fWindow, [&] { control.focus->MakeFocus(true); });
		Idle();
		ExpectRingOnlyOn(control.focus, "in the active window");

		// Another window, shown beside this one, takes the activation.
		BWindow* other = new BWindow(BRect(600, 400, 699, 499), "other", B_TITLED_WINDOW, 0);
		other->Show();
		Idle();
		EXPECT_FALSE(fWindow->IsActive());
		ExpectRingOnlyOn(nullptr, std::string("while another window is active, ") + control.name
			+ " still being the focus view");

		CloseAndWait(other);
		Idle();
		EXPECT_TRUE(fWindow->IsActive());
		ExpectRingOnlyOn(control.focus, "once the window is active again");
	}
}

}	// namespace

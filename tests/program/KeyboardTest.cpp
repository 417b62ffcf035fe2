// The program by keyboard alone: Alt+Q and Ctrl+Q quit it and Alt+W and
// Ctrl+W close its window, each saving the frame as the close box does; Tab
// shows the focus moving between the list and the menu field while the keys
// they use still reach them; Space and Enter press the about box's button.
#include <filesystem>
#include <string>

#include <Alert.h>
#include <Application.h>
#include <Button.h>
#include <DataIO.h>
#include <HeadlessScreen.h>
#include <ListView.h>
#include <Menu.h>
#include <MenuField.h>
#include <Message.h>
#include <ScrollView.h>

#include "FocusRing.h"
#include "ProgramFixture.h"
#include "TestEnvironment.h"

namespace lwtest {
namespace {

struct ClosingKey {
	const char* name;
	const char* bytes;
	uint32 modifiers;
};

void PrintTo(const ClosingKey& key, std::ostream* out)
{
	*out << key.name;
}

const ClosingKey kClosingKeys[] = {
	{"AltQ", "q", B_COMMAND_KEY},
	{"CtrlQ", "q", B_CONTROL_KEY},
	{"AltW", "w", B_COMMAND_KEY},
	{"CtrlW", "w", B_CONTROL_KEY},
};

class ClosingKeyTest : public ProgramFixture, public testing::WithParamInterface<ClosingKey> {};

TEST_P(ClosingKeyTest, EndsTheProgramWithTheFrameSaved)
{
	StartProgram();
	BRect moved;
	{
		ASSERT_TRUE(Window()->Lock());
		Window()->MoveTo(140, 90);
		Window()->ResizeTo(400, 280);
		moved = Window()->Frame();
		Window()->Unlock();
	}
	HeadlessScreen::TypeKey(GetParam().bytes, GetParam().modifiers);
	ASSERT_TRUE(WaitForProgramEnd()) << "the program still runs";
	EXPECT_EQ(be_app, nullptr);

	std::string bytes = ReadSettingsFile();
	BMessage saved;
	BMemoryIO stream(bytes.data(), bytes.size());
	ASSERT_EQ(saved.Unflatten(&stream), B_OK);
	BRect frame;
	ASSERT_EQ(saved.FindRect("winframe", &frame), B_OK);
	EXPECT_EQ(frame, moved);
}

INSTANTIATE_TEST_SUITE_P(Keys, ClosingKeyTest, testing::ValuesIn(kClosingKeys),
	[](const testing::TestParamInfo<ClosingKey>& info) { return std::string(info.param.name); });

class KeyboardTest : public ProgramFixture {
protected:
	// Whether the line that shows the focus has the keyboard navigation
	// colour all round (true) or nowhere (false); anything between fails.
	bool RingShown(BWindow* window, BRect ring, const char* control)
	{
		int32 total = 0;
		int32 found = FocusColoredOutline(window, ring, &total);
		EXPECT_TRUE(found == 0 || found == total)
			<< control << ": " << found << " of " << total << " pixels of its ring";
		return found == total;
	}

	// Where the list's and the menu field's focus rings lie.
	void FindRings()
	{
		ASSERT_TRUE(Window()->Lock());
		BView* scroll = List()->Parent();
		fListRing = scroll->ConvertToWindow(scroll->Bounds().InsetByCopy(1, 1));
		fFieldRing = MenuField()->ConvertToWindow(MenuField()->ButtonFrame());
		Window()->Unlock();
	}

	// The focus view is the named one, and each ring is shown or not.
	void ExpectFocus(const char* name, bool listRing, bool fieldRing)
	{
		EXPECT_EQ(Focus(), name);
		EXPECT_EQ(RingShown(Window(), fListRing, "list"), listRing) << "focus on " << name;
		EXPECT_EQ(RingShown(Window(), fFieldRing, "menu field"), fieldRing)
			<< "focus on " << name;
	}

	void Tab()
	{
		const char tab[] = {B_TAB, 0};
		HeadlessScreen::TypeKey(tab);
		ASSERT_TRUE(WaitForIdle());
	}

	std::string Focus()
	{
		if (!Window()->Lock()) {
			ADD_FAILURE() << "the window could not be locked";
			return "";
		}
		BView* focus = Window()->CurrentFocus();
		std::string name = focus != nullptr ? focus->Name() : "";
		Window()->Unlock();
		return name;
	}

	std::string ScreenshotPath(const char* name)
	{
		std::string folder = BuildDirectory() + "/screenshots";
		std::filesystem::create_directories(folder);
		return folder + "/" + name;
	}

	BRect fListRing;
	BRect fFieldRing;
};

// Tab goes from the list to the menu field, then to the background box,
// which shows nothing, and back to the list; the focused control shows its
// ring and only it. The keys the list and the menu field use still reach
// them.
TEST_F(KeyboardTest, TabShowsTheFocusMovingAndTheKeysFollowIt)
{
	StartProgram();
	FindRings();
	ExpectFocus("List", true, false);
	Tab();
	ExpectFocus("app dropdown", false, true);
	std::string shot = ScreenshotPath("program-focus-menu-field.png");
	EXPECT_EQ(HeadlessScreen::WriteWindowPNG(Window(), shot.c_str()), B_OK);

	// Space opens the menu, which takes the keys until Escape closes it.
	HeadlessScreen::TypeKey(" ");
	ASSERT_TRUE(WaitForIdle());
	EXPECT_NE(Menu()->Window(), nullptr) << "the menu is open";
	HeadlessScreen::TypeKey("\x1b");
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(Menu()->Window(), nullptr) << "the menu is closed";

	ExpectFocus("app dropdown", false, true);
	Tab();
	ExpectFocus("view", false, false);
	Tab();
	ExpectFocus("List", true, false);
	const char down[] = {B_DOWN_ARROW, 0};
	HeadlessScreen::TypeKey(down);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(SelectedRow(), 1);
}

BAlert* AboutBox()
{
	return be_app->CountWindows() == 2 ? dynamic_cast<BAlert*>(be_app->WindowLooperAt(1))
		: nullptr;
}

// The about box opens with its only button focused and showing its ring;
// Space or Enter presses it, the box closes and the program goes on.
TEST_F(KeyboardTest, SpaceOrEnterPressesTheAboutBoxsButton)
{
	StartProgram();
	for (char key : {B_SPACE, B_ENTER}) {
		const char f1[] = {B_FUNCTION_KEY, 0};
		HeadlessScreen::TypeKey(f1, 0, B_F1_KEY);
		ASSERT_TRUE(WaitUntil([] { return AboutBox() != nullptr; }));
		BAlert* about = AboutBox();
		BRect ring;
		{
			ASSERT_TRUE(about->Lock());
			BButton* button = about->ButtonAt(0);
			EXPECT_TRUE(button->IsFocus());
			ring = button->ConvertToWindow(button->Bounds().InsetByCopy(1, 1));
			about->Unlock();
		}
		EXPECT_TRUE(RingShown(about, ring, "the about box's button"));
		if (key == B_SPACE) {
			std::string shot = ScreenshotPath("program-about.png");
			EXPECT_EQ(HeadlessScreen::WriteWindowPNG(about, shot.c_str()), B_OK);
		}

		const char bytes[] = {key, 0};
		HeadlessScreen::TypeKey(bytes);
		ASSERT_TRUE(WaitUntil([] { return be_app->CountWindows() == 1; }))
			<< "key " << int(key) << " closes the about box";
		EXPECT_TRUE(ProgramRunning());
	}
	EXPECT_EQ(SelectedRow(), 0);
}

}	// namespace
}	// namespace lwtest

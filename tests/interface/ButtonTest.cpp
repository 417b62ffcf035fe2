// BButton and BControl: a click invokes once, a press released outside does
// not, a disabled button never does, Enter invokes a focused button, and
// the pressed look while the pointer is held on it.
#include <gtest/gtest.h>

#include <Button.h>

#include "WidgetTestWindow.h"

using namespace widgettest;

namespace {

// Drives a real button with simulated mouse and key input and counts the messages that reach its
// window. The fixture gives the same message code to the button and to the recording window, so an
// invocation shows up as a count. The last test needs no window and reads a button's state
// directly.
const uint32 kPressed = 'BTpr';

// Each test gets a fresh window and button; the button belongs to the window it was added to, so
// closing the window in TearDown disposes of both.
class ButtonTest : public testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new RecordingWindow(BRect(300, 300, 500, 400), {kPressed});
		fButton = new BButton(BRect(20, 20, 120, 44), "ok", "OK", new BMessage(kPressed));
		fWindow->AddChild(fButton);
		fWindow->Show();
		Idle();
	}

	void TearDown() override { CloseAndWait(fWindow); }

	// The button spans 20 to 120 by 20 to 44 in the window, so its own middle is (50, 12).
	BPoint Centre() { return OnScreen(fWindow, fButton, BPoint(50, 12)); }

	RecordingWindow* fWindow = nullptr;
	BButton* fButton = nullptr;
};

TEST_F(ButtonTest, ClickInvokesTheWindowOnce)
{
	HeadlessScreen::Click(Centre());
	ASSERT_TRUE(fWindow->WaitForCount(kPressed, 1));
	// Gives a second, unwanted message time to arrive before the exact count is checked.
	Idle();
	EXPECT_EQ(fWindow->Count(kPressed), 1u);
	BMessage message = fWindow->Received().front();
	int64 when = 0;
	EXPECT_EQ(message.FindInt64("when", &when), B_OK);
	EXPECT_GT(when, 0);
}

TEST_F(ButtonTest, HeldLooksPressedAndReleasingOutsideDoesNothing)
{
	// Window pixel (25, 40) is (5, 20) inside the button: on its face, near the lower left corner
	// and away from the middle.
	rgb_color before = HeadlessScreen::WindowPixel(fWindow, 25, 40);
	HeadlessScreen::MouseDown(Centre());
	Idle();
	int32 value = -1;
	Locked(fWindow, [&] { value = fButton->Value(); });
	EXPECT_EQ(value, B_CONTROL_ON);
	EXPECT_NE(HeadlessScreen::WindowPixel(fWindow, 25, 40), before) << "the face darkens";

	// The button's own bottom is at 24, so y 80 lies well below it.
	BPoint outside = OnScreen(fWindow, fButton, BPoint(50, 80));
	HeadlessScreen::MoveMouse(outside);
	Idle();
	Locked(fWindow, [&] { value = fButton->Value(); });
	EXPECT_EQ(value, B_CONTROL_OFF) << "out of the button it pops up";
	HeadlessScreen::MouseUp(outside);
	Idle();
	EXPECT_EQ(fWindow->Count(kPressed), 0u);
	EXPECT_EQ(HeadlessScreen::WindowPixel(fWindow, 25, 40), before);
}

TEST_F(ButtonTest, DisabledButtonIgnoresClicks)
{
	Locked(fWindow, [&] { fButton->SetEnabled(false); });
	HeadlessScreen::Click(Centre());
	Idle();
	EXPECT_EQ(fWindow->Count(kPressed), 0u);
	// Starts as B_OK so that the check passes only if Invoke itself returned an error.
	status_t status = B_OK;
	Locked(fWindow, [&] { status = fButton->Invoke(); });
	EXPECT_NE(status, B_OK);
}

TEST_F(ButtonTest, EnterInvokesTheFocusedButton)
{
	Locked(fWindow, [&] {
		fButton->MakeDefault(true);
		fButton->MakeFocus(true);
	});
	EXPECT_TRUE(fButton->IsDefault());
	const char enter[] = {B_ENTER, 0};
	HeadlessScreen::TypeKey(enter);
	ASSERT_TRUE(fWindow->WaitForCount(kPressed, 1));
}

TEST(Control, LabelValueAndEnabledState)
{
	BButton button(BRect(0, 0, 80, 24), "b", "Label", nullptr);
	EXPECT_STREQ(button.Label(), "Label");
	button.SetLabel("Other");
	EXPECT_STREQ(button.Label(), "Other");
	button.SetLabel(nullptr);
	// A null label is kept as null, not turned into an empty string.
	EXPECT_EQ(button.Label(), nullptr);
	EXPECT_EQ(button.Value(), B_CONTROL_OFF);
	button.SetValue(B_CONTROL_ON);
	EXPECT_EQ(button.Value(), B_CONTROL_ON);
	EXPECT_TRUE(button.IsEnabled());
	button.SetEnabled(false);
	EXPECT_FALSE(button.IsEnabled());
	EXPECT_NE(button.Invoke(), B_OK) << "no message and disabled";

	float width = 0;
	float height = 0;
	button.SetLabel("A much longer label than usual");
	button.GetPreferredSize(&width, &height);
	// The preferred width must leave room beyond the bare text.
	EXPECT_GT(width, button.StringWidth("A much longer label than usual"));
	EXPECT_GT(height, 0);
}

}	// namespace

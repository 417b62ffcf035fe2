// BAlert: Go returns at once, the alert is centred on the screen, and a
// press of a button (click, Space or Enter on the focused one, Escape)
// tells the invoker and closes the alert, which deletes itself.
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <unistd.h>

#include <gtest/gtest.h>

#include <Alert.h>
#include <Button.h>
#include <Invoker.h>
#include <Messenger.h>
#include <Screen.h>
#include <TextView.h>

#include "FocusRing.h"
#include "WidgetTestWindow.h"

using namespace widgettest;

namespace {

const uint32 kAnswer = 'ansr';

// The alert is gone once a messenger aimed at it no longer finds it.
bool WaitUntilGone(const BMessenger& messenger)
{
	bigtime_t deadline = system_time() + kTimeout;
	while (messenger.IsValid()) {
		if (system_time() > deadline)
			return false;
		usleep(2000);
	}
	return true;
}

BPoint ButtonCentre(BAlert* alert, int32 index)
{
	BButton* button = alert->ButtonAt(index);
	BPoint centre;
	Locked(alert, [&] {
		BRect bounds = button->Bounds();
		centre = button->ConvertToScreen(
			BPoint((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2));
	});
	return centre;
}

TEST(Alert, GoReturnsAtOnceAndAClickClosesIt)
{
	BAlert* alert = new BAlert("About Linkwright", "Linkwright 1.0.0\n\nChoose which application "
		"opens each kind of link.", "OK");
	BMessenger messenger(nullptr, alert);
	ASSERT_TRUE(messenger.IsValid());
	EXPECT_EQ(alert->CountButtons(), 1);
	EXPECT_STREQ(alert->ButtonAt(0)->Label(), "OK");
	EXPECT_EQ(alert->ButtonAt(1), nullptr);
	EXPECT_FALSE(alert->TextView()->IsEditable());
	EXPECT_STREQ(alert->TextView()->Text(),
		"Linkwright 1.0.0\n\nChoose which application opens each kind of link.");

	bigtime_t start = system_time();
	EXPECT_EQ(alert->Go(), -1);
	EXPECT_LT(system_time() - start, kTimeout) << "Go does not wait for the button";
	Idle();
	ASSERT_TRUE(messenger.IsValid()) << "the alert is up";

	BRect frame;
	Locked(alert, [&] { frame = alert->Frame(); });
	BRect screen = BScreen().Frame();
	EXPECT_LE(std::fabs((frame.left + frame.right) - (screen.left + screen.right)), 2);
	EXPECT_LE(std::fabs((frame.top + frame.bottom) - (screen.top + screen.bottom)), 2);
	EXPECT_TRUE(screen.Contains(frame));
	EXPECT_TRUE(alert->Flags() & B_NOT_RESIZABLE);
	// The message's text is drawn: dark pixels in the text view's area.
	BRect text;
	Locked(alert, [&] { text = alert->TextView()->ConvertToWindow(alert->TextView()->Bounds()); });
	int dark = 0;
	for (int32 y = int32(text.top); y <= int32(text.bottom); y++) {
		for (int32 x = int32(text.left); x <= int32(text.right); x++)
			dark += HeadlessScreen::WindowPixel(alert, x, y).red < 100 ? 1 : 0;
	}
	EXPECT_GT(dark, 50);
	if (const char* keep = getenv("LW_ALERT_PNG"))
		HeadlessScreen::WriteWindowPNG(alert, keep);

	HeadlessScreen::Click(ButtonCentre(alert, 0));
	EXPECT_TRUE(WaitUntilGone(messenger)) << "the alert closes and deletes itself";
}

TEST(Alert, EachRequestOpensItsOwnAlert)
{
	BAlert* first = new BAlert("About", "first", "OK");
	BAlert* second = new BAlert("About", "second", "OK");
	BMessenger firstMessenger(nullptr, first);
	BMessenger secondMessenger(nullptr, second);
	first->Go();
	second->Go();
	Idle();
	EXPECT_TRUE(firstMessenger.IsValid());
	EXPECT_TRUE(secondMessenger.IsValid());
	HeadlessScreen::Click(ButtonCentre(second, 0));
	ASSERT_TRUE(WaitUntilGone(secondMessenger));
	EXPECT_TRUE(firstMessenger.IsValid()) << "closing one leaves the other";
	HeadlessScreen::Click(ButtonCentre(first, 0));
	EXPECT_TRUE(WaitUntilGone(firstMessenger));
}

// The invoker hears which button it was, by click, by Enter (the last
// button) and by Escape (the first); an alert closed without a press, as
// its close box does, answers as Escape, so the caller is never left waiting.
TEST(Alert, InvokerLearnsWhichButton)
{
	RecordingWindow* window = new RecordingWindow(BRect(10, 10, 100, 100), {kAnswer});
	window->Show();
	Idle();

	const struct {
		const char* how;
		int32 expected;
	} presses[] = {{"click on the middle", 1}, {"enter", 2}, {"escape", 0}, {"close box", 0}};
	for (size_t i = 0; i < std::size(presses); i++) {
		BAlert* alert = new BAlert("Question", "Which one?", "Cancel", "Maybe", "Yes",
			B_WIDTH_FROM_WIDEST, B_WARNING_ALERT);
		BMessenger messenger(nullptr, alert);
		EXPECT_EQ(alert->Go(new BInvoker(new BMessage(kAnswer), window)), B_OK);
		Idle();
		if (i == 0) {
			HeadlessScreen::Click(ButtonCentre(alert, 1));
		} else if (i == 3) {
			HeadlessScreen::CloseWindow(alert);
		} else {
			const char key[] = {i == 1 ? char(B_ENTER) : char(B_ESCAPE), 0};
			HeadlessScreen::TypeKey(key);
		}
		ASSERT_TRUE(window->WaitForCount(kAnswer, i + 1)) << presses[i].how;
		int32 which = -1;
		EXPECT_EQ(window->Received().back().FindInt32("which", &which), B_OK);
		EXPECT_EQ(which, presses[i].expected) << presses[i].how;
		EXPECT_TRUE(WaitUntilGone(messenger)) << presses[i].how;
	}
	CloseAndWait(window);
}

// Space and Enter press the focused button: the default one, which has the
// focus when the alert shows, or the one that Tab or Shift-Tab moved it to.
// Only the focused button shows the focus ring, inside the default button's
// outer frame.
TEST(Alert, SpaceAndEnterPressTheFocusedButton)
{
	RecordingWindow* window = new RecordingWindow(BRect(10, 10, 100, 100), {kAnswer});
	window->Show();
	Idle();

	const struct {
		const char* how;
		int32 tabs;	// negative: Shift-Tab
		char key;
		int32 expected;
	} presses[] = {
		{"space at once", 0, B_SPACE, 2},
		{"enter at once", 0, B_ENTER, 2},
		{"tab round the end, space", 1, B_SPACE, 0},
		{"tab round the end, enter", 1, B_ENTER, 0},
		{"two tabs, space", 2, B_SPACE, 1},
		{"shift-tab, enter", -1, B_ENTER, 1},
	};
	for (size_t i = 0; i < std::size(presses); i++) {
		const auto& press = presses[i];
		BAlert* alert = new BAlert("Question", "Which one?", "Cancel", "Maybe", "Yes",
			B_WIDTH_FROM_WIDEST, B_WARNING_ALERT);
		BMessenger messenger(nullptr, alert);
		ASSERT_EQ(alert->Go(new BInvoker(new BMessage(kAnswer), window)), B_OK);
		Idle();
		const char tab[] = {B_TAB, 0};
		for (int32 step = 0; step < std::abs(press.tabs); step++)
			HeadlessScreen::TypeKey(tab, press.tabs < 0 ? B_SHIFT_KEY : 0);
		Idle();

		for (int32 button = 0; button < alert->CountButtons(); button++) {
			BRect ring;
			Locked(alert, [&] {
				BButton* view = alert->ButtonAt(button);
				ring = view->ConvertToWindow(view->Bounds().InsetByCopy(view->IsDefault() ? 1 : 0,
					view->IsDefault() ? 1 : 0));
			});
			int32 total = 0;
			int32 found = lwtest::FocusColoredOutline(alert, ring, &total);
			EXPECT_EQ(found, button == press.expected ? total : 0)
				<< press.how << ": the ring of button " << button;
		}

		const char key[] = {press.key, 0};
		HeadlessScreen::TypeKey(key);
		ASSERT_TRUE(window->WaitForCount(kAnswer, i + 1)) << press.how;
		int32 which = -1;
		EXPECT_EQ(window->Received().back().FindInt32("which", &which), B_OK);
		EXPECT_EQ(which, press.expected) << press.how;
		EXPECT_TRUE(WaitUntilGone(messenger)) << press.how;
	}
	CloseAndWait(window);
}

TEST(Alert, ButtonsSitInARowWithTheDefaultAtTheRight)
{
	BAlert* alert = new BAlert("Question", "Which one?", "Cancel", "Maybe", "Yes",
		B_WIDTH_FROM_WIDEST);
	BRect frames[3];
	for (int32 i = 0; i < 3; i++)
		frames[i] = alert->ButtonAt(i)->Frame();
	EXPECT_LT(frames[0].right, frames[1].left);
	EXPECT_LT(frames[1].right, frames[2].left);
	EXPECT_EQ(frames[0].Width(), frames[2].Width()) << "widths from the widest";
	EXPECT_EQ(frames[0].top, frames[2].top);
	EXPECT_TRUE(alert->ButtonAt(2)->IsDefault());
	EXPECT_FALSE(alert->ButtonAt(0)->IsDefault());
	EXPECT_GT(frames[0].top, alert->TextView()->Frame().bottom);
	EXPECT_EQ(alert->Type(), B_INFO_ALERT);
	delete alert;
}

// Without buttons Enter and Escape press nothing; they are handled as any
// other key, so the alert stays up and the screen still settles.
TEST(Alert, KeysOfAnAlertWithoutButtonsPressNothing)
{
	BAlert* alert = new BAlert("Notice", "No buttons at all.", nullptr);
	BMessenger messenger(nullptr, alert);
	EXPECT_EQ(alert->CountButtons(), 0);
	alert->Go();
	Idle();
	for (char key : {char(B_ENTER), char(B_ESCAPE)}) {
		const char bytes[] = {key, 0};
		HeadlessScreen::TypeKey(bytes);
		EXPECT_TRUE(HeadlessScreen::WaitForIdle(kTimeout)) << int(key);
	}
	EXPECT_TRUE(messenger.IsValid());
	HeadlessScreen::CloseWindow(alert);
	EXPECT_TRUE(WaitUntilGone(messenger));
}

}	// namespace

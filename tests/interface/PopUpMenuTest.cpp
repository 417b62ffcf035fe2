// A menu field and its pop-up menu on the headless screen: opening, choosing
// by pointer and keys, dismissing, highlighting, what an item with its own
// content draws, and the look of an open menu.
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Bitmap.h>
#include <HeadlessScreen.h>
#include <InterfaceDefs.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <Window.h>

#include "TestEnvironment.h"
#include "WidgetTestWindow.h"

namespace {

// In microseconds, so five seconds. It is the upper limit of a wait, which ends earlier once its
// condition holds.
const bigtime_t kTimeout = 5000000;
const uint32 kChoice = 'papp';

// Records the choice messages it is sent.
class ChoiceWindow : public BWindow {
public:
	ChoiceWindow()
		:
		BWindow(BRect(100, 100, 420, 340), "menus", B_TITLED_WINDOW, B_NOT_ZOOMABLE)
	{
	}

	// Runs in the window's own thread while the test waits in another, so the list is guarded by
	// fLock. Messages with another code go on to BWindow, which needs them for its own work.
	void MessageReceived(BMessage* message) override
	{
		if (message->what != kChoice) {
			BWindow::MessageReceived(message);
			return;
		}
		std::lock_guard<std::mutex> lock(fLock);
		fChoices.push_back(*message);
		fChanged.notify_all();
	}

	// Returns false when the time runs out. The condition is checked before waiting too, so a
	// choice that came in earlier counts. It is met by more than count choices as well, so tests
	// that need an exact number check the size afterwards.
	bool WaitForChoices(size_t count)
	{
		std::unique_lock<std::mutex> lock(fLock);
		return fChanged.wait_for(lock, std::chrono::microseconds(kTimeout),
			[&] { return fChoices.size() >= count; });
	}

	// Returns a copy, so the test can look through it without the lock while the window may be
	// adding more.
	std::vector<BMessage> Choices()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fChoices;
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<BMessage> fChoices;
};

// Stands in as a target other than the window. It keeps the command codes of the messages it gets,
// under a lock because they arrive in the looper's thread.
class RecordingHandler : public BHandler {
public:
	RecordingHandler() : BHandler("recorder") {}

	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		fCommands.push_back(message->what);
	}

	std::vector<uint32> Commands()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fCommands;
	}

private:
	std::mutex fLock;
	std::vector<uint32> fCommands;
};

// Draws as the program's application item does: a 16 x 16 icon one unit
// above the content location, the label 20 to the right with its baseline
// 4 above the bottom of the content area. It records where it drew.
class IconItem : public BMenuItem {
public:
	IconItem(const char* label, BMessage* message, rgb_color iconColor)
		:
		BMenuItem(label, message),
		fIcon(BRect(0, 0, 15, 15), B_CMAP8)
	{
		// BitsLength covers whole rows with any padding, so all bytes get the palette index of the
		// colour. A pixel is therefore found with BytesPerRow, not with the width of 16.
		std::vector<uint8> bits(fIcon.BitsLength(), index_for_color(iconColor));
		// One transparent pixel at (5, 4): the background must show there.
		bits[4 * fIcon.BytesPerRow() + 5] = B_TRANSPARENT_MAGIC_CMAP8;
		fIcon.SetBits(bits.data(), fIcon.BitsLength(), 0, B_CMAP8);
	}

	using BMenuItem::ContentLocation;

	// Written by DrawContent in the menu's coordinates; the test reads them once the open menu has
	// been drawn.
	BPoint iconPoint;
	BPoint labelPoint;
	float contentHeight = 0;

protected:
	void DrawContent() override
	{
		BMenu* menu = Menu();
		// With B_OP_OVER the transparent pixel of the icon leaves the background as it is. The
		// mode is not put back afterwards, and a test relies on that.
		menu->SetDrawingMode(B_OP_OVER);
		BPoint where = ContentLocation();
		where.y -= 1;
		menu->DrawBitmap(&fIcon, where);
		float width;
		GetContentSize(&width, &contentHeight);
		// Since where is already one unit up, - 3 here means 4 above the bottom of the content
		// area. For a location at y 3 and a height of 14, where.y is 2 and the baseline is 2 + 14
		// - 3 = 13, the same as 3 + 14 - 4.
		labelPoint = BPoint(where.x + 20, where.y + contentHeight - 3);
		iconPoint = where;
		menu->DrawString(Label(), labelPoint, nullptr);
	}

	void Highlight(bool on) override { BMenuItem::Highlight(on); }

private:
	BBitmap fIcon;
};

// Rounded to a whole pixel, since a centre can fall between two: edges at 1 and 4 give 2.5, which
// becomes 3.
BPoint Centre(BRect rect)
{
	return BPoint(std::round((rect.left + rect.right) / 2), std::round((rect.top + rect.bottom) / 2));
}

// Makes a new message on the heap at each call. The item it is given to becomes its owner, so two
// items must not share one.
BMessage* Choice(const char* app)
{
	BMessage* message = new BMessage(kChoice);
	message->AddString("type", "application/x-vnd.Be.URL.http");
	message->AddString("pref_app", app);
	return message;
}

// Compares channel by channel and leaves alpha out. The tolerance is inclusive: at 8, a red of 200
// matches 208 but not 209.
bool SameColor(rgb_color a, rgb_color b, int tolerance = 8)
{
	return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance
		&& std::abs(a.blue - b.blue) <= tolerance;
}

// Holds a window with one menu field. SetUp does not show the window, so a test can still change
// the menu without locking; after that come ShowWindow and OpenMenu. The entries have fixed
// indexes that the tests use: 0 None, 1 the separator, 2 Alpha, 3 Beta.
class PopUpMenuTest : public testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new ChoiceWindow;
		fMenu = new BMenu("None", B_ITEMS_IN_COLUMN);
		fMenu->SetRadioMode(true);
		fMenu->SetLabelFromMarked(true);
		BMenuItem* none = new BMenuItem("None", Choice("none"));
		none->SetMarked(true);
		fMenu->AddItem(none);
		fMenu->AddSeparatorItem();
		fMenu->AddItem(new BMenuItem("Alpha", Choice("application/x-vnd.alpha")));
		fMenu->AddItem(new BMenuItem("Beta", Choice("application/x-vnd.beta")));
		fField = new BMenuField(BRect(10, 120, 200, 150), "app dropdown", nullptr, fMenu,
			B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
		fWindow->AddChild(fField);
	}

	void TearDown() override
	{
		if (fWindow == nullptr)
			return;
		// A menu has a window only while it is open, and the tests use this throughout to tell. An
		// open menu must be closed first, because the field's window is blocked until then and
		// could not be locked below.
		if (fMenu->Window() != nullptr) {
			HeadlessScreen::TypeKey("\x1b");
			EXPECT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
		}
		fWindow->Lock();
		// Quit needs the lock held and deletes the window itself, along with the views in it, so
		// nothing else is deleted here.
		fWindow->Quit();
		EXPECT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	}

	void ShowWindow()
	{
		fWindow->Show();
		// A failed ASSERT returns from this helper only; the test that called it goes on.
		ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	}

	BRect ButtonOnScreen()
	{
		// Takes the window's lock, so it has to be called while the menu is closed.
		fWindow->Lock();
		BRect button = fField->ConvertToScreen(fField->ButtonFrame());
		fWindow->Unlock();
		return button;
	}

	// Clicks the field and returns the pop-up window, null when none opened.
	BWindow* OpenMenu()
	{
		HeadlessScreen::Click(Centre(ButtonOnScreen()));
		// ASSERT can't be used in a function that returns a value, so this is an EXPECT, and the
		// callers check the window they get.
		EXPECT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
		return fMenu->Window();
	}

	BRect ItemOnScreen(int32 index)
	{
		BRect frame;
		// An open menu sits in the pop-up's window, so this locks the pop-up and not the blocked
		// window of the field. When the menu is closed there is nothing to lock and the result is
		// a default BRect, so call this between OpenMenu and the closing.
		if (fMenu->LockLooper()) {
			frame = fMenu->ConvertToScreen(fMenu->ItemAt(index)->Frame());
			fMenu->UnlockLooper();
		}
		return frame;
	}

	// Checks the mark in the menu and the label on the field together, as they must agree. It
	// locks the field's window, so the menu has to be closed by then.
	void ExpectMarked(const char* label)
	{
		fWindow->Lock();
		BMenuItem* marked = fMenu->FindMarked();
		EXPECT_NE(marked, nullptr);
		// EXPECT_NE does not stop the function, so a null item must be kept from the next check.
		if (marked != nullptr) {
			EXPECT_STREQ(marked->Label(), label);
		}
		EXPECT_STREQ(fField->MenuItem()->Label(), label);
		fWindow->Unlock();
	}

	ChoiceWindow* fWindow = nullptr;
	BMenu* fMenu = nullptr;
	BMenuField* fField = nullptr;
};

}	// namespace

TEST_F(PopUpMenuTest, ClickOpensTheMenuBelowTheFieldAndEscapeClosesIt)
{
	ShowWindow();
	// In numbers: 100 + 10 = 110 across, and 100 + 120 + 1 = 221 down.
	BRect button = ButtonOnScreen();
	// The window's left-top + the field's, below the row the button leaves free.
	EXPECT_EQ(button.LeftTop(), BPoint(110, 221));

	BWindow* popup = OpenMenu();
	ASSERT_NE(popup, nullptr);
	EXPECT_EQ(popup->Type(), B_POPUP_WINDOW);
	EXPECT_FALSE(popup->IsHidden());
	BRect frame = popup->Frame();
	// The button's frame includes its bottom row, so the menu starts on the row after it, touching
	// the button without covering it.
	EXPECT_EQ(frame.LeftTop(), BPoint(button.left, button.bottom + 1));
	// The width is only a lower limit, as long entries may need more than the button; the height
	// below is exactly what the menu prefers.
	EXPECT_GE(frame.Width(), button.Width());
	float width = 0;
	float height = 0;
	fMenu->GetPreferredSize(&width, &height);
	EXPECT_EQ(frame.Height(), height);
	EXPECT_TRUE(fWindow->IsWaitingForPopup());

	// The open menu is on screen: its border is drawn where the window is.
	rgb_color border = HeadlessScreen::ScreenPixel(frame.left, frame.top + 5);
	// The colours must differ by more than 2 in at least one channel.
	EXPECT_FALSE(SameColor(border, ui_color(B_PANEL_BACKGROUND_COLOR), 2));

	HeadlessScreen::TypeKey("\x1b");
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	EXPECT_EQ(fMenu->Window(), nullptr);
	EXPECT_FALSE(fWindow->IsWaitingForPopup());
	EXPECT_TRUE(fWindow->Choices().empty());
	ExpectMarked("None");
}

TEST_F(PopUpMenuTest, ClickOnAnEntrySendsItsMessageToTheWindowAndMarksIt)
{
	ShowWindow();
	ASSERT_NE(OpenMenu(), nullptr);
	HeadlessScreen::Click(Centre(ItemOnScreen(3)));
	ASSERT_TRUE(fWindow->WaitForChoices(1));
	// The choice may be recorded before the pop-up is gone and the field redrawn, so the test
	// waits for both before it looks at them.
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));

	std::vector<BMessage> choices = fWindow->Choices();
	ASSERT_EQ(choices.size(), 1u);
	BString app;
	EXPECT_EQ(choices[0].FindString("pref_app", &app), B_OK);
	EXPECT_STREQ(app.String(), "application/x-vnd.beta");
	int32 index = -1;
	// Choice() puts in neither "index" nor "when"; they are added when the entry is invoked. The
	// index counts the separator, so Beta is 3.
	EXPECT_EQ(choices[0].FindInt32("index", &index), B_OK);
	EXPECT_EQ(index, 3);
	int64 when = 0;
	EXPECT_EQ(choices[0].FindInt64("when", &when), B_OK);
	EXPECT_GT(when, 0);
	EXPECT_EQ(fMenu->Window(), nullptr);
	ExpectMarked("Beta");

	// The item keeps its own message untouched for the next time.
	fWindow->Lock();
	// Shows that "when" was added to a copy: the message the item holds does not have it.
	EXPECT_FALSE(fMenu->ItemAt(3)->Message()->HasData("when", B_ANY_TYPE));
	fWindow->Unlock();
}

TEST_F(PopUpMenuTest, WindowHandlesNoMessageWhileItsMenuIsOpen)
{
	ShowWindow();
	ASSERT_NE(OpenMenu(), nullptr);
	// Has the same code as a real choice, so the window would record it at once if it handled
	// messages now.
	BMessage posted(kChoice);
	posted.AddString("pref_app", "posted while open");
	ASSERT_EQ(fWindow->PostMessage(&posted), B_OK);
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	EXPECT_TRUE(fWindow->Choices().empty());	// waits in the queue

	HeadlessScreen::TypeKey("\x1b");
	ASSERT_TRUE(fWindow->WaitForChoices(1));
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	std::vector<BMessage> choices = fWindow->Choices();
	// Exactly one: the posted message came through after the menu closed, and Escape added none of
	// its own.
	ASSERT_EQ(choices.size(), 1u);
	BString app;
	choices[0].FindString("pref_app", &app);
	EXPECT_STREQ(app.String(), "posted while open");
}

TEST_F(PopUpMenuTest, DismissingTheMenuSendsNothing)
{
	// The ways to dismiss are plain function pointers, so the lambdas can't capture anything and
	// get the two frames as arguments.
	struct Case {
		const char* name;
		void (*dismiss)(BRect menuFrame, BRect button);
	};
	const Case cases[] = {
		{"escape", [](BRect, BRect) { HeadlessScreen::TypeKey("\x1b"); }},
		{"click far outside", [](BRect, BRect) { HeadlessScreen::Click(BPoint(900, 700)); }},
		{"click just right of the menu",
			[](BRect menu, BRect) { HeadlessScreen::Click(BPoint(menu.right + 1, menu.top + 5)); }},
		{"click on the field again", [](BRect, BRect button) { HeadlessScreen::Click(Centre(button)); }},
	};
	ShowWindow();
	// Found while the window is free: it is blocked while the menu is open.
	BRect button = ButtonOnScreen();
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		BWindow* popup = OpenMenu();
		ASSERT_NE(popup, nullptr);
		// The menu's frame is read anew in each round, while the menu is open. Its right edge is
		// still part of it, so right + 1 in the third case is the first column outside.
		c.dismiss(popup->Frame(), button);
		ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
		// For the click on the field this also shows that the click which closes the menu does not
		// open it again.
		EXPECT_EQ(fMenu->Window(), nullptr);
		EXPECT_TRUE(fWindow->Choices().empty());
		ExpectMarked("None");
	}
}

TEST_F(PopUpMenuTest, ReleaseOnTheSeparatorOrADisabledEntryKeepsTheMenuOpen)
{
	BMenuItem* disabled = new BMenuItem("Disabled", Choice("application/x-vnd.disabled"));
	disabled->SetEnabled(false);
	fMenu->AddItem(disabled);
	ShowWindow();
	ASSERT_NE(OpenMenu(), nullptr);

	// 1 is the separator and 4 the disabled entry added above.
	for (int32 index : {1, 4}) {
		SCOPED_TRACE(index);
		HeadlessScreen::Click(Centre(ItemOnScreen(index)));
		ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
		EXPECT_NE(fMenu->Window(), nullptr);
	}
	// The menu that stayed open still works: Alpha can be chosen. The single choice counted below
	// shows that the two clicks before sent nothing.
	HeadlessScreen::Click(Centre(ItemOnScreen(2)));
	ASSERT_TRUE(fWindow->WaitForChoices(1));
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	EXPECT_EQ(fWindow->Choices().size(), 1u);
	ExpectMarked("Alpha");
}

TEST_F(PopUpMenuTest, ArrowKeysMoveTheHighlightAndEnterChooses)
{
	// The keys are the bytes the system uses: 0x1f for down, 0x1e for up, 0x1b for Escape. Enter
	// and space both choose.
	struct Case {
		std::vector<const char*> keys;
		const char* chosen;	// null: nothing is chosen, the menu is closed by Escape
	};
	// The highlight starts on the marked entry ("None"); the separator is
	// skipped; at either end it stays.
	const Case cases[] = {
		{{"\n"}, "None"},
		{{"\x1f", "\n"}, "Alpha"},
		{{"\x1f", "\x1f", "\x1f", "\x1f", "\n"}, "Beta"},
		{{"\x1f", "\x1f", "\x1e", "\n"}, "Alpha"},
		{{"\x1e", "\x1e", " "}, "None"},
		{{"\x1f", "\x1b"}, nullptr},
	};
	ShowWindow();
	// The window keeps its choices across the rounds, so the number expected grows by one with
	// each round that chooses.
	size_t expectedChoices = 0;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.chosen != nullptr ? c.chosen : "dismissed");
		// Each round must start from "None", whatever the last one chose. Marking an item from
		// code sends no message, so the count of choices is not affected.
		fWindow->Lock();
		fMenu->ItemAt(0)->SetMarked(true);
		fWindow->Unlock();
		ASSERT_NE(OpenMenu(), nullptr);
		// For down, down, up, Enter the highlight goes from None over the separator to Alpha, on
		// to Beta and back to Alpha, which is chosen. With four downs the last two have no effect,
		// as Beta is the last entry.
		for (const char* key : c.keys)
			HeadlessScreen::TypeKey(key);
		ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
		EXPECT_EQ(fMenu->Window(), nullptr);
		if (c.chosen == nullptr) {
			EXPECT_EQ(fWindow->Choices().size(), expectedChoices);
			continue;
		}
		ASSERT_TRUE(fWindow->WaitForChoices(++expectedChoices));
		ExpectMarked(c.chosen);
	}
}

// The pop-up shown during the press takes the rest of it, drag and release
// included, as an X pointer grab does.
TEST_F(PopUpMenuTest, PressOnTheFieldDragAndReleaseOnAnEntryChoosesIt)
{
	ShowWindow();
	// Found before the press, because the window is blocked once the menu is open.
	BPoint button = Centre(ButtonOnScreen());
	HeadlessScreen::MoveMouse(button);
	HeadlessScreen::MouseDown(button);
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	// The menu is open while the button is still held down; it does not wait for the release.
	ASSERT_NE(fMenu->Window(), nullptr);

	BPoint alpha = Centre(ItemOnScreen(2));
	// A stop halfway between the button and Alpha, so the pointer is dragged there and does not
	// jump.
	HeadlessScreen::MoveMouse(BPoint(alpha.x, (button.y + alpha.y) / 2));
	HeadlessScreen::MoveMouse(alpha);
	HeadlessScreen::MouseUp(alpha);
	ASSERT_TRUE(fWindow->WaitForChoices(1));
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	EXPECT_EQ(fMenu->Window(), nullptr);
	ExpectMarked("Alpha");
}

TEST_F(PopUpMenuTest, PointerHighlightsTheEntryUnderIt)
{
	ShowWindow();
	BWindow* popup = OpenMenu();
	ASSERT_NE(popup, nullptr);
	BMenuItem* none = fMenu->ItemAt(0);
	BMenuItem* alpha = fMenu->ItemAt(2);
	BMenuItem* beta = fMenu->ItemAt(3);
	EXPECT_TRUE(none->IsSelected());	// the marked entry, to start with

	const rgb_color selected = ui_color(B_MENU_SELECTION_BACKGROUND_COLOR);
	const rgb_color plain = ui_color(B_MENU_BACKGROUND_COLOR);
	// Reads a pixel near the right end and just below the top of the entry, away from the short
	// labels at the left, so it shows the background and no text.
	auto background = [&](BMenuItem* item) {
		BRect frame = item->Frame();	// the pop-up's coordinates are the menu's
		return HeadlessScreen::WindowPixel(popup, frame.right - 3, frame.top + 1);
	};

	HeadlessScreen::MoveMouse(Centre(ItemOnScreen(2)));
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	EXPECT_TRUE(alpha->IsSelected());
	EXPECT_FALSE(none->IsSelected());
	EXPECT_TRUE(SameColor(background(alpha), selected));
	EXPECT_TRUE(SameColor(background(none), plain));

	HeadlessScreen::MoveMouse(Centre(ItemOnScreen(3)));
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	EXPECT_FALSE(alpha->IsSelected());
	EXPECT_TRUE(beta->IsSelected());
	EXPECT_TRUE(SameColor(background(alpha), plain));
	EXPECT_TRUE(SameColor(background(beta), selected));

	// Off the menu nothing stays highlighted.
	HeadlessScreen::MoveMouse(BPoint(900, 700));
	// The point (900, 700) is well outside both the menu and the window, which ends at (420, 340).
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	EXPECT_FALSE(beta->IsSelected());
	EXPECT_TRUE(SameColor(background(beta), plain));
}

TEST_F(PopUpMenuTest, FocusedFieldOpensFromTheKeyboard)
{
	ShowWindow();
	fWindow->Lock();
	// Set once for all the rounds, so the field must still have the focus each time its menu has
	// been closed.
	fField->MakeFocus(true);
	fWindow->Unlock();
	for (const char* key : {" ", "\n", "\x1f"}) {
		// The keys can't be printed well, so a failure shows their codes: 32, 10 or 31.
		SCOPED_TRACE(static_cast<int>(key[0]));
		HeadlessScreen::TypeKey(key);
		ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
		ASSERT_NE(fMenu->Window(), nullptr);
		HeadlessScreen::TypeKey("\x1b");
		ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
		EXPECT_EQ(fMenu->Window(), nullptr);
	}
	HeadlessScreen::TypeKey("a");	// other keys do nothing
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	EXPECT_EQ(fMenu->Window(), nullptr);
	EXPECT_TRUE(fWindow->Choices().empty());
}

TEST_F(PopUpMenuTest, DisabledFieldDoesNotOpen)
{
	ShowWindow();
	// Disabling either the field or its menu is enough: IsEnabled is false for the field in both
	// rounds, and a click opens nothing.
	for (bool disableMenu : {false, true}) {
		SCOPED_TRACE(disableMenu ? "menu disabled" : "field disabled");
		fWindow->Lock();
		if (disableMenu)
			fMenu->SetEnabled(false);
		else
			fField->SetEnabled(false);
		EXPECT_FALSE(fField->IsEnabled());
		fWindow->Unlock();
		EXPECT_EQ(OpenMenu(), nullptr);
		fWindow->Lock();
		// Both are enabled again, whichever was off, so the second round tests the menu's state
		// alone.
		fField->SetEnabled(true);
		fMenu->SetEnabled(true);
		EXPECT_TRUE(fField->IsEnabled());
		fWindow->Unlock();
	}
	EXPECT_NE(OpenMenu(), nullptr);	// enabled again, it opens
}

TEST_F(PopUpMenuTest, EmptyMenuOpensAndCloses)
{
	// Deletes all four entries, the marked one included. No lock is taken because the window has
	// not been shown yet.
	fMenu->RemoveItems(0, fMenu->CountItems(), true);
	ShowWindow();
	EXPECT_STREQ(fField->MenuItem()->Label(), "None");	// the title: nothing is marked
	BWindow* popup = OpenMenu();
	ASSERT_NE(popup, nullptr);
	EXPECT_GT(popup->Frame().Height(), 2);
	HeadlessScreen::TypeKey("\n");	// nothing to choose
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	// Enter does not close a menu without entries, so it takes the click outside to do that.
	EXPECT_NE(fMenu->Window(), nullptr);
	HeadlessScreen::Click(BPoint(5, 5));
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	EXPECT_EQ(fMenu->Window(), nullptr);
	EXPECT_TRUE(fWindow->Choices().empty());
}

TEST_F(PopUpMenuTest, ItemsWithATargetSendThereInstead)
{
	RecordingHandler* handler = new RecordingHandler;
	// The handler has to belong to a looper before it can be a target, so it is added to the
	// window first. The window does not become its owner: the test removes and deletes it at the
	// end.
	fWindow->AddHandler(handler);
	EXPECT_EQ(fMenu->SetTargetForItems(handler), B_OK);
	ShowWindow();
	ASSERT_NE(OpenMenu(), nullptr);
	HeadlessScreen::Click(Centre(ItemOnScreen(2)));
	// Waits for the screen to be idle and not for a choice, since the window must not get one.
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	EXPECT_EQ(handler->Commands(), std::vector<uint32>{kChoice});
	EXPECT_TRUE(fWindow->Choices().empty());
	fWindow->Lock();
	fWindow->RemoveHandler(handler);
	fWindow->Unlock();
	delete handler;
}

TEST_F(PopUpMenuTest, ItemDrawsItsIconAndLabelFromItsContentLocation)
{
	const rgb_color iconColor = make_color(200, 30, 30);
	IconItem* icon = new IconItem("Browser", Choice("application/x-vnd.browser"), iconColor);
	fMenu->AddItem(icon);
	ShowWindow();
	// Checked before opening, so the B_OP_OVER seen later must come from the item's own drawing.
	EXPECT_EQ(fMenu->DrawingMode(), B_OP_COPY);
	BWindow* popup = OpenMenu();
	ASSERT_NE(popup, nullptr);

	// Asked for once the menu is open, when the item has its final place, to be compared with the
	// points the item recorded.
	BPoint location = icon->ContentLocation();
	EXPECT_EQ(icon->iconPoint, BPoint(location.x, location.y - 1));
	EXPECT_EQ(icon->labelPoint, BPoint(location.x + 20, location.y + icon->contentHeight - 4));
	// The drawing mode the item chose stays with the menu.
	EXPECT_EQ(fMenu->DrawingMode(), B_OP_OVER);

	// The icon has 8 bits per pixel, so the colour on screen is the palette entry picked for
	// iconColor, which need not be exactly (200, 30, 30).
	const rgb_color drawn = system_colors()->color_list[index_for_color(iconColor)];
	// The plain background applies to this entry, because the highlight starts on the marked
	// "None".
	const rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
	auto pixel = [&](float x, float y) { return HeadlessScreen::WindowPixel(popup, x, y); };
	BPoint corner = icon->iconPoint;
	// A 16 x 16 icon covers the offsets 0 to 15 in both directions, so its corners are at + 15.
	// The four checks after these look one pixel outside each side, at - 1 and + 16.
	EXPECT_TRUE(SameColor(pixel(corner.x, corner.y), drawn, 0));
	EXPECT_TRUE(SameColor(pixel(corner.x + 15, corner.y + 15), drawn, 0));
	EXPECT_TRUE(SameColor(pixel(corner.x + 15, corner.y), drawn, 0));
	EXPECT_FALSE(SameColor(pixel(corner.x - 1, corner.y), drawn));
	EXPECT_FALSE(SameColor(pixel(corner.x, corner.y - 1), drawn));
	EXPECT_FALSE(SameColor(pixel(corner.x + 16, corner.y + 8), drawn));
	EXPECT_FALSE(SameColor(pixel(corner.x + 8, corner.y + 16), drawn));
	// Over, not copy: the transparent pixel shows the item's background.
	EXPECT_TRUE(SameColor(pixel(corner.x + 5, corner.y + 4), background, 0));

	// The label's ink starts at x + 20 and lies above its baseline.
	font_height fontHeight;
	fMenu->GetFontHeight(&fontHeight);
	BPoint baseline = icon->labelPoint;
	int inkRight = 0;
	int inkBelow = 0;
	// Scans from the first column right of the icon to the end of the text, and from the font's
	// ascent above the baseline to 4 rows below it.
	for (float y = baseline.y - fontHeight.ascent; y <= baseline.y + 4; y++) {
		for (float x = corner.x + 16; x < baseline.x + fMenu->StringWidth("Browser"); x++) {
			// The wide tolerance of 40 skips the faint edges of smoothed text, so only clear ink
			// is counted.
			if (SameColor(pixel(x, y), background, 40))
				continue;
			// One pixel of play, as a letter's smoothed edge may reach slightly left of where the
			// text starts.
			EXPECT_GE(x, baseline.x - 1) << "ink left of the label at " << x << "," << y;
			if (y <= baseline.y)
				inkRight++;
			else
				inkBelow++;
		}
	}
	// Some ink must be found at all, or the checks inside the loop would pass without testing
	// anything.
	EXPECT_GT(inkRight, 20);
	EXPECT_EQ(inkBelow, 0);	// "Browser" has no descender
}

TEST_F(PopUpMenuTest, OpenMenuLooksAsRecorded)
{
	// With this and the icon entry, the picture holds a marked and highlighted entry, a separator,
	// plain entries, a disabled one and one that draws itself.
	BMenuItem* disabled = new BMenuItem("Disabled", Choice("application/x-vnd.disabled"));
	disabled->SetEnabled(false);
	fMenu->AddItem(disabled);
	fMenu->AddItem(new IconItem("Browser", Choice("application/x-vnd.browser"),
		make_color(40, 90, 200)));
	ShowWindow();
	BWindow* popup = OpenMenu();
	ASSERT_NE(popup, nullptr);

	std::string folder = lwtest::MakeTemporaryFolder("menu");
	std::string shot = folder + "/open-menu.png";
	// The pop-up is written alone, without the rest of the screen, and this is the picture
	// compared with the recorded one; the second is not compared.
	ASSERT_EQ(HeadlessScreen::WriteWindowPNG(popup, shot.c_str()), B_OK);
	// The whole screen too, for a look at the menu below its field.
	ASSERT_EQ(HeadlessScreen::WriteScreenPNG((folder + "/screen.png").c_str()), B_OK);
	// Text may be smoothed a little differently; everything else is exact.
	widgettest::ExpectMatchesGolden(shot, "PopUpMenuTest_OpenMenu", 48, 0.01);
}

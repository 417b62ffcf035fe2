// BWindow on the headless display: input reaching the right view, the focus,
// pointer capture, pop-up windows, the close box, redrawing only what is
// invalid, F1, pixels on the screen and a golden snapshot.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <Application.h>
#include <Bitmap.h>
#include <HeadlessScreen.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include "TestEnvironment.h"
#include "WidgetTestWindow.h"

namespace {

const bigtime_t kTimeout = 5000000;

struct Event {
	std::string what;
	BPoint where;
	std::string bytes;
};

// Records its input and its drawing, under a mutex since the test reads
// while the window's thread writes.
class RecordingView : public BView {
public:
	RecordingView(BRect frame, const char* name, rgb_color color, uint32 mode = B_FOLLOW_NONE)
		:
		BView(frame, name, mode, B_WILL_DRAW)
	{
		SetViewColor(color);
	}

	void MouseDown(BPoint where) override
	{
		Record("down", where);
		if (fCapture)
			SetMouseEventMask(B_POINTER_EVENTS);
	}
	void MouseUp(BPoint where) override { Record("up", where); }
	void MouseMoved(BPoint where, uint32 transit, const BMessage*) override
	{
		const char* kTransits[] = {"entered", "inside", "exited", "outside"};
		Record(kTransits[transit], where);
	}
	void KeyDown(const char* bytes, int32) override { Record("key", BPoint(), bytes); }
	void Draw(BRect update) override
	{
		std::lock_guard<std::mutex> guard(fLock);
		fDraws.push_back(update);
	}

	std::vector<Event> Events()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fEvents;
	}
	std::vector<BRect> Draws()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fDraws;
	}
	void Clear()
	{
		std::lock_guard<std::mutex> guard(fLock);
		fEvents.clear();
		fDraws.clear();
	}

	bool fCapture = false;

private:
	void Record(const char* what, BPoint where, const char* bytes = "")
	{
		std::lock_guard<std::mutex> guard(fLock);
		fEvents.push_back(Event{what, where, bytes});
	}

	std::mutex fLock;
	std::vector<Event> fEvents;
	std::vector<BRect> fDraws;
};

// Reports QuitRequested calls and its own destruction to the test.
class ClosingWindow : public BWindow {
public:
	ClosingWindow(BRect frame, std::atomic<int32>* asked, std::atomic<bool>* deleted)
		:
		BWindow(frame, "closing", B_TITLED_WINDOW, B_NOT_ZOOMABLE),
		fAsked(asked),
		fDeleted(deleted)
	{
	}
	~ClosingWindow() override { *fDeleted = true; }
	bool QuitRequested() override
	{
		(*fAsked)++;
		return fGrant;
	}

	std::atomic<bool> fGrant{false};

private:
	std::atomic<int32>* fAsked;
	std::atomic<bool>* fDeleted;
};

const rgb_color kRed = {255, 0, 0, 255};
const rgb_color kGreen = {0, 160, 0, 255};
const rgb_color kBlue = {0, 0, 255, 255};

class WindowTest : public testing::Test {
protected:
	void TearDown() override
	{
		for (BWindow* window : fWindows) {
			if (window->Lock())
				window->Quit();
		}
		EXPECT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	}

	BWindow* Show(BWindow* window)
	{
		fWindows.push_back(window);
		window->Show();
		EXPECT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
		return window;
	}

	std::vector<BWindow*> fWindows;
};

bool Near(rgb_color a, rgb_color b, int32 tolerance = 0)
{
	return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance
		&& std::abs(a.blue - b.blue) <= tolerance;
}

}	// namespace

TEST_F(WindowTest, PointerEventsReachTheViewUnderThePointer)
{
	BWindow* window = new BWindow(BRect(100, 100, 299, 199), "pointer", B_TITLED_WINDOW, 0);
	RecordingView* left = new RecordingView(BRect(0, 0, 99, 99), "left", kRed);
	RecordingView* right = new RecordingView(BRect(100, 0, 199, 99), "right", kGreen);
	RecordingView* inner = new RecordingView(BRect(10, 10, 29, 29), "inner", kBlue);
	window->AddChild(left);
	window->AddChild(right);
	right->AddChild(inner);
	Show(window);

	HeadlessScreen::Click(BPoint(150, 120));	// left view, at (50, 20)
	HeadlessScreen::Click(BPoint(215, 115));	// the inner view, on top of right
	HeadlessScreen::Click(BPoint(260, 150));	// right view
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));

	auto downs = [](RecordingView* view) {
		std::vector<BPoint> points;
		for (const Event& event : view->Events()) {
			if (event.what == "down")
				points.push_back(event.where);
		}
		return points;
	};
	EXPECT_EQ(downs(left), std::vector<BPoint>{BPoint(50, 20)});
	EXPECT_EQ(downs(inner), std::vector<BPoint>{BPoint(5, 5)});
	EXPECT_EQ(downs(right), std::vector<BPoint>{BPoint(60, 50)});

	// Moving from one view to another: exited, then entered.
	left->Clear();
	right->Clear();
	HeadlessScreen::MoveMouse(BPoint(120, 180));
	HeadlessScreen::MoveMouse(BPoint(121, 180));
	HeadlessScreen::MoveMouse(BPoint(290, 180));
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	std::vector<Event> leftEvents = left->Events();
	ASSERT_EQ(leftEvents.size(), 3u);
	EXPECT_EQ(leftEvents[0].what, "entered");
	EXPECT_EQ(leftEvents[1].what, "inside");
	EXPECT_EQ(leftEvents[2].what, "exited");
	ASSERT_FALSE(right->Events().empty());
	EXPECT_EQ(right->Events().back().what, "entered");
	EXPECT_EQ(right->Events().back().where, BPoint(90, 80));
}

TEST_F(WindowTest, KeysGoToTheFocusViewOfTheActiveWindow)
{
	BWindow* back = new BWindow(BRect(0, 0, 99, 99), "back", B_TITLED_WINDOW, 0);
	RecordingView* backView = new RecordingView(BRect(0, 0, 99, 99), "back view", kRed);
	back->AddChild(backView);
	backView->MakeFocus(true);
	BWindow* front = new BWindow(BRect(200, 0, 299, 99), "front", B_TITLED_WINDOW, 0);
	RecordingView* first = new RecordingView(BRect(0, 0, 49, 99), "first", kGreen);
	RecordingView* second = new RecordingView(BRect(50, 0, 99, 99), "second", kBlue);
	front->AddChild(first);
	front->AddChild(second);
	Show(back);
	Show(front);
	EXPECT_TRUE(front->IsActive());
	EXPECT_FALSE(back->IsActive());

	HeadlessScreen::TypeKey("a");	// no focus view yet: dropped
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	front->Lock();
	second->MakeFocus(true);
	front->Unlock();
	HeadlessScreen::TypeKey("b");
	HeadlessScreen::TypeKey("\xc3\xa9");
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	EXPECT_TRUE(first->Events().empty());
	std::vector<Event> keys = second->Events();
	ASSERT_EQ(keys.size(), 2u);
	EXPECT_EQ(keys[0].bytes, "b");
	EXPECT_EQ(keys[1].bytes, "\xc3\xa9");

	// A click on the back window activates it; keys follow.
	HeadlessScreen::Click(BPoint(50, 50));
	HeadlessScreen::TypeKey("c");
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	EXPECT_TRUE(back->IsActive());
	EXPECT_FALSE(front->IsActive());
	ASSERT_FALSE(backView->Events().empty());
	EXPECT_EQ(backView->Events().back().bytes, "c");
}

TEST_F(WindowTest, TabMovesTheFocusAmongNavigableViews)
{
	BWindow* window = new BWindow(BRect(0, 0, 199, 99), "tab", B_TITLED_WINDOW, 0);
	RecordingView* first = new RecordingView(BRect(0, 0, 49, 49), "first", kRed);
	RecordingView* plain = new RecordingView(BRect(50, 0, 99, 49), "plain", kGreen);
	RecordingView* group = new RecordingView(BRect(100, 0, 199, 99), "group", kBlue);
	RecordingView* nested = new RecordingView(BRect(0, 0, 20, 20), "nested", kRed);
	RecordingView* hidden = new RecordingView(BRect(0, 50, 49, 99), "hidden", kRed);
	for (RecordingView* view : {first, nested, hidden})
		view->SetFlags(view->Flags() | B_NAVIGABLE);
	window->AddChild(first);
	window->AddChild(plain);
	window->AddChild(group);
	group->AddChild(nested);
	window->AddChild(hidden);
	hidden->Hide();
	Show(window);

	const struct {
		uint32 modifiers;
		BView* focus;
	} kSteps[] = {
		{0, first},
		{0, nested},
		{0, first},	// round the end, past the plain and the hidden view
		{B_SHIFT_KEY, nested},
		{B_SHIFT_KEY, first},
	};
	for (const auto& step : kSteps) {
		HeadlessScreen::TypeKey("\t", step.modifiers);
		ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
		window->Lock();
		BView* focus = window->CurrentFocus();
		window->Unlock();
		EXPECT_EQ(focus, step.focus) << (focus != nullptr ? focus->Name() : "none");
	}
	EXPECT_TRUE(first->Events().empty());	// Tab itself reaches no view
	HeadlessScreen::TypeKey("\t", B_CONTROL_KEY);	// a chord is the focus view's
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	ASSERT_EQ(first->Events().size(), 1u);
	EXPECT_EQ(first->Events()[0].bytes, "\t");
}

TEST_F(WindowTest, CapturedPointerStaysWithTheViewUntilRelease)
{
	BWindow* window = new BWindow(BRect(0, 0, 199, 99), "capture", B_TITLED_WINDOW, 0);
	RecordingView* grabber = new RecordingView(BRect(0, 0, 49, 49), "grabber", kRed);
	RecordingView* other = new RecordingView(BRect(100, 0, 199, 99), "other", kGreen);
	grabber->fCapture = true;
	window->AddChild(grabber);
	window->AddChild(other);
	Show(window);

	HeadlessScreen::MouseDown(BPoint(10, 10));
	HeadlessScreen::MoveMouse(BPoint(150, 50));	// over the other view
	HeadlessScreen::MouseUp(BPoint(150, 60));
	HeadlessScreen::MoveMouse(BPoint(151, 60));	// released: no longer captured
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));

	std::vector<std::string> seen;
	for (const Event& event : grabber->Events())
		seen.push_back(event.what);
	// Once released, the next move finds the pointer over the other view.
	EXPECT_EQ(seen,
		(std::vector<std::string>{"entered", "down", "outside", "outside", "up", "exited"}));
	EXPECT_EQ(grabber->Events()[4].where, BPoint(150, 60));
	ASSERT_FALSE(other->Events().empty());
	EXPECT_EQ(other->Events().front().what, "entered");
	EXPECT_EQ(other->Events().front().where, BPoint(51, 60));
	for (const Event& event : other->Events())
		EXPECT_NE(event.what, "up");
}

TEST_F(WindowTest, PopUpWindowTakesEveryPointerEvent)
{
	BWindow* window = new BWindow(BRect(0, 0, 299, 299), "owner", B_TITLED_WINDOW, 0);
	RecordingView* below = new RecordingView(BRect(0, 0, 299, 299), "below", kRed);
	window->AddChild(below);
	Show(window);
	BWindow* popup = new BWindow(BRect(50, 50, 149, 99), "popup", B_POPUP_WINDOW, 0);
	RecordingView* menu = new RecordingView(BRect(0, 0, 99, 49), "menu", kBlue);
	popup->AddChild(menu);
	menu->MakeFocus(true);
	Show(popup);

	HeadlessScreen::Click(BPoint(60, 60));	// inside the pop-up
	HeadlessScreen::Click(BPoint(250, 250));	// outside it, over the owner
	HeadlessScreen::TypeKey("x");
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	std::vector<BPoint> downs;
	for (const Event& event : menu->Events()) {
		if (event.what == "down")
			downs.push_back(event.where);
	}
	EXPECT_EQ(downs, (std::vector<BPoint>{BPoint(10, 10), BPoint(200, 200)}));
	EXPECT_EQ(menu->Events().back().bytes, "x");
	for (const Event& event : below->Events())
		EXPECT_NE(event.what, "down");
	EXPECT_TRUE(window->IsActive());	// a pop-up does not take activation
}

TEST_F(WindowTest, CloseBoxAsksQuitRequestedAndQuitDeletesTheWindow)
{
	std::atomic<int32> asked{0};
	std::atomic<bool> deleted{false};
	ClosingWindow* window = new ClosingWindow(BRect(10, 10, 109, 109), &asked, &deleted);
	window->Show();
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));

	HeadlessScreen::CloseWindow(window);	// refused
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	EXPECT_EQ(asked, 1);
	EXPECT_FALSE(deleted);
	EXPECT_FALSE(window->IsHidden());

	window->fGrant = true;
	HeadlessScreen::CloseWindow(window);
	bigtime_t deadline = system_time() + kTimeout;
	while (!deleted && system_time() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	EXPECT_TRUE(deleted);
	EXPECT_EQ(asked, 2);
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	// Gone from the screen too.
	EXPECT_TRUE(Near(HeadlessScreen::ScreenPixel(50, 50), make_color(51, 102, 152)));
}

TEST_F(WindowTest, InvalidateRedrawsOnlyTheInvalidArea)
{
	BWindow* window = new BWindow(BRect(0, 0, 199, 99), "redraw", B_TITLED_WINDOW, 0);
	RecordingView* left = new RecordingView(BRect(0, 0, 99, 99), "left", kRed);
	RecordingView* right = new RecordingView(BRect(100, 0, 199, 99), "right", kGreen);
	window->AddChild(left);
	window->AddChild(right);
	Show(window);
	EXPECT_EQ(left->Draws().size(), 1u);
	EXPECT_EQ(right->Draws().size(), 1u);
	EXPECT_EQ(left->Draws()[0], BRect(0, 0, 99, 99));

	left->Clear();
	right->Clear();
	window->Lock();
	left->Invalidate(BRect(10, 20, 30, 40));
	left->Invalidate(BRect(50, 50, 60, 60));	// joins the first: one pass
	left->SetHighColor(kBlue);	// does not invalidate by itself
	window->Unlock();
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	EXPECT_EQ(left->Draws(), std::vector<BRect>{BRect(10, 20, 60, 60)});
	EXPECT_TRUE(right->Draws().empty());

	// A view colour change redraws that view alone, and the pixels show it.
	right->Clear();
	window->Lock();
	right->SetViewColor(kBlue);
	window->Unlock();
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	EXPECT_EQ(right->Draws(), std::vector<BRect>{BRect(0, 0, 99, 99)});
	EXPECT_TRUE(Near(HeadlessScreen::WindowPixel(window, 150, 50), kBlue));
	EXPECT_TRUE(Near(HeadlessScreen::WindowPixel(window, 50, 50), kRed));
}

TEST_F(WindowTest, DrawingOutsideDrawIsIgnored)
{
	BWindow* window = new BWindow(BRect(0, 0, 49, 49), "outside draw", B_TITLED_WINDOW, 0);
	RecordingView* view = new RecordingView(BRect(0, 0, 49, 49), "view", kRed);
	window->AddChild(view);
	Show(window);
	window->Lock();
	view->SetHighColor(kBlue);
	view->FillRect(view->Bounds());
	window->UpdateIfNeeded();
	window->Unlock();
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	EXPECT_TRUE(Near(HeadlessScreen::WindowPixel(window, 10, 10), kRed));
}

TEST_F(WindowTest, FrameAndPixelsOnTheScreen)
{
	BWindow* window = new BWindow(BRect(100, 50, 139, 69), "frame", B_TITLED_WINDOW, 0);
	window->AddChild(new RecordingView(BRect(0, 0, 39, 19), "view", kGreen, B_FOLLOW_ALL_SIDES));
	Show(window);
	EXPECT_EQ(BScreen(window).Frame(), BRect(0, 0, 1023, 767));
	EXPECT_EQ(HeadlessScreen::Frame(), BRect(0, 0, 1023, 767));
	EXPECT_TRUE(Near(HeadlessScreen::ScreenPixel(100, 50), kGreen));
	EXPECT_TRUE(Near(HeadlessScreen::ScreenPixel(139, 69), kGreen));	// right and bottom inclusive
	EXPECT_FALSE(Near(HeadlessScreen::ScreenPixel(140, 69), kGreen));
	EXPECT_FALSE(Near(HeadlessScreen::ScreenPixel(99, 50), kGreen));

	window->Lock();
	window->MoveTo(300, 400);
	window->ResizeTo(59, 29);
	window->Unlock();
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	EXPECT_EQ(window->Frame(), BRect(300, 400, 359, 429));
	EXPECT_TRUE(Near(HeadlessScreen::ScreenPixel(359, 429), kGreen));
	EXPECT_FALSE(Near(HeadlessScreen::ScreenPixel(100, 50), kGreen));

	// The window system resizing the window takes the same road, clamped.
	window->Lock();
	window->SetSizeLimits(50, 100, 20, 100);
	window->Unlock();
	BMessage resized(B_WINDOW_RESIZED);
	resized.AddFloat("width", 500);
	resized.AddFloat("height", 25);
	window->PostMessage(&resized);
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	EXPECT_EQ(window->Frame(), BRect(300, 400, 400, 425));
	BView* view = window->FindView("view");
	ASSERT_NE(view, nullptr);
	window->Lock();
	EXPECT_EQ(view->Frame(), BRect(0, 0, 100, 25));
	window->Unlock();

	// A move reported by the window system is held to MoveTo's rules: a place
	// that is not a number is none, and one however far keeps the size.
	const BPoint kMoves[] = {BPoint(NAN, 10), BPoint(1e30f, -1e30f)};
	for (BPoint move : kMoves) {
		BMessage moved(B_WINDOW_MOVED);
		moved.AddPoint("where", move);
		window->PostMessage(&moved);
		ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
		BRect frame = window->Frame();
		EXPECT_EQ(frame.Width(), 100) << move.x << ", " << move.y;
		EXPECT_EQ(frame.Height(), 25) << move.x << ", " << move.y;
	}
	EXPECT_GT(window->Frame().left, 100000);
}

namespace {

// Remembers whether the application was asked for its about box.
class AboutApplication : public BApplication {
public:
	AboutApplication()
		:
		BApplication("application/x-vnd.linkwright-test-about")
	{
	}
	void AboutRequested() override { fAsked = true; }

	std::atomic<bool> fAsked{false};
};

}	// namespace

TEST_F(WindowTest, F1AsksTheApplicationForItsAboutBox)
{
	AboutApplication application;
	std::thread loop([&application] { application.Run(); });
	BWindow* window = new BWindow(BRect(0, 0, 99, 99), "help", B_TITLED_WINDOW, 0);
	RecordingView* view = new RecordingView(BRect(0, 0, 99, 99), "view", kRed);
	window->AddChild(view);
	view->MakeFocus(true);
	Show(window);
	const char kFunctionKey[] = {B_FUNCTION_KEY, 0};
	HeadlessScreen::TypeKey(kFunctionKey, 0, B_F1_KEY);
	bigtime_t deadline = system_time() + kTimeout;
	while (!application.fAsked && system_time() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	EXPECT_TRUE(application.fAsked);
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	EXPECT_TRUE(view->Events().empty());	// the view never saw F1

	// Quitting the application quits its windows.
	fWindows.clear();
	application.PostMessage(B_QUIT_REQUESTED);
	loop.join();
	EXPECT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
}

namespace {

const uint32 kSettle = 'setl';

// Counts the requests to quit, refusing them until told to grant, and the
// settling messages that the test posts behind each key.
class QuitCountingApplication : public BApplication {
public:
	QuitCountingApplication()
		:
		BApplication("application/x-vnd.linkwright-test-keys")
	{
	}
	bool QuitRequested() override
	{
		fAsked++;
		return fGrant && BApplication::QuitRequested();
	}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == kSettle) {
			fSettled++;
			return;
		}
		BApplication::MessageReceived(message);
	}

	// Once the windows are idle, whatever they posted to the application
	// lies in its queue before a message posted now; true once that one is
	// handled.
	bool Settle()
	{
		int32 target = fSettled + 1;
		PostMessage(kSettle);
		bigtime_t deadline = system_time() + kTimeout;
		while (fSettled < target && system_time() < deadline)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		return fSettled >= target;
	}

	std::atomic<int32> fAsked{0};
	std::atomic<int32> fSettled{0};
	std::atomic<bool> fGrant{false};
};

}	// namespace

// Alt (B_COMMAND_KEY) or Ctrl with Q asks the application to quit, with W
// the window to close, through its QuitRequested as the close box does;
// Shift and Caps Lock change nothing. Every other chord and the plain
// letters are the focus view's, and in a pop-up menu the letters stay the
// menu's whatever is held.
TEST_F(WindowTest, AltOrCtrlWithQAsksToQuitAndWithWToClose)
{
	QuitCountingApplication* application = new QuitCountingApplication;
	std::thread loop([application] { application->Run(); });
	std::atomic<int32> windowAsked{0};
	std::atomic<bool> deleted{false};
	ClosingWindow* window = new ClosingWindow(BRect(0, 0, 99, 99), &windowAsked, &deleted);
	RecordingView* view = new RecordingView(BRect(0, 0, 99, 99), "view", kRed);
	window->AddChild(view);
	view->MakeFocus(true);
	Show(window);
	BWindow* popup = new BWindow(BRect(150, 150, 249, 199), "popup", B_POPUP_WINDOW, 0);
	RecordingView* menu = new RecordingView(BRect(0, 0, 99, 49), "menu", kBlue);
	popup->AddChild(menu);
	menu->MakeFocus(true);

	const struct {
		const char* bytes;
		uint32 modifiers;
		bool inPopup;
		int32 applicationAsked;
		int32 windowAsked;
	} kKeys[] = {
		{"q", B_COMMAND_KEY, false, 1, 0},
		{"q", B_CONTROL_KEY, false, 1, 0},
		{"Q", B_COMMAND_KEY | B_SHIFT_KEY, false, 1, 0},
		{"Q", B_CONTROL_KEY | B_CAPS_LOCK, false, 1, 0},
		{"w", B_COMMAND_KEY, false, 0, 1},
		{"w", B_CONTROL_KEY, false, 0, 1},
		{"W", B_CONTROL_KEY | B_SHIFT_KEY, false, 0, 1},
		{"q", 0, false, 0, 0},
		{"w", B_SHIFT_KEY, false, 0, 0},
		{"q", B_OPTION_KEY, false, 0, 0},
		{"w", B_COMMAND_KEY | B_CONTROL_KEY, false, 0, 0},
		{"x", B_COMMAND_KEY, false, 0, 0},
		{"q", B_COMMAND_KEY, true, 0, 0},
		{"q", B_CONTROL_KEY, true, 0, 0},
		{"w", B_COMMAND_KEY, true, 0, 0},
		{"w", B_CONTROL_KEY, true, 0, 0},
	};
	for (const auto& key : kKeys) {
		if (key.inPopup && popup->IsHidden())
			Show(popup);
		RecordingView* focus = key.inPopup ? menu : view;
		int32 applicationBefore = application->fAsked;
		int32 windowBefore = windowAsked;
		size_t eventsBefore = focus->Events().size();
		HeadlessScreen::TypeKey(key.bytes, key.modifiers);
		ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
		ASSERT_TRUE(application->Settle());

		std::string name = std::string(key.bytes) + " with modifiers "
			+ std::to_string(key.modifiers) + (key.inPopup ? " in the pop-up" : "");
		EXPECT_EQ(application->fAsked - applicationBefore, key.applicationAsked) << name;
		EXPECT_EQ(windowAsked - windowBefore, key.windowAsked) << name;
		bool shortcut = key.applicationAsked + key.windowAsked > 0;
		EXPECT_EQ(focus->Events().size() - eventsBefore, shortcut ? 0u : 1u) << name;
		if (!shortcut && focus->Events().size() > eventsBefore) {
			EXPECT_EQ(focus->Events().back().bytes, key.bytes) << name;
		}
	}
	EXPECT_FALSE(deleted) << "the window refused every request to close";
	EXPECT_FALSE(popup->IsHidden()) << "the pop-up stayed open";

	// Granted at last, the request quits the windows and the application.
	fWindows.clear();
	window->fGrant = true;
	application->fGrant = true;
	application->PostMessage(B_QUIT_REQUESTED);
	bigtime_t deadline = system_time() + kTimeout;
	while (!deleted && system_time() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	ASSERT_TRUE(deleted) << "the application did not quit";
	loop.join();
	delete application;
	EXPECT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
}

// Waiting with no time limit must not overflow into a deadline already past.
TEST_F(WindowTest, WaitingForIdleWithoutALimitWaits)
{
	Show(new BWindow(BRect(0, 0, 49, 49), "idle", B_TITLED_WINDOW, 0));
	EXPECT_TRUE(HeadlessScreen::WaitForIdle(B_INFINITE_TIMEOUT));
}

// When the application is activated (a second launch hands over to it), it
// asks each of its windows to come forward: the display then makes the
// window behind the active one, so keys go to it.
TEST_F(WindowTest, ARequestToComeForwardMakesTheWindowActive)
{
	BWindow* behind = new BWindow(BRect(0, 0, 99, 99), "behind", B_TITLED_WINDOW, 0);
	RecordingView* behindView = new RecordingView(BRect(0, 0, 99, 99), "behind view", kRed);
	behind->AddChild(behindView);
	behindView->MakeFocus(true);
	Show(behind);
	BWindow* front = new BWindow(BRect(50, 50, 149, 149), "front", B_TITLED_WINDOW, 0);
	RecordingView* frontView = new RecordingView(BRect(0, 0, 99, 99), "front view", kGreen);
	front->AddChild(frontView);
	frontView->MakeFocus(true);
	Show(front);

	HeadlessScreen::TypeKey("a");
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	ASSERT_EQ(frontView->Events().size(), 1u);
	ASSERT_TRUE(behindView->Events().empty());

	BMessage request(B_WINDOW_ACTIVATED);
	request.AddBool("active", true);
	request.AddBool("be:bring_forward", true);
	behind->PostMessage(&request);
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	HeadlessScreen::TypeKey("b");
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout));
	EXPECT_EQ(behindView->Events().size(), 1u) << "keys still go to the front window";
	EXPECT_EQ(frontView->Events().size(), 1u);
}

namespace {

// A small window with colours, lines, a bitmap and text, for the snapshot.
class SampleView : public BView {
public:
	SampleView(BRect frame)
		:
		BView(frame, "sample", B_FOLLOW_ALL_SIDES, B_WILL_DRAW),
		fIcon(BRect(0, 0, 15, 15), B_CMAP8)
	{
		SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
		uint8* bits = static_cast<uint8*>(fIcon.Bits());
		for (int32 y = 0; y < 16; y++) {
			for (int32 x = 0; x < 16; x++) {
				bool ring = std::abs((x - 7.5f) * (x - 7.5f) + (y - 7.5f) * (y - 7.5f) - 40) < 16;
				bits[y * fIcon.BytesPerRow() + x]
					= ring ? index_for_color(make_color(0, 102, 204)) : B_TRANSPARENT_MAGIC_CMAP8;
			}
		}
	}

	void Draw(BRect) override
	{
		SetHighColor(tint_color(ViewColor(), B_DARKEN_2_TINT));
		StrokeRect(Bounds().InsetByCopy(4, 4));
		SetHighColor(255, 255, 255);
		FillRect(BRect(10, 10, 110, 40));
		SetHighColor(0, 0, 0);
		SetDrawingMode(B_OP_OVER);
		DrawBitmap(&fIcon, BPoint(14, 17));
		SetFont(be_bold_font);
		DrawString("Preferred Application", BPoint(36, 30));
		SetFont(be_plain_font);
		DrawString("Linkwright", BPoint(14, 64));
		SetDrawingMode(B_OP_COPY);
		SetHighColor(200, 40, 40);
		FillTriangle(BPoint(150, 50), BPoint(170, 70), BPoint(130, 70));
		StrokeLine(BPoint(10, 80), BPoint(180, 85));
	}

private:
	BBitmap fIcon;
};

}	// namespace

TEST_F(WindowTest, SimpleWindowLooksAsRecorded)
{
	BWindow* window = new BWindow(BRect(40, 40, 239, 139), "sample", B_TITLED_WINDOW, 0);
	window->AddChild(new SampleView(window->Bounds()));
	Show(window);
	std::string shot = lwtest::MakeTemporaryFolder("snapshot") + "/core_simple_window.png";
	ASSERT_EQ(HeadlessScreen::WriteWindowPNG(window, shot.c_str()), B_OK);
	// Font versions move anti-aliased edges a little; a few pixels may
	// differ by more than a small tolerance.
	widgettest::ExpectMatchesGolden(shot, "core_simple_window", 24, 0.01);
}

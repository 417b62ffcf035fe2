// The headless back end's window stack and input routing, seen through
// fake clients that record what is posted to them; and its snapshots.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <AppDefs.h>
#include <DisplayClient.h>
#include <HeadlessBackend.h>
#include <InputDefs.h>
#include <Message.h>
#include <PngReader.h>
#include <PngWriter.h>

#include "TestEnvironment.h"

namespace {

// Stands in for the owner of a window. It keeps a copy of each message posted to it, in the order
// of posting, so that a test can drive the back end first and ask afterwards what arrived.
class RecordingClient : public DisplayClient {
public:
	void PostDisplayMessage(BMessage* message) override
	{
		std::lock_guard<std::mutex> guard(fLock);
		// The client owns the posted message: it keeps a copy and deletes the original, so the
		// poster must pass one made with new and not touch it again.
		fMessages.push_back(*message);
		delete message;
	}
	bool IsDisplayIdle() const override { return fIdle; }

	std::vector<uint32> Codes()
	{
		std::lock_guard<std::mutex> guard(fLock);
		std::vector<uint32> codes;
		for (const BMessage& message : fMessages)
			codes.push_back(message.what);
		return codes;
	}
	// Searches from the newest message backwards. When none has the code, the result is a message
	// without fields, so a Find call on it reports an error.
	BMessage Last(uint32 what)
	{
		std::lock_guard<std::mutex> guard(fLock);
		for (auto message = fMessages.rbegin(); message != fMessages.rend(); ++message) {
			if (message->what == what)
				return *message;
		}
		return BMessage();
	}
	// Takes no lock itself because Codes does; locking here as well would deadlock, as std::mutex
	// is not recursive.
	size_t Count(uint32 what)
	{
		std::vector<uint32> codes = Codes();
		return (size_t)std::count(codes.begin(), codes.end(), what);
	}
	void Clear()
	{
		std::lock_guard<std::mutex> guard(fLock);
		fMessages.clear();
	}

	// What IsDisplayIdle answers; a test clears it to play a window that is still busy.
	bool fIdle = true;

private:
	std::mutex fLock;
	std::vector<BMessage> fMessages;
};

// The order of the members matters: the window is destroyed before the client, so the client that
// was handed to the back end outlives the window that posts to it.
struct FakeWindow {
	RecordingClient client;
	std::unique_ptr<DisplayWindow> window;
};

// The address of the FakeWindow is the owner by which CloseWindow and WindowPixel later name the
// window, so it lives on the heap and stays put when the pointer is returned. The window is not
// shown yet. Tests declare the back end before their windows, which are therefore destroyed first.
std::unique_ptr<FakeWindow> Make(HeadlessBackend& backend, BRect frame, bool popup = false)
{
	auto fake = std::make_unique<FakeWindow>();
	DisplayWindowSettings settings;
	settings.frame = frame;
	settings.popup = popup;
	fake->window = backend.CreateWindow(&fake->client, fake.get(), settings);
	return fake;
}

BPoint WhereOf(const BMessage& message)
{
	BPoint where(-1, -1);
	message.FindPoint("where", &where);
	return where;
}

// Presses (at the time when) and releases button at where; the "clicks"
// that window got.
int32 ClicksOf(HeadlessBackend& backend, FakeWindow* window, BPoint where, uint32 button,
	bigtime_t when = system_time())
{
	// The button is released again before the count is read, so the next call starts with no
	// button held. The count comes from the newest press that this window recorded, so the caller
	// must name the window that the point hits, or it gets the count of an older press.
	backend.MouseDown(where, button, when);
	backend.MouseUp(where);
	int32 clicks = 0;
	window->client.Last(B_MOUSE_DOWN).FindInt32("clicks", &clicks);
	return clicks;
}

}	// namespace

// The upper window overlaps the lower one in x 50 to 99, y 0 to 49. The hidden window covers the
// whole screen and was made last, so it would take every event if being made were enough.
TEST(HeadlessBackendTest, PointerGoesToTheTopmostShownWindowUnderIt)
{
	HeadlessBackend backend(200, 100);
	// The edges of a BRect are inclusive, so 200 by 100 pixels end at 199 and 99.
	EXPECT_EQ(backend.ScreenFrame(), BRect(0, 0, 199, 99));
	auto lower = Make(backend, BRect(0, 0, 99, 99));
	auto upper = Make(backend, BRect(50, 0, 149, 49));
	auto hidden = Make(backend, BRect(0, 0, 199, 99));
	lower->window->Show();
	upper->window->Show();

	backend.MouseDown(BPoint(60, 10), B_PRIMARY_MOUSE_BUTTON);	// both: the upper one
	backend.MouseUp(BPoint(60, 10));
	backend.MouseDown(BPoint(60, 70), B_PRIMARY_MOUSE_BUTTON);	// below the upper one
	backend.MouseUp(BPoint(60, 70));
	backend.MoveMouse(BPoint(180, 90));	// on no window: dropped
	EXPECT_EQ(upper->client.Count(B_MOUSE_DOWN), 1u);
	// "where" is relative to the window: 60 on the screen less the frame's left edge of 50 is 10.
	EXPECT_EQ(WhereOf(upper->client.Last(B_MOUSE_DOWN)), BPoint(10, 10));
	EXPECT_EQ(lower->client.Count(B_MOUSE_DOWN), 1u);
	EXPECT_EQ(WhereOf(lower->client.Last(B_MOUSE_DOWN)), BPoint(60, 70));
	BPoint screen;
	lower->client.Last(B_MOUSE_DOWN).FindPoint("screen_where", &screen);
	EXPECT_EQ(screen, BPoint(60, 70));
	EXPECT_TRUE(hidden->client.Codes().empty());	// never shown: never told anything

	// The press activated the lower window and raised it.
	bool active = false;
	EXPECT_EQ(lower->client.Last(B_WINDOW_ACTIVATED).FindBool("active", &active), B_OK);
	EXPECT_TRUE(active);
	EXPECT_EQ(upper->client.Last(B_WINDOW_ACTIVATED).FindBool("active", &active), B_OK);
	EXPECT_FALSE(active);
	// Forgets the first press, so that the zero below speaks of this second press alone. It hits
	// the same point as the first, which now belongs to the raised lower window.
	upper->client.Clear();
	backend.MouseDown(BPoint(60, 10), B_PRIMARY_MOUSE_BUTTON);
	backend.MouseUp(BPoint(60, 10));
	EXPECT_EQ(upper->client.Count(B_MOUSE_DOWN), 0u);
}

// The two windows meet between x 99 and 100, so the pointer crosses from one to the other while
// the button is held.
TEST(HeadlessBackendTest, APressKeepsThePointerUntilTheButtonsAreUp)
{
	HeadlessBackend backend(200, 100);
	auto left = Make(backend, BRect(0, 0, 99, 99));
	auto right = Make(backend, BRect(100, 0, 199, 99));
	left->window->Show();
	right->window->Show();
	backend.MouseDown(BPoint(10, 10), B_SECONDARY_MOUSE_BUTTON);
	backend.MoveMouse(BPoint(150, 50));
	backend.MouseUp(BPoint(160, 50));
	backend.MoveMouse(BPoint(161, 50));
	EXPECT_EQ(left->client.Count(B_MOUSE_UP), 1u);
	// The left window begins at the screen's origin and ends at x 99; the release keeps its true
	// place rather than being clipped to that edge.
	EXPECT_EQ(WhereOf(left->client.Last(B_MOUSE_UP)), BPoint(160, 50));	// outside its bounds
	int32 buttons = -1;
	left->client.Last(B_MOUSE_DOWN).FindInt32("buttons", &buttons);
	EXPECT_EQ(buttons, B_SECONDARY_MOUSE_BUTTON);
	left->client.Last(B_MOUSE_UP).FindInt32("buttons", &buttons);
	// The message gives the buttons still held after the event, so the release of the only one
	// reports 0.
	EXPECT_EQ(buttons, 0);
	EXPECT_EQ(right->client.Count(B_MOUSE_UP), 0u);
	// Both moves, to x 150 and to x 161, lie over the right window; a count of 1 shows that the
	// one made during the press did not reach it.
	EXPECT_EQ(right->client.Count(B_MOUSE_MOVED), 1u);	// only after the release
}

TEST(HeadlessBackendTest, APopUpTakesPointerAndKeysButNotActivation)
{
	HeadlessBackend backend(200, 100);
	auto normal = Make(backend, BRect(0, 0, 199, 99));
	auto popup = Make(backend, BRect(10, 10, 59, 39), true);
	normal->window->Show();
	popup->window->Show();
	auto later = Make(backend, BRect(0, 0, 199, 99));
	later->window->Show();	// shown after the pop-up, still below it
	backend.MouseDown(BPoint(150, 80), B_PRIMARY_MOUSE_BUTTON);
	backend.MouseUp(BPoint(150, 80));
	backend.TypeKey("\x1b", 0, 0);
	EXPECT_EQ(popup->client.Count(B_MOUSE_DOWN), 1u);
	// The press lies outside the pop-up, whose frame ends at (59, 39), yet goes to it: (150, 80)
	// less its corner (10, 10) is (140, 70).
	EXPECT_EQ(WhereOf(popup->client.Last(B_MOUSE_DOWN)), BPoint(140, 70));
	EXPECT_EQ(popup->client.Count(B_KEY_DOWN), 1u);
	EXPECT_EQ(popup->client.Count(B_WINDOW_ACTIVATED), 0u);
	EXPECT_EQ(later->client.Count(B_MOUSE_DOWN), 0u);

	popup->window->Hide();
	backend.TypeKey("a", B_SHIFT_KEY, 38);
	// The copy must live as long as bytes is used, because FindString hands out a pointer into the
	// message rather than a string of its own.
	BMessage key = later->client.Last(B_KEY_DOWN);	// the last normal window shown
	const char* bytes = nullptr;
	int32 modifiers = 0;
	int32 code = 0;
	ASSERT_EQ(key.FindString("bytes", &bytes), B_OK);
	EXPECT_STREQ(bytes, "a");
	key.FindInt32("modifiers", &modifiers);
	key.FindInt32("key", &code);
	EXPECT_EQ(modifiers, B_SHIFT_KEY);
	EXPECT_EQ(code, 38);
}

// A menu opened by a press: the rest of the press belongs to the pop-up.
TEST(HeadlessBackendTest, APopUpShownDuringAPressTakesItOver)
{
	HeadlessBackend backend(200, 100);
	auto owner = Make(backend, BRect(0, 0, 199, 99));
	owner->window->Show();
	backend.MouseDown(BPoint(20, 20), B_PRIMARY_MOUSE_BUTTON);
	auto popup = Make(backend, BRect(20, 30, 79, 69), true);
	popup->window->Show();
	backend.MoveMouse(BPoint(30, 50));
	backend.MouseUp(BPoint(30, 50));
	EXPECT_EQ(owner->client.Count(B_MOUSE_UP), 0u);
	EXPECT_EQ(popup->client.Count(B_MOUSE_UP), 1u);
	// (30, 50) on the screen less the pop-up's corner (20, 30).
	EXPECT_EQ(WhereOf(popup->client.Last(B_MOUSE_UP)), BPoint(10, 20));

	// Shown with no button held, it takes nothing over.
	popup->window->Hide();
	// Made before the press but shown only after the release, the reverse of the case above, where
	// Show came while the button was down.
	auto second = Make(backend, BRect(20, 30, 79, 69), true);
	backend.MouseDown(BPoint(20, 20), B_PRIMARY_MOUSE_BUTTON);
	backend.MouseUp(BPoint(20, 20));
	second->window->Show();
	EXPECT_EQ(second->client.Count(B_MOUSE_UP), 0u);
}

// Each call takes the current time as its default, so the presses count as quick only because they
// follow one another at once. The first three points are at most a pixel apart in each direction.
TEST(HeadlessBackendTest, QuickPressesCountAsMultipleClicks)
{
	HeadlessBackend backend(200, 100);
	auto window = Make(backend, BRect(0, 0, 199, 99));
	window->window->Show();
	std::vector<int32> clicks;
	const BPoint kPoints[] = {BPoint(10, 10), BPoint(11, 10), BPoint(12, 11), BPoint(80, 80)};
	for (BPoint point : kPoints)
		clicks.push_back(ClicksOf(backend, window.get(), point, B_PRIMARY_MOUSE_BUTTON));
	EXPECT_EQ(clicks, (std::vector<int32>{1, 2, 3, 1}));	// far away: a new click
}

// The same rule in the back end, at times the test chooses: a press soon
// after in the same place is one more click; one after the double-click
// time, a pixel away in the window beside, or with another button, starts a
// new count.
TEST(HeadlessBackendTest, PressesApartInTimeWindowOrButtonStartANewClick)
{
	HeadlessBackend backend(200, 100);
	auto left = Make(backend, BRect(0, 0, 99, 99));
	auto right = Make(backend, BRect(100, 0, 199, 99));
	left->window->Show();
	right->window->Show();
	// A fixed start in microseconds makes the gaps exact, however slowly the test runs.
	const bigtime_t kStart = 1000000000;
	// Each row is judged against the one before it, so the order is part of the test. The second
	// press comes 400000 after the first and counts as 2; the third comes 500000 after the second
	// and starts again at 1. The later gaps are all 100000, so there only the change of window or
	// button can reset the count.
	const struct {
		FakeWindow* window;
		BPoint where;
		uint32 button;
		bigtime_t when;
		int32 clicks;
	} kPresses[] = {
		{left.get(), BPoint(99, 10), B_PRIMARY_MOUSE_BUTTON, kStart, 1},
		{left.get(), BPoint(99, 10), B_PRIMARY_MOUSE_BUTTON, kStart + 400000, 2},
		{left.get(), BPoint(99, 10), B_PRIMARY_MOUSE_BUTTON, kStart + 900000, 1},
		{right.get(), BPoint(100, 10), B_PRIMARY_MOUSE_BUTTON, kStart + 1000000, 1},
		{right.get(), BPoint(100, 10), B_SECONDARY_MOUSE_BUTTON, kStart + 1100000, 1},
		{right.get(), BPoint(101, 11), B_SECONDARY_MOUSE_BUTTON, kStart + 1200000, 2},
	};
	for (const auto& press : kPresses) {
		EXPECT_EQ(ClicksOf(backend, press.window, press.where, press.button, press.when),
			press.clicks) << "the press at " << press.when - kStart;
	}
	bigtime_t when = 0;
	right->client.Last(B_MOUSE_DOWN).FindInt64("when", &when);
	EXPECT_EQ(when, kStart + 1200000);
}

TEST(HeadlessBackendTest, IdleCloseAndRemoval)
{
	HeadlessBackend backend(200, 100);
	auto first = Make(backend, BRect(0, 0, 99, 99));
	auto second = Make(backend, BRect(0, 0, 99, 99));
	EXPECT_TRUE(backend.AllIdle());
	second->client.fIdle = false;
	EXPECT_FALSE(backend.AllIdle());
	EXPECT_TRUE(backend.CloseWindow(first.get()));
	// The whole list is compared: closing only asks the client to quit, and a window never shown
	// has been told nothing else.
	EXPECT_EQ(first->client.Codes(), std::vector<uint32>{B_QUIT_REQUESTED});
	// Only the display window goes. The client stays and still answers that it is busy, so AllIdle
	// can turn true only if the back end no longer asks it.
	second->window.reset();	// a window that goes is forgotten
	EXPECT_TRUE(backend.AllIdle());
	EXPECT_FALSE(backend.CloseWindow(second.get()));
}

// On a screen of 4 by 2 pixels, the lower window covers columns 0 to 2 of both rows and the upper
// one just the pixel (1, 0), which leaves column 3 to the desktop.
TEST(HeadlessBackendTest, ScreenShowsWindowsInOrderOverTheDesktop)
{
	HeadlessBackend backend(4, 2);
	auto lower = Make(backend, BRect(0, 0, 2, 1));
	auto upper = Make(backend, BRect(1, 0, 1, 0));
	Framebuffer red(3, 2);
	Framebuffer blue(1, 1);
	for (int32 y = 0; y < 2; y++)
		std::fill_n(red.Row(y), 3, 0xffff0000u);
	blue.Row(0)[0] = 0xff0000ffu;
	// Both windows get their pixels before they are shown, so what was presented while hidden must
	// be kept until Show.
	lower->window->Present(red, red.Extent());
	upper->window->Present(blue, blue.Extent());
	lower->window->Show();
	EXPECT_EQ(backend.ScreenPixel(1, 0), 0xffff0000u);
	upper->window->Show();
	EXPECT_EQ(backend.ScreenPixel(1, 0), 0xff0000ffu);
	EXPECT_EQ(backend.ScreenPixel(0, 1), 0xffff0000u);
	uint32 desktop = backend.ScreenPixel(3, 0);
	// The desktop's colour is not fixed here: it must differ from the window's red and be the same
	// in the composed picture.
	EXPECT_NE(desktop, 0xffff0000u);
	EXPECT_EQ(backend.ScreenPixel(4, 0), 0u);	// off the screen

	Framebuffer screen = backend.Compose();
	EXPECT_EQ(screen.Pixel(1, 0), 0xff0000ffu);
	EXPECT_EQ(screen.Pixel(3, 1), desktop);
	uint32 pixel = 0;
	EXPECT_TRUE(backend.WindowPixel(lower.get(), 1, 0, &pixel));
	EXPECT_EQ(pixel, 0xffff0000u);	// the window's own pixels, under the upper one
	// The back end's own address serves as an owner that no window has.
	EXPECT_FALSE(backend.WindowPixel(&backend, 0, 0, &pixel));
}

// A window may be moved anywhere; one off the screen is simply not seen,
// whether beside it or so far away that its place overflows an int32.
TEST(HeadlessBackendTest, AWindowFarOffTheScreenShowsNothing)
{
	HeadlessBackend backend(4, 2);
	Framebuffer red(1000, 2);
	for (int32 y = 0; y < 2; y++)
		std::fill_n(red.Row(y), 1000, 0xffff0000u);
	// The frames fail in different ways if places are narrowed carelessly. From 2147483000 the
	// right or bottom edge passes the largest int32, 2147483647; 1e10 does not fit at all; and
	// 4294967296 is 2 to the power of 32, which cut to 32 bits becomes 0 and would put the window
	// on the screen's corner.
	const BRect kFrames[] = {
		BRect(10, 0, 1009, 1),	// beside the screen, level with it
		BRect(-1000, 0, -1, 1),
		BRect(2147483000.0f, 0, 2147483999.0f, 1),
		BRect(1e10f, 1e10f, 1e10f + 999, 1e10f + 1),
		BRect(-1e10f, -1e10f, -1e10f + 999, -1e10f + 1),
		BRect(0, 2147483000.0f, 999, 2147483001.0f),
		BRect(4294967296.0f, 4294967296.0f, 4294967296.0f + 999, 4294967296.0f + 1),
	};
	for (BRect frame : kFrames) {
		// Each window is destroyed at the end of its round, so a red pixel can come only from the
		// frame being tried.
		auto window = Make(backend, frame);
		window->window->Present(red, red.Extent());
		window->window->Show();
		uint32 desktop = backend.ScreenPixel(0, 0);
		EXPECT_NE(desktop, 0xffff0000u) << frame.left << ", " << frame.top;
		Framebuffer screen = backend.Compose();
		EXPECT_EQ(screen.Pixel(0, 0), desktop) << frame.left << ", " << frame.top;
		EXPECT_EQ(screen.Pixel(3, 1), desktop) << frame.left << ", " << frame.top;
	}
}

TEST(HeadlessBackendTest, SnapshotsAreReadablePngs)
{
	Framebuffer pixels(3, 2);
	pixels.Row(1)[2] = 0xff102030u;
	std::string path = lwtest::MakeTemporaryFolder("png") + "/shot.png";
	ASSERT_EQ(PngWriter::Write(path.c_str(), pixels), B_OK);
	Framebuffer read;
	// Starts as true, so that the false expected below must come from the reader.
	bool hasAlpha = true;
	ASSERT_EQ(PngReader::Read(path.c_str(), &read, &hasAlpha), B_OK);
	EXPECT_EQ(read.Width(), 3);
	EXPECT_EQ(read.Height(), 2);
	EXPECT_FALSE(hasAlpha);
	// A pixel never written to comes back as opaque white.
	EXPECT_EQ(read.Pixel(0, 0), 0xffffffffu);
	EXPECT_EQ(read.Pixel(2, 1), 0xff102030u);
	EXPECT_NE(PngWriter::Write("/nonexistent/folder/shot.png", pixels), B_OK);
	// The path was good a moment ago, so the error is about the empty picture.
	EXPECT_EQ(PngWriter::Write(path.c_str(), Framebuffer()), B_BAD_VALUE);
}

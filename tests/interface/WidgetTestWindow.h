// Shared by the widget tests: a window that records the messages it is sent,
// helpers to run code under its lock and to find a view's point on the
// screen, a check that a window shows what a full redraw shows, and a
// tolerant comparison of a snapshot with a golden image.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include <HeadlessScreen.h>
#include <Message.h>
#include <PngReader.h>
#include <View.h>
#include <Window.h>

namespace widgettest {

const bigtime_t kTimeout = 5000000;

// Counts the messages with the codes it watches; everything else takes the
// window's usual road.
class RecordingWindow : public BWindow {
public:
	RecordingWindow(BRect frame, std::vector<uint32> watched)
		:
		BWindow(frame, "widgets", B_TITLED_WINDOW, B_NOT_ZOOMABLE),
		fWatched(std::move(watched))
	{
	}

	void MessageReceived(BMessage* message) override
	{
		bool watched = false;
		for (uint32 what : fWatched)
			watched = watched || what == message->what;
		if (!watched) {
			BWindow::MessageReceived(message);
			return;
		}
		std::lock_guard<std::mutex> lock(fLock);
		fReceived.push_back(*message);
		fChanged.notify_all();
	}

	std::vector<BMessage> Received()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fReceived;
	}

	size_t Count(uint32 what)
	{
		size_t count = 0;
		for (const BMessage& message : Received())
			count += message.what == what ? 1 : 0;
		return count;
	}

	bool WaitForCount(uint32 what, size_t count)
	{
		std::unique_lock<std::mutex> lock(fLock);
		return fChanged.wait_for(lock, std::chrono::microseconds(kTimeout), [&] {
			size_t seen = 0;
			for (const BMessage& message : fReceived)
				seen += message.what == what ? 1 : 0;
			return seen >= count;
		});
	}

private:
	std::vector<uint32> fWatched;
	std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<BMessage> fReceived;
};

// Runs work with the window locked, as code outside its thread must.
inline void Locked(BWindow* window, const std::function<void()>& work)
{
	ASSERT_TRUE(window->Lock());
	work();
	window->Unlock();
}

inline BPoint OnScreen(BWindow* window, BView* view, BPoint point)
{
	BPoint screen;
	Locked(window, [&] { screen = view->ConvertToScreen(point); });
	return screen;
}

inline void Idle()
{
	ASSERT_TRUE(HeadlessScreen::WaitForIdle(kTimeout)) << "the windows did not settle";
}

inline void CloseAndWait(BWindow* window)
{
	ASSERT_TRUE(window->Lock());
	window->Quit();
}

// Expects the window to show what drawing all of it again shows: after
// their last changes the views asked to be drawn again wherever they look
// different now.
inline void ExpectShownAsRedrawn(BWindow* window, const std::string& what)
{
	Idle();
	BRect bounds;
	Locked(window, [&] { bounds = window->Bounds(); });
	auto shown = [&] {
		std::vector<rgb_color> pixels;
		for (int32 y = 0; y <= int32(bounds.Height()); y++) {
			for (int32 x = 0; x <= int32(bounds.Width()); x++)
				pixels.push_back(HeadlessScreen::WindowPixel(window, x, y));
		}
		return pixels;
	};
	std::vector<rgb_color> before = shown();
	Locked(window, [&] {
		for (int32 i = 0; i < window->CountChildren(); i++)
			window->ChildAt(i)->Invalidate();
	});
	Idle();
	std::vector<rgb_color> after = shown();
	ASSERT_EQ(before.size(), after.size());
	size_t differing = 0;
	for (size_t i = 0; i < before.size(); i++)
		differing += before[i] != after[i] ? 1 : 0;
	EXPECT_EQ(differing, 0u) << what << ": pixels left as they were before the change";
}

// The largest difference between two pixels in any of red, green and blue.
inline int ColorDistance(uint32 a, uint32 b)
{
	int distance = 0;
	for (int shift = 0; shift <= 16; shift += 8) {
		distance = std::max(distance,
			std::abs((int)((a >> shift) & 0xff) - (int)((b >> shift) & 0xff)));
	}
	return distance;
}

// Compares the snapshot at actualPath with golden/<name>.png: equal sizes,
// and at most maxShare of the pixels farther apart than tolerance in a
// channel, since fonts may render a shade differently between machines.
// LW_UPDATE_GOLDEN=1 makes the snapshot the new golden; a missing golden is
// written and the test fails, so that someone looks at it before it counts.
inline void ExpectMatchesGolden(const std::string& actualPath, const std::string& name,
	int tolerance = 40, double maxShare = 0.01)
{
	std::string golden = std::string(LW_GOLDEN_DIRECTORY) + "/" + name + ".png";
	bool update = getenv("LW_UPDATE_GOLDEN") != nullptr;
	if (update || !std::filesystem::exists(golden)) {
		std::filesystem::copy_file(actualPath, golden,
			std::filesystem::copy_options::overwrite_existing);
		if (!update)
			ADD_FAILURE() << "no golden image yet: wrote " << golden << "; look at it and commit it";
		return;
	}
	Framebuffer expected;
	Framebuffer actual;
	ASSERT_EQ(PngReader::Read(golden.c_str(), &expected), B_OK) << golden;
	ASSERT_EQ(PngReader::Read(actualPath.c_str(), &actual), B_OK) << actualPath;
	ASSERT_EQ(expected.Width(), actual.Width());
	ASSERT_EQ(expected.Height(), actual.Height());
	size_t differing = 0;
	for (int32 y = 0; y < expected.Height(); y++) {
		for (int32 x = 0; x < expected.Width(); x++) {
			if (ColorDistance(expected.Pixel(x, y), actual.Pixel(x, y)) > tolerance)
				differing++;
		}
	}
	size_t pixels = (size_t)expected.Width() * expected.Height();
	EXPECT_LE(differing, static_cast<size_t>(pixels * maxShare))
		<< differing << " of " << pixels << " pixels differ from " << golden << "; see " << actualPath;
}

}	// namespace widgettest

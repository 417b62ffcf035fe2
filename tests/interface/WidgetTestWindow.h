// Shared by the widget tests: a window that records the messages it is sent,
// helpers to run code under its lock and to find a view's point on the
// screen, and a tolerant comparison of a snapshot with a golden image.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <png.h>

#include <HeadlessScreen.h>
#include <Message.h>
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

struct Image {
	int width = 0;
	int height = 0;
	std::vector<uint8> rgba;
};

inline bool ReadPNG(const std::string& path, Image* image)
{
	png_image reader{};
	reader.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_file(&reader, path.c_str()))
		return false;
	reader.format = PNG_FORMAT_RGBA;
	image->width = static_cast<int>(reader.width);
	image->height = static_cast<int>(reader.height);
	image->rgba.resize(PNG_IMAGE_SIZE(reader));
	bool ok = png_image_finish_read(&reader, nullptr, image->rgba.data(), 0, nullptr) != 0;
	png_image_free(&reader);
	return ok;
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
	Image expected;
	Image actual;
	ASSERT_TRUE(ReadPNG(golden, &expected)) << golden;
	ASSERT_TRUE(ReadPNG(actualPath, &actual)) << actualPath;
	ASSERT_EQ(expected.width, actual.width);
	ASSERT_EQ(expected.height, actual.height);
	size_t differing = 0;
	for (size_t pixel = 0; pixel + 3 < expected.rgba.size(); pixel += 4) {
		for (size_t channel = 0; channel < 3; channel++) {
			if (std::abs(expected.rgba[pixel + channel] - actual.rgba[pixel + channel]) > tolerance) {
				differing++;
				break;
			}
		}
	}
	size_t pixels = expected.rgba.size() / 4;
	EXPECT_LE(differing, static_cast<size_t>(pixels * maxShare))
		<< differing << " of " << pixels << " pixels differ from " << golden << "; see " << actualPath;
}

}	// namespace widgettest

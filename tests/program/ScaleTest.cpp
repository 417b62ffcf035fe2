// The window at scale factors 1, 1.25, 1.5 and 2: each factor in a child of
// this program (the factor is read once a process), which starts the
// program, writes the window and the screen with the menu open, and says
// where the views and the first item's icon lie in logical pixels. The
// parent holds each against the child at 1: the window's size in device
// pixels, the edges of the list and the description box in the same colours
// at their scaled places, the text's height scaled, and at 2 the icon as
// exact blocks of its pixels at 1.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <DeviceScale.h>
#include <HeadlessScreen.h>
#include <ListView.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <MimeType.h>
#include <TextView.h>

#include "ChildProcess.h"
#include "PngImage.h"
#include "ProgramFixture.h"
#include "TestEnvironment.h"

namespace lwtest {
namespace {

const char* kHttp = "application/x-vnd.Be.URL.http";

// What a child reports: name and four numbers a line.
using Report = std::map<std::string, BRect>;

Report ReadReport(const std::string& path)
{
	Report report;
	std::istringstream lines(ReadFile(path));
	std::string name;
	BRect rect;
	while (lines >> name >> rect.left >> rect.top >> rect.right >> rect.bottom)
		report[name] = rect;
	return report;
}

class ScaleChildTest : public ProgramFixture {
protected:
	void SetUp() override
	{
		if (getenv("LW_SCALE_CHILD") == nullptr)
			GTEST_SKIP() << "runs only as a child of a ScaleTest";
		ProgramFixture::SetUp();
		const char* factor = getenv("LW_SCALE_CHILD");
		setenv("LW_SCALE", factor, 1);
		// The same logical screen at every factor, so that windows are
		// placed alike.
		DeviceScale scale(std::strtof(factor, nullptr));
		std::string screen
			= std::to_string(scale.Count(1024)) + "x" + std::to_string(scale.Count(768));
		setenv("LW_SCREEN", screen.c_str(), 1);
	}
};

TEST_F(ScaleChildTest, WritesTheWindowAndWhereItsPartsAre)
{
	std::string folder = getenv("LW_SCALE_OUTPUT");
	RegisterApplication("application/x-vnd.test-WebBrowser", {kHttp});
	AddExecutable(kQueryVolume, "WebBrowser", "application/x-vnd.test-WebBrowser");
	StartProgram();
	ASSERT_EQ(BMimeType(kHttp).SetPreferredApp("application/x-vnd.test-WebBrowser", B_OPEN), B_OK);
	ClickRow(2);
	ASSERT_EQ(MarkedLabel(), "WebBrowser");
	ASSERT_EQ(HeadlessScreen::WriteWindowPNG(Window(), (folder + "/window.png").c_str()), B_OK);

	std::ofstream report(folder + "/report");
	auto put = [&report](const char* name, BRect rect) {
		report << name << " " << rect.left << " " << rect.top << " " << rect.right << " "
			   << rect.bottom << "\n";
	};
	ASSERT_TRUE(Window()->Lock());
	BRect frame = Window()->Frame();
	auto inWindow = [frame](BRect screenRect) {
		return screenRect.OffsetByCopy(-frame.left, -frame.top);
	};
	put("frame", frame);
	put("list", inWindow(List()->ConvertToScreen(List()->Bounds())));
	BView* box = Window()->FindView("description");
	put("box", inWindow(box->ConvertToScreen(box->Bounds())));
	put("row", inWindow(List()->ConvertToScreen(List()->ItemFrame(0))));
	Window()->Unlock();

	BPoint center;
	ASSERT_TRUE(Window()->Lock());
	center = MenuField()->ConvertToScreen(
		BPoint(MenuField()->Bounds().Width() / 2, MenuField()->Bounds().Height() / 2));
	Window()->Unlock();
	HeadlessScreen::Click(center);
	ASSERT_TRUE(WaitForIdle());
	ASSERT_NE(Menu()->Window(), nullptr);
	ASSERT_EQ(HeadlessScreen::WriteScreenPNG((folder + "/screen.png").c_str()), B_OK);
	ASSERT_TRUE(Menu()->LockLooper());
	BMenuItem* application = Menu()->FindItem("WebBrowser");
	ASSERT_NE(application, nullptr);
	BRect item = application->Frame();
	BPoint where = Menu()->ConvertToScreen(
		BPoint(item.left + BMenu::kMarkColumn, item.top + BMenu::kVerticalPadding));
	Menu()->UnlockLooper();
	// As the item draws it: a 16 x 16 icon one unit above its content.
	put("icon", BRect(where.x, where.y - 1, where.x + 15, where.y + 14));
	report.close();
	HeadlessScreen::TypeKey("\x1b");
	ASSERT_TRUE(WaitForIdle());
}

// One child's pictures and report.
struct Scaled {
	DeviceScale scale;
	PngImage window;
	PngImage screen;
	Report report;
};

void RunAt(const char* factor, Scaled* scaled)
{
	std::string folder = MakeTemporaryFolder("scale");
	setenv("LW_SCALE_CHILD", factor, 1);
	setenv("LW_SCALE_OUTPUT", folder.c_str(), 1);
	CommandResult result = RunProgram("/proc/self/exe",
		{"--gtest_filter=ScaleChildTest.WritesTheWindowAndWhereItsPartsAre"});
	unsetenv("LW_SCALE_CHILD");
	unsetenv("LW_SCALE_OUTPUT");
	ASSERT_EQ(result.exitStatus, 0) << result.output << result.errors;
	ASSERT_EQ(result.output.find("[  SKIPPED ]"), std::string::npos) << result.output;
	scaled->scale = DeviceScale(std::strtof(factor, nullptr));
	ASSERT_TRUE(scaled->window.Read(folder + "/window.png"));
	ASSERT_TRUE(scaled->screen.Read(folder + "/screen.png"));
	scaled->report = ReadReport(folder + "/report");
	// For a reader's eyes, as the other screenshots are.
	std::string pictures = BuildDirectory() + "/screenshots";
	std::filesystem::create_directories(pictures);
	std::filesystem::copy_file(folder + "/window.png",
		pictures + "/program-scale-" + factor + ".png",
		std::filesystem::copy_options::overwrite_existing);
	ASSERT_EQ(scaled->report.size(), 5u);
}

// Whether every device pixel of logical pixel (x, y) of a window has the
// colour it has at factor 1.
bool SameBlock(const Scaled& scaled, const PngImage& reference,
	const PngImage& picture, int32 x, int32 y)
{
	uint32_t expected = reference.Pixel(x, y);
	const DeviceScale& scale = scaled.scale;
	for (int32 dy = scale.Edge(y); dy < scale.Edge(y + 1); dy++) {
		for (int32 dx = scale.Edge(x); dx < scale.Edge(x + 1); dx++) {
			if (picture.Pixel(dx, dy) != expected)
				return false;
		}
	}
	return true;
}

// The rows of rect (logical, in picture) that hold ink: pixels much darker
// than the rect's lightest.
int32 InkHeight(const PngImage& picture, PixelRect rect)
{
	auto level = [](uint32_t pixel) {
		return (int)((pixel >> 16) & 0xff) + (int)((pixel >> 8) & 0xff) + (int)(pixel & 0xff);
	};
	int lightest = 0;
	for (int32 y = rect.top; y <= rect.bottom; y++) {
		for (int32 x = rect.left; x <= rect.right; x++)
			lightest = std::max(lightest, level(picture.Pixel(x, y)));
	}
	int32 first = -1;
	int32 last = -1;
	for (int32 y = rect.top; y <= rect.bottom; y++) {
		for (int32 x = rect.left; x <= rect.right; x++) {
			if (level(picture.Pixel(x, y)) < lightest - 300) {
				if (first < 0)
					first = y;
				last = y;
				break;
			}
		}
	}
	return first < 0 ? 0 : last - first + 1;
}

class ScaleTest : public testing::TestWithParam<const char*> {};

TEST_P(ScaleTest, TheWindowIsTheSameLayoutScaled)
{
	Scaled one;
	ASSERT_NO_FATAL_FAILURE(RunAt("1", &one));
	Scaled scaled;
	ASSERT_NO_FATAL_FAILURE(RunAt(GetParam(), &scaled));
	const DeviceScale& scale = scaled.scale;

	// The program's frame is the same; the window's pixels are scaled.
	EXPECT_EQ(scaled.report["frame"], one.report["frame"]);
	EXPECT_EQ(one.window.Width(), 351);
	EXPECT_EQ(one.window.Height(), 265);
	EXPECT_EQ(scaled.window.Width(), (int)std::floor(351 * scale.Factor() + 0.5));
	EXPECT_EQ(scaled.window.Height(), (int)std::floor(265 * scale.Factor() + 0.5));

	// The list's and the box's edges, across each side at its middle (the
	// top of the box three quarters along, past its label): the pixels on,
	// just outside and just inside each edge are blocks of their colour at 1.
	for (const char* name : {"list", "box"}) {
		SCOPED_TRACE(name);
		BRect rect = scaled.report[name];
		EXPECT_EQ(rect, one.report[name]);
		int32 left = (int32)rect.left;
		int32 top = (int32)rect.top;
		int32 right = (int32)rect.right;
		int32 bottom = (int32)rect.bottom;
		int32 middleX = (left + 3 * right) / 4;
		int32 middleY = (top + bottom) / 2;
		for (int32 across = -1; across <= 1; across++) {
			EXPECT_TRUE(SameBlock(scaled, one.window, scaled.window, left + across, middleY))
				<< "left " << across;
			EXPECT_TRUE(SameBlock(scaled, one.window, scaled.window, right + across, middleY))
				<< "right " << across;
			EXPECT_TRUE(SameBlock(scaled, one.window, scaled.window, middleX, top + across))
				<< "top " << across;
			EXPECT_TRUE(SameBlock(scaled, one.window, scaled.window, middleX, bottom + across))
				<< "bottom " << across;
		}
	}

	// The first row's text: rendered at the scaled size, so its ink is the
	// height at 1 times the factor, give or take the rounding of each edge.
	PixelRect row = pixel_rect_for(one.report["row"]);
	int32 heightAtOne = InkHeight(one.window, row);
	ASSERT_GE(heightAtOne, 8);
	int32 heightScaled = InkHeight(scaled.window, scale.Device(row));
	EXPECT_NEAR(heightScaled, heightAtOne * scale.Factor(), 1.5) << "at 1: " << heightAtOne;
}

// At 2 each of the icon's pixels is an exact 2 x 2 block of its colour at 1.
TEST(ScaleIconTest, TheIconIsExactBlocksAtTwo)
{
	Scaled one;
	ASSERT_NO_FATAL_FAILURE(RunAt("1", &one));
	Scaled two;
	ASSERT_NO_FATAL_FAILURE(RunAt("2", &two));
	ASSERT_EQ(two.report["icon"], one.report["icon"]);
	// Where the screen shows it: the window's place is rounded as the
	// icon's place in it is.
	PixelRect icon = pixel_rect_for(one.report["icon"]);
	std::map<uint32_t, int> colors;
	for (int32 y = icon.top; y <= icon.bottom; y++) {
		for (int32 x = icon.left; x <= icon.right; x++) {
			colors[one.screen.Pixel(x, y)]++;
			ASSERT_TRUE(SameBlock(two, one.screen, two.screen, x, y)) << x << ", " << y;
		}
	}
	// An icon, not a plain patch of the menu.
	EXPECT_GE(colors.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Factors, ScaleTest, testing::Values("1", "1.25", "1.5", "2"),
	[](const testing::TestParamInfo<const char*>& info) {
		std::string name = info.param;
		std::replace(name.begin(), name.end(), '.', '_');
		return "Factor" + name;
	});

}	// namespace
}	// namespace lwtest

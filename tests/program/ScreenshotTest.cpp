// Pictures of the window as a user sees it, written to the build folder's
// screenshots/ for a look: http selected with two applications that support
// it, and the same with its menu open.
#include <filesystem>

#include <HeadlessScreen.h>
#include <Menu.h>
#include <MenuField.h>
#include <MimeType.h>

#include "ProgramFixture.h"
#include "TestEnvironment.h"

namespace lwtest {
namespace {

const char* kHttp = "application/x-vnd.Be.URL.http";

using ScreenshotTest = ProgramFixture;

std::string ScreenshotPath(const char* name)
{
	std::string folder = BuildDirectory() + "/screenshots";
	std::filesystem::create_directories(folder);
	return folder + "/" + name;
}

TEST_F(ScreenshotTest, HttpWithTwoApplications)
{
	RegisterApplication("application/x-vnd.test-WebBrowser", {kHttp});
	RegisterApplication("application/x-vnd.test-Downloader", {kHttp});
	AddExecutable(kQueryVolume, "WebBrowser", "application/x-vnd.test-WebBrowser");
	AddExecutable(kSecondQueryVolume, "Downloader", "application/x-vnd.test-Downloader");
	StartProgram();
	ASSERT_EQ(BMimeType(kHttp).SetPreferredApp("application/x-vnd.test-WebBrowser", B_OPEN), B_OK);
	ClickRow(2);
	ASSERT_EQ(MarkedLabel(), "WebBrowser");

	std::string window = ScreenshotPath("program-http.png");
	ASSERT_EQ(HeadlessScreen::WriteWindowPNG(Window(), window.c_str()), B_OK);
	EXPECT_GT(std::filesystem::file_size(window), 1000u);

	BPoint center;
	{
		Window()->Lock();
		BRect bounds = MenuField()->Bounds();
		center = MenuField()->ConvertToScreen(BPoint(bounds.Width() / 2, bounds.Height() / 2));
		Window()->Unlock();
	}
	HeadlessScreen::Click(center);
	ASSERT_TRUE(WaitForIdle());
	ASSERT_NE(Menu()->Window(), nullptr);
	std::string screen = ScreenshotPath("program-http-menu.png");
	ASSERT_EQ(HeadlessScreen::WriteScreenPNG(screen.c_str()), B_OK);
	EXPECT_EQ(Menu()->CountItems(), 4);
	HeadlessScreen::TypeKey("\x1b");
	ASSERT_TRUE(WaitForIdle());
}

}	// namespace
}	// namespace lwtest

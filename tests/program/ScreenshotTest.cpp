// Pictures of the window as a user sees it, written to the build folder's
// screenshots/ for a look: http selected with two applications that support
// it, and the same with its menu open; descriptions and application names
// in Chinese, Arabic and Hindi.
#include <algorithm>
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

class ScreenshotTest : public ProgramFixture {};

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

	ASSERT_NO_FATAL_FAILURE(OpenMenu());
	std::string screen = ScreenshotPath("program-http-menu.png");
	ASSERT_EQ(HeadlessScreen::WriteScreenPNG(screen.c_str()), B_OK);
	EXPECT_EQ(Menu()->CountItems(), 4);
	HeadlessScreen::TypeKey("\x1b");
	ASSERT_TRUE(WaitForIdle());
}

// Each picture: a type whose description is in one script selected, and the
// menu of applications named in all three open over it. The text engine's
// tests check the pixels; these are for a reader's eyes.
TEST_F(ScreenshotTest, DescriptionsAndApplicationsInThreeScripts)
{
	const struct {
		const char* picture;
		int32 row;
		const char* type;
		const char* description;
		const char* application;
		const char* signature;
	} kScripts[] = {
		{"program-chinese.png", 1, "application/x-vnd.Be.URL.ftp",
			"文件传输协议：在网络上的计算机之间复制文件，打开“ftp:”链接的应用程序。",
			"文件管理器", "application/x-vnd.test-Files"},
		{"program-arabic.png", 2, kHttp,
			"بروتوكول نقل النص الفائق (HTTP): يفتح متصفح الويب به الصفحات والروابط.",
			"متصفح الويب", "application/x-vnd.test-Browser"},
		{"program-hindi.png", 3, "application/x-vnd.Be.URL.https",
			"सुरक्षित हाइपरटेक्स्ट प्रोटोकॉल: वेब ब्राउज़र इससे सुरक्षित पृष्ठ खोलता है।",
			"वेब ब्राउज़र", "application/x-vnd.test-Secure"},
	};
	std::vector<std::string> types;
	for (const auto& script : kScripts)
		types.push_back(script.type);
	for (const auto& script : kScripts) {
		RegisterApplication(script.signature, types);
		AddExecutable(kQueryVolume, script.application, script.signature);
	}
	StartProgram();
	for (const auto& script : kScripts) {
		SCOPED_TRACE(script.picture);
		ASSERT_EQ(BMimeType(script.type).SetLongDescription(script.description), B_OK);
		ClickRow(script.row);
		ASSERT_EQ(DescriptionText(), script.description);
		std::vector<std::string> labels = MenuLabels();
		for (const auto& named : kScripts)
			EXPECT_NE(std::find(labels.begin(), labels.end(), named.application), labels.end());

		ASSERT_NO_FATAL_FAILURE(OpenMenu());
		std::string path = ScreenshotPath(script.picture);
		ASSERT_EQ(HeadlessScreen::WriteScreenPNG(path.c_str()), B_OK);
		EXPECT_GT(std::filesystem::file_size(path), 1000u);
		HeadlessScreen::TypeKey("\x1b");
		ASSERT_TRUE(WaitForIdle());
	}
}

}	// namespace
}	// namespace lwtest

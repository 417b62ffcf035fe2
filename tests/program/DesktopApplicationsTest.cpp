// The desktop's own applications in the program, on the headless display:
// with fixture desktop entries the http menu lists them by name, after the
// applications registered with the platform, each with its own icon (a
// picture of the exact size, one scaled down, the generic one); the
// desktop's new scheme is a row of the list; an entry installed while the
// window is open adds its row, and its application to the menu. A picture
// of the open menu goes to the build folder's screenshots/ for a look. A
// choice made in the window is what the desktop's own tools answer, and one
// they make shows in the window.
#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <GraphicsDefs.h>
#include <HeadlessScreen.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <MimeType.h>
#include <PngWriter.h>
#include <Window.h>

#include "BuiltPrograms.h"
#include "DesktopTools.h"
#include "ProgramFixture.h"
#include "ScopedVariable.h"
#include "TestEnvironment.h"

namespace lwtest {
namespace {

const char* kHttp = "application/x-vnd.Be.URL.http";
const char* kHttpScheme = "x-scheme-handler/http";
const uint32 kRed = 0xffe02020;
const uint32 kBlue = 0xff2040e0;

class DesktopApplicationsTest : public ProgramFixture {
protected:
	void SetUp() override
	{
		ProgramFixture::SetUp();
		fApplications = TemporaryHome() + "/system-data/applications";
		std::filesystem::create_directories(fApplications);
		std::string icons = TemporaryHome() + "/data/icons/hicolor";
		AddIcon(icons + "/16x16/apps", "alpha", 16, kRed);
		AddIcon(icons + "/64x64/apps", "beta", 64, kBlue);
		AddEntry("alpha.desktop", "Alpha Browser", "x-scheme-handler/http;x-scheme-handler/irc;",
			"Icon=alpha");
		AddEntry("beta.desktop", "Beta Browser", "x-scheme-handler/http;", "Icon=beta.png");
		AddEntry("gamma.desktop", "Gamma", "x-scheme-handler/http;", "");
		AddEntry("chat.desktop", "Chat", "x-scheme-handler/irc;", "Icon=vector-only");
		// One registered with the platform, which the menu lists first.
		RegisterApplication("application/x-vnd.test-Viewer", {kHttp});
		AddExecutable(kQueryVolume, "Viewer", "application/x-vnd.test-Viewer");
	}

	static void AddIcon(const std::string& folder, const std::string& name, int32 size,
		uint32 color)
	{
		std::filesystem::create_directories(folder);
		Framebuffer picture(size, size);
		for (int32 y = 0; y < size; y++) {
			for (int32 x = 0; x < size; x++)
				picture.Row(y)[x] = color;
		}
		ASSERT_EQ(PngWriter::WriteWithAlpha((folder + "/" + name + ".png").c_str(), picture), B_OK);
	}

	void AddEntry(const std::string& id, const std::string& name, const std::string& types,
		const std::string& icon)
	{
		std::ofstream(fApplications + "/" + id) << "[Desktop Entry]\nType=Application\nName="
			<< name << "\nExec=/bin/true %u\nMimeType=" << types << "\n" << icon << "\n";
	}

	int32 RowOf(const std::string& label)
	{
		std::vector<std::string> rows = Rows();
		auto found = std::find(rows.begin(), rows.end(), label);
		return found == rows.end() ? -1 : int32(found - rows.begin());
	}

	// How many pixels of the open menu's item show the colour as the
	// palette has it: the item's icon, when it is that colour.
	int32 PixelsOfColour(const std::string& label, uint32 color)
	{
		rgb_color wanted = system_colors()->color_list[index_for_color(make_color(
			(color >> 16) & 0xff, (color >> 8) & 0xff, color & 0xff))];
		BRect frame;
		BWindow* menuWindow = Menu()->Window();
		if (menuWindow == nullptr || !menuWindow->Lock())
			return -1;
		for (int32 index = 0; index < Menu()->CountItems(); index++) {
			BMenuItem* item = Menu()->ItemAt(index);
			if (item->Label() != nullptr && label == item->Label())
				frame = Menu()->ConvertToScreen(item->Frame());
		}
		menuWindow->Unlock();
		int32 count = 0;
		for (int32 y = int32(frame.top); y <= int32(frame.bottom); y++) {
			for (int32 x = int32(frame.left); x <= int32(frame.right); x++) {
				rgb_color pixel = HeadlessScreen::ScreenPixel(x, y);
				if (pixel.red == wanted.red && pixel.green == wanted.green && pixel.blue == wanted.blue)
					count++;
			}
		}
		return count;
	}

	// Waits generously for the watcher thread: an entry installed while
	// the window is open reaches it through inotify, a synchronisation and
	// the notices, on a machine that may be busy.
	bool WaitLong(const std::function<bool()>& condition)
	{
		auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		while (std::chrono::steady_clock::now() < deadline) {
			if (WaitForIdle() && condition())
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		return false;
	}

	// What the desktop's tools answer for http. X-Generic names a desktop
	// that xdg-mime knows, so that it reads the association files without
	// probing the session for one.
	static std::string XdgMimeDefault() { return lwtest::XdgMimeDefault(kHttpScheme); }
	static std::string GioDefault() { return lwtest::GioDefault(kHttpScheme); }
	static bool DesktopToolsInstalled() { return HasTool("xdg-mime") && HasTool("gio"); }
	// Before the program starts: the variable outlives it (the fixture's
	// members go after TearDown has ended the program).
	void NameTheDesktop()
	{
		fDesktop = std::make_unique<ScopedVariable>("XDG_CURRENT_DESKTOP", "X-Generic");
	}

	// The system's own default for http, as a distribution sets it.
	void SetSystemDefault(const std::string& id)
	{
		std::string folder = TemporaryHome() + "/system-config";
		std::filesystem::create_directories(folder);
		std::ofstream(folder + "/mimeapps.list") << "[Default Applications]\n"
			"x-scheme-handler/http=" << id << "\n";
	}

	std::string UserFile() const { return std::string(getenv("XDG_CONFIG_HOME")) + "/mimeapps.list"; }

	std::string fApplications;
	std::unique_ptr<ScopedVariable> fDesktop;
};

TEST_F(DesktopApplicationsTest, TheHttpMenuListsTheDesktopsApplicationsWithTheirIcons)
{
	StartProgram();
	// The desktop's scheme that no standard type names is a row.
	EXPECT_NE(RowOf("irc"), -1);
	int32 http = RowOf("http");
	ASSERT_NE(http, -1);
	ClickRow(http);
	EXPECT_EQ(MenuLabels(), (std::vector<std::string>{"None", "---", "Viewer", "Alpha Browser",
		"Beta Browser", "Gamma"}));

	ASSERT_NO_FATAL_FAILURE(OpenMenu());
	// Alpha's 16-pixel picture is its icon, pixel for pixel; Beta's is a
	// 64-pixel one scaled down; Gamma has the generic executable icon.
	EXPECT_EQ(PixelsOfColour("Alpha Browser", kRed), 256);
	EXPECT_EQ(PixelsOfColour("Alpha Browser", kBlue), 0);
	EXPECT_EQ(PixelsOfColour("Beta Browser", kBlue), 256);
	EXPECT_EQ(PixelsOfColour("Gamma", kRed) + PixelsOfColour("Gamma", kBlue), 0);
	std::string folder = BuildDirectory() + "/screenshots";
	std::filesystem::create_directories(folder);
	std::string path = folder + "/program-desktop-http-menu.png";
	ASSERT_EQ(HeadlessScreen::WriteScreenPNG(path.c_str()), B_OK);
	HeadlessScreen::TypeKey("\x1b");
	ASSERT_TRUE(WaitForIdle());

	int32 irc = RowOf("irc");
	ClickRow(irc);
	EXPECT_EQ(MenuLabels(), (std::vector<std::string>{"None", "---", "Alpha Browser", "Chat"}));
}

TEST_F(DesktopApplicationsTest, AnEntryInstalledWhileTheWindowIsOpenAddsItsRow)
{
	StartProgram();
	ASSERT_EQ(RowOf("gemini"), -1);
	// As a package installs it: a temporary name, then a rename.
	std::string temporary = fApplications + "/lagrange.desktop.dpkg-new";
	std::ofstream(temporary) << "[Desktop Entry]\nType=Application\nName=Lagrange\n"
		"Exec=/bin/true %U\nMimeType=x-scheme-handler/gemini;x-scheme-handler/http;\n";
	std::filesystem::rename(temporary, fApplications + "/lagrange.desktop");
	ASSERT_TRUE(WaitLong([&] { return RowOf("gemini") != -1; }))
		<< "the desktop's new scheme never became a row";

	// Its application is in the menus of its schemes once they are built.
	ClickRow(RowOf("gemini"));
	EXPECT_EQ(MenuLabels(), (std::vector<std::string>{"None", "---", "Lagrange"}));
	ClickRow(RowOf("http"));
	EXPECT_EQ(MenuLabels(), (std::vector<std::string>{"None", "---", "Viewer", "Alpha Browser",
		"Beta Browser", "Gamma", "Lagrange"}));
}

// The choice is the desktop's: after a choice in the window and one through
// lw, xdg-mime and gio answer the chosen entry; after "None" they answer
// the system's default again, and the window marks "None".
TEST_F(DesktopApplicationsTest, AChoiceInTheWindowIsWhatTheDesktopsToolsAnswer)
{
	if (!DesktopToolsInstalled())
		GTEST_SKIP() << "needs xdg-mime and gio";
	NameTheDesktop();
	SetSystemDefault("gamma.desktop");
	ASSERT_EQ(XdgMimeDefault(), "gamma.desktop");
	ASSERT_EQ(GioDefault(), "gamma.desktop");
	StartProgram();
	ClickRow(RowOf("http"));
	EXPECT_EQ(MarkedLabel(), "None");

	ChooseMenuEntry("Beta Browser");
	ASSERT_TRUE(WaitUntil([&] { return MarkedLabel() == "Beta Browser"; }));
	EXPECT_EQ(XdgMimeDefault(), "beta.desktop");
	EXPECT_EQ(GioDefault(), "beta.desktop");

	CommandResult set = RunCommand({BuiltLw(), "types", "set-preferred", kHttp,
		"application/x-vnd.desktop.alpha"});
	ASSERT_EQ(set.exitStatus, 0) << set.output << set.errors;
	ASSERT_TRUE(WaitUntil([&] { return MarkedLabel() == "Alpha Browser"; }));
	EXPECT_EQ(XdgMimeDefault(), "alpha.desktop");
	EXPECT_EQ(GioDefault(), "alpha.desktop");

	ChooseMenuEntry("None");
	ASSERT_TRUE(WaitUntil([&] { return MarkedLabel() == "None"; }));
	EXPECT_EQ(XdgMimeDefault(), "gamma.desktop");
	EXPECT_EQ(GioDefault(), "gamma.desktop");
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(MarkedLabel(), "None");
}

// A platform application chosen in the window gets an entry of its own that
// the desktop's tools name; the menu still lists it once.
TEST_F(DesktopApplicationsTest, APlatformApplicationChosenInTheWindowIsTheDesktopsToo)
{
	if (!DesktopToolsInstalled())
		GTEST_SKIP() << "needs xdg-mime and gio";
	NameTheDesktop();
	StartProgram();
	ClickRow(RowOf("http"));
	ChooseMenuEntry("Viewer");
	ASSERT_TRUE(WaitUntil([&] { return MarkedLabel() == "Viewer"; }));
	std::string chosen = XdgMimeDefault();
	EXPECT_NE(chosen, "");
	EXPECT_EQ(GioDefault(), chosen);
	EXPECT_TRUE(std::filesystem::exists(std::string(getenv("XDG_DATA_HOME")) + "/applications/"
		+ chosen)) << chosen;

	ClickRow(RowOf("ftp"));
	ClickRow(RowOf("http"));
	EXPECT_EQ(MenuLabels(), (std::vector<std::string>{"None", "---", "Viewer", "Alpha Browser",
		"Beta Browser", "Gamma"}));
	EXPECT_EQ(MarkedLabel(), "Viewer");
}

// xdg-mime default, as any desktop tool or settings panel, moves the mark
// of the open window.
TEST_F(DesktopApplicationsTest, AChoiceMadeByTheDesktopsToolsMovesTheMark)
{
	if (!HasTool("xdg-mime"))
		GTEST_SKIP() << "needs xdg-mime";
	NameTheDesktop();
	StartProgram();
	ClickRow(RowOf("http"));
	ChooseMenuEntry("Alpha Browser");
	ASSERT_TRUE(WaitUntil([&] { return MarkedLabel() == "Alpha Browser"; }));

	CommandResult set = RunCommand({"/usr/bin/env", "xdg-mime", "default", "gamma.desktop", "x-scheme-handler/http"});
	ASSERT_EQ(set.exitStatus, 0) << set.errors;
	EXPECT_TRUE(WaitLong([&] { return MarkedLabel() == "Gamma"; })) << MarkedLabel();

	// A hand edit that takes the choice away leaves the user with none.
	std::ofstream(UserFile(), std::ios::trunc) << "[Default Applications]\n";
	EXPECT_TRUE(WaitLong([&] { return MarkedLabel() == "None"; })) << MarkedLabel();
}

// A file that nobody may write: read-only, and for root (whom a mode does
// not stop) immutable as well, for as long as the object lives.
class UnwritableFile {
public:
	explicit UnwritableFile(const std::string& path)
		:
		fPath(path)
	{
		chmod(path.c_str(), 0444);
		if (geteuid() == 0)
			fImmutable = SetImmutable(true);
	}

	~UnwritableFile()
	{
		if (fImmutable)
			SetImmutable(false);
		chmod(fPath.c_str(), 0644);
	}

	bool Holds() const { return access(fPath.c_str(), W_OK) != 0; }

private:
	bool SetImmutable(bool immutable)
	{
		int fd = open(fPath.c_str(), O_RDONLY | O_NONBLOCK);
		if (fd < 0)
			return false;
		int flags = 0;
		bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
		flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
		done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
		close(fd);
		return done;
	}

	std::string fPath;
	bool fImmutable = false;
};

// A choice that cannot be written holds nowhere: the window marks the one
// that still holds, and the file keeps its bytes.
TEST_F(DesktopApplicationsTest, AnUnwritableFileKeepsTheOldChoiceMarked)
{
	StartProgram();
	ClickRow(RowOf("http"));
	ChooseMenuEntry("Alpha Browser");
	ASSERT_TRUE(WaitUntil([&] { return MarkedLabel() == "Alpha Browser"; }));
	std::string before = ReadFile(UserFile());
	UnwritableFile unwritable(UserFile());
	if (!unwritable.Holds())
		GTEST_SKIP() << "this file system cannot make a file unwritable for this user";

	// The click marks the entry at once; the notice of the failed choice
	// makes the window mark the one that holds.
	ChooseMenuEntry("Beta Browser");
	EXPECT_TRUE(WaitUntil([&] { return MarkedLabel() == "Alpha Browser"; })) << MarkedLabel();
	char preferred[B_MIME_TYPE_LENGTH] = "";
	EXPECT_EQ(BMimeType(kHttp).GetPreferredApp(preferred), B_OK);
	EXPECT_STREQ(preferred, "application/x-vnd.desktop.alpha");
	EXPECT_EQ(ReadFile(UserFile()), before);
}

}	// namespace
}	// namespace lwtest

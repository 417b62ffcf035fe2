// Linkwright as a user meets it: installed into a prefix, started on a real
// X server (Xvfb), and driven only from outside, with xdotool for the mouse,
// lw for the type database and for messages, the files it writes, and an X
// connection of the test's own to see the windows and their pixels and to
// close a window as a window manager does. Each step leaves a screenshot in
// <build>/screenshots/e2e-<step>.png. The steps build on each other, so
// they are one test, each step under its own trace.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include <Message.h>
#include <Rect.h>

#include "CaughtSignals.h"
#include "ChildProcess.h"
#include "InstalledProgram.h"
#include "PngImage.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "WaitFor.h"

namespace lwtest {
namespace {

using namespace std::chrono_literals;

const char* const kViewerSignature = "application/x-vnd.Linkwright-LinkViewer";
const char* const kHttpType = "application/x-vnd.Be.URL.http";
const auto kStepLimit = 20s;

// Where the window shows what the test looks at, in the window's own
// coordinates. The background box starts at (1, 1); the list's pixels
// start 11 further in, and its rows end well before its right edge (101),
// so a column near that edge crosses no text. The menu field lies at
// (10, 120)-(200, 150) of the description box, which starts at (128, 9).
const int kListTop = 12;
const int kListCenterX = 56;
const int kListProbeX = 97;
const int kListEmptyY = 240;	// below the eight rows: the list's background
const ScreenRect kMenuField{138, 129, 191, 31};

// The window's frame is 350 x 264 as the program measures it, from edge
// coordinate to edge coordinate; both edges are pixels of the window, so
// its X window is one pixel wider and higher.
const int kFrameWidth = 350;
const int kFrameHeight = 264;
const int kPixelWidth = kFrameWidth + 1;
const int kPixelHeight = kFrameHeight + 1;

// The value after "label:" in the output of lw types show.
std::string ShownValue(const std::string& output, const std::string& label)
{
	std::istringstream lines(output);
	for (std::string line; std::getline(lines, line);) {
		if (line.rfind(label + ":", 0) != 0)
			continue;
		size_t start = line.find_first_not_of(' ', label.size() + 1);
		return start == std::string::npos ? "" : line.substr(start);
	}
	return "";
}

class EndToEndTest : public testing::Test {
protected:
	void SetUp() override
	{
		std::string server = VirtualDisplay::FindServer();
		fXdotool = FindOnPath("xdotool");
		if (server.empty() || fXdotool.empty())
			GTEST_SKIP() << "needs Xvfb and xdotool";
		fFolder = MakeTemporaryFolder("e2e");
		fPrefix = fFolder + "/prefix";
		fScreenshots = BuildDirectory() + "/screenshots";
		std::filesystem::create_directories(fScreenshots);
		ASSERT_TRUE(InstallOnVirtualDisplay(&fDisplay, server, fFolder, fPrefix));
	}

	void TearDown() override
	{
		fLinkwright.Stop();
		EndLeftovers();
		// The home is the whole test program's: the next test's menus list
		// only the example again.
		if (!fEntry.empty())
			std::filesystem::remove(fEntry);
		fDisplay.Stop();
	}

	// Whatever the test started that may still run: the programs of the
	// prefix, LinkViewer among them, which lw open started.
	void EndLeftovers()
	{
		for (const char* program : {"Linkwright", "LinkViewer"}) {
			for (pid_t process : ProcessesOf(fPrefix + "/bin/" + program))
				kill(process, SIGKILL);
		}
	}

	std::vector<pid_t> ProcessesOf(const std::string& executable)
	{
		std::vector<pid_t> processes;
		DIR* proc = opendir("/proc");
		if (proc == nullptr)
			return processes;
		while (dirent* entry = readdir(proc)) {
			pid_t process = atoi(entry->d_name);
			if (process <= 0)
				continue;
			std::error_code error;
			std::filesystem::path program = std::filesystem::read_symlink(
				std::string("/proc/") + entry->d_name + "/exe", error);
			if (!error && program == executable)
				processes.push_back(process);
		}
		closedir(proc);
		return processes;
	}

	// Ends the one Link Viewer that runs, as a user quits it.
	void QuitTheViewer()
	{
		std::string viewer = fPrefix + "/bin/LinkViewer";
		ASSERT_TRUE(WaitUntil([&] { return ProcessesOf(viewer).size() == 1; }, kStepLimit))
			<< ProcessesOf(viewer).size() << " viewers run";
		CommandResult quit = Lw({"send", kViewerSignature, "_QRQ"});
		EXPECT_EQ(quit.exitStatus, 0) << quit.errors;
		EXPECT_TRUE(WaitUntil([&] { return ProcessesOf(viewer).empty(); }, kStepLimit))
			<< "the example did not quit";
	}

	// The conditions here run programs and read the screen.
	bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
	{
		return WaitFor(condition, limit, 50ms);
	}

	CommandResult Lw(const std::vector<std::string>& arguments)
	{
		std::vector<std::string> command = {fPrefix + "/bin/lw"};
		command.insert(command.end(), arguments.begin(), arguments.end());
		return RunCommand(command, kStepLimit);
	}

	CommandResult Xdotool(const std::vector<std::string>& arguments)
	{
		std::vector<std::string> command = {fXdotool};
		command.insert(command.end(), arguments.begin(), arguments.end());
		return RunCommand(command, kStepLimit);
	}

	// Until lw types show names the application preferred for http; its
	// last answer is left in shown.
	bool WaitForPreferredHttp(const std::string& signature, CommandResult* shown)
	{
		return WaitUntil([&] {
			*shown = Lw({"types", "show", kHttpType});
			return ShownValue(shown->output, "preferred application") == signature;
		}, kStepLimit);
	}

	bool StartLinkwright(ChildProcess* process)
	{
		return process->Start({fPrefix + "/bin/Linkwright"}, fFolder + "/linkwright.out");
	}

	std::string LinkwrightOutput() { return ReadFile(fFolder + "/linkwright.out"); }

	// The one mapped window with that title.
	bool WaitForWindow(const std::string& name, TopLevel* window)
	{
		return WaitUntil([&] {
			std::vector<TopLevel> windows = fScreen.MappedWindowsNamed(name);
			if (windows.size() != 1)
				return false;
			*window = windows[0];
			return true;
		}, kStepLimit);
	}

	// A click at a point of the window, in its coordinates.
	void Click(const TopLevel& window, int x, int y)
	{
		ScreenRect frame;
		ASSERT_TRUE(fScreen.Geometry(window.id, &frame));
		CommandResult click = Xdotool({"mousemove", std::to_string(frame.x + x),
			std::to_string(frame.y + y), "click", "1"});
		ASSERT_EQ(click.exitStatus, 0) << click.errors;
	}

	// Selects the third row, http, by a click. The first row is selected at
	// start; its highlight gives the rows' height.
	void SelectHttpRow(const TopLevel& window)
	{
		uint32_t background = 0;
		ASSERT_TRUE(WaitUntil([&] {
			background = fScreen.Pixel(window.id, kListProbeX, kListEmptyY);
			return fScreen.Pixel(window.id, kListProbeX, kListTop + 1) != background;
		}, kStepLimit)) << "the first row was never highlighted";
		uint32_t highlight = fScreen.Pixel(window.id, kListProbeX, kListTop + 1);
		std::vector<uint32_t> column = fScreen.Pixels(window.id, kListProbeX, kListTop, 1, 100);
		auto rowEnd = std::find(column.begin(), column.end(), background);
		int rowHeight = (int)(rowEnd - column.begin());
		ASSERT_GE(rowHeight, 8);
		ASSERT_LE(rowHeight, 40);

		int thirdRow = kListTop + 2 * rowHeight + rowHeight / 2;
		Click(window, kListCenterX, thirdRow);
		ASSERT_TRUE(WaitUntil([&] {
			return fScreen.Pixel(window.id, kListProbeX, thirdRow) == highlight
				&& fScreen.Pixel(window.id, kListProbeX, kListTop + 1) == background;
		}, kStepLimit)) << "the third row was not selected";
	}

	// Opens the menu field's pop-up by a click, shows it in a screenshot
	// and clicks its last entry, as a user chooses an application.
	void ChooseLastEntry(const TopLevel& window, const std::string& step)
	{
		std::vector<TopLevel> before = fScreen.MappedTopLevels();
		Click(window, kMenuField.x + kMenuField.width / 2, kMenuField.y + kMenuField.height / 2);
		TopLevel popUp;
		ASSERT_TRUE(WaitUntil([&] {
			for (const TopLevel& candidate : fScreen.MappedTopLevels()) {
				if (candidate.overrideRedirect && candidate.id != window.id) {
					popUp = candidate;
					return true;
				}
			}
			return false;
		}, kStepLimit)) << "the pop-up menu did not open";
		Screenshot(step);
		Click(popUp, popUp.frame.width / 2, popUp.frame.height - 5);
		ASSERT_TRUE(WaitUntil([&] {
			ScreenRect ignored;
			return !fScreen.Geometry(popUp.id, &ignored)
				|| fScreen.MappedTopLevels().size() == before.size();
		}, kStepLimit)) << "the pop-up menu did not close";
	}

	// The whole screen, for whoever reads what the test saw. The test
	// compares its own copy: another run of the test from the same build
	// tree may replace the one in the screenshots folder at any moment
	// (whole, through a rename).
	std::string Screenshot(const std::string& step)
	{
		std::string name = "e2e-" + step + ".png";
		std::string path = fFolder + "/" + name;
		CommandResult shot = Lw({"screenshot", path});
		EXPECT_EQ(shot.exitStatus, 0) << shot.errors;
		std::string published = fScreenshots + "/" + name;
		std::error_code error;
		std::filesystem::copy_file(path, published + ".part",
			std::filesystem::copy_options::overwrite_existing, error);
		if (!error)
			std::filesystem::rename(published + ".part", published, error);
		EXPECT_FALSE(error) << published << ": " << error.message();
		return path;
	}

	// The menu field's pixels (0xRRGGBB) as the screen shows them now, and
	// as a screenshot of the screen showed them.
	std::vector<uint32_t> FieldNow(const TopLevel& window)
	{
		return fScreen.Pixels(window.id, kMenuField.x, kMenuField.y, kMenuField.width,
			kMenuField.height);
	}

	std::vector<uint32_t> FieldIn(const std::string& screenshot, const TopLevel& window)
	{
		PngImage image;
		EXPECT_TRUE(image.Read(screenshot)) << screenshot;
		int left = window.frame.x + kMenuField.x;
		int top = window.frame.y + kMenuField.y;
		std::vector<uint32_t> pixels = image.Area(left, top, left + kMenuField.width - 1,
			top + kMenuField.height - 1);
		for (uint32_t& pixel : pixels)
			pixel &= 0xffffff;
		return pixels;
	}

	std::string SettingsPath() const
	{
		return std::string(getenv("XDG_CONFIG_HOME")) + "/Linkwright.bmsg";
	}

	std::string fXdotool;
	std::string fFolder;
	std::string fPrefix;
	std::string fScreenshots;
	VirtualDisplay fDisplay;
	XScreen& fScreen = fDisplay.Screen();
	ChildProcess fLinkwright;
	std::string fEntry;
};

TEST_F(EndToEndTest, InstalledProgramOnAnXServer)
{
	SCOPED_TRACE("Xvfb " + fDisplay.Name() + ", temporary folder " + fFolder);
	TopLevel window;
	std::vector<uint32_t> fieldShowingNone;
	std::string noneScreenshot;
	{
		SCOPED_TRACE("a: the first start shows the window at its default size, centred");
		// A first start: no frame saved by a test that ran before in this home.
		std::filesystem::remove(SettingsPath());
		ASSERT_TRUE(StartLinkwright(&fLinkwright));
		ASSERT_TRUE(WaitForWindow("Linkwright", &window)) << LinkwrightOutput();
		EXPECT_EQ(window.frame.width, kPixelWidth);
		EXPECT_EQ(window.frame.height, kPixelHeight);
		EXPECT_TRUE(window.frame.x == 336 || window.frame.x == 337) << window.frame.x;
		EXPECT_TRUE(window.frame.y == 251 || window.frame.y == 252) << window.frame.y;
		// The platform's children share their parent's memory until their
		// exec (ProcessSpawn): the program catches no signal from outside.
		std::string status = ReadFile("/proc/" + std::to_string(fLinkwright.Id()) + "/status");
		EXPECT_EQ(CaughtFromOutside(status), 0u) << status;
		Screenshot("a-start");
	}
	{
		SCOPED_TRACE("b: choosing the example for http in the menu writes it to the database");
		ASSERT_NO_FATAL_FAILURE(SelectHttpRow(window));
		// The menu is rebuilt for http: the example supports it.
		ASSERT_TRUE(WaitUntil([&] {
			return LinkwrightOutput().find(kViewerSignature) != std::string::npos;
		}, kStepLimit)) << LinkwrightOutput();
		fieldShowingNone = FieldNow(window);
		noneScreenshot = Screenshot("b-http-selected");
		// Its last entry is the example: "None", a separator, LinkViewer.
		ASSERT_NO_FATAL_FAILURE(ChooseLastEntry(window, "b-menu-open"));

		CommandResult shown;
		ASSERT_TRUE(WaitForPreferredHttp(kViewerSignature, &shown)) << shown.output;
		EXPECT_EQ(ShownValue(shown.output, "app hint"), fPrefix + "/bin/LinkViewer");
		ASSERT_TRUE(WaitUntil([&] { return FieldNow(window) != fieldShowingNone; }, kStepLimit))
			<< "the field does not show the choice";
		Screenshot("b-viewer-chosen");
	}
	{
		SCOPED_TRACE("c: lw open starts the chosen application with the link");
		std::string viewerOutput = fFolder + "/viewer.out";
		ChildProcess open;
		ASSERT_TRUE(open.Start({fPrefix + "/bin/lw", "open", "http://example.org/"},
			viewerOutput));
		open.WaitForExit(kStepLimit);
		EXPECT_EQ(open.ExitStatus(), 0) << ReadFile(viewerOutput);
		EXPECT_TRUE(WaitUntil([&] {
			return ReadFile(viewerOutput).find("Link Viewer: asked to open http://example.org/")
				!= std::string::npos;
		}, kStepLimit)) << ReadFile(viewerOutput);
		// Its alert is a window of its own beside Linkwright's.
		EXPECT_TRUE(WaitUntil([&] {
			std::vector<TopLevel> windows = fScreen.MappedTopLevels();
			return std::count_if(windows.begin(), windows.end(), [&](const TopLevel& other) {
				return !other.overrideRedirect && other.id != window.id;
			}) > 0;
		}, kStepLimit)) << "the example showed no window";
		Screenshot("c-viewer-opened");
		ASSERT_NO_FATAL_FAILURE(QuitTheViewer());
	}
	{
		SCOPED_TRACE("c: xdg-open starts the chosen application too");
		std::string xdgOpen = FindOnPath("xdg-open");
		if (!xdgOpen.empty()) {
			std::string viewerOutput = fFolder + "/viewer-by-xdg-open.out";
			ChildProcess open;
			ASSERT_TRUE(open.Start({xdgOpen, "http://example.org/"}, viewerOutput));
			EXPECT_TRUE(WaitUntil([&] {
				return ReadFile(viewerOutput).find("Link Viewer: asked to open http://example.org/")
					!= std::string::npos;
			}, kStepLimit)) << ReadFile(viewerOutput);
			ASSERT_NO_FATAL_FAILURE(QuitTheViewer());
			EXPECT_TRUE(open.WaitForExit(kStepLimit));
		}
	}
	{
		SCOPED_TRACE("d: a change from outside shows in the menu field");
		CommandResult none = Lw({"types", "set-preferred", kHttpType, "--none"});
		ASSERT_EQ(none.exitStatus, 0) << none.errors;
		EXPECT_TRUE(WaitUntil([&] { return FieldNow(window) == fieldShowingNone; }, kStepLimit))
			<< "the field never showed \"None\" again";
		std::string cleared = Screenshot("d-cleared-from-outside");
		EXPECT_EQ(FieldIn(cleared, window), FieldIn(noneScreenshot, window));
	}
	{
		SCOPED_TRACE("e: moved, then closed as a window manager closes it, the frame is saved");
		CommandResult move = Xdotool({"windowmove", std::to_string(window.id), "100", "120"});
		ASSERT_EQ(move.exitStatus, 0) << move.errors;
		ScreenRect frame;
		ASSERT_TRUE(WaitUntil([&] {
			return fScreen.Geometry(window.id, &frame) && frame.x == 100 && frame.y == 120;
		}, kStepLimit)) << frame.x << "," << frame.y;
		Screenshot("e-moved");
		// No pause for the program to learn of the move: the server queued
		// its notice of the move to the program before the geometry above
		// was answered, so it reaches the program before the close request.
		ASSERT_TRUE(fScreen.RequestClose(window.id));
		fLinkwright.WaitForExit(kStepLimit);
		EXPECT_EQ(fLinkwright.ExitStatus(), 0) << LinkwrightOutput();
		Screenshot("e-closed");

		std::string settings = ReadFile(SettingsPath());
		BMessage saved;
		ASSERT_EQ(saved.Unflatten(settings.data(), (ssize_t)settings.size()), B_OK);
		BRect savedFrame;
		ASSERT_EQ(saved.FindRect("winframe", &savedFrame), B_OK);
		EXPECT_EQ(savedFrame.left, 100);
		EXPECT_EQ(savedFrame.top, 120);
		EXPECT_EQ(savedFrame.Width(), kFrameWidth);
		EXPECT_EQ(savedFrame.Height(), kFrameHeight);
	}
	{
		SCOPED_TRACE("f: the next start opens at the saved frame");
		ASSERT_TRUE(StartLinkwright(&fLinkwright));
		ASSERT_TRUE(WaitForWindow("Linkwright", &window)) << LinkwrightOutput();
		EXPECT_EQ(window.frame.x, 100);
		EXPECT_EQ(window.frame.y, 120);
		EXPECT_EQ(window.frame.width, kPixelWidth);
		EXPECT_EQ(window.frame.height, kPixelHeight);
		Screenshot("f-restarted");
	}
	{
		SCOPED_TRACE("g: a second launch hands over to the running program and ends");
		ChildProcess second;
		ASSERT_TRUE(StartLinkwright(&second));
		second.WaitForExit(kStepLimit);
		EXPECT_EQ(second.ExitStatus(), 0);
		EXPECT_TRUE(fLinkwright.Running());
		EXPECT_EQ(fScreen.MappedWindowsNamed("Linkwright").size(), 1u);
		EXPECT_EQ(ProcessesOf(fPrefix + "/bin/Linkwright").size(), 1u);
		Screenshot("g-second-launch");
		ASSERT_TRUE(fScreen.RequestClose(window.id));
		fLinkwright.WaitForExit(kStepLimit);
		EXPECT_EQ(fLinkwright.ExitStatus(), 0);
	}
}

// X carries positions from -32768 to 32767 and sizes up to 32767; a saved
// frame beyond them once wrapped round (a width of 40,000 put the window at
// x = 26559, off the screen) and the wrapped frame was saved back. Now each
// start shows the window where the placement rules put it within what X
// carries, and saves the frame of its X window, which the next start reads.
// A window wider or taller than the screen goes, start after start, between
// its two places, with its far edge on the screen's edge and at 0 (or 40),
// as one 2,000 wide does: that is the placement rule's, not the wrap's.
TEST_F(EndToEndTest, SavedFramesBeyondWhatXCarriesKeepTheWindowOnTheScreen)
{
	const ScreenRect kScreen{0, 0, 1024, 768};
	const ScreenRect kWideRight{-31743, 0, 32767, 301};
	const ScreenRect kWideLeft{0, 0, 32767, 301};
	const struct {
		const char* name;
		BRect saved;
		ScreenRect shown[3];	// the X window on three starts in a row
	} kRows[] = {
		{"winframe (0, 0, 40000, 300)", BRect(0, 0, 40000, 300),
			{kWideRight, kWideLeft, kWideRight}},
		{"a width of 100,000, beyond the window's limit", BRect(0, 0, 100000, 300),
			{kWideRight, kWideLeft, kWideRight}},
		{"a height of 40,000", BRect(0, 0, 400, 40000),
			{{0, -31999, 401, 32767}, {0, 40, 401, 32767}, {0, -31999, 401, 32767}}},
		{"a left edge at -40,000", BRect(-40000, 100, -39600, 400),
			{{0, 100, 401, 301}, {0, 100, 401, 301}, {0, 100, 401, 301}}},
		{"a left edge at +40,000", BRect(40000, 100, 40400, 400),
			{{623, 100, 401, 301}, {623, 100, 401, 301}, {623, 100, 401, 301}}},
		{"a width of 2,000, within what X carries", BRect(0, 0, 2000, 300),
			{{-977, 0, 2001, 301}, {0, 0, 2001, 301}, {-977, 0, 2001, 301}}},
	};
	auto describe = [](const ScreenRect& rect) {
		return std::to_string(rect.x) + ", " + std::to_string(rect.y) + ", "
			+ std::to_string(rect.width) + " x " + std::to_string(rect.height);
	};
	for (const auto& row : kRows) {
		SCOPED_TRACE(row.name);
		BMessage settings('sett');
		settings.AddRect("winframe", row.saved);
		std::string flat((size_t)settings.FlattenedSize(), '\0');
		ASSERT_EQ(settings.Flatten(flat.data(), (ssize_t)flat.size()), B_OK);
		std::ofstream(SettingsPath(), std::ios::binary | std::ios::trunc) << flat;
		for (int start = 0; start < 3; start++) {
			SCOPED_TRACE("start " + std::to_string(start + 1));
			TopLevel window;
			ASSERT_TRUE(StartLinkwright(&fLinkwright));
			ASSERT_TRUE(WaitForWindow("Linkwright", &window)) << LinkwrightOutput();
			const ScreenRect& frame = window.frame;
			const ScreenRect& shown = row.shown[start];
			EXPECT_TRUE(frame.x < kScreen.width && frame.x + frame.width > 0
				&& frame.y < kScreen.height && frame.y + frame.height > 0)
				<< "off the screen: " << describe(frame);
			EXPECT_TRUE(frame.x == shown.x && frame.y == shown.y && frame.width == shown.width
				&& frame.height == shown.height)
				<< describe(frame) << ", expected " << describe(shown);
			ASSERT_TRUE(fScreen.RequestClose(window.id));
			ASSERT_TRUE(fLinkwright.WaitForExit(kStepLimit)) << LinkwrightOutput();
			ASSERT_EQ(fLinkwright.ExitStatus(), 0) << LinkwrightOutput();

			std::string written = ReadFile(SettingsPath());
			BMessage saved;
			ASSERT_EQ(saved.Unflatten(written.data(), (ssize_t)written.size()), B_OK);
			BRect savedFrame;
			ASSERT_EQ(saved.FindRect("winframe", &savedFrame), B_OK);
			EXPECT_EQ(savedFrame, BRect(frame.x, frame.y, frame.x + frame.width - 1,
				frame.y + frame.height - 1)) << "saved " << savedFrame.left << ", "
				<< savedFrame.top << ", " << savedFrame.right << ", " << savedFrame.bottom;
		}
	}
}

// A handler the user has as a desktop entry, chosen in the window by
// pointer, is what lw open, xdg-open and gio open start, the way the desktop
// runs it: its Exec word by word with the link as one argument, no shell
// between, so the link's blank, its & and the $HOME in it reach the handler
// as they are.
// The handler, a script, records its arguments one to a line and puts the
// record in place when it is whole.
TEST_F(EndToEndTest, ADesktopEntryChosenByPointerGetsTheLinkAsOneArgument)
{
	const char* const kRecorderSignature = "application/x-vnd.desktop.recorder";
	const std::string kLink = "http://127.0.0.1:9/a b?x=1&y=$HOME";
	SCOPED_TRACE("Xvfb " + fDisplay.Name() + ", temporary folder " + fFolder);
	// A frame that an earlier test saved may lie off the screen.
	std::filesystem::remove(SettingsPath());
	std::string record = fFolder + "/record";
	std::string script = fFolder + "/recorder";
	std::ofstream(script) << "#!/bin/sh\n: > '" << record << ".part'\n"
		"for argument; do printf '%s\\n' \"$argument\" >> '" << record << ".part'; done\n"
		"mv '" << record << ".part' '" << record << "'\n";
	std::filesystem::permissions(script, std::filesystem::perms::owner_exec,
		std::filesystem::perm_options::add);
	std::string dataHome = getenv("XDG_DATA_HOME");
	std::filesystem::create_directories(dataHome + "/applications");
	fEntry = dataHome + "/applications/recorder.desktop";
	std::ofstream(fEntry) << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << script
		<< " %u\nMimeType=x-scheme-handler/http;\n";

	TopLevel window;
	ASSERT_TRUE(StartLinkwright(&fLinkwright));
	ASSERT_TRUE(WaitForWindow("Linkwright", &window)) << LinkwrightOutput();
	{
		SCOPED_TRACE("the handler, last in the http menu, chosen by pointer");
		ASSERT_NO_FATAL_FAILURE(SelectHttpRow(window));
		ASSERT_TRUE(WaitUntil([&] {
			return LinkwrightOutput().find(kRecorderSignature) != std::string::npos;
		}, kStepLimit)) << LinkwrightOutput();
		// "None", a separator, LinkViewer (registered with the platform,
		// so first), then the desktop's entries: Recorder alone.
		ASSERT_NO_FATAL_FAILURE(ChooseLastEntry(window, "desktop-menu-open"));
		CommandResult shown;
		ASSERT_TRUE(WaitForPreferredHttp(kRecorderSignature, &shown)) << shown.output;
		// The entry the menu labels "Recorder" is the file of that name
		// which stands for the desktop entry.
		EXPECT_EQ(ShownValue(shown.output, "app hint"),
			dataHome + "/linkwright/applications/Recorder");
		Screenshot("desktop-recorder-chosen");
	}
	// lw open, and the desktop's own openers, which read the choice from
	// the user's association file.
	std::vector<std::vector<std::string>> openers = {{fPrefix + "/bin/lw", "open"}};
	for (const char* tool : {"xdg-open", "gio"}) {
		std::string path = FindOnPath(tool);
		if (path.empty())
			continue;
		openers.push_back(std::string(tool) == "gio" ? std::vector<std::string>{path, "open"}
			: std::vector<std::string>{path});
	}
	for (std::vector<std::string> opener : openers) {
		SCOPED_TRACE(opener[0] + " runs the entry with the link as one argument");
		std::filesystem::remove(record);
		opener.push_back(kLink);
		CommandResult open = RunCommand(opener, kStepLimit);
		EXPECT_EQ(open.exitStatus, 0) << open.output << open.errors;
		ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(record); }, kStepLimit))
			<< "the handler never ran";
		EXPECT_EQ(ReadFile(record), kLink + "\n");
	}
}

}	// namespace
}	// namespace lwtest

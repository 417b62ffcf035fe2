// Linkwright's windows as window managers, task bars and launchers see them:
// the installed program on Xvfb, its windows' properties read with xprop
// (the main window, the about alert and the pop-up menu), the answer to a
// window manager's ping and the end of a launcher's startup notification;
// then under a real reparenting window manager (openbox): a minimised
// window brought back by a second launch, the alert kept above its window,
// the pop-up's keyboard grab, the window-wide keys and the position over
// restarts.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include <Message.h>
#include <Rect.h>

#include "ChildProcess.h"
#include "InstalledProgram.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "WaitFor.h"

// Last: Xlib defines macros (None, Bool, Status) that clash with others.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace lwtest {
namespace {

using namespace std::chrono_literals;

const auto kStepLimit = 20s;
const char* const kStartupId = "lw-test-launch_TIME1";
// The menu field's middle, in the window's coordinates.
const int kMenuFieldX = 233;
const int kMenuFieldY = 144;

std::string Hex(unsigned long id)
{
	std::ostringstream text;
	text << "0x" << std::hex << id;
	return text.str();
}

class WindowManagerTest : public testing::Test {
protected:
	void SetUp() override
	{
		std::string server = VirtualDisplay::FindServer();
		fXdotool = FindOnPath("xdotool");
		fXprop = FindOnPath("xprop");
		if (server.empty() || fXdotool.empty() || fXprop.empty())
			GTEST_SKIP() << "needs Xvfb, xdotool and xprop";
		fFolder = MakeTemporaryFolder("wm");
		fPrefix = fFolder + "/prefix";
		ASSERT_TRUE(InstallOnVirtualDisplay(&fServer, server, fFolder, fPrefix));
		fDisplay = XOpenDisplay(fServer.Name().c_str());
		ASSERT_NE(fDisplay, nullptr);
	}

	void TearDown() override
	{
		fLinkwright.Stop();
		fManager.Stop();
		if (fDisplay != nullptr)
			XCloseDisplay(fDisplay);
		fServer.Stop();
	}

	bool WaitUntil(const std::function<bool()>& condition)
	{
		return WaitFor(condition, kStepLimit, 20ms);
	}

	CommandResult Run(const std::string& program, const std::vector<std::string>& arguments)
	{
		std::vector<std::string> command = {program};
		command.insert(command.end(), arguments.begin(), arguments.end());
		return RunCommand(command, kStepLimit);
	}

	bool StartLinkwright(ChildProcess* process)
	{
		return process->Start({fPrefix + "/bin/Linkwright"}, fFolder + "/linkwright.out");
	}
	std::string Output() { return ReadFile(fFolder + "/linkwright.out"); }

	Atom AtomNamed(const char* name) { return XInternAtom(fDisplay, name, False); }

	// The client windows (not a window manager's frames) with that title,
	// of any map state, found through the whole tree.
	std::vector<::Window> WindowsNamed(const std::string& title, ::Window parent = 0)
	{
		if (parent == 0)
			parent = DefaultRootWindow(fDisplay);
		std::vector<::Window> found;
		::Window root;
		::Window up;
		::Window* children = nullptr;
		unsigned int count = 0;
		if (!XQueryTree(fDisplay, parent, &root, &up, &children, &count))
			return found;
		for (unsigned int i = 0; i < count; i++) {
			char* name = nullptr;
			if (XFetchName(fDisplay, children[i], &name) && name != nullptr && title == name)
				found.push_back(children[i]);
			XFree(name);
			std::vector<::Window> below = WindowsNamed(title, children[i]);
			found.insert(found.end(), below.begin(), below.end());
		}
		XFree(children);
		return found;
	}

	bool Viewable(::Window window)
	{
		XWindowAttributes attributes;
		return XGetWindowAttributes(fDisplay, window, &attributes)
			&& attributes.map_state == IsViewable;
	}

	// The one viewable window of that title.
	bool WaitForWindow(const std::string& title, ::Window* window)
	{
		return WaitUntil([&] {
			std::vector<::Window> windows = WindowsNamed(title);
			std::erase_if(windows, [&](::Window w) { return !Viewable(w); });
			if (windows.size() != 1)
				return false;
			*window = windows[0];
			return true;
		});
	}

	// A viewable override-redirect child of the root: the pop-up menu.
	bool WaitForPopUp(::Window* popUp)
	{
		return WaitUntil([&] {
			::Window root;
			::Window up;
			::Window* children = nullptr;
			unsigned int count = 0;
			*popUp = 0;
			XQueryTree(fDisplay, DefaultRootWindow(fDisplay), &root, &up, &children, &count);
			for (unsigned int i = 0; i < count; i++) {
				XWindowAttributes attributes;
				if (XGetWindowAttributes(fDisplay, children[i], &attributes)
					&& attributes.override_redirect && attributes.map_state == IsViewable)
					*popUp = children[i];
			}
			XFree(children);
			return *popUp != 0;
		});
	}

	// The content's left-top corner on the screen.
	bool ContentPosition(::Window window, int* x, int* y)
	{
		::Window child;
		return XTranslateCoordinates(fDisplay, window, DefaultRootWindow(fDisplay), 0, 0, x, y,
			&child);
	}

	void Click(::Window window, int x, int y)
	{
		int left = 0;
		int top = 0;
		ASSERT_TRUE(ContentPosition(window, &left, &top));
		CommandResult click = Run(fXdotool, {"mousemove", std::to_string(left + x),
			std::to_string(top + y), "click", "1"});
		ASSERT_EQ(click.exitStatus, 0) << click.errors;
	}

	void Key(const char* keys)
	{
		CommandResult key = Run(fXdotool, {"key", keys});
		ASSERT_EQ(key.exitStatus, 0) << key.errors;
	}

	// What xprop prints of one property, without its trailing line end.
	std::string Xprop(::Window window, const char* property)
	{
		CommandResult result = Run(fXprop, {"-id", Hex(window), property});
		std::string text = result.output;
		while (!text.empty() && text.back() == '\n')
			text.pop_back();
		return text;
	}

	std::vector<unsigned long> Longs(::Window window, Atom property)
	{
		Atom type = 0;
		int format = 0;
		unsigned long count = 0;
		unsigned long after = 0;
		unsigned char* data = nullptr;
		std::vector<unsigned long> values;
		if (XGetWindowProperty(fDisplay, window, property, 0, 1 << 20, False, AnyPropertyType,
				&type, &format, &count, &after, &data) == Success && format == 32)
			values.assign((unsigned long*)data, (unsigned long*)data + count);
		XFree(data);
		// Xlib hands 32-bit items over in longs, sign-extended.
		for (unsigned long& value : values)
			value &= 0xffffffffu;
		return values;
	}

	// The keyboard grab another client would get now.
	int GrabKeyboardAsAnotherClient()
	{
		int status = XGrabKeyboard(fDisplay, DefaultRootWindow(fDisplay), False, GrabModeAsync,
			GrabModeAsync, CurrentTime);
		if (status == GrabSuccess)
			XUngrabKeyboard(fDisplay, CurrentTime);
		XSync(fDisplay, False);
		return status;
	}

	// Client messages that reach the root window, as launchers and window
	// managers hear them.
	std::vector<XClientMessageEvent> RootMessages()
	{
		std::vector<XClientMessageEvent> messages;
		XSync(fDisplay, False);
		while (XPending(fDisplay) > 0) {
			XEvent event;
			XNextEvent(fDisplay, &event);
			if (event.type == ClientMessage)
				messages.push_back(event.xclient);
		}
		return messages;
	}

	// Each row: a property and xprop's whole output for it.
	void ExpectProperties(::Window window,
		const std::vector<std::pair<const char*, std::string>>& rows)
	{
		for (const auto& [property, expected] : rows)
			EXPECT_EQ(Xprop(window, property), expected) << property;
	}

	::Window ActiveWindow()
	{
		std::vector<unsigned long> active = Longs(DefaultRootWindow(fDisplay),
			AtomNamed("_NET_ACTIVE_WINDOW"));
		return active.size() == 1 ? active[0] : 0;
	}

	// The window manager's stacking order of its clients, bottom to top.
	std::vector<unsigned long> Stacking()
	{
		return Longs(DefaultRootWindow(fDisplay), AtomNamed("_NET_CLIENT_LIST_STACKING"));
	}

	bool StartWindowManager(const std::string& manager)
	{
		// The manager alone reads the system's folders: without its theme
		// it does not run at all. The program under test still sees only
		// the test's own.
		if (!fManager.Start({"/usr/bin/env", "XDG_DATA_DIRS=/usr/share", "XDG_CONFIG_DIRS=/etc/xdg",
				manager, "--sm-disable"}, fFolder + "/openbox.out"))
			return false;
		::Window root = DefaultRootWindow(fDisplay);
		Atom check = AtomNamed("_NET_SUPPORTING_WM_CHECK");
		return WaitUntil([&] {
			std::vector<unsigned long> named = Longs(root, check);
			return named.size() == 1 && Longs(named[0], check) == named;
		}) && WaitUntilManaging();
	}

	// The check window comes early in the manager's start: a window mapped
	// in the next few milliseconds is never managed and stays unmapped. A
	// probe of the test's own, asked again to be mapped until the manager
	// lists it among its clients, shows that it has got that far; the probe
	// is gone again before the program starts.
	bool WaitUntilManaging()
	{
		::Window root = DefaultRootWindow(fDisplay);
		::Window probe = XCreateSimpleWindow(fDisplay, root, 0, 0, 10, 10, 0, 0, 0);
		Atom clients = AtomNamed("_NET_CLIENT_LIST");
		auto listed = [&] {
			std::vector<unsigned long> managed = Longs(root, clients);
			return std::find(managed.begin(), managed.end(), probe) != managed.end();
		};
		bool managing = WaitUntil([&] {
			XMapWindow(fDisplay, probe);
			XSync(fDisplay, False);
			return WaitFor(listed, 200ms, 5ms);
		});
		XDestroyWindow(fDisplay, probe);
		XSync(fDisplay, False);
		return WaitUntil([&] { return !listed(); }) && managing;
	}

	// Starts the program and waits for its window to be shown and active.
	void StartActive(::Window* window)
	{
		ASSERT_TRUE(StartLinkwright(&fLinkwright));
		ASSERT_TRUE(WaitForWindow("Linkwright", window)) << Output();
		ASSERT_TRUE(WaitUntil([&] { return ActiveWindow() == *window; }))
			<< "the window manager did not activate the new window";
	}

	void ExpectEnds(ChildProcess& process)
	{
		EXPECT_TRUE(process.WaitForExit(kStepLimit)) << Output();
		EXPECT_EQ(process.ExitStatus(), 0) << Output();
	}

	std::string SettingsPath() const
	{
		return std::string(getenv("XDG_CONFIG_HOME")) + "/Linkwright.bmsg";
	}
	bool SavedFrame(BRect* frame)
	{
		std::string settings = ReadFile(SettingsPath());
		BMessage saved;
		return saved.Unflatten(settings.data(), (ssize_t)settings.size()) == B_OK
			&& saved.FindRect("winframe", frame) == B_OK;
	}

	std::string fXdotool;
	std::string fXprop;
	std::string fFolder;
	std::string fPrefix;
	VirtualDisplay fServer;
	Display* fDisplay = nullptr;
	ChildProcess fManager;
	ChildProcess fLinkwright;
};

std::string Hostname()
{
	char host[256] = {};
	gethostname(host, sizeof(host) - 1);
	return host;
}

// What reached the root of a startup notification: the pieces from a
// BEGIN message up to the final NUL.
std::string StartupText(const std::vector<XClientMessageEvent>& messages, Atom begin, Atom more)
{
	std::string text;
	bool started = false;
	for (const XClientMessageEvent& message : messages) {
		if (message.message_type == begin) {
			text.clear();
			started = true;
		} else if (message.message_type != more || !started) {
			continue;
		}
		text.append(message.data.b, strnlen(message.data.b, 20));
		if (strnlen(message.data.b, 20) < 20)
			return text;
	}
	return "";
}

}	// namespace

TEST_F(WindowManagerTest, WindowsCarryTheirPropertiesAnswerPingsAndEndTheLaunch)
{
	::Window root = DefaultRootWindow(fDisplay);
	XSelectInput(fDisplay, root, PropertyChangeMask | SubstructureNotifyMask);
	XSync(fDisplay, False);
	setenv("DESKTOP_STARTUP_ID", kStartupId, 1);
	ASSERT_TRUE(StartLinkwright(&fLinkwright));
	unsetenv("DESKTOP_STARTUP_ID");
	::Window main = 0;
	ASSERT_TRUE(WaitForWindow("Linkwright", &main)) << Output();
	std::vector<XClientMessageEvent> heard;

	{
		SCOPED_TRACE("the launch is complete once the window is shown");
		std::string text;
		EXPECT_TRUE(WaitUntil([&] {
			std::vector<XClientMessageEvent> more = RootMessages();
			heard.insert(heard.end(), more.begin(), more.end());
			text = StartupText(heard, AtomNamed("_NET_STARTUP_INFO_BEGIN"),
				AtomNamed("_NET_STARTUP_INFO"));
			return !text.empty();
		}));
		EXPECT_EQ(text, std::string("remove: ID=\"") + kStartupId + "\"");
	}

	std::vector<unsigned long> leaderValue = Longs(main, AtomNamed("WM_CLIENT_LEADER"));
	ASSERT_EQ(leaderValue.size(), 1u);
	std::string leader = Hex(leaderValue[0]);
	std::string pid = std::to_string(fLinkwright.Id());
	std::string host = Hostname();
	// What every top-level window of the application carries alike.
	std::vector<std::pair<const char*, std::string>> common = {
		{"WM_CLASS", "WM_CLASS(STRING) = \"Linkwright\", \"Linkwright\""},
		{"WM_CLIENT_LEADER", "WM_CLIENT_LEADER(WINDOW): window id # " + leader},
		{"_NET_WM_PID", "_NET_WM_PID(CARDINAL) = " + pid},
		{"WM_CLIENT_MACHINE", "WM_CLIENT_MACHINE(STRING) = \"" + host + "\""},
	};
	{
		SCOPED_TRACE("the main window");
		ExpectProperties(main, common);
		ExpectProperties(main, {
			{"WM_NAME", "WM_NAME(STRING) = \"Linkwright\""},
			{"_NET_WM_NAME", "_NET_WM_NAME(UTF8_STRING) = \"Linkwright\""},
			{"WM_ICON_NAME", "WM_ICON_NAME(STRING) = \"Linkwright\""},
			{"_NET_WM_ICON_NAME", "_NET_WM_ICON_NAME(UTF8_STRING) = \"Linkwright\""},
			{"WM_HINTS", "WM_HINTS(WM_HINTS):\n\t\tClient accepts input or input focus: True\n"
				"\t\tInitial state is Normal State.\n\t\twindow id # of group leader: " + leader},
			{"WM_PROTOCOLS", "WM_PROTOCOLS(ATOM): protocols  WM_DELETE_WINDOW, _NET_WM_PING"},
			{"_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL"},
			{"_NET_STARTUP_ID", std::string("_NET_STARTUP_ID(UTF8_STRING) = \"") + kStartupId
				+ "\""},
		});
		// The leader names itself and the same process.
		ExpectProperties(leaderValue[0], common);

		// 16 and 32 from the icon resources, 48 scaled from 32: the outline's
		// blue (palette index 8) where the large icon has it, the
		// transparent index as alpha 0.
		std::vector<unsigned long> icon = Longs(main, AtomNamed("_NET_WM_ICON"));
		ASSERT_EQ(icon.size(), 2u + 16 * 16 + 2 + 32 * 32 + 2 + 48 * 48);
		EXPECT_EQ(icon[0], 16u);
		EXPECT_EQ(icon[1], 16u);
		size_t large = 2 + 16 * 16;
		EXPECT_EQ(icon[large], 32u);
		EXPECT_EQ(icon[large + 1], 32u);
		EXPECT_EQ(icon[large + 2 + 0], 0u);			// (0, 0): transparent
		EXPECT_EQ(icon[large + 2 + 5], 0xff003366u);	// (5, 0): outline
		size_t scaled = large + 2 + 32 * 32;
		EXPECT_EQ(icon[scaled], 48u);
		EXPECT_EQ(icon[scaled + 1], 48u);
		EXPECT_EQ(icon[scaled + 2 + 7], 0u);			// from (4, 0)
		EXPECT_EQ(icon[scaled + 2 + 8], 0xff003366u);	// from (5, 0)
	}
	{
		SCOPED_TRACE("a ping is answered on the root with its own time");
		XEvent ping = {};
		ping.xclient.type = ClientMessage;
		ping.xclient.window = main;
		ping.xclient.message_type = AtomNamed("WM_PROTOCOLS");
		ping.xclient.format = 32;
		ping.xclient.data.l[0] = (long)AtomNamed("_NET_WM_PING");
		ping.xclient.data.l[1] = 424242;
		ping.xclient.data.l[2] = (long)main;
		XSendEvent(fDisplay, main, False, NoEventMask, &ping);
		XFlush(fDisplay);
		EXPECT_TRUE(WaitUntil([&] {
			for (const XClientMessageEvent& message : RootMessages()) {
				if (message.window == root && message.message_type == ping.xclient.message_type
					&& message.data.l[0] == ping.xclient.data.l[0]
					&& message.data.l[1] == 424242 && message.data.l[2] == (long)main)
					return true;
			}
			return false;
		})) << "no answer to the ping";
	}
	{
		SCOPED_TRACE("a press sets the user time");
		Click(main, 56, 14);
		EXPECT_TRUE(WaitUntil([&] {
			std::vector<unsigned long> time = Longs(main, AtomNamed("_NET_WM_USER_TIME"));
			return time.size() == 1 && time[0] > 0;
		}));
	}
	{
		SCOPED_TRACE("the about alert belongs to the main window");
		XSetInputFocus(fDisplay, main, RevertToParent, CurrentTime);
		XSync(fDisplay, False);
		Key("F1");
		::Window alert = 0;
		ASSERT_TRUE(WaitForWindow("About Linkwright", &alert)) << Output();
		ExpectProperties(alert, common);
		ExpectProperties(alert, {
			{"WM_TRANSIENT_FOR", "WM_TRANSIENT_FOR(WINDOW): window id # " + Hex(main)},
			{"_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG"},
			{"WM_HINTS", "WM_HINTS(WM_HINTS):\n\t\tClient accepts input or input focus: True\n"
				"\t\tInitial state is Normal State.\n\t\twindow id # of group leader: " + leader},
			{"WM_PROTOCOLS", "WM_PROTOCOLS(ATOM): protocols  WM_DELETE_WINDOW, _NET_WM_PING"},
			{"_NET_WM_ICON_NAME", "_NET_WM_ICON_NAME(UTF8_STRING) = \"About Linkwright\""},
		});
		XSetInputFocus(fDisplay, alert, RevertToParent, CurrentTime);
		XSync(fDisplay, False);
		Key("Return");
		EXPECT_TRUE(WaitUntil([&] { return WindowsNamed("About Linkwright").empty(); }))
			<< "Return did not close the alert";
	}
	{
		SCOPED_TRACE("the pop-up menu is a menu and holds the keyboard while open");
		EXPECT_EQ(GrabKeyboardAsAnotherClient(), GrabSuccess);
		Click(main, kMenuFieldX, kMenuFieldY);
		::Window popUp = 0;
		ASSERT_TRUE(WaitForPopUp(&popUp)) << "the pop-up menu did not open";
		ExpectProperties(popUp, common);
		ExpectProperties(popUp, {
			{"_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_POPUP_MENU"},
			{"WM_HINTS", "WM_HINTS(WM_HINTS):\n\t\tClient accepts input or input focus: False\n"
				"\t\tInitial state is Normal State.\n\t\twindow id # of group leader: " + leader},
		});
		EXPECT_TRUE(WaitUntil([&] { return GrabKeyboardAsAnotherClient() == AlreadyGrabbed; }));
		// The pointer has left the owner window; Escape still reaches the menu.
		ASSERT_EQ(Run(fXdotool, {"mousemove", "1000", "700"}).exitStatus, 0);
		Key("Escape");
		EXPECT_TRUE(WaitUntil([&] { return !Viewable(popUp); })) << "Escape did not close it";
		EXPECT_EQ(GrabKeyboardAsAnotherClient(), GrabSuccess);
	}
	// Every other way out gives both grabs back too.
	const struct {
		const char* way;
		std::vector<std::string> xdotool;
	} kWaysOut[] = {
		{"a choice", {"key", "Return"}},
		{"a click outside", {"mousemove", "1000", "700", "click", "1"}},
	};
	for (const auto& out : kWaysOut) {
		SCOPED_TRACE(std::string("the pop-up gives the keyboard back after ") + out.way);
		Click(main, kMenuFieldX, kMenuFieldY);
		::Window popUp = 0;
		ASSERT_TRUE(WaitForPopUp(&popUp)) << "the pop-up menu did not open";
		EXPECT_TRUE(WaitUntil([&] { return GrabKeyboardAsAnotherClient() == AlreadyGrabbed; }));
		ASSERT_EQ(Run(fXdotool, out.xdotool).exitStatus, 0);
		EXPECT_TRUE(WaitUntil([&] { return !Viewable(popUp); })) << "the menu stayed open";
		EXPECT_TRUE(WaitUntil([&] { return GrabKeyboardAsAnotherClient() == GrabSuccess; }));
	}
}

TEST_F(WindowManagerTest, AtHomeUnderAReparentingWindowManager)
{
	std::string openbox = FindOnPath("openbox");
	if (openbox.empty())
		GTEST_SKIP() << "openbox is not installed (scripts/setup installs it)";
	ASSERT_TRUE(StartWindowManager(openbox)) << ReadFile(fFolder + "/openbox.out");
	::Window main = 0;
	StartActive(&main);
	{
		SCOPED_TRACE("a second launch brings a minimised window back");
		ASSERT_EQ(Run(fXdotool, {"windowminimize", std::to_string(main)}).exitStatus, 0);
		ASSERT_TRUE(WaitUntil([&] { return !Viewable(main); })) << "not minimised";
		ChildProcess second;
		ASSERT_TRUE(StartLinkwright(&second));
		ExpectEnds(second);
		EXPECT_TRUE(WaitUntil([&] { return Viewable(main); })) << "still minimised";
		EXPECT_TRUE(WaitUntil([&] { return ActiveWindow() == main; })) << "not active";
	}
	{
		SCOPED_TRACE("the about alert stays above the main window after a click on it");
		Key("F1");
		::Window alert = 0;
		ASSERT_TRUE(WaitForWindow("About Linkwright", &alert)) << Output();
		XDeleteProperty(fDisplay, main, AtomNamed("_NET_WM_USER_TIME"));
		XSync(fDisplay, False);
		// The press has reached the program once it set the user time; the
		// window manager restacked before it let the press through. While the
		// alert is still settling (slow builds), the window manager may keep
		// a first press for itself, so a press that did not arrive is made
		// again, a few times at most.
		auto pressed = [&] { return Longs(main, AtomNamed("_NET_WM_USER_TIME")).size() == 1; };
		for (int attempt = 0; attempt < 4 && !pressed(); attempt++) {
			Click(main, 56, 14);
			WaitFor(pressed, std::chrono::seconds(4), 20ms);
		}
		ASSERT_TRUE(pressed()) << "the click did not reach the main window";
		std::vector<unsigned long> stacking = Stacking();
		auto mainAt = std::find(stacking.begin(), stacking.end(), main);
		auto alertAt = std::find(stacking.begin(), stacking.end(), alert);
		ASSERT_NE(mainAt, stacking.end());
		ASSERT_NE(alertAt, stacking.end());
		EXPECT_GT(alertAt, mainAt) << "the alert went under the main window";
		ASSERT_EQ(Run(fXdotool, {"windowactivate", "--sync", std::to_string(alert)}).exitStatus,
			0);
		Key("Return");
		ASSERT_TRUE(WaitUntil([&] { return WindowsNamed("About Linkwright").empty(); }))
			<< "Return did not close the alert";
	}
	{
		SCOPED_TRACE("the open pop-up holds the keyboard; once closed it lets it go");
		Click(main, kMenuFieldX, kMenuFieldY);
		::Window popUp = 0;
		ASSERT_TRUE(WaitForPopUp(&popUp)) << "the pop-up menu did not open";
		EXPECT_TRUE(WaitUntil([&] { return GrabKeyboardAsAnotherClient() == AlreadyGrabbed; }));
		Key("Escape");
		ASSERT_TRUE(WaitUntil([&] { return !Viewable(popUp); })) << "Escape did not close it";
		EXPECT_EQ(GrabKeyboardAsAnotherClient(), GrabSuccess);
	}
	{
		SCOPED_TRACE("Alt+W closes the window");
		ASSERT_TRUE(WaitUntil([&] { return ActiveWindow() == main; }));
		Key("alt+w");
		ExpectEnds(fLinkwright);
	}
	int contentX = 0;
	int contentY = 0;
	{
		SCOPED_TRACE("Alt+Q ends the program with the frame where the window was moved");
		StartActive(&main);
		ASSERT_EQ(Run(fXdotool, {"windowmove", std::to_string(main), "150", "170"}).exitStatus,
			0);
		ASSERT_TRUE(WaitUntil([&] {
			int x = 0;
			int y = 0;
			ContentPosition(main, &x, &y);
			return x == 150 && y == 170;
		})) << "the window did not move";
		ASSERT_TRUE(ContentPosition(main, &contentX, &contentY));
		Key("alt+q");
		ExpectEnds(fLinkwright);
		BRect saved;
		ASSERT_TRUE(SavedFrame(&saved));
		EXPECT_EQ(saved.left, contentX);
		EXPECT_EQ(saved.top, contentY);
	}
	for (int restart = 1; restart <= 5; restart++) {
		SCOPED_TRACE("restart " + std::to_string(restart) + " lands where the window was");
		StartActive(&main);
		int x = 0;
		int y = 0;
		EXPECT_TRUE(WaitUntil([&] {
			return ContentPosition(main, &x, &y) && x == contentX && y == contentY;
		})) << x << ", " << y << " instead of " << contentX << ", " << contentY;
		Key("alt+q");
		ExpectEnds(fLinkwright);
	}
}

}	// namespace lwtest

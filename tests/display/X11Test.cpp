// The X11 back end under a real X server: each test starts its own Xvfb on a
// display number it picks itself (skipped when Xvfb is not installed), then runs one of
// the X11Child tests in a child process of this program, pointed at that
// display, and checks its exit status. The child tests look at their window
// through a second X connection of their own, as a window manager or a
// screenshot tool would.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <functional>
#include <mutex>

#include <gtest/gtest.h>

#include <View.h>
#include <Window.h>
#include <X11Capture.h>

#include "ChildProcess.h"
#include "ScopedVariable.h"
#include "TestEnvironment.h"
#include "WaitFor.h"

// Last: Xlib defines macros (None, Bool, Status) that clash with others.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

const bigtime_t kTimeout = 10000000;

// A frame in a failure message: its edges, not its bytes.
std::string Edges(BRect rect)
{
	return std::to_string(rect.left) + ", " + std::to_string(rect.top) + ", "
		+ std::to_string(rect.right) + ", " + std::to_string(rect.bottom);
}

// The child tests poll what their second X connection shows.
bool WaitUntil(const std::function<bool()>& condition)
{
	return lwtest::WaitFor(condition, std::chrono::milliseconds(kTimeout / 1000),
		std::chrono::milliseconds(5));
}

// An Xvfb of our own, stopped by the destructor.
class Xvfb {
public:
	static bool Installed() { return access("/usr/bin/Xvfb", X_OK) == 0; }

	// Xvfb picks a free display number itself and writes it to a pipe, so
	// tests running side by side never race for one.
	bool Start()
	{
		int numberPipe[2];
		if (pipe(numberPipe) != 0)
			return false;
		fServer.Start({"/usr/bin/Xvfb", "-displayfd", std::to_string(numberPipe[1]), "-screen",
			"0", "800x600x24", "-nolisten", "tcp"});
		close(numberPipe[1]);
		fcntl(numberPipe[0], F_SETFL, O_NONBLOCK);
		std::string number;
		bool ready = WaitUntil([&] {
			char buffer[16];
			ssize_t count;
			while ((count = read(numberPipe[0], buffer, sizeof(buffer))) > 0)
				number.append(buffer, (size_t)count);
			return number.find('\n') != std::string::npos;
		});
		close(numberPipe[0]);
		if (!ready) {
			fServer.Stop();
			return false;
		}
		fName = ":" + number.substr(0, number.find('\n'));
		return true;
	}

	const std::string& Name() const { return fName; }
	pid_t Pid() const { return fServer.Id(); }

private:
	std::string fName;
	lwtest::ChildProcess fServer;
};

// Runs X11ChildTest.<name> of this program on the display; the child inherits
// the test's temporary home. What it printed, standard output and error.
std::string RunChild(const char* name, const Xvfb& server, int* status)
{
	lwtest::ScopedVariable display("DISPLAY", server.Name().c_str());
	lwtest::ScopedVariable child("LW_X11_CHILD", "1");
	lwtest::ScopedVariable xvfb("LW_TEST_XVFB_PID", std::to_string(server.Pid()).c_str());
	// The child makes its own home inside this one, which this process
	// removes: a child that ends without its tear-down (the lost connection
	// ends it from the display's thread) leaves nothing behind.
	lwtest::ScopedVariable temporary("TMPDIR", lwtest::TemporaryHome().c_str());
	lwtest::CommandResult result = lwtest::RunCommand(
		{"/proc/self/exe", std::string("--gtest_filter=X11ChildTest.") + name},
		std::chrono::milliseconds(3 * kTimeout / 1000));
	*status = result.exitStatus;
	return result.output + result.errors;
}

void RunOnXvfb(const char* name, int expectedStatus, const char* expectedOutput = nullptr)
{
	if (!Xvfb::Installed())
		GTEST_SKIP() << "Xvfb is not installed";
	Xvfb server;
	ASSERT_TRUE(server.Start()) << "no Xvfb could start";
	int status = -1;
	std::string output = RunChild(name, server, &status);
	EXPECT_EQ(status, expectedStatus) << output;
	if (expectedStatus == 0) {
		EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
	}
	if (expectedOutput != nullptr) {
		EXPECT_NE(output.find(expectedOutput), std::string::npos) << output;
	}
}

}	// namespace

TEST(X11Test, WindowAppearsWithItsFrameAndPixels)
{
	RunOnXvfb("WindowAppearsWithItsFrameAndPixels", 0);
}

TEST(X11Test, AnUncoveredWindowShowsItsPixelsAgain)
{
	RunOnXvfb("AnUncoveredWindowShowsItsPixelsAgain", 0);
}

TEST(X11Test, FramesBeyondWhatXCarriesAreClampedNotWrapped)
{
	RunOnXvfb("FramesBeyondWhatXCarriesAreClampedNotWrapped", 0);
}

TEST(X11Test, CaptureReadsAWindowOrTheScreen)
{
	RunOnXvfb("CaptureReadsAWindowOrTheScreen", 0);
}

TEST(X11Test, CloseBoxReachesQuitRequested)
{
	RunOnXvfb("CloseBoxReachesQuitRequested", 0);
}

TEST(X11Test, ButtonPressReachesTheView)
{
	RunOnXvfb("ButtonPressReachesTheView", 0);
}

TEST(X11Test, PopUpGetsTheClickOutsideIt)
{
	if (access("/usr/bin/xdotool", X_OK) != 0)
		GTEST_SKIP() << "xdotool is not installed";
	RunOnXvfb("PopUpGetsTheClickOutsideIt", 0);
}

TEST(X11Test, PressesCountAsClicksByTimeAndPlace)
{
	if (access("/usr/bin/xdotool", X_OK) != 0)
		GTEST_SKIP() << "xdotool is not installed";
	RunOnXvfb("PressesCountAsClicksByTimeAndPlace", 0);
}

TEST(X11Test, AltOrCtrlWithWAsksTheWindowToClose)
{
	RunOnXvfb("AltOrCtrlWithWAsksTheWindowToClose", 0);
}

TEST(X11Test, LostConnectionEndsTheProcess)
{
	RunOnXvfb("LostConnectionEndsTheProcess", 1, "lost the connection to the X display");
}

// The child side: these run only inside RunChild.

namespace {

class X11ChildTest : public testing::Test {
protected:
	void SetUp() override
	{
		if (getenv("LW_X11_CHILD") == nullptr)
			GTEST_SKIP() << "runs only as a child of an X11Test";
		// The test main chose the headless display; this process is the
		// X11 one.
		setenv("LW_DISPLAY", "x11", 1);
		fDisplay = XOpenDisplay(nullptr);
		ASSERT_NE(fDisplay, nullptr);
	}
	void TearDown() override
	{
		if (fDisplay != nullptr)
			XCloseDisplay(fDisplay);
	}

	// The viewable top-level window with this title, or 0.
	::Window FindWindow(const char* title)
	{
		::Window root;
		::Window parent;
		::Window* children = nullptr;
		unsigned int count = 0;
		::Window found = 0;
		if (!XQueryTree(fDisplay, DefaultRootWindow(fDisplay), &root, &parent, &children, &count))
			return 0;
		for (unsigned int i = 0; i < count && found == 0; i++) {
			char* name = nullptr;
			XWindowAttributes attributes;
			if (XFetchName(fDisplay, children[i], &name) && name != nullptr
				&& strcmp(name, title) == 0 && XGetWindowAttributes(fDisplay, children[i], &attributes)
				&& attributes.map_state == IsViewable)
				found = children[i];
			XFree(name);
		}
		XFree(children);
		return found;
	}

	BRect FrameOf(::Window window)
	{
		XWindowAttributes attributes;
		XGetWindowAttributes(fDisplay, window, &attributes);
		int x = 0;
		int y = 0;
		::Window child;
		XTranslateCoordinates(fDisplay, window, DefaultRootWindow(fDisplay), 0, 0, &x, &y, &child);
		return BRect(x, y, x + attributes.width - 1, y + attributes.height - 1);
	}

	Display* fDisplay = nullptr;
};

class ColorView : public BView {
public:
	ColorView(BRect frame, rgb_color color)
		:
		BView(frame, "color", B_FOLLOW_ALL_SIDES, B_WILL_DRAW)
	{
		SetViewColor(color);
	}

	void MouseDown(BPoint where) override
	{
		fDownX = where.x;
		fDownY = where.y;
		fDowns++;
	}

	std::atomic<int32> fDowns{0};
	std::atomic<float> fDownX{-1};
	std::atomic<float> fDownY{-1};
};

class AskedWindow : public BWindow {
public:
	AskedWindow(BRect frame, const char* title)
		:
		BWindow(frame, title, B_TITLED_WINDOW, B_NOT_ZOOMABLE)
	{
	}
	bool QuitRequested() override
	{
		fAsked++;
		return true;
	}

	static std::atomic<int32> fAsked;
};

std::atomic<int32> AskedWindow::fAsked{0};

}	// namespace

TEST_F(X11ChildTest, WindowAppearsWithItsFrameAndPixels)
{
	BWindow* window = new BWindow(BRect(100, 80, 299, 179), "x11 frame", B_TITLED_WINDOW,
		B_NOT_ZOOMABLE);
	window->AddChild(new ColorView(window->Bounds(), make_color(255, 0, 0)));
	window->Show();
	::Window xWindow = 0;
	ASSERT_TRUE(WaitUntil([&] { return (xWindow = FindWindow("x11 frame")) != 0; }));
	EXPECT_EQ(FrameOf(xWindow), BRect(100, 80, 299, 179));

	// The executable's file name, not the name it was run by
	// (/proc/self/exe); this program has no resources to spell its class.
	XClassHint classHint;
	ASSERT_TRUE(XGetClassHint(fDisplay, xWindow, &classHint));
	EXPECT_STREQ(classHint.res_name, "test_display");
	EXPECT_STREQ(classHint.res_class, "Test_display");
	XFree(classHint.res_name);
	XFree(classHint.res_class);

	XSizeHints hints;
	long supplied = 0;
	window->Lock();
	window->SetSizeLimits(150, 400, 60, 300);
	window->Unlock();
	ASSERT_TRUE(WaitUntil([&] {
		return XGetWMNormalHints(fDisplay, xWindow, &hints, &supplied) && hints.min_width == 151;
	}));
	EXPECT_EQ(hints.max_width, 401);
	EXPECT_EQ(hints.min_height, 61);
	EXPECT_EQ(hints.win_gravity, StaticGravity);

	// The view's colour reaches the X window.
	ASSERT_TRUE(WaitUntil([&] {
		Framebuffer pixels;
		return X11Capture::Read(fDisplay, xWindow, PixelRect{10, 10, 10, 10}, &pixels) == B_OK
			&& pixels.Pixel(0, 0) == 0xffff0000;
	}));

	window->Lock();
	window->MoveTo(300, 200);
	window->ResizeTo(249, 119);
	window->Unlock();
	EXPECT_TRUE(WaitUntil([&] { return FrameOf(xWindow) == BRect(300, 200, 549, 319); }))
		<< FrameOf(xWindow).left << "," << FrameOf(xWindow).top;
	EXPECT_EQ(window->Frame(), BRect(300, 200, 549, 319));

	// Another client resizing the window (as a window manager would) is
	// seen by the window, within its limits.
	XResizeWindow(fDisplay, xWindow, 181, 91);
	XFlush(fDisplay);
	EXPECT_TRUE(WaitUntil([&] {
		window->Lock();
		BRect frame = window->Frame();
		window->Unlock();
		return frame == BRect(300, 200, 480, 290);
	}));
	window->Lock();
	window->Quit();
}

// A window that another covered shows its pixels again once uncovered, and
// so does a part of it that was off the screen, even while the window
// cannot draw (it is locked): the server repaints it from what it was last
// given.
TEST_F(X11ChildTest, AnUncoveredWindowShowsItsPixelsAgain)
{
	BWindow* window = new BWindow(BRect(100, 80, 199, 159), "x11 uncovered", B_TITLED_WINDOW, 0);
	window->AddChild(new ColorView(window->Bounds(), make_color(255, 0, 0)));
	window->Show();
	::Window xWindow = 0;
	ASSERT_TRUE(WaitUntil([&] { return (xWindow = FindWindow("x11 uncovered")) != 0; }));
	auto screenPixel = [&](int32 x, int32 y) {
		Framebuffer pixels;
		return X11Capture::Read(fDisplay, 0, PixelRect{x, y, x, y}, &pixels) == B_OK
			? pixels.Pixel(0, 0) : 0;
	};
	ASSERT_TRUE(WaitUntil([&] { return screenPixel(150, 120) == 0xffff0000; }));

	window->Lock();
	XSetWindowAttributes attributes = {};
	attributes.background_pixel = 0x0000ff;
	attributes.override_redirect = True;
	::Window cover = XCreateWindow(fDisplay, DefaultRootWindow(fDisplay), 50, 50, 300, 200, 0,
		CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
	XMapRaised(fDisplay, cover);
	XFlush(fDisplay);
	EXPECT_TRUE(WaitUntil([&] { return screenPixel(150, 120) == 0xff0000ff; }));
	XDestroyWindow(fDisplay, cover);
	XFlush(fDisplay);
	EXPECT_TRUE(WaitUntil([&] { return screenPixel(150, 120) == 0xffff0000; }));

	// Half off the screen's right edge and back.
	XMoveWindow(fDisplay, xWindow, 750, 80);
	XFlush(fDisplay);
	EXPECT_TRUE(WaitUntil([&] { return screenPixel(799, 100) == 0xffff0000; }));
	XMoveWindow(fDisplay, xWindow, 100, 80);
	XFlush(fDisplay);
	EXPECT_TRUE(WaitUntil([&] {
		return screenPixel(150, 120) == 0xffff0000 && screenPixel(199, 159) == 0xffff0000;
	}));
	window->Quit();
}

// The display's capture reads a whole window, an area of it or of the
// screen (window 0), in 0xffRRGGBB; what cannot be read is refused.
TEST_F(X11ChildTest, CaptureReadsAWindowOrTheScreen)
{
	BWindow* window = new BWindow(BRect(100, 80, 139, 109), "x11 capture", B_TITLED_WINDOW, 0);
	window->AddChild(new ColorView(BRect(0, 0, 19, 29), make_color(255, 0, 0)));
	window->AddChild(new ColorView(BRect(20, 0, 39, 29), make_color(0, 0, 255)));
	window->Show();
	::Window xWindow = 0;
	ASSERT_TRUE(WaitUntil([&] { return (xWindow = FindWindow("x11 capture")) != 0; }));
	Framebuffer pixels;
	ASSERT_TRUE(WaitUntil([&] {
		return X11Capture::Read(fDisplay, xWindow, &pixels) == B_OK
			&& pixels.Pixel(39, 29) == 0xff0000ff;
	}));
	EXPECT_EQ(pixels.Width(), 40);
	EXPECT_EQ(pixels.Height(), 30);
	EXPECT_EQ(pixels.Pixel(0, 0), 0xffff0000);
	EXPECT_EQ(pixels.Pixel(19, 29), 0xffff0000);
	EXPECT_EQ(pixels.Pixel(20, 0), 0xff0000ff);

	ASSERT_EQ(X11Capture::Read(fDisplay, xWindow, PixelRect{18, 5, 21, 6}, &pixels), B_OK);
	EXPECT_EQ(pixels.Width(), 4);
	EXPECT_EQ(pixels.Height(), 2);
	EXPECT_EQ(pixels.Pixel(1, 1), 0xffff0000);
	EXPECT_EQ(pixels.Pixel(2, 0), 0xff0000ff);
	ASSERT_EQ(X11Capture::Read(fDisplay, 0, PixelRect{119, 80, 120, 80}, &pixels), B_OK);
	EXPECT_EQ(pixels.Pixel(0, 0), 0xffff0000);	// the screen, at the window's place
	EXPECT_EQ(pixels.Pixel(1, 0), 0xff0000ff);
	ASSERT_EQ(X11Capture::Read(fDisplay, 0, &pixels), B_OK);
	EXPECT_EQ(pixels.Width(), 800);
	EXPECT_EQ(pixels.Height(), 600);

	// Refused, the pixels as they were.
	const PixelRect kBadAreas[] = {PixelRect{}, PixelRect{-1, 0, 3, 3}, PixelRect{30, 0, 40, 3}};
	for (PixelRect area : kBadAreas) {
		EXPECT_EQ(X11Capture::Read(fDisplay, xWindow, area, &pixels), B_BAD_VALUE)
			<< area.left << ", " << area.top << ", " << area.right << ", " << area.bottom;
	}
	EXPECT_EQ(X11Capture::Read(fDisplay, xWindow + 1000, &pixels), B_BAD_VALUE);
	EXPECT_EQ(X11Capture::Read(nullptr, xWindow, &pixels), B_BAD_VALUE);
	EXPECT_EQ(pixels.Width(), 800);
	EXPECT_EQ(X11Capture::ReadDisplay(":65000", 0, &pixels), B_NO_INIT);
	EXPECT_EQ(X11Capture::ReadDisplay(nullptr, xWindow, &pixels), B_OK);
	EXPECT_EQ(pixels.Width(), 40);
	window->Lock();
	window->Quit();
}

// X carries positions as 16-bit signed numbers and sizes up to 32767; beyond
// them a number wraps round on the wire (x = -38977 lands at 26559). A frame
// beyond them is clamped where it reaches X, and from then on the window's
// frame is the X window's, whole pixels included, at once and after the
// server has answered. The size limits stay as the program set them.
TEST_F(X11ChildTest, FramesBeyondWhatXCarriesAreClampedNotWrapped)
{
	const struct {
		const char* title;
		bool constructed;	// the frame given to the constructor, else MoveTo and ResizeTo
		BRect asked;
		BRect shown;	// the X window and Frame()
	} kRows[] = {
		{"x11 wide", false, BRect(0, 0, 40000, 300), BRect(0, 0, 32766, 300)},
		{"x11 beyond the limit", false, BRect(0, 0, 100000, 300), BRect(0, 0, 32766, 300)},
		{"x11 tall", false, BRect(0, 0, 400, 40000), BRect(0, 0, 400, 32766)},
		{"x11 far left", false, BRect(-40000, 100, -39600, 400),
			BRect(-32768, 100, -32368, 400)},
		{"x11 far right", false, BRect(40000, 100, 40400, 400), BRect(32767, 100, 33167, 400)},
		{"x11 between pixels", false, BRect(336.5, 251.5, 686.5, 515.5),
			BRect(337, 252, 687, 516)},
		{"x11 built far away", true, BRect(-40000, 40000, 60000, 40300),
			BRect(-32768, 32767, -2, 33067)},
	};
	for (const auto& row : kRows) {
		SCOPED_TRACE(row.title);
		BWindow* window = new BWindow(row.constructed ? row.asked : BRect(100, 100, 449, 363),
			row.title, B_TITLED_WINDOW, B_NOT_ZOOMABLE);
		window->SetSizeLimits(350, 65000, 235, 65000);
		if (!row.constructed) {
			window->MoveTo(row.asked.LeftTop());
			window->ResizeTo(row.asked.Width(), row.asked.Height());
		}
		EXPECT_EQ(window->Frame(), row.shown) << Edges(window->Frame());
		window->Show();
		::Window xWindow = 0;
		ASSERT_TRUE(WaitUntil([&] { return (xWindow = FindWindow(row.title)) != 0; }));
		EXPECT_TRUE(WaitUntil([&] { return FrameOf(xWindow) == row.shown; }))
			<< Edges(FrameOf(xWindow));
		::Window root;
		int x = 0;
		int y = 0;
		unsigned int width = 0;
		unsigned int height = 0;
		unsigned int border = 0;
		unsigned int depth = 0;
		ASSERT_TRUE(XGetGeometry(fDisplay, xWindow, &root, &x, &y, &width, &height, &border,
			&depth));
		BRect geometry(x, y, x + (int)width - 1, y + (int)height - 1);
		EXPECT_EQ(geometry, row.shown) << Edges(geometry);

		XSizeHints hints;
		long supplied = 0;
		ASSERT_TRUE(XGetWMNormalHints(fDisplay, xWindow, &hints, &supplied));
		EXPECT_EQ(hints.max_width, 32767);
		EXPECT_EQ(hints.max_height, 32767);
		window->Lock();
		EXPECT_EQ(window->Frame(), row.shown) << Edges(window->Frame());
		float maxWidth = 0;
		float maxHeight = 0;
		window->GetSizeLimits(nullptr, &maxWidth, nullptr, &maxHeight);
		EXPECT_EQ(maxWidth, 65000);
		EXPECT_EQ(maxHeight, 65000);
		window->Quit();
	}
}

TEST_F(X11ChildTest, CloseBoxReachesQuitRequested)
{
	AskedWindow* window = new AskedWindow(BRect(50, 50, 149, 149), "x11 close");
	window->Show();
	::Window xWindow = 0;
	ASSERT_TRUE(WaitUntil([&] { return (xWindow = FindWindow("x11 close")) != 0; }));

	XEvent event = {};
	event.xclient.type = ClientMessage;
	event.xclient.window = xWindow;
	event.xclient.message_type = XInternAtom(fDisplay, "WM_PROTOCOLS", False);
	event.xclient.format = 32;
	event.xclient.data.l[0] = (long)XInternAtom(fDisplay, "WM_DELETE_WINDOW", False);
	event.xclient.data.l[1] = CurrentTime;
	XSendEvent(fDisplay, xWindow, False, NoEventMask, &event);
	XFlush(fDisplay);
	EXPECT_TRUE(WaitUntil([] { return AskedWindow::fAsked == 1; }));
	// Granted: the window quits and its X window goes away.
	EXPECT_TRUE(WaitUntil([&] { return FindWindow("x11 close") == 0; }));
}

TEST_F(X11ChildTest, ButtonPressReachesTheView)
{
	BWindow* window = new BWindow(BRect(10, 10, 209, 109), "x11 input", B_TITLED_WINDOW, 0);
	ColorView* view = new ColorView(BRect(50, 20, 149, 79), make_color(0, 0, 255));
	window->AddChild(view);
	window->Show();
	::Window xWindow = 0;
	ASSERT_TRUE(WaitUntil([&] { return (xWindow = FindWindow("x11 input")) != 0; }));

	XEvent event = {};
	event.xbutton.type = ButtonPress;
	event.xbutton.window = xWindow;
	event.xbutton.root = DefaultRootWindow(fDisplay);
	event.xbutton.x = 60;
	event.xbutton.y = 30;
	event.xbutton.x_root = 70;
	event.xbutton.y_root = 40;
	event.xbutton.button = Button1;
	event.xbutton.same_screen = True;
	XSendEvent(fDisplay, xWindow, False, ButtonPressMask, &event);
	XFlush(fDisplay);
	EXPECT_TRUE(WaitUntil([&] { return view->fDowns == 1; }));
	EXPECT_FLOAT_EQ(view->fDownX, 10);
	EXPECT_FLOAT_EQ(view->fDownY, 10);
	window->Lock();
	window->Quit();
}

// A real pointer press (through the XTEST extension, by xdotool) outside a
// shown pop-up reaches the pop-up, not the window under the pointer.
TEST_F(X11ChildTest, PopUpGetsTheClickOutsideIt)
{
	BWindow* owner = new BWindow(BRect(0, 0, 399, 299), "x11 owner", B_TITLED_WINDOW, 0);
	ColorView* below = new ColorView(owner->Bounds(), make_color(255, 255, 255));
	owner->AddChild(below);
	owner->Show();
	BWindow* popup = new BWindow(BRect(50, 50, 149, 99), "x11 popup", B_POPUP_WINDOW, 0);
	ColorView* menu = new ColorView(popup->Bounds(), make_color(0, 0, 255));
	popup->AddChild(menu);
	popup->Show();
	ASSERT_TRUE(WaitUntil([&] { return FindWindow("x11 popup") != 0; }));
	// The pop-up holds the pointer once another client can no longer grab it.
	ASSERT_TRUE(WaitUntil([&] {
		int result = XGrabPointer(fDisplay, DefaultRootWindow(fDisplay), False, ButtonPressMask,
			GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
		if (result == GrabSuccess)
			XUngrabPointer(fDisplay, CurrentTime);
		XFlush(fDisplay);
		return result == AlreadyGrabbed;
	}));
	ASSERT_EQ(system("xdotool mousemove 300 250 click 1"), 0);
	EXPECT_TRUE(WaitUntil([&] { return menu->fDowns == 1; }));
	EXPECT_FLOAT_EQ(menu->fDownX, 250);	// in the pop-up's coordinates
	EXPECT_FLOAT_EQ(menu->fDownY, 200);
	EXPECT_EQ(below->fDowns, 0);

	// Hidden, it lets go: the next click is the owner's.
	popup->Lock();
	popup->Hide();
	popup->Unlock();
	ASSERT_TRUE(WaitUntil([&] { return FindWindow("x11 popup") == 0; }));
	ASSERT_EQ(system("xdotool mousemove 310 250 click 1"), 0);
	EXPECT_TRUE(WaitUntil([&] { return below->fDowns == 1; }));
	popup->Lock();
	popup->Quit();
	owner->Lock();
	owner->Quit();
}

namespace {

// Keeps the "clicks" of every press it gets.
class ClickView : public BView {
public:
	explicit ClickView(BRect frame) : BView(frame, "clicks", B_FOLLOW_ALL_SIDES, 0) {}
	void MouseDown(BPoint) override
	{
		int32 clicks = 0;
		Window()->CurrentMessage()->FindInt32("clicks", &clicks);
		std::lock_guard<std::mutex> guard(fLock);
		fClicks.push_back(clicks);
	}
	std::vector<int32> Clicks()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fClicks;
	}

private:
	std::mutex fLock;
	std::vector<int32> fClicks;
};

}	// namespace

// Real presses through the server (XTEST, by xdotool): a second one soon in
// the same place is a double click; one far away, or one after the
// double-click time, starts the count again.
TEST_F(X11ChildTest, PressesCountAsClicksByTimeAndPlace)
{
	BWindow* window = new BWindow(BRect(100, 100, 299, 199), "x11 clicks", B_TITLED_WINDOW, 0);
	ClickView* view = new ClickView(window->Bounds());
	window->AddChild(view);
	window->Show();
	ASSERT_TRUE(WaitUntil([&] { return FindWindow("x11 clicks") != 0; }));
	ASSERT_EQ(system("xdotool mousemove 150 150 click 1 click 1 mousemove 250 150 click 1"
		" sleep 0.8 click 1 click 1"), 0);
	const std::vector<int32> kClicks = {1, 2, 1, 1, 2};
	EXPECT_TRUE(WaitUntil([&] { return view->Clicks().size() >= kClicks.size(); }));
	EXPECT_EQ(view->Clicks(), kClicks);
	window->Lock();
	window->Quit();
}

namespace {

// Refuses to close, counting the requests, and keeps the keys its view got.
class KeyWindow : public BWindow {
public:
	KeyWindow(BRect frame, const char* title)
		:
		BWindow(frame, title, B_TITLED_WINDOW, 0)
	{
	}
	bool QuitRequested() override
	{
		fAsked++;
		return false;
	}

	std::atomic<int32> fAsked{0};
};

class KeyView : public BView {
public:
	explicit KeyView(BRect frame) : BView(frame, "keys", B_FOLLOW_ALL_SIDES, 0) {}
	void KeyDown(const char* bytes, int32) override
	{
		std::lock_guard<std::mutex> guard(fLock);
		fKeys += bytes;
	}
	std::string Keys()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fKeys;
	}

private:
	std::mutex fLock;
	std::string fKeys;
};

}	// namespace

// The letter reaches the window with the modifiers of the X event: Alt
// (Mod1) and Control with W ask the window to close, Super (Mod4) with W is
// only a letter for the focus view, as is W alone.
TEST_F(X11ChildTest, AltOrCtrlWithWAsksTheWindowToClose)
{
	KeyWindow* window = new KeyWindow(BRect(10, 10, 109, 109), "x11 keys");
	KeyView* view = new KeyView(window->Bounds());
	window->AddChild(view);
	view->MakeFocus(true);
	window->Show();
	::Window xWindow = 0;
	ASSERT_TRUE(WaitUntil([&] { return (xWindow = FindWindow("x11 keys")) != 0; }));

	const struct {
		unsigned int state;
		int32 asked;	// requests to close after this key
		const char* keys;	// what the view got after this key
	} kPresses[] = {
		{0, 0, "w"},
		{Mod1Mask, 1, "w"},
		{ControlMask, 2, "w"},
		{ControlMask | ShiftMask, 3, "w"},
		{Mod4Mask, 3, "ww"},
	};
	for (const auto& press : kPresses) {
		XEvent event = {};
		event.xkey.type = KeyPress;
		event.xkey.window = xWindow;
		event.xkey.root = DefaultRootWindow(fDisplay);
		event.xkey.state = press.state;
		event.xkey.keycode = XKeysymToKeycode(fDisplay, XK_w);
		event.xkey.same_screen = True;
		XSendEvent(fDisplay, xWindow, False, KeyPressMask, &event);
		XFlush(fDisplay);
		EXPECT_TRUE(WaitUntil([&] {
			return window->fAsked == press.asked && view->Keys() == press.keys;
		})) << "state 0x" << std::hex << press.state << ": asked " << window->fAsked
			<< ", keys \"" << view->Keys() << "\"";
	}
	window->Lock();
	window->Quit();
}

TEST_F(X11ChildTest, LostConnectionEndsTheProcess)
{
	BWindow* window = new BWindow(BRect(10, 10, 109, 109), "x11 lost", B_TITLED_WINDOW, 0);
	window->Show();
	ASSERT_TRUE(WaitUntil([&] { return FindWindow("x11 lost") != 0; }));
	const char* server = getenv("LW_TEST_XVFB_PID");
	ASSERT_NE(server, nullptr);
	kill((pid_t)atoi(server), SIGKILL);
	// The display thread ends the process; this only waits for it.
	std::this_thread::sleep_for(std::chrono::seconds(10));
	ADD_FAILURE() << "the process outlived its X connection";
}

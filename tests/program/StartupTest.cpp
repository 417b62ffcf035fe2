// Start-up: the standard URL types, the first row selected with its menu and
// description, the window's first placement, and the application's messages.
#include <Alert.h>
#include <Application.h>
#include <Button.h>
#include <HeadlessScreen.h>
#include <TextView.h>
#include <MimeType.h>
#include <Screen.h>
#include <Window.h>

#include "ProgramFixture.h"

namespace lwtest {
namespace {

// Runs the program inside the test process and checks what it shows before the user has done
// anything, then how it answers its first messages and keys. A test that needs types of its own
// installs them before StartProgram, because start-up is when the program adds the standard ones;
// afterwards the window is read through the fixture. Posted messages and typed keys are handled
// asynchronously, so the tests wait for idle or for a window count before they look. The table of
// standard types supplies the expected rows and descriptions.
struct StandardType {
	const char* shortName;
	const char* description;
};

// The order counts: the rows are expected in this order, and tests pick entries by index, 0 for
// file, 1 for ftp and 3 for https. An entry added in the middle shifts those.
const StandardType kStandardTypes[] = {
	{"file", "The file URL scheme is used to designate files accessible locally on your own computer."},
	{"ftp", "The File Transfer Protocol. FTP links point to FTP servers."},
	{"http", "The HyperText Transfer Protocol. HTTP links point to webservers."},
	{"https", "The Secure HyperText Transfer Protocol. HTTPS links point to secure webpages."},
	{"rtsp", "The Real-Time Streaming Protocol. RTSP links point to media-streaming servers."},
	{"telnet", "The Telnet Protocol. Telnet links point to Telnet servers."},
	{"mailto", "Mailto links make the browser launch an application to send an email to the emailaddress in the link."},
	{"beshare", "BeShare links point to MUSCLE servers, frequently visited by BeShare chat & filesharing clients."},
};

std::string LongDescription(const std::string& type)
{
	// The status of the call is not looked at; the buffer starts as an empty string, which is what
	// a type without a description is expected to give.
	char buffer[B_MIME_TYPE_LENGTH] = "";
	BMimeType(type.c_str()).GetLongDescription(buffer);
	return buffer;
}

using StartupTest = ProgramFixture;

TEST_F(StartupTest, InstallsTheEightStandardTypesWithTheirDescriptions)
{
	StartProgram();

	std::vector<std::string> expectedRows;
	for (const StandardType& standard : kStandardTypes) {
		std::string type = std::string(kURLPrefix) + standard.shortName;
		EXPECT_TRUE(BMimeType(type.c_str()).IsInstalled()) << type;
		EXPECT_EQ(LongDescription(type), standard.description);
		expectedRows.push_back(standard.shortName);
	}
	// Compares the whole list, so an extra, missing or misplaced row fails too.
	EXPECT_EQ(Rows(), expectedRows);
}

TEST_F(StartupTest, LeavesAnInstalledStandardTypeUntouched)
{
	// Three states side by side: http has its own description, ftp is installed without one, https
	// is not there yet. Just https may get the standard text; ftp has to stay empty, so what
	// decides is whether the type is installed, not whether it has a description.
	BMimeType http("application/x-vnd.Be.URL.http");
	ASSERT_EQ(http.Install(), B_OK);
	ASSERT_EQ(http.SetLongDescription("Our own words."), B_OK);
	BMimeType ftp("application/x-vnd.Be.URL.ftp");
	ASSERT_EQ(ftp.Install(), B_OK);

	StartProgram();

	EXPECT_EQ(LongDescription("application/x-vnd.Be.URL.http"), "Our own words.");
	EXPECT_EQ(LongDescription("application/x-vnd.Be.URL.ftp"), "");
	EXPECT_EQ(LongDescription("application/x-vnd.Be.URL.https"), kStandardTypes[3].description);
}

TEST_F(StartupTest, SelectsTheFirstRowAndFillsMenuAndDescriptionForIt)
{
	StartProgram();

	EXPECT_EQ(SelectedRow(), 0);
	EXPECT_EQ(DescriptionText(), kStandardTypes[0].description);
	// No application is registered in this test, so the menu has just these two entries.
	EXPECT_EQ(MenuLabels(), (std::vector<std::string>{"None", "---"}));
	EXPECT_EQ(MarkedLabel(), "None");
	EXPECT_EQ(FieldLabel(), "None");
}

TEST_F(StartupTest, TheListHasTheFocusSoDownSelectsTheSecondRow)
{
	StartProgram();

	// TypeKey takes a string, so the key's character needs the closing 0. Nothing is clicked
	// first: the step from row 0 to row 1 shows that the key reached the list.
	const char down[] = {B_DOWN_ARROW, 0};
	HeadlessScreen::TypeKey(down);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(SelectedRow(), 1);
	EXPECT_EQ(DescriptionText(), kStandardTypes[1].description);
}

TEST_F(StartupTest, OpensCentredAtTheDefaultSizeWithoutSavedFrame)
{
	StartProgram();

	BRect frame = WindowFrame();
	EXPECT_FLOAT_EQ(frame.Width(), 350);
	EXPECT_FLOAT_EQ(frame.Height(), 264);
	// (1023 / 2 - 350 / 2, 767 / 2 - 264 / 2); the half pixel is the window
	// system's to round.
	EXPECT_NEAR(frame.left, 336.5, 0.5);
	EXPECT_NEAR(frame.top, 251.5, 0.5);
}

TEST_F(StartupTest, KeepsItsSizeLimits)
{
	StartProgram();

	float minWidth, maxWidth, minHeight, maxHeight;
	// One lock spans the calls, so nothing else can resize the window between a ResizeTo and the
	// Frame that reads its result.
	Window()->Lock();
	Window()->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
	// Below both minimums, so the frame has to stop at 350 by 235; the width of 500 further down
	// lies within the limits and is taken as given.
	Window()->ResizeTo(100, 100);
	BRect small = Window()->Frame();
	Window()->ResizeTo(500, 300);
	BRect large = Window()->Frame();
	Window()->Unlock();

	EXPECT_EQ(minWidth, 350);
	EXPECT_EQ(maxWidth, 65000);
	EXPECT_EQ(minHeight, 235);
	EXPECT_EQ(maxHeight, 65000);
	EXPECT_FLOAT_EQ(small.Width(), 350);
	EXPECT_FLOAT_EQ(small.Height(), 235);
	EXPECT_FLOAT_EQ(large.Width(), 500);
}

TEST_F(StartupTest, DropsHelpAndKeepsRunning)
{
	StartProgram();

	be_app->PostMessage('help');
	ASSERT_TRUE(WaitForIdle());
	EXPECT_TRUE(ProgramRunning());
	EXPECT_NE(Window(), nullptr);
	EXPECT_EQ(SelectedRow(), 0);
}

// Null when the window at that index is not an alert, so callers can tell the two apart.
BAlert* AlertAt(int32 index)
{
	return dynamic_cast<BAlert*>(be_app->WindowLooperAt(index));
}

TEST_F(StartupTest, EachAboutRequestOpensAnAlertAndTheProgramGoesOn)
{
	StartProgram();
	be_app->PostMessage(B_ABOUT_REQUESTED);
	// The program's own window counts as one, so the first alert makes two and the second three.
	ASSERT_TRUE(WaitUntil([] { return be_app->CountWindows() == 2; }));
	be_app->PostMessage(B_ABOUT_REQUESTED);
	ASSERT_TRUE(WaitUntil([] { return be_app->CountWindows() == 3; }));

	BAlert* alert = AlertAt(1);
	ASSERT_NE(alert, nullptr);
	BPoint button;
	{
		ASSERT_TRUE(alert->Lock());
		EXPECT_STREQ(alert->Title(), "About Linkwright");
		EXPECT_STREQ(alert->TextView()->Text(),
			"Linkwright 1.0.0\n\nChoose which application opens each kind of link.");
		ASSERT_NE(alert->ButtonAt(0), nullptr);
		EXPECT_STREQ(alert->ButtonAt(0)->Label(), "OK");
		EXPECT_EQ(alert->ButtonAt(1), nullptr);
		BRect bounds = alert->ButtonAt(0)->Bounds();
		// Worked out while the alert is locked, and kept outside the block for the click that
		// follows once the second alert has gone.
		button = alert->ButtonAt(0)->ConvertToScreen(
			BPoint(bounds.Width() / 2, bounds.Height() / 2));
		alert->Unlock();
	}
	// The second alert lies on top of the first; close it first.
	BAlert* top = AlertAt(2);
	ASSERT_TRUE(top->Lock());
	BRect topBounds = top->ButtonAt(0)->Bounds();
	BPoint topButton = top->ButtonAt(0)->ConvertToScreen(
		BPoint(topBounds.Width() / 2, topBounds.Height() / 2));
	top->Unlock();
	HeadlessScreen::Click(topButton);
	// Without this wait the next click could still land on the alert that is closing.
	ASSERT_TRUE(WaitUntil([] { return be_app->CountWindows() == 2; }));
	HeadlessScreen::Click(button);
	ASSERT_TRUE(WaitUntil([] { return be_app->CountWindows() == 1; }));

	EXPECT_TRUE(ProgramRunning());
	EXPECT_EQ(SelectedRow(), 0);
}

TEST_F(StartupTest, F1InTheWindowAsksForTheAboutBox)
{
	StartProgram();
	HeadlessScreen::TypeKey("\x10", 0, B_F1_KEY);
	ASSERT_TRUE(WaitUntil([] { return be_app->CountWindows() == 2; }));
	EXPECT_NE(AlertAt(1), nullptr);
}

TEST_F(StartupTest, ClosingTheWindowEndsTheProgram)
{
	StartProgram();
	QuitProgram();
	EXPECT_FALSE(ProgramRunning());
	// be_app is cleared when the application object is destroyed, so this checks more than the end
	// of the message loop.
	EXPECT_EQ(be_app, nullptr);
}

}	// namespace
}	// namespace lwtest

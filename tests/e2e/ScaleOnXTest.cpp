// Linkwright on a real X server at twice the density, asked for in the two
// ways a desktop says it: Xft.dpi 192 in the root window's X resources, or
// GDK_SCALE=2. Its X window is its 351 x 265 logical pixels doubled, and the
// program keeps its own frame (which its saved settings show).
#include <gtest/gtest.h>

#include "BuiltPrograms.h"
#include "ScopedVariable.h"
#include "VirtualDisplay.h"
#include "WaitFor.h"

namespace lwtest {
namespace {

class ScaleOnXTest : public testing::Test {
protected:
	void SetUp() override
	{
		std::string server = VirtualDisplay::FindServer();
		if (server.empty())
			GTEST_SKIP() << "Xvfb is not installed";
		fFolder = MakeTemporaryFolder("scale-x");
		ASSERT_TRUE(fDisplay.Start(server, fFolder + "/xvfb.log"));
	}

	// The size of Linkwright's X window once it is mapped, started with the
	// environment as it is.
	ScreenRect LinkwrightWindow()
	{
		ScopedVariable display("DISPLAY", fDisplay.Name().c_str());
		ScopedVariable choice("LW_DISPLAY", "x11");
		EXPECT_TRUE(fProgram.Start({BuiltLinkwright()}, fFolder + "/linkwright.out"));
		ScreenRect frame;
		bool shown = WaitFor([&] {
			std::vector<TopLevel> windows = fDisplay.Screen().MappedWindowsNamed("Linkwright");
			if (windows.empty())
				return false;
			frame = windows.front().frame;
			return true;
		});
		EXPECT_TRUE(shown) << ReadFile(fFolder + "/linkwright.out");
		return frame;
	}

	// The root window's X resources, as xrdb leaves them.
	void SetResources(const char* resources)
	{
		std::string xprop = FindOnPath("xprop");
		if (xprop.empty())
			GTEST_SKIP() << "xprop is not installed";
		ScopedVariable display("DISPLAY", fDisplay.Name().c_str());
		CommandResult set = RunCommand(
			{xprop, "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER", resources});
		ASSERT_EQ(set.exitStatus, 0) << set.errors;
	}

	std::string fFolder;
	VirtualDisplay fDisplay;
	ChildProcess fProgram;
};

TEST_F(ScaleOnXTest, XftDpiOf192DoublesTheWindow)
{
	ASSERT_NO_FATAL_FAILURE(SetResources("Xft.antialias:\t1\nXft.dpi:\t192\n"));
	ScreenRect frame = LinkwrightWindow();
	EXPECT_EQ(frame.width, 702);
	EXPECT_EQ(frame.height, 530);
}

TEST_F(ScaleOnXTest, GdkScaleOf2DoublesTheWindow)
{
	ScopedVariable scale("GDK_SCALE", "2");
	ScreenRect frame = LinkwrightWindow();
	EXPECT_EQ(frame.width, 702);
	EXPECT_EQ(frame.height, 530);
}

// Without either, the window is its own size: the resources' other lines
// and a density of 96 change nothing.
TEST_F(ScaleOnXTest, StandardDensityKeepsTheWindowsSize)
{
	ASSERT_NO_FATAL_FAILURE(SetResources("Xft.dpi:\t96\n"));
	ScreenRect frame = LinkwrightWindow();
	EXPECT_EQ(frame.width, 351);
	EXPECT_EQ(frame.height, 265);
}

}	// namespace
}	// namespace lwtest

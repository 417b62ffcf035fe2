// The saved window frame: where the window opens for each saved frame, what
// the settings file holds after the window closes, and that the file is
// written in place without losing what lies behind the message.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>

#include <DataIO.h>
#include <Message.h>

#include "ProgramFixture.h"
#include "ScopedVariable.h"
#include "SpecialNodes.h"
#include "TestEnvironment.h"

namespace lwtest {
namespace {

std::string FlattenedSettings(BRect frame, uint32 what = 'sett')
{
	BMessage settings(what);
	settings.AddRect("winframe", frame);
	BMallocIO buffer;
	EXPECT_EQ(settings.Flatten(&buffer), B_OK);
	return std::string(static_cast<const char*>(buffer.Buffer()), buffer.BufferLength());
}

BMessage ReadSettings(const std::string& bytes)
{
	BMessage settings;
	BMemoryIO stream(bytes.data(), bytes.size());
	EXPECT_EQ(settings.Unflatten(&stream), B_OK);
	return settings;
}

struct Placement {
	const char* name;
	BRect saved;
	float expectedLeft;
	float expectedTop;
};

// On the default headless screen, whose frame is (0, 0, 1023, 767).
const Placement kPlacements[] = {
	{"SavedFrameOnScreen", BRect(100, 100, 500, 400), 100, 100},
	{"BeyondTheRightEdge", BRect(900, 100, 1300, 364), 623, 100},
	{"BeyondTheLeftEdge", BRect(-30, 100, 370, 364), 0, 100},
	{"AboveTheTop", BRect(100, -10, 500, 254), 100, 40},
	{"BelowTheBottom", BRect(100, 600, 500, 864), 100, 503},
	{"TallerThanTheScreen", BRect(100, 100, 500, 900), 100, -33},
	{"BeyondBothSides", BRect(-10, 100, 1100, 364), 0, 100},
	{"WiderThanTheScreenFromOnScreen", BRect(10, 100, 1210, 364), -177, 100},
	{"ExactlyOnTheEdges", BRect(0, 0, 1023, 767), 0, 0},
};

void PrintTo(const Placement& placement, std::ostream* out)
{
	*out << placement.name;
}

class PlacementTest : public ProgramFixture, public testing::WithParamInterface<Placement> {};

TEST_P(PlacementTest, OpensAtTheSavedFramePushedOnScreen)
{
	const Placement& placement = GetParam();
	WriteSettingsFile(FlattenedSettings(placement.saved));
	StartProgram();

	BRect frame = WindowFrame();
	EXPECT_FLOAT_EQ(frame.left, placement.expectedLeft);
	EXPECT_FLOAT_EQ(frame.top, placement.expectedTop);
	EXPECT_FLOAT_EQ(frame.Width(), placement.saved.Width());
	EXPECT_FLOAT_EQ(frame.Height(), placement.saved.Height());
}

INSTANTIATE_TEST_SUITE_P(Frames, PlacementTest, testing::ValuesIn(kPlacements),
	[](const testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

using SettingsTest = ProgramFixture;

TEST_F(SettingsTest, FirstRunCentresAndSavesTheFrameAtQuit)
{
	StartProgram();
	EXPECT_TRUE(std::filesystem::is_regular_file(SettingsPath()));
	EXPECT_EQ(ReadSettingsFile(), "");
	BRect frame = WindowFrame();
	EXPECT_NEAR(frame.left, 336.5, 0.5);
	EXPECT_NEAR(frame.top, 251.5, 0.5);

	Window()->Lock();
	Window()->MoveTo(120, 80);
	Window()->ResizeTo(420, 300);
	BRect last = Window()->Frame();
	Window()->Unlock();
	QuitProgram();

	BMessage saved = ReadSettings(ReadSettingsFile());
	EXPECT_EQ(saved.what, static_cast<uint32>('sett'));
	BRect savedFrame;
	ASSERT_EQ(saved.FindRect("winframe", &savedFrame), B_OK);
	EXPECT_EQ(savedFrame, last);
}

TEST_F(SettingsTest, TheNextStartOpensAtTheSavedFrame)
{
	StartProgram();
	Window()->Lock();
	Window()->MoveTo(200, 150);
	Window()->Unlock();
	QuitProgram();

	StartProgram();
	BRect frame = WindowFrame();
	EXPECT_FLOAT_EQ(frame.left, 200);
	EXPECT_FLOAT_EQ(frame.top, 150);
	EXPECT_FLOAT_EQ(frame.Width(), 350);
	EXPECT_FLOAT_EQ(frame.Height(), 264);
}

TEST_F(SettingsTest, BytesBehindTheMessageAreIgnoredAndKept)
{
	const std::string tail(300, 'x');
	WriteSettingsFile(FlattenedSettings(BRect(100, 100, 500, 400)) + tail);
	StartProgram();
	EXPECT_FLOAT_EQ(WindowFrame().left, 100);
	QuitProgram();

	std::string bytes = ReadSettingsFile();
	ASSERT_GE(bytes.size(), tail.size());
	EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
	BRect savedFrame;
	ASSERT_EQ(ReadSettings(bytes).FindRect("winframe", &savedFrame), B_OK);
	EXPECT_EQ(savedFrame, BRect(100, 100, 500, 400));
}

// On a new account the settings folder does not exist yet, whether the
// variable names it or the home holds it: the platform makes it, so the
// settings file is created and the frame kept.
TEST_F(SettingsTest, OnANewAccountTheSettingsFileIsCreatedAndTheFrameKept)
{
	const struct {
		const char* label;
		bool configVariable;
	} kAccounts[] = {
		{"XDG_CONFIG_HOME names a missing folder", true},
		{"no XDG_CONFIG_HOME and no ~/.config", false},
	};
	for (const auto& account : kAccounts) {
		SCOPED_TRACE(account.label);
		std::filesystem::remove_all(TemporaryHome() + "/config");
		std::filesystem::remove_all(TemporaryHome() + "/.config");
		ScopedVariable config("XDG_CONFIG_HOME",
			account.configVariable ? (TemporaryHome() + "/config").c_str() : nullptr);
		const std::string settings
			= TemporaryHome() + (account.configVariable ? "/config" : "/.config") + "/Linkwright.bmsg";

		StartProgram();
		EXPECT_TRUE(std::filesystem::is_regular_file(settings));
		Window()->Lock();
		Window()->MoveTo(200, 150);
		BRect last = Window()->Frame();
		Window()->Unlock();
		QuitProgram();

		std::ifstream file(settings, std::ios::binary);
		std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		BRect savedFrame;
		ASSERT_EQ(ReadSettings(bytes).FindRect("winframe", &savedFrame), B_OK);
		EXPECT_EQ(savedFrame, last);
	}
}

// A settings "file" that is a folder, a named pipe or a socket cannot be
// opened: the window opens centred and works, and the node is neither read
// nor written. The pipe holds a saved frame that a read would find (and so
// move the window) and that a write would add to.
struct SettingsNode {
	const char* name;
	mode_t kind;
};

void PrintTo(const SettingsNode& node, std::ostream* out)
{
	*out << node.name;
}

class SettingsNodeTest : public ProgramFixture,
	public testing::WithParamInterface<SettingsNode> {};

TEST_P(SettingsNodeTest, IsNeitherReadNorWrittenAndTheWindowIsCentredAndWorks)
{
	const std::string inPipe = FlattenedSettings(BRect(100, 100, 500, 400));
	std::optional<SpecialNode> held;
	switch (GetParam().kind) {
		case S_IFDIR:
			std::filesystem::create_directories(SettingsPath());
			break;
		case S_IFIFO:
			held.emplace(SpecialNode::NamedPipe(SettingsPath(), inPipe));
			break;
		case S_IFSOCK:
			held.emplace(SpecialNode::BoundSocket(SettingsPath()));
			break;
	}
	StartProgram();
	BRect frame = WindowFrame();
	EXPECT_NEAR(frame.left, 336.5, 0.5);
	EXPECT_NEAR(frame.top, 251.5, 0.5);
	EXPECT_EQ(SelectedRow(), 0);
	ClickRow(2);
	EXPECT_EQ(SelectedRow(), 2);
	// A frame of its own, so that a write would not put back what it read.
	Window()->Lock();
	Window()->MoveTo(120, 80);
	Window()->Unlock();
	QuitProgram();

	EXPECT_EQ(NodeKind(SettingsPath()), GetParam().kind);
	if (GetParam().kind == S_IFIFO) {
		EXPECT_EQ(held->DrainPipe(), inPipe);
	}
}

INSTANTIATE_TEST_SUITE_P(Nodes, SettingsNodeTest, testing::Values(
	SettingsNode{"Folder", S_IFDIR},
	SettingsNode{"NamedPipe", S_IFIFO},
	SettingsNode{"Socket", S_IFSOCK}),
	[](const testing::TestParamInfo<SettingsNode>& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, AnyMessageCodeIsReadForItsFrame)
{
	WriteSettingsFile(FlattenedSettings(BRect(100, 120, 500, 400), 'othr'));
	StartProgram();
	EXPECT_FLOAT_EQ(WindowFrame().top, 120);
}

// A saved frame far beyond any screen and vaster than the size limits: the
// window takes its largest size, is pushed back, and keeps that size rather
// than collapsing to a sliver.
TEST_F(SettingsTest, AHugeSavedFrameGivesTheLargestWindowPushedOnScreen)
{
	WriteSettingsFile(FlattenedSettings(BRect(1e30f, 100, 2e30f, 364)));
	StartProgram();
	BRect frame = WindowFrame();
	EXPECT_FLOAT_EQ(frame.Width(), 65000);
	EXPECT_FLOAT_EQ(frame.Height(), 264);
	EXPECT_FLOAT_EQ(frame.right, 1023);
	EXPECT_FLOAT_EQ(frame.top, 100);
}

struct UnusableFrame {
	const char* name;
	std::string bytes;
};

void PrintTo(const UnusableFrame& frame, std::ostream* out)
{
	*out << frame.name;
}

class UnusableSettingsTest : public ProgramFixture,
	public testing::WithParamInterface<UnusableFrame> {};

TEST_P(UnusableSettingsTest, CentresTheWindow)
{
	WriteSettingsFile(GetParam().bytes);
	StartProgram();
	BRect frame = WindowFrame();
	EXPECT_NEAR(frame.left, 336.5, 0.5);
	EXPECT_NEAR(frame.top, 251.5, 0.5);
	EXPECT_FLOAT_EQ(frame.Width(), 350);
	EXPECT_FLOAT_EQ(frame.Height(), 264);
}

std::string SettingsWithoutFrame()
{
	BMessage settings('sett');
	settings.AddPoint("winframe", BPoint(1, 2));
	BMallocIO buffer;
	settings.Flatten(&buffer);
	return std::string(static_cast<const char*>(buffer.Buffer()), buffer.BufferLength());
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(Files, UnusableSettingsTest, testing::Values(
	UnusableFrame{"Garbage", std::string("not a message at all")},
	UnusableFrame{"FrameOfAnotherType", SettingsWithoutFrame()},
	UnusableFrame{"NotANumber", FlattenedSettings(BRect(kNaN, 100, 500, 400))},
	UnusableFrame{"Infinite", FlattenedSettings(BRect(100, 100, kInfinity, 400))}),
	[](const testing::TestParamInfo<UnusableFrame>& info) { return std::string(info.param.name); });

// A saved frame without area or turned inside out is used as read: the
// window goes to its left-top corner, the size limits (350 to 65000 wide,
// 235 to 65000 high) govern the size, and the window is pushed on screen.
struct LimitedFrame {
	const char* name;
	BRect saved;
	BRect expected;
};

void PrintTo(const LimitedFrame& frame, std::ostream* out)
{
	*out << frame.name;
}

class LimitedFrameTest : public ProgramFixture, public testing::WithParamInterface<LimitedFrame> {};

TEST_P(LimitedFrameTest, IsUsedAsReadWithinTheSizeLimits)
{
	WriteSettingsFile(FlattenedSettings(GetParam().saved));
	StartProgram();
	BRect frame = WindowFrame();
	const BRect& expected = GetParam().expected;
	EXPECT_FLOAT_EQ(frame.left, expected.left);
	EXPECT_FLOAT_EQ(frame.top, expected.top);
	EXPECT_FLOAT_EQ(frame.right, expected.right);
	EXPECT_FLOAT_EQ(frame.bottom, expected.bottom);
}

INSTANTIATE_TEST_SUITE_P(Frames, LimitedFrameTest, testing::Values(
	LimitedFrame{"NoArea", BRect(100, 100, 100, 100), BRect(100, 100, 450, 335)},
	LimitedFrame{"NoWidth", BRect(100, 100, 100, 400), BRect(100, 100, 450, 400)},
	LimitedFrame{"InvertedHeight", BRect(100, 400, 500, 100), BRect(100, 400, 500, 635)},
	LimitedFrame{"InvertedWidth", BRect(500, 100, 100, 400), BRect(500, 100, 850, 400)},
	LimitedFrame{"NoAreaAtTheRightEdge", BRect(1000, 100, 1000, 100), BRect(673, 100, 1023, 335)}),
	[](const testing::TestParamInfo<LimitedFrame>& info) { return std::string(info.param.name); });

}	// namespace
}	// namespace lwtest

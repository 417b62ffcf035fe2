// lw icon: the icon resource of an executable as an RGBA PNG, and the exit
// statuses and messages of everything that can go wrong.
#include <filesystem>

#include <gtest/gtest.h>

#include <GraphicsDefs.h>
#include <Resources.h>

#include "BuiltPrograms.h"
#include "ChildProcess.h"
#include "PngImage.h"

namespace lwtest {
namespace {

// Runs the tool on an executable and compares the PNG, pixel by pixel, with the icon bytes that
// BResources loads from the same executable. The expected colours are looked up in the system
// palette, so a changed icon needs no change here.
TEST(IconCommandTest, WritesEachIconWithThePaletteAndItsTransparentIndex)
{
	const struct {
		std::string executable;
		const char* size;
		const char* resource;
		int side;
	} kCases[] = {
		{BuiltLinkwright(), "32", "BEOS:L:STD_ICON", 32},
		{BuiltLinkwright(), "16", "BEOS:M:STD_ICON", 16},
		// The example carries only a mini icon.
		{BuiltLinkViewer(), "16", "BEOS:M:STD_ICON", 16},
	};
	const rgb_color* palette = system_colors()->color_list;
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.executable + " --size " + test.size);
		std::string png = MakeTemporaryFolder("icon") + "/icon.png";
		CommandResult result = RunCommand({BuiltLw(), "icon", test.executable, png, "--size",
			test.size});
		ASSERT_EQ(result.exitStatus, 0) << result.errors;

		BResources resources;
		ASSERT_EQ(resources.SetTo(test.executable.c_str()), B_OK);
		size_t size = 0;
		// The loaded bytes belong to the BResources object, so it has to stay in scope until the
		// pixel loop is done.
		const uint8* indexes = static_cast<const uint8*>(
			resources.LoadResource(test.side == 32 ? B_LARGE_ICON_TYPE : B_MINI_ICON_TYPE,
				test.resource, &size));
		ASSERT_NE(indexes, nullptr);
		// An icon holds one byte for each pixel: 1024 for side 32, 256 for side 16. This must stop
		// the test on a mismatch, since the loop below indexes by side alone.
		ASSERT_EQ(size, (size_t)test.side * test.side);

		PngImage image;
		ASSERT_TRUE(image.Read(png));
		ASSERT_EQ(image.Width(), test.side);
		ASSERT_EQ(image.Height(), test.side);
		EXPECT_TRUE(image.HasAlpha());
		int transparent = 0;
		for (int y = 0; y < test.side; y++) {
			for (int x = 0; x < test.side; x++) {
				// Rows follow one another without padding: in a 16 pixel icon, x = 3 and y = 2 is
				// byte 2 * 16 + 3 = 35.
				uint8 index = indexes[y * test.side + x];
				uint32_t expected = 0;
				if (index != B_TRANSPARENT_MAGIC_CMAP8) {
					rgb_color color = palette[index];
					// Alpha is the top byte, then red, green and blue. An opaque colour of red
					// 255, green 203, blue 0 is expected as 0xffffcb00.
					expected = 0xff000000u | (color.red << 16) | (color.green << 8) | color.blue;
				} else
					transparent++;
				uint32_t pixel = image.Pixel(x, y);
				// With the colour masked off, only the alpha is left, and it has to be 0 to equal
				// the expected value.
				if (index == B_TRANSPARENT_MAGIC_CMAP8)
					pixel &= 0xff000000u;	// a transparent pixel's colour is of no account
				ASSERT_EQ(pixel, expected) << "pixel " << x << "," << y << " index " << (int)index;
			}
		}
		// Both kinds of pixel occur, so the comparison above covered both.
		EXPECT_GT(transparent, 0);
		EXPECT_LT(transparent, test.side * test.side);
	}
}

// Status 2 stands for a command line that makes no sense, status 1 for a sound one whose work
// failed. The case without a large icon passes no --size and so also shows that 32 is the default.
TEST(IconCommandTest, ExitStatusesAndMessages)
{
	std::string folder = MakeTemporaryFolder("icon-errors");
	// The cases share this path, which works only because none of them may create the file. A PNG
	// left by one case would also fail the cases after it.
	std::string png = folder + "/icon.png";
	const struct {
		const char* what;
		std::vector<std::string> arguments;
		int status;
		const char* message;
	} kCases[] = {
		{"no arguments", {}, 2, "usage: lw icon"},
		{"no PNG path", {BuiltLinkwright()}, 2, "an executable and a PNG path are needed"},
		{"a third path", {BuiltLinkwright(), png, png}, 2, "too many arguments"},
		{"a size that no icon has", {BuiltLinkwright(), png, "--size", "24"}, 2, "16 or 32"},
		{"--size without a value", {BuiltLinkwright(), png, "--size"}, 2, "16 or 32"},
		{"an unknown option", {BuiltLinkwright(), png, "--large"}, 2, "unknown option"},
		{"an executable without resources", {BuiltResourceCompiler(), png}, 1, "has no resources"},
		{"no large icon", {BuiltLinkViewer(), png}, 1, "has no 32 x 32 icon"},
		{"a missing executable", {folder + "/missing", png}, 1, "cannot read its resources"},
		{"a PNG in a missing folder", {BuiltLinkwright(), folder + "/missing/icon.png"}, 1,
			"cannot write"},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.what);
		std::vector<std::string> command = {BuiltLw(), "icon"};
		// With an empty argument list the command stays a bare "lw icon".
		command.insert(command.end(), test.arguments.begin(), test.arguments.end());
		CommandResult result = RunCommand(command);
		EXPECT_EQ(result.exitStatus, test.status) << result.errors;
		EXPECT_NE(result.errors.find(test.message), std::string::npos) << result.errors;
		EXPECT_FALSE(std::filesystem::exists(png)) << "a PNG was written all the same";
	}
}

// Help that was asked for goes to standard output with status 0, whereas the usage shown for
// missing arguments is looked for in the errors with status 2.
TEST(IconCommandTest, HelpSaysWhatItDoes)
{
	CommandResult list = RunCommand({BuiltLw(), "--help"});
	EXPECT_EQ(list.exitStatus, 0);
	EXPECT_NE(list.output.find("icon         write an executable's icon as a PNG file"),
		std::string::npos) << list.output;

	CommandResult help = RunCommand({BuiltLw(), "icon", "--help"});
	EXPECT_EQ(help.exitStatus, 0);
	EXPECT_NE(help.output.find("usage: lw icon EXECUTABLE PNG [--size 16|32]"), std::string::npos)
		<< help.output;
	EXPECT_NE(help.output.find("transparent"), std::string::npos) << help.output;
}

}	// namespace
}	// namespace lwtest

// lw screenshot's arguments: a window id that is not one is refused before
// any display is opened, instead of quietly meaning the whole screen.
#include <gtest/gtest.h>

#include "BuiltPrograms.h"
#include "ChildProcess.h"

namespace lwtest {
namespace {

TEST(ScreenshotCommandTest, RefusesWhatIsNotAWindowId)
{
	for (const char* id : {"abc", "12x", "-5", "0", ""}) {
		SCOPED_TRACE(std::string("--window '") + id + "'");
		CommandResult result = RunCommand({BuiltLw(), "screenshot", "--window", id, "/dev/null"});
		EXPECT_EQ(result.exitStatus, 2) << result.errors;
		EXPECT_NE(result.errors.find("is not an X window id"), std::string::npos) << result.errors;
	}
	CommandResult result = RunCommand({BuiltLw(), "screenshot"});
	EXPECT_EQ(result.exitStatus, 2);
	EXPECT_NE(result.errors.find("usage: lw screenshot"), std::string::npos) << result.errors;
}

}	// namespace
}	// namespace lwtest

/*
 * Gives a test a running display and an installed program, stopping at the first step that fails
 * with that step's output in the result; the variables stay set in the test process for children
 * started later.
 */
#include "InstalledProgram.h"

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "ChildProcess.h"
#include "TestEnvironment.h"

namespace lwtest {

testing::AssertionResult InstallOnVirtualDisplay(VirtualDisplay* display,
	const std::string& server, const std::string& folder, const std::string& prefix)
{
	if (!display->Start(server, folder + "/xvfb.log"))
		return testing::AssertionFailure() << "Xvfb did not start: " << ReadFile(folder + "/xvfb.log");
	std::string table = folder + "/volumes";
	// The unnamed stream is destroyed when this statement ends, which writes the table out before
	// anything can read it.
	std::ofstream(table) << prefix << " prefix attr mime query\n";
	setenv("LW_VOLUMES", table.c_str(), 1);
	setenv("DISPLAY", display->Name().c_str(), 1);
	setenv("LW_DISPLAY", "x11", 1);
	CommandResult install = RunCommand({LW_CMAKE_COMMAND, "--install", BuildDirectory(),
		"--prefix", prefix}, std::chrono::seconds(120));
	if (install.exitStatus != 0)
		return testing::AssertionFailure() << "install failed: " << install.output << install.errors;
	return testing::AssertionSuccess();
}

}	// namespace lwtest

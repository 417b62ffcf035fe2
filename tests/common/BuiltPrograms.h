// Where the tests find the programs of the build tree.
#pragma once

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestEnvironment.h"

namespace lwtest {

inline std::string BuiltLw()
{
	return BuildDirectory() + "/tools/lw/lw";
}

inline std::string BuiltLinkwright()
{
	return BuildDirectory() + "/app/Linkwright";
}

inline std::string BuiltLinkViewer()
{
	return BuildDirectory() + "/examples/LinkViewer";
}

// The roster tests' helper application of a launch mode (exclusive,
// multiple, mismatch).
inline std::string BuiltRosterHelper(const char* mode)
{
	return BuildDirectory() + "/tests/app/helpers/lw_roster_" + mode + "_app";
}

// The resource compiler carries no resources of its own.
inline std::string BuiltResourceCompiler()
{
	return BuildDirectory() + "/tools/rc/lwrc";
}

// Runs the built lw with the arguments to its end.
inline CommandResult RunLw(const std::vector<std::string>& arguments)
{
	return RunProgram(BuiltLw(), arguments);
}

}	// namespace lwtest

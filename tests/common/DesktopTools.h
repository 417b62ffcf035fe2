// The desktop's own tools, which tests ask for the answer the platform must
// agree with: whether one is installed, and what xdg-mime and gio name as a
// type's default application ("(none)" when they name none).
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"

namespace lwtest {

inline bool HasTool(const char* tool)
{
	return system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string FirstLineOf(const std::vector<std::string>& command)
{
	CommandResult result = RunCommand(command);
	EXPECT_NE(-1, result.exitStatus) << command[1] << " did not end";
	return result.output.substr(0, result.output.find('\n'));
}

inline std::string GioDefault(const std::string& type)
{
	std::string line = FirstLineOf({"/usr/bin/env", "gio", "mime", type});
	if (line.rfind("Default application for", 0) != 0)
		return "(none)";
	return line.substr(line.rfind(": ") + 2);
}

inline std::string XdgMimeDefault(const std::string& type)
{
	std::string line = FirstLineOf({"/usr/bin/env", "xdg-mime", "query", "default", type});
	return line.empty() ? "(none)" : line;
}

}	// namespace lwtest

// Every test process runs in a home of its own: HOME and the XDG base
// directories point into a fresh temporary folder, and the display is the
// headless one, so no test touches the real user's files or screen.
#pragma once

#include <string>

namespace lwtest {

// The temporary home of this test process.
const std::string& TemporaryHome();

// A fresh, empty folder below the temporary home.
std::string MakeTemporaryFolder(const char* label);

// Gives the process a new temporary home (for tests that need a clean one).
void ResetTemporaryHome();

// Removes every temporary home this process was given, with all they hold,
// unless LW_KEEP_TEST_HOME is set (to look at what a run left behind).
void RemoveTemporaryHome();

// The folder that holds the built test programs, tools and fixtures.
std::string BuildDirectory();

}	// namespace lwtest

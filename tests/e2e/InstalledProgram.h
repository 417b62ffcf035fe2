// What the tests of the installed program start from: an Xvfb server of
// their own and the build installed into a prefix, with the environment
// pointing at both.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "VirtualDisplay.h"

namespace lwtest {

// Starts the server (its log in folder/xvfb.log), installs the build tree
// into prefix, and sets DISPLAY and LW_DISPLAY for the X server and
// LW_VOLUMES for a table (folder/volumes) whose one volume is the prefix,
// with attributes, types and an index: the query that lists the installed
// applications then searches exactly the installed files, whatever file
// system the temporary folder is on and whether it takes user attributes,
// and the index lives inside the prefix instead of the user's data folder.
testing::AssertionResult InstallOnVirtualDisplay(VirtualDisplay* display,
	const std::string& server, const std::string& folder, const std::string& prefix);

}	// namespace lwtest

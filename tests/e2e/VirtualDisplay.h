// VirtualDisplay: an Xvfb server of the test's own, 1024 x 768 at 24 bits,
// on the first display number from :120 up that no server holds, with the
// test's X connection to it. Stopped by the destructor (and, as every
// ChildProcess, when the test process dies).
#pragma once

#include <string>

#include "ChildProcess.h"
#include "XScreen.h"

namespace lwtest {

class VirtualDisplay {
public:
	// The path of Xvfb on PATH, or "" when there is none.
	static std::string FindServer();

	// Starts the server (its output appended to logPath) and connects to it.
	bool Start(const std::string& serverPath, const std::string& logPath);
	void Stop();
	const std::string& Name() const { return fName; }	// ":120"
	XScreen& Screen() { return fScreen; }

private:
	std::string fName;
	ChildProcess fServer;
	XScreen fScreen;
};

// The path of an executable found on PATH, or "".
std::string FindOnPath(const char* name);

}	// namespace lwtest

// ChildProcess: a program that a test starts and must not leave behind.
// The child inherits the test's environment (its temporary home, its
// display), reads nothing, writes its standard output and error to files
// or nowhere, and is stopped by the destructor if it is still running, so a
// failed assertion never leaves a server or a window open; every wait has
// a deadline. RunCommand is the short form for a command that the test
// waits for.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

#include "TestFiles.h"
#include "WaitFor.h"

namespace lwtest {

class ChildProcess {
public:
	ChildProcess() = default;
	// Starts the program at once, as Start does; Started() says whether it did.
	explicit ChildProcess(const std::vector<std::string>& arguments,
		const std::string& outputPath = "", const std::string& errorPath = "");
	~ChildProcess();
	ChildProcess(const ChildProcess&) = delete;
	ChildProcess& operator=(const ChildProcess&) = delete;

	// Starts arguments[0] (a path) with the arguments. Its standard output
	// is appended to outputPath, its standard error to errorPath or, when
	// that is empty, to outputPath as well; an empty outputPath is nowhere.
	// A program that cannot be started ends with the status 127.
	bool Start(const std::vector<std::string>& arguments, const std::string& outputPath = "",
		const std::string& errorPath = "");
	bool Started() const { return fId > 0; }
	bool Running();
	// True once the child has ended within the limit; its exit status (128 +
	// the signal that ended it) is then in ExitStatus. On false it goes on
	// running.
	bool WaitForExit(std::chrono::milliseconds limit = kDeadline);
	int ExitStatus() const { return fStatus; }
	// SIGTERM (a stopped child is continued to see it), and SIGKILL if that
	// has not ended it within a few seconds.
	void Stop();
	// The process id, kept once the child has ended.
	pid_t Id() const { return fId; }

private:
	pid_t fId = -1;
	bool fExited = false;
	int fStatus = -1;
};

struct CommandResult {
	int exitStatus = -1;	// -1: still running at the deadline (then stopped)
	std::string output;	// standard output
	std::string errors;	// standard error
};

// Runs a command (arguments[0] a path) to its end within the limit.
CommandResult RunCommand(const std::vector<std::string>& arguments,
	std::chrono::milliseconds limit = std::chrono::seconds(60));
// The same with the program's path apart from its arguments.
CommandResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
	std::chrono::milliseconds limit = std::chrono::seconds(60));

}	// namespace lwtest

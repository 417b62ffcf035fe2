// ChildProcess: a program that a test starts and must not leave behind.
// The child inherits the test's environment (its temporary home, its
// display), writes its standard output and error to a file, and is stopped
// by the destructor if it is still running, so a failed assertion never
// leaves a server or a window open. RunCommand is the short form for a
// command that the test waits for.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lwtest {

class ChildProcess {
public:
	ChildProcess() = default;
	~ChildProcess();
	ChildProcess(const ChildProcess&) = delete;
	ChildProcess& operator=(const ChildProcess&) = delete;

	// Starts arguments[0] (a path) with the arguments; its standard output
	// and error go to outputPath (appended), or nowhere when it is empty.
	// A program that cannot be started ends with the status 127.
	bool Start(const std::vector<std::string>& arguments, const std::string& outputPath = "");
	bool Running();
	// The exit status (128 + signal for a killed child), or -1 when it has
	// not ended within the limit (it then goes on running).
	int WaitForExit(std::chrono::milliseconds limit);
	// SIGTERM, and SIGKILL if that has not ended it within a few seconds.
	void Stop();
	pid_t Id() const { return fId; }

private:
	pid_t fId = -1;
	int fStatus = -1;
};

struct CommandResult {
	int status = -1;	// -1: still running at the deadline (then killed)
	std::string output;	// standard output and error, interleaved
};

// Runs a command to its end within the limit.
CommandResult RunCommand(const std::vector<std::string>& arguments,
	std::chrono::milliseconds limit = std::chrono::seconds(60));

// The whole content of a file, or "" when it cannot be read.
std::string ReadFile(const std::string& path);

}	// namespace lwtest

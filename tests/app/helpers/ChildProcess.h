// Child processes for the roster and lw send tests: started with the
// test's own environment (its temporary home and runtime folder), their
// output caught in files, waited for with a deadline, and killed if a test
// leaves one running.
#pragma once

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "WaitFor.h"

extern char** environ;

namespace lwtest {

inline std::string ReadFile(const std::string& path)
{
	std::ifstream file(path);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

inline std::vector<std::string> ReadLines(const std::string& path)
{
	std::vector<std::string> lines;
	std::ifstream file(path);
	for (std::string line; std::getline(file, line);)
		lines.push_back(line);
	return lines;
}

inline bool HasLine(const std::string& path, const std::string& wanted)
{
	for (const std::string& line : ReadLines(path)) {
		if (line == wanted)
			return true;
	}
	return false;
}

class ChildProcess {
public:
	// Starts argv[0] with the given arguments; stdout and stderr go to the
	// files named, or stay the test's own when empty.
	ChildProcess(const std::vector<std::string>& argv, const std::string& outPath = "",
		const std::string& errPath = "")
	{
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		if (!outPath.empty())
			posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(),
				O_WRONLY | O_CREAT | O_TRUNC, 0600);
		if (!errPath.empty())
			posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(),
				O_WRONLY | O_CREAT | O_TRUNC, 0600);
		std::vector<char*> arguments;
		for (const std::string& argument : argv)
			arguments.push_back(const_cast<char*>(argument.c_str()));
		arguments.push_back(nullptr);
		if (posix_spawn(&fPid, arguments[0], &actions, nullptr, arguments.data(), environ) != 0)
			fPid = -1;
		posix_spawn_file_actions_destroy(&actions);
	}

	ChildProcess(const ChildProcess&) = delete;
	ChildProcess& operator=(const ChildProcess&) = delete;

	~ChildProcess()
	{
		if (fPid <= 0 || fExited)
			return;
		kill(fPid, SIGKILL);
		waitpid(fPid, nullptr, 0);
	}

	bool Started() const { return fPid > 0; }
	pid_t Pid() const { return fPid; }

	// True once the child has ended within the deadline; its exit status
	// (or 128 + the signal that ended it) is then in ExitStatus.
	bool WaitForExit(std::chrono::milliseconds deadline = kDeadline)
	{
		if (fPid <= 0)
			return false;
		return fExited || WaitFor([this] {
			int status = 0;
			if (waitpid(fPid, &status, WNOHANG) != fPid)
				return false;
			fExited = true;
			fExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
			return true;
		}, deadline);
	}

	int ExitStatus() const { return fExitStatus; }

private:
	pid_t fPid = -1;
	bool fExited = false;
	int fExitStatus = -1;
};

// The roster tests' helper application of a launch mode (exclusive,
// multiple, mismatch), as built.
inline std::string RosterHelperApp(const char* mode)
{
	return BuildDirectory() + "/tests/app/helpers/lw_roster_" + mode + "_app";
}

inline std::string LwTool()
{
	return BuildDirectory() + "/tools/lw/lw";
}

// Runs a program to its end; its exit status, or -1 when it did not end in time.
inline int RunToEnd(const std::vector<std::string>& argv, const std::string& outPath = "",
	const std::string& errPath = "")
{
	ChildProcess child(argv, outPath, errPath);
	if (!child.WaitForExit())
		return -1;
	return child.ExitStatus();
}

}	// namespace lwtest

// ChildProcess over fork and exec. The child asks for SIGTERM when the test
// process dies, so that even a test killed at its ctest timeout leaves no
// X server or program behind; waiting polls waitpid so that every wait has
// a deadline.
#include "ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/prctl.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "TestEnvironment.h"

namespace lwtest {

ChildProcess::~ChildProcess()
{
	Stop();
}

bool ChildProcess::Start(const std::vector<std::string>& arguments, const std::string& outputPath)
{
	if (arguments.empty() || fId > 0)
		return false;
	std::vector<char*> argv;
	for (const std::string& argument : arguments)
		argv.push_back(const_cast<char*>(argument.c_str()));
	argv.push_back(nullptr);

	// Everything the child needs is made before fork: after it, only calls
	// that are safe in a child of a threaded process.
	const char* output = outputPath.empty() ? "/dev/null" : outputPath.c_str();
	pid_t parent = getpid();
	pid_t child = fork();
	if (child < 0)
		return false;
	if (child == 0) {
		prctl(PR_SET_PDEATHSIG, SIGTERM);
		if (getppid() != parent)
			_exit(127);
		int out = open(output, O_WRONLY | O_CREAT | O_APPEND, 0644);
		int in = open("/dev/null", O_RDONLY);
		if (out < 0 || in < 0)
			_exit(127);
		dup2(in, STDIN_FILENO);
		dup2(out, STDOUT_FILENO);
		dup2(out, STDERR_FILENO);
		execv(argv[0], argv.data());
		_exit(127);
	}
	fId = child;
	fStatus = -1;
	return true;
}

bool ChildProcess::Running()
{
	return fId > 0 && WaitForExit(std::chrono::milliseconds(0)) == -1;
}

int ChildProcess::WaitForExit(std::chrono::milliseconds limit)
{
	if (fId <= 0)
		return fStatus;
	auto deadline = std::chrono::steady_clock::now() + limit;
	while (true) {
		int status = 0;
		if (waitpid(fId, &status, WNOHANG) == fId) {
			fStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
			fId = -1;
			return fStatus;
		}
		if (std::chrono::steady_clock::now() >= deadline)
			return -1;
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
}

void ChildProcess::Stop()
{
	if (fId <= 0)
		return;
	kill(fId, SIGTERM);
	if (WaitForExit(std::chrono::seconds(5)) != -1)
		return;
	kill(fId, SIGKILL);
	WaitForExit(std::chrono::seconds(5));
}

CommandResult RunCommand(const std::vector<std::string>& arguments,
	std::chrono::milliseconds limit)
{
	CommandResult result;
	std::string outputPath = MakeTemporaryFolder("command") + "/output";
	ChildProcess child;
	if (!child.Start(arguments, outputPath)) {
		result.output = "cannot start " + (arguments.empty() ? "" : arguments[0]);
		return result;
	}
	result.status = child.WaitForExit(limit);
	child.Stop();
	result.output = ReadFile(outputPath);
	return result;
}

std::string ReadFile(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	std::ostringstream content;
	content << file.rdbuf();
	return content.str();
}

}	// namespace lwtest

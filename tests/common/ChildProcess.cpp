// ChildProcess over fork and exec. The child asks for SIGTERM when the test
// process dies, so that even a test killed at its ctest timeout leaves no
// X server or program behind; waiting polls waitpid so that every wait has
// a deadline.
#include "ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestEnvironment.h"

namespace lwtest {

ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
	const std::string& outputPath, const std::string& errorPath)
{
	Start(arguments, outputPath, errorPath);
}

ChildProcess::~ChildProcess()
{
	Stop();
}

bool ChildProcess::Start(const std::vector<std::string>& arguments, const std::string& outputPath,
	const std::string& errorPath)
{
	if (arguments.empty() || Running())
		return false;
	std::vector<char*> argv;
	for (const std::string& argument : arguments)
		argv.push_back(const_cast<char*>(argument.c_str()));
	argv.push_back(nullptr);

	// Everything the child needs is made before fork: after it, only calls
	// that are safe in a child of a threaded process.
	const char* output = outputPath.empty() ? "/dev/null" : outputPath.c_str();
	const char* errors = errorPath.empty() ? output : errorPath.c_str();
	pid_t parent = getpid();
	pid_t child = fork();
	if (child < 0)
		return false;
	if (child == 0) {
		prctl(PR_SET_PDEATHSIG, SIGTERM);
		if (getppid() != parent)
			_exit(127);
		int in = open("/dev/null", O_RDONLY);
		int out = open(output, O_WRONLY | O_CREAT | O_APPEND, 0644);
		int err = errors == output ? out : open(errors, O_WRONLY | O_CREAT | O_APPEND, 0644);
		if (in < 0 || out < 0 || err < 0)
			_exit(127);
		dup2(in, STDIN_FILENO);
		dup2(out, STDOUT_FILENO);
		dup2(err, STDERR_FILENO);
		execv(argv[0], argv.data());
		_exit(127);
	}
	fId = child;
	fExited = false;
	fStatus = -1;
	return true;
}

bool ChildProcess::Running()
{
	return Started() && !WaitForExit(std::chrono::milliseconds(0));
}

bool ChildProcess::WaitForExit(std::chrono::milliseconds limit)
{
	if (!Started())
		return false;
	return fExited || WaitFor([this] {
		int status = 0;
		if (waitpid(fId, &status, WNOHANG) != fId)
			return false;
		fExited = true;
		fStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
		return true;
	}, limit);
}

void ChildProcess::Stop()
{
	if (!Running())
		return;
	kill(fId, SIGTERM);
	kill(fId, SIGCONT);
	if (WaitForExit(std::chrono::seconds(5)))
		return;
	kill(fId, SIGKILL);
	WaitForExit(std::chrono::seconds(5));
}

CommandResult RunCommand(const std::vector<std::string>& arguments,
	std::chrono::milliseconds limit)
{
	CommandResult result;
	std::string folder = MakeTemporaryFolder("command");
	ChildProcess child;
	if (!child.Start(arguments, folder + "/output", folder + "/errors")) {
		result.errors = "cannot start " + (arguments.empty() ? "" : arguments[0]);
		return result;
	}
	if (child.WaitForExit(limit))
		result.exitStatus = child.ExitStatus();
	child.Stop();
	result.output = ReadFile(folder + "/output");
	result.errors = ReadFile(folder + "/errors");
	std::error_code ignored;
	std::filesystem::remove_all(folder, ignored);
	return result;
}

CommandResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
	std::chrono::milliseconds limit)
{
	std::vector<std::string> command{program};
	command.insert(command.end(), arguments.begin(), arguments.end());
	return RunCommand(command, limit);
}

}	// namespace lwtest

// Launches of the real executable: a second launch while the first runs
// hands over to it and exits, and the first goes on; a settings node that is
// not a file holds nothing up; --version, and no X display.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ScopedVariable.h"
#include "SpecialNodes.h"
#include "TestEnvironment.h"
// The child-process helpers of the app kit's launch tests.
#include "../app/helpers/ChildProcess.h"

namespace lwtest {
namespace {

const char* kSignature = "application/x-vnd.Be-Linkwright";

std::string Program()
{
	return BuildDirectory() + "/app/Linkwright";
}

std::string Lw()
{
	return BuildDirectory() + "/tools/lw/lw";
}

pid_t Launch(const std::string& path)
{
	pid_t child = fork();
	if (child == 0) {
		execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
		_exit(127);
	}
	return child;
}

// The exit status of a child, or -1 when it did not end before the deadline.
int WaitForExit(pid_t child, std::chrono::seconds limit)
{
	auto deadline = std::chrono::steady_clock::now() + limit;
	while (std::chrono::steady_clock::now() < deadline) {
		int status = 0;
		if (waitpid(child, &status, WNOHANG) == child)
			return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return -1;
}

bool Answers()
{
	std::string command = Lw() + " send " + kSignature + " help >/dev/null 2>&1";
	return system(command.c_str()) == 0;
}

bool WaitUntilAnswering()
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	while (std::chrono::steady_clock::now() < deadline) {
		if (Answers())
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	return false;
}

// Asks the running program to quit, as lw send does; its exit status, or
// -1 when it did not end in time (it is then killed).
int QuitProgram(pid_t program)
{
	std::string quit = Lw() + " send " + kSignature + " _QRQ";
	int status = system(quit.c_str()) == 0 ? WaitForExit(program, std::chrono::seconds(20)) : -1;
	if (status < 0) {
		kill(program, SIGKILL);
		WaitForExit(program, std::chrono::seconds(5));
	}
	return status;
}

TEST(LaunchTest, ASecondLaunchExitsAndTheFirstGoesOn)
{
	pid_t first = Launch(Program());
	ASSERT_TRUE(WaitUntilAnswering()) << "the first instance never answered";

	pid_t second = Launch(Program());
	EXPECT_EQ(WaitForExit(second, std::chrono::seconds(20)), 0);
	EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0) << "the first instance ended";
	EXPECT_TRUE(Answers());

	EXPECT_EQ(QuitProgram(first), 0);
	EXPECT_FALSE(Answers());
}

// The real program with a settings "file" that is not a file, nobody at
// the other end of the pipe: it starts, answers and quits when asked,
// instead of waiting for ever for the pipe to bring its frame.
TEST(LaunchTest, ASettingsNodeThatIsNotAFileNeitherHoldsNorBreaksTheProgram)
{
	const std::string settings = TemporaryHome() + "/config/Linkwright.bmsg";
	const struct {
		const char* label;
		mode_t kind;
	} kNodes[] = {
		{"named pipe", S_IFIFO},
		{"socket", S_IFSOCK},
		{"folder", S_IFDIR},
	};
	for (const auto& node : kNodes) {
		SCOPED_TRACE(node.label);
		std::optional<SpecialNode> held;
		if (node.kind == S_IFIFO)
			ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
		else if (node.kind == S_IFSOCK)
			held.emplace(SpecialNode::BoundSocket(settings));
		else
			ASSERT_EQ(mkdir(settings.c_str(), 0700), 0);

		pid_t program = Launch(Program());
		ASSERT_TRUE(WaitUntilAnswering()) << "the program never answered";
		EXPECT_EQ(QuitProgram(program), 0) << "the program did not quit when asked";
		EXPECT_EQ(NodeKind(settings), node.kind);
		held.reset();
		std::filesystem::remove(settings);
	}
}

// The programs answer --version from their resources; Linkwright does so
// beside a running instance too, which hears nothing of it.
TEST(LaunchTest, TheProgramsAnswerVersionFromTheirResources)
{
	pid_t running = Launch(Program());
	ASSERT_TRUE(WaitUntilAnswering()) << "the first instance never answered";

	const std::string out = MakeTemporaryFolder("version") + "/out";
	const struct {
		std::string program;
		const char* line;
	} kPrograms[] = {
		{Program(), "Linkwright 1.0.0 (URLs)\n"},
		{Lw(), "lw 1.0.0 (the platform's command-line companion)\n"},
	};
	for (const auto& program : kPrograms) {
		SCOPED_TRACE(program.program);
		EXPECT_EQ(RunToEnd({program.program, "--version"}, out), 0);
		EXPECT_EQ(ReadFile(out), program.line);
	}
	EXPECT_EQ(waitpid(running, nullptr, WNOHANG), 0) << "the running instance ended";

	EXPECT_EQ(QuitProgram(running), 0);
}

// Without an X display Linkwright says that it needs one and how to run it
// headless, and exits with 1 before anything else: nobody answers for it.
TEST(LaunchTest, WithoutAnXDisplayLinkwrightSaysSoAndExits)
{
	ScopedVariable lwDisplay("LW_DISPLAY", nullptr);
	ScopedVariable display("DISPLAY", nullptr);
	const std::string err = MakeTemporaryFolder("no-display") + "/err";
	ChildProcess program({Program()}, "", err);
	ASSERT_TRUE(program.WaitForExit(std::chrono::seconds(10))) << "it kept running";
	EXPECT_EQ(program.ExitStatus(), 1);
	EXPECT_EQ(ReadFile(err), "Linkwright needs an X display, and DISPLAY names none.\n"
		"Start it where DISPLAY names one, or with LW_DISPLAY=headless to run it on a\n"
		"virtual screen that nobody sees.\n");
	EXPECT_FALSE(Answers());
}

}	// namespace
}	// namespace lwtest

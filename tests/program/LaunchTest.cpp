// Launches of the real executable: a second launch while the first runs
// hands over to it and exits, and the first goes on; its end leaves no
// inotify instance behind; a settings node that is not a file holds nothing
// up; --version, no X display, and one that cannot be reached.
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "BuiltPrograms.h"
#include "ChildProcess.h"
#include "ProcessDescriptors.h"
#include "ScopedVariable.h"
#include "SpecialNodes.h"
#include "TestEnvironment.h"
#include "WaitFor.h"

namespace lwtest {
namespace {

const char* kSignature = "application/x-vnd.Be-Linkwright";

bool Answers()
{
	return RunLw({"send", kSignature, "help"}).exitStatus == 0;
}

bool WaitUntilAnswering()
{
	return WaitFor(Answers);
}

// Asks the running program to quit, as lw send does; its exit status, or
// -1 when it did not end in time (the ChildProcess stops it then).
int QuitProgram(ChildProcess& program)
{
	if (RunLw({"send", kSignature, "_QRQ"}).exitStatus != 0 || !program.WaitForExit())
		return -1;
	return program.ExitStatus();
}

TEST(LaunchTest, ASecondLaunchExitsAndTheFirstGoesOn)
{
	ChildProcess first({BuiltLinkwright()});
	ASSERT_TRUE(WaitUntilAnswering()) << "the first instance never answered";

	ChildProcess second({BuiltLinkwright()});
	second.WaitForExit();
	EXPECT_EQ(second.ExitStatus(), 0);
	EXPECT_TRUE(first.Running()) << "the first instance ended";
	EXPECT_TRUE(Answers());

	EXPECT_EQ(QuitProgram(first), 0);
	EXPECT_FALSE(Answers());
}

// The program's end leaves no inotify instance behind: neither in the
// program nor in the helper process that its watcher thread handed the
// instances to as it ended, which must itself end (it shares the program's
// environment, and so names this test's home).
TEST(LaunchTest, TheProgramsEndLeavesNoInotifyInstanceBehind)
{
	ChildProcess program({BuiltLinkwright()});
	ASSERT_TRUE(WaitUntilAnswering()) << "the program never answered";
	// The window watches the type database once it has filled its list:
	// the database's folder and the desktop's folders.
	EXPECT_TRUE(WaitFor([&] { return CountInotifyInstances(program.Id()) >= 2; }));
	EXPECT_EQ(QuitProgram(program), 0);
	EXPECT_TRUE(WaitFor([] {
		for (pid_t process : ProcessesOfHome(TemporaryHome())) {
			if (process != getpid() && CountInotifyInstances(process) > 0)
				return false;
		}
		return true;
	})) << "a process of this home still holds an inotify instance";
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

		ChildProcess program({BuiltLinkwright()});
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
	ChildProcess running({BuiltLinkwright()});
	ASSERT_TRUE(WaitUntilAnswering()) << "the first instance never answered";

	const struct {
		std::string program;
		const char* line;
	} kPrograms[] = {
		{BuiltLinkwright(), "Linkwright 1.0.0 (URLs)\n"},
		{BuiltLw(), "lw 1.0.0 (the platform's command-line companion)\n"},
	};
	for (const auto& program : kPrograms) {
		SCOPED_TRACE(program.program);
		CommandResult version = RunCommand({program.program, "--version"});
		EXPECT_EQ(version.exitStatus, 0);
		EXPECT_EQ(version.output, program.line);
	}
	EXPECT_TRUE(running.Running()) << "the running instance ended";

	EXPECT_EQ(QuitProgram(running), 0);
}

// Without an X display Linkwright says that it needs one and how to run it
// headless, and exits with 1 before anything else: nobody answers for it.
TEST(LaunchTest, WithoutAnXDisplayLinkwrightSaysSoAndExits)
{
	ScopedVariable lwDisplay("LW_DISPLAY", nullptr);
	ScopedVariable display("DISPLAY", nullptr);
	const std::string err = MakeTemporaryFolder("no-display") + "/err";
	ChildProcess program({BuiltLinkwright()}, "", err);
	ASSERT_TRUE(program.WaitForExit(std::chrono::seconds(10))) << "it kept running";
	EXPECT_EQ(program.ExitStatus(), 1);
	EXPECT_EQ(ReadFile(err), "Linkwright needs an X display, and DISPLAY names none.\n"
		"Start it where DISPLAY names one, or with LW_DISPLAY=headless to run it on a\n"
		"virtual screen that nobody sees.\n");
	EXPECT_FALSE(Answers());
}

// An X display that DISPLAY names but nobody serves: the connection begun
// while the program reads its files fails, and the program says so and
// exits with 1 when its window asks for the display, having read its files
// undisturbed and answering nobody afterwards.
TEST(LaunchTest, AnXDisplayThatCannotBeReachedIsSaidAndEndsTheProgram)
{
	ScopedVariable lwDisplay("LW_DISPLAY", "x11");
	ScopedVariable display("DISPLAY", ":32767");
	const std::string err = MakeTemporaryFolder("unreachable-display") + "/err";
	ChildProcess program({BuiltLinkwright()}, "", err);
	ASSERT_TRUE(program.WaitForExit(std::chrono::seconds(10))) << "it kept running";
	EXPECT_EQ(program.ExitStatus(), 1);
	EXPECT_EQ(ReadFile(err), "cannot open the X display \":32767\"\n");
	EXPECT_TRUE(std::filesystem::is_regular_file(TemporaryHome() + "/config/Linkwright.bmsg"));
	EXPECT_FALSE(Answers());
}

}	// namespace
}	// namespace lwtest

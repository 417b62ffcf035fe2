// ProcessSpawn: a program starts with its arguments as given, in the folder
// asked for, with the caller's signal mask; what cannot start (no such
// program, a file that is not executable, a folder that is missing or no
// folder) fails with the status and words of the call that failed, and
// leaves no child behind.
#include <ProcessSpawn.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "TestFiles.h"
#include "WaitFor.h"

extern char** environ;

namespace {

class ProcessSpawnTest : public testing::Test {
protected:
	void SetUp() override
	{
		fFolder = lwtest::MakeTemporaryFolder("spawn");
		// Writes its arguments, its working folder and its blocked signals.
		fProgram = fFolder + "/program";
		lwtest::WriteFile(fProgram,
			"#!/bin/sh\n{ printf '%s\\n' \"$@\"; pwd; while read -r name value; do"
			" [ \"$name\" = SigBlk: ] && echo \"$value\"; done < /proc/self/status; }"
			" > \"$0.output\"\nexit 3\n");
		chmod(fProgram.c_str(), 0755);
		fOutput = fProgram + ".output";
	}

	// Starts the program, waits for it (with a deadline), and gives its
	// exit status; -1 when it did not end in time.
	int StartAndWait(const std::string& program, const std::vector<std::string>& words,
		const char* folder, status_t* status, std::string* error)
	{
		std::vector<char*> argv;
		for (const std::string& word : words)
			argv.push_back(const_cast<char*>(word.c_str()));
		argv.push_back(nullptr);
		pid_t child = -1;
		*status = ProcessSpawn::Start(program.c_str(), argv.data(), environ, folder, &child, error);
		if (*status != B_OK)
			return -1;
		int exit = -1;
		bool ended = lwtest::WaitFor([&] {
			int state = 0;
			if (waitpid(child, &state, WNOHANG) != child)
				return false;
			exit = WIFEXITED(state) ? WEXITSTATUS(state) : -1;
			return true;
		});
		if (!ended)
			kill(child, SIGKILL);
		return exit;
	}

	std::string fFolder;
	std::string fProgram;
	std::string fOutput;
};

TEST_F(ProcessSpawnTest, TheProgramRunsWithItsArgumentsInTheFolderAskedFor)
{
	const std::string working = lwtest::MakeTemporaryFolder("working");
	status_t status;
	std::string error;
	// Blocked in the caller, so blocked in the child; unblocked again after.
	sigset_t usr1;
	sigset_t previous;
	sigemptyset(&usr1);
	sigaddset(&usr1, SIGUSR1);
	pthread_sigmask(SIG_BLOCK, &usr1, &previous);
	int exit = StartAndWait(fProgram, {"program", "a b", "$HOME;ls"}, working.c_str(), &status,
		&error);
	sigset_t after;
	pthread_sigmask(SIG_SETMASK, &previous, &after);
	ASSERT_EQ(status, B_OK) << error;
	EXPECT_EQ(exit, 3);
	std::vector<std::string> lines = lwtest::ReadLines(fOutput);
	ASSERT_EQ(lines.size(), 4u) << lwtest::ReadFile(fOutput);
	EXPECT_EQ(lines[0], "a b");
	EXPECT_EQ(lines[1], "$HOME;ls");
	EXPECT_EQ(std::filesystem::canonical(lines[2]), std::filesystem::canonical(working));
	uint64_t blocked = 0;
	for (int signal = 1; signal <= 64; signal++) {
		if (signal == SIGUSR1 || sigismember(&previous, signal) == 1)
			blocked |= uint64_t(1) << (signal - 1);
	}
	EXPECT_EQ(std::stoull(lines[3], nullptr, 16), blocked) << lines[3];
	EXPECT_TRUE(sigismember(&after, SIGUSR1));
	EXPECT_FALSE(sigismember(&after, SIGUSR2));

	// Without a folder, the caller's own.
	ASSERT_EQ(StartAndWait(fProgram, {"program", "x"}, nullptr, &status, &error), 3) << error;
	lines = lwtest::ReadLines(fOutput);
	ASSERT_EQ(lines.size(), 3u);
	EXPECT_EQ(std::filesystem::path(lines[1]), std::filesystem::current_path());
}

TEST_F(ProcessSpawnTest, WhatCannotStartFailsWithTheCallsStatusAndWords)
{
	const std::string plain = fFolder + "/plain";
	lwtest::WriteFile(plain, "#!/bin/sh\nexit 0\n");
	chmod(plain.c_str(), 0644);
	const struct {
		const char* name;
		std::string program;
		std::string folder;
		status_t status;
		std::string words;
	} kCases[] = {
		{"no such program", fFolder + "/missing", "", B_ENTRY_NOT_FOUND, strerror(ENOENT)},
		{"not executable", plain, "", B_PERMISSION_DENIED, strerror(EACCES)},
		{"a folder", fFolder, "", B_PERMISSION_DENIED, strerror(EACCES)},
		{"no such folder", fProgram, fFolder + "/gone", B_ENTRY_NOT_FOUND, strerror(ENOENT)},
		{"the folder a file", fProgram, plain, B_NOT_A_DIRECTORY, strerror(ENOTDIR)},
	};
	for (const auto& row : kCases) {
		SCOPED_TRACE(row.name);
		std::filesystem::remove(fOutput);
		status_t status;
		std::string error;
		StartAndWait(row.program, {row.program}, row.folder.empty() ? nullptr : row.folder.c_str(),
			&status, &error);
		EXPECT_EQ(status, row.status) << status_text(status);
		EXPECT_EQ(error, row.words);
		EXPECT_FALSE(std::filesystem::exists(fOutput));
		// The failed child was waited for: no ended child is left.
		EXPECT_LE(waitpid(-1, nullptr, WNOHANG), 0);
	}
}

}	// namespace

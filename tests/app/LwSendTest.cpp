// lw send and the lw command table, run as real processes against the
// roster tests' helper application.
#include <AppDefs.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "helpers/ChildProcess.h"
#include "helpers/WaitFor.h"

namespace {

using lwtest::ChildProcess;
using lwtest::HasLine;
using lwtest::ReadFile;
using lwtest::RunToEnd;
using lwtest::WaitFor;

// Every send in these tests addresses this signature, so the helper must be running under exactly
// this one for a message to arrive.
const char* kSignature = "application/x-vnd.lw-roster-exclusive";

std::string Lw()
{
	return lwtest::BuildDirectory() + "/tools/lw/lw";
}

// The helper application, running for the length of a test.
class LwSendTest : public testing::Test {
protected:
	// A send needs a running receiver, so no test body may start before the helper has logged
	// "ready"; without the wait an early send could exit with 1. If the wait times out, the fatal
	// assertion makes gtest skip the test body, yet TearDown still runs.
	void SetUp() override
	{
		fFolder = lwtest::MakeTemporaryFolder("lwsend");
		fLog = fFolder + "/app.log";
		// The log path is the helper's only argument, and the log is how tests learn what arrived:
		// they never talk to the helper directly.
		fApp = std::make_unique<ChildProcess>(std::vector<std::string>{
			lwtest::BuildDirectory() + "/tests/app/helpers/lw_roster_exclusive_app", fLog});
		ASSERT_TRUE(WaitFor([&] { return HasLine(fLog, "ready"); }));
	}

	// Ends the helper with the same quit message users would send, then waits, so that no helper
	// with this signature outlives its test and receives the next one's messages. A test that has
	// already ended the helper resets fApp to skip this.
	void TearDown() override
	{
		if (fApp == nullptr)
			return;
		RunToEnd({Lw(), "send", kSignature, "_QRQ"});
		EXPECT_TRUE(fApp->WaitForExit());
	}

	// Runs lw with the arguments; its output lands in Out() and Err().
	int Run(const std::vector<std::string>& arguments)
	{
		std::vector<std::string> argv{Lw()};
		argv.insert(argv.end(), arguments.begin(), arguments.end());
		// Each run uses the same two files, so Out() and Err() describe the latest run and must be
		// read before the next one.
		return RunToEnd(argv, fFolder + "/out", fFolder + "/err");
	}

	std::string Out() { return ReadFile(fFolder + "/out"); }
	std::string Err() { return ReadFile(fFolder + "/err"); }

	std::string fFolder;
	std::string fLog;
	std::unique_ptr<ChildProcess> fApp;
};

TEST_F(LwSendTest, DeliversTheMessageWithItsFields)
{
	// The single quotes are part of the argument, as no shell strips them. "empty=" is a valid
	// empty string, and 0x10 must arrive as the number 16.
	ASSERT_EQ(Run({"send", kSignature, "'abcd'", "--string", "name=some value", "--int32",
		"count=-42", "--string", "empty=", "--int32", "hex=0x10"}), 0) << Err();
	// The helper writes its log in its own process, possibly after lw has exited, so the log is
	// polled instead of read once.
	EXPECT_TRUE(WaitFor([&] {
		return HasLine(fLog, "message abcd remote=1 name=some value count=-42 empty= hex=16");
	})) << ReadFile(fLog);
	EXPECT_EQ(Out(), "");
}

TEST_F(LwSendTest, EveryFormOfTheCodeNamesTheSameMessage)
{
	// All five are one number: the characters w, x, y, z are 0x77, 0x78, 0x79, 0x7a, which gives
	// 0x7778797a, or 2004384122 in decimal.
	const char* kForms[] = {"'wxyz'", "wxyz", "2004384122", "0x7778797a", "0X7778797A"};
	for (const char* form : kForms)
		ASSERT_EQ(Run({"send", kSignature, form, "--string", "form=" + std::string(form)}), 0)
			<< form << ": " << Err();
	// The form field carries the spelling used, which tells five otherwise equal messages apart.
	for (const char* form : kForms) {
		std::string line = "message wxyz remote=1 form=" + std::string(form);
		EXPECT_TRUE(WaitFor([&] { return HasLine(fLog, line); })) << line;
	}
}

TEST_F(LwSendTest, SendsOneAfterAnotherArriveInTheirOrder)
{
	const int kSends = 10;
	for (int i = 0; i < kSends; i++)
		ASSERT_EQ(Run({"send", kSignature, "ordr", "--int32", "n=" + std::to_string(i)}), 0);
	std::string last = "message ordr remote=1 n=" + std::to_string(kSends - 1);
	// Once the last message is logged the earlier ones must be there too; the size check below
	// then catches a lost or doubled one, and the loop a swapped one.
	ASSERT_TRUE(WaitFor([&] { return HasLine(fLog, last); }));
	std::vector<std::string> seen;
	for (const std::string& line : lwtest::ReadLines(fLog)) {
		if (line.rfind("message ordr", 0) == 0)
			seen.push_back(line);
	}
	ASSERT_EQ(seen.size(), (size_t)kSends);
	for (int i = 0; i < kSends; i++)
		EXPECT_EQ(seen[i], "message ordr remote=1 n=" + std::to_string(i));
}

TEST_F(LwSendTest, QuitRequestEndsTheApplication)
{
	ASSERT_EQ(Run({"send", kSignature, "_QRQ"}), 0) << Err();
	// The exit status is read only after the wait has confirmed that the process ended.
	ASSERT_TRUE(fApp->WaitForExit());
	EXPECT_EQ(fApp->ExitStatus(), 0);
	EXPECT_TRUE(HasLine(fLog, "quit"));
	// Makes TearDown return early; it would otherwise send a quit request to an application that
	// is gone.
	fApp.reset();
	// Nobody is left to send to.
	EXPECT_EQ(Run({"send", kSignature, "_QRQ"}), 1);
}

TEST_F(LwSendTest, BadArgumentsExitWithUsage)
{
	// Exit status 2 means bad usage, as opposed to 1 for no running application. Several cases sit
	// just past a limit: 4294967296 is one more than 32 bits hold, 2147483648 one more than the
	// largest int32, and "abc" and "abcde" miss the four characters of a code by one.
	const std::vector<std::vector<std::string>> kCases = {
		{"send"},
		{"send", kSignature},
		{"send", "", "abcd"},
		{"send", kSignature, "abc"},
		{"send", kSignature, "abcde"},
		{"send", kSignature, "0x"},
		{"send", kSignature, "0x1g"},
		{"send", kSignature, "4294967296"},
		{"send", kSignature, "'ab'"},
		{"send", kSignature, "abcd", "--string"},
		{"send", kSignature, "abcd", "--string", "novalue"},
		{"send", kSignature, "abcd", "--string", "=value"},
		{"send", kSignature, "abcd", "--int32", "n=12x"},
		{"send", kSignature, "abcd", "--int32", "n=2147483648"},
		{"send", kSignature, "abcd", "--int32", "n="},
		{"send", kSignature, "abcd", "--float", "n=1"},
		{"send", kSignature, "abcd", "extra"},
	};
	for (const auto& arguments : kCases) {
		std::string label;
		for (const std::string& argument : arguments)
			label += "[" + argument + "]";
		EXPECT_EQ(Run(arguments), 2) << label;
		EXPECT_NE(Err().find("usage: lw send"), std::string::npos) << label;
	}
	// None of them reached the application.
	ASSERT_EQ(Run({"send", kSignature, "last"}), 0);
	// Messages arrive in the order sent, so "last" is a marker: anything a bad call had sent would
	// be in the log before it. Lines that don't begin with "message", such as "ready", are
	// ignored.
	ASSERT_TRUE(WaitFor([&] { return HasLine(fLog, "message last remote=1"); }));
	for (const std::string& line : lwtest::ReadLines(fLog))
		EXPECT_TRUE(line.rfind("message", 0) != 0 || line == "message last remote=1") << line;
}

TEST_F(LwSendTest, Int32LimitsAreAccepted)
{
	// Both ends of the int32 range must pass, and a minus sign also works before hex digits: -0x10
	// is -16.
	ASSERT_EQ(Run({"send", kSignature, "lims", "--int32", "low=-2147483648", "--int32",
		"high=2147483647", "--int32", "hex=-0x10"}), 0) << Err();
	EXPECT_TRUE(WaitFor([&] {
		return HasLine(fLog, "message lims remote=1 low=-2147483648 high=2147483647 hex=-16");
	})) << ReadFile(fLog);
}

// Uses plain TEST, as no helper is wanted here.
TEST(LwToolTest, NoRunningApplicationIsSaidClearly)
{
	std::string folder = lwtest::MakeTemporaryFolder("lwtool");
	EXPECT_EQ(RunToEnd({Lw(), "send", "application/x-vnd.lw-nobody", "abcd"}, folder + "/out",
		folder + "/err"), 1);
	EXPECT_EQ(ReadFile(folder + "/err"),
		"lw send: no running application with signature application/x-vnd.lw-nobody\n");
}

TEST(LwToolTest, HelpListsCommandsAndUnknownOnesAreRefused)
{
	std::string folder = lwtest::MakeTemporaryFolder("lwtool");
	std::string out = folder + "/out";
	std::string err = folder + "/err";

	// Requested help goes to standard output with status 0; the refusals further down go to
	// standard error with status 2.
	EXPECT_EQ(RunToEnd({Lw(), "--help"}, out, err), 0);
	EXPECT_NE(ReadFile(out).find("  send "), std::string::npos) << ReadFile(out);

	EXPECT_EQ(RunToEnd({Lw(), "send", "--help"}, out, err), 0);
	EXPECT_EQ(ReadFile(out).rfind("usage: lw send SIGNATURE CODE", 0), 0u) << ReadFile(out);

	EXPECT_EQ(RunToEnd({Lw(), "frobnicate"}, out, err), 2);
	EXPECT_NE(ReadFile(err).find("unknown command \"frobnicate\""), std::string::npos);

	EXPECT_EQ(RunToEnd({Lw()}, out, err), 2);
	EXPECT_NE(ReadFile(err).find("usage: lw COMMAND"), std::string::npos);
}

}	// namespace

// lw send and the lw command table, run as real processes against the
// roster tests' helper application.
#include <AppDefs.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BuiltPrograms.h"
#include "ChildProcess.h"
#include "TestEnvironment.h"
#include "WaitFor.h"

namespace {

using lwtest::ChildProcess;
using lwtest::CommandResult;
using lwtest::HasLine;
using lwtest::ReadFile;
using lwtest::RunLw;
using lwtest::WaitFor;

// Addresses the helper that SetUp starts. TearDown uses it as well, to ask the helper to quit.
const char* kSignature = "application/x-vnd.lw-roster-exclusive";

// The helper application, running for the length of a test.
class LwSendTest : public testing::Test {
protected:
	void SetUp() override
	{
		fFolder = lwtest::MakeTemporaryFolder("lwsend");
		fLog = fFolder + "/app.log";
		fApp = std::make_unique<ChildProcess>(std::vector<std::string>{
			lwtest::BuildDirectory() + "/tests/app/helpers/lw_roster_exclusive_app", fLog});
		// Sending before the helper reports ready could find no running application. The log is
		// also how the tests later see which messages arrived.
		ASSERT_TRUE(WaitFor([&] { return HasLine(fLog, "ready"); }));
	}

	void TearDown() override
	{
		// A test that has already ended the helper resets the pointer, and there is then nothing
		// left to stop.
		if (fApp == nullptr)
			return;
		// The result of the send is not looked at; whether the helper really exits is what counts.
		RunLw({"send", kSignature, "_QRQ"});
		EXPECT_TRUE(fApp->WaitForExit());
	}

	// Runs lw with the arguments; what it printed is in Out() and Err().
	int Run(const std::vector<std::string>& arguments)
	{
		// Each run replaces the last result, so Out() and Err() must be read before the next call.
		fRun = RunLw(arguments);
		return fRun.exitStatus;
	}

	const std::string& Out() const { return fRun.output; }
	const std::string& Err() const { return fRun.errors; }

	std::string fFolder;
	std::string fLog;
	std::unique_ptr<ChildProcess> fApp;
	CommandResult fRun;
};

TEST_F(LwSendTest, DeliversTheMessageWithItsFields)
{
	// The single quotes around abcd reach lw as part of the argument. An empty string value is
	// allowed, and a hexadecimal number arrives as its value, 0x10 as 16. The expected log line
	// has the fields in the order in which they were given.
	ASSERT_EQ(Run({"send", kSignature, "'abcd'", "--string", "name=some value", "--int32",
		"count=-42", "--string", "empty=", "--int32", "hex=0x10"}), 0) << Err();
	// The helper logs in a process of its own, so the line may appear only after lw has exited.
	EXPECT_TRUE(WaitFor([&] {
		return HasLine(fLog, "message abcd remote=1 name=some value count=-42 empty= hex=16");
	})) << ReadFile(fLog);
	EXPECT_EQ(Out(), "");
}

TEST_F(LwSendTest, EveryFormOfTheCodeNamesTheSameMessage)
{
	// The letters w, x, y and z are the bytes 77, 78, 79 and 7a, first letter highest: 0x7778797a,
	// or 2004384122 in decimal.
	const char* kForms[] = {"'wxyz'", "wxyz", "2004384122", "0x7778797a", "0X7778797A"};
	for (const char* form : kForms)
		ASSERT_EQ(Run({"send", kSignature, form, "--string", "form=" + std::string(form)}), 0)
			<< form << ": " << Err();
	// Since the code is the same each time, only the form field tells the log lines apart and
	// shows that every spelling arrived.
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
	// Waits for the last number alone. If an earlier message were overtaken, it would be missing
	// from the count or out of place in the comparison below.
	ASSERT_TRUE(WaitFor([&] { return HasLine(fLog, last); }));
	std::vector<std::string> seen;
	for (const std::string& line : lwtest::ReadLines(fLog)) {
		// Searching backwards from position 0 can match only at the start of the line, so this is
		// a prefix test.
		if (line.rfind("message ordr", 0) == 0)
			seen.push_back(line);
	}
	// Must stop the test on a mismatch, because the loop below indexes the lines up to kSends.
	ASSERT_EQ(seen.size(), (size_t)kSends);
	for (int i = 0; i < kSends; i++)
		EXPECT_EQ(seen[i], "message ordr remote=1 n=" + std::to_string(i));
}

TEST_F(LwSendTest, QuitRequestEndsTheApplication)
{
	ASSERT_EQ(Run({"send", kSignature, "_QRQ"}), 0) << Err();
	ASSERT_TRUE(fApp->WaitForExit());
	EXPECT_EQ(fApp->ExitStatus(), 0);
	EXPECT_TRUE(HasLine(fLog, "quit"));
	// Tells TearDown that the helper has already gone.
	fApp.reset();
	// Nobody is left to send to.
	EXPECT_EQ(Run({"send", kSignature, "_QRQ"}), 1);
}

TEST_F(LwSendTest, BadArgumentsExitWithUsage)
{
	// A code is four characters or a number of 32 bits, so 4294967296 is one too large, as
	// 2147483648 is for an int32. A field needs a name before the equals sign, and an int32,
	// unlike a string, can't be empty.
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
		// The brackets keep an empty argument visible when a case fails.
		std::string label;
		for (const std::string& argument : arguments)
			label += "[" + argument + "]";
		EXPECT_EQ(Run(arguments), 2) << label;
		EXPECT_NE(Err().find("usage: lw send"), std::string::npos) << label;
	}
	// None of them reached the application.
	ASSERT_EQ(Run({"send", kSignature, "last"}), 0);
	ASSERT_TRUE(WaitFor([&] { return HasLine(fLog, "message last remote=1"); }));
	for (const std::string& line : lwtest::ReadLines(fLog))
		EXPECT_TRUE(line.rfind("message", 0) != 0 || line == "message last remote=1") << line;
}

TEST_F(LwSendTest, Int32LimitsAreAccepted)
{
	// Covers both ends of the range, just inside the 2147483648 that is refused above. The sign
	// stands before the hexadecimal prefix, so -0x10 arrives as -16.
	ASSERT_EQ(Run({"send", kSignature, "lims", "--int32", "low=-2147483648", "--int32",
		"high=2147483647", "--int32", "hex=-0x10"}), 0) << Err();
	EXPECT_TRUE(WaitFor([&] {
		return HasLine(fLog, "message lims remote=1 low=-2147483648 high=2147483647 hex=-16");
	})) << ReadFile(fLog);
}

// Uses no fixture, since the point is that nothing runs under this signature. The whole error text
// is compared, so any further output would fail.
TEST(LwToolTest, NoRunningApplicationIsSaidClearly)
{
	CommandResult run = RunLw({"send", "application/x-vnd.lw-nobody", "abcd"});
	EXPECT_EQ(run.exitStatus, 1);
	EXPECT_EQ(run.errors,
		"lw send: no running application with signature application/x-vnd.lw-nobody\n");
}

TEST(LwToolTest, HelpListsCommandsAndUnknownOnesAreRefused)
{
	CommandResult run = RunLw({"--help"});
	EXPECT_EQ(run.exitStatus, 0);
	EXPECT_NE(run.output.find("  send "), std::string::npos) << run.output;

	run = RunLw({"send", "--help"});
	EXPECT_EQ(run.exitStatus, 0);
	// The usage line has to be the very start of the help and not merely occur in it.
	EXPECT_EQ(run.output.rfind("usage: lw send SIGNATURE CODE", 0), 0u) << run.output;

	run = RunLw({"frobnicate"});
	EXPECT_EQ(run.exitStatus, 2);
	EXPECT_NE(run.errors.find("unknown command \"frobnicate\""), std::string::npos);

	// A bare lw prints its usage as an error with status 2, unlike --help, which succeeds on
	// standard output.
	run = RunLw({});
	EXPECT_EQ(run.exitStatus, 2);
	EXPECT_NE(run.errors.find("usage: lw COMMAND"), std::string::npos);
}

}	// namespace

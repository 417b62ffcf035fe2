// The lw commands where nothing can be written, on a small file system of
// the test's own (as root): filled to its last byte, or mounted read-only.
// The reads print what is there; a change says why it failed and changes
// nothing; once writing is possible again, it works. The same reads through
// the platform, also for any user, are tested in tests/storage.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BuiltPrograms.h"
#include "StorageFixtures.h"

namespace {

using lwtest::CommandResult;
using lwtest::RunLw;
using storagetest::Canonical;

const char kType[] = "text/x-note";
const char kApp[] = "application/x-vnd.test-editor";

// A way for the file system to refuse writes, and what lw says of a change.
struct Refusal {
	const char* name;
	int error;	// for SmallFileSystem::RefuseWrites
	const char* why;
};

const Refusal kRefusals[] = {
	{"FullDisk", ENOSPC, "no space left on device"},
	{"ReadOnlyFileSystem", EROFS, "permission denied"},
};

std::string NameOf(const testing::TestParamInfo<Refusal>& info)
{
	return info.param.name;
}

void PrintTo(const Refusal& refusal, std::ostream* out)
{
	*out << refusal.name;
}

// The type database and an indexed volume lie on the small file system.
class UnwritableDiskCommandTest : public testing::TestWithParam<Refusal> {
protected:
	void SetUp() override
	{
		if (!fSetting.Unavailable().empty()) {
			GTEST_SKIP() << fSetting.Unavailable()
				<< ": tests/storage's InjectedRefusalTest covers the same reads";
		}
	}

	storagetest::DatabaseOnSmallDisk fSetting{"Unwritable"};
};

TEST_P(UnwritableDiskCommandTest, ReadsPrintWhatIsThereAndChangesSayWhyTheyFail)
{
	const std::string executable = fSetting.VolumeRoot() + "/Editor";
	storagetest::WriteFile(executable, "#!/bin/true\n");
	for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
			{"types", "set-description", kType, "short", "A note"},
			{"types", "set-preferred", kType, kApp},
			{"attr", "write", executable, "BEOS:APP_SIG", kApp}}) {
		CommandResult result = RunLw(command);
		ASSERT_EQ(0, result.exitStatus) << command[1] << ": " << result.errors;
	}
	ASSERT_EQ(0, fSetting.Disk().RefuseWrites(GetParam().error));

	const struct {
		std::vector<std::string> arguments;
		int exitStatus;
		std::string output;
		std::string errors;
	} kCommands[] = {
		{{"types", "list"}, 0, std::string(kType) + "\n", ""},
		{{"types", "get-description", kType, "short"}, 0, "A note\n", ""},
		{{"types", "get-preferred", kType}, 0, std::string(kApp) + "\n", ""},
		{{"query", std::string("BEOS:APP_SIG == \"") + kApp + "\""}, 0,
			Canonical(executable) + "\n", ""},
		{{"types", "set-description", kType, "short", "Lost"}, 1, "",
			std::string("lw types: ") + kType + ": " + GetParam().why + "\n"},
		{{"types", "install", "text/x-new"}, 1, "",
			std::string("lw types: text/x-new: ") + GetParam().why + "\n"},
		{{"types", "list"}, 0, std::string(kType) + "\n", ""},
		{{"types", "get-description", kType, "short"}, 0, "A note\n", ""},
	};
	for (const auto& command : kCommands) {
		CommandResult result = RunLw(command.arguments);
		SCOPED_TRACE(command.arguments[0] + " " + command.arguments[1]);
		EXPECT_EQ(command.exitStatus, result.exitStatus);
		EXPECT_EQ(command.output, result.output);
		EXPECT_EQ(command.errors, result.errors);
	}
	CommandResult show = RunLw({"types", "show", kType});
	EXPECT_EQ(0, show.exitStatus) << show.errors;
	EXPECT_NE(std::string::npos, show.output.find("short description:      A note\n"))
		<< show.output;

	ASSERT_EQ(0, fSetting.Disk().AllowWrites(GetParam().error));
	CommandResult changed = RunLw({"types", "set-description", kType, "short", "Kept"});
	EXPECT_EQ(0, changed.exitStatus) << changed.errors;
	EXPECT_EQ("Kept\n", RunLw({"types", "get-description", kType, "short"}).output);
}

INSTANTIATE_TEST_SUITE_P(Refusals, UnwritableDiskCommandTest, testing::ValuesIn(kRefusals),
	NameOf);

}	// namespace

// lw open: a link goes to the preferred application of its scheme's type,
// found through the type's app hint, the application's own hint, or the
// signature's query, and reaches it as one argument, never through a shell.
#include <filesystem>

#include <Entry.h>
#include <MimeType.h>
#include <Node.h>

#include "BuiltPrograms.h"
#include "CaughtSignals.h"
#include "MimeTestSupport.h"
#include "StorageFixtures.h"

using lwtest::CommandResult;
using lwtest::RunLw;
using mimetest::DatabaseTest;
using storagetest::ReadFile;
using storagetest::VolumeTableFile;
using storagetest::WriteFile;

namespace {

const char* kHttp = "application/x-vnd.Be.URL.http";
const char* kSignature = "application/x-vnd.test-Opener";

class OpenCommandTest : public DatabaseTest {
protected:
	void SetUp() override
	{
		DatabaseTest::SetUp();
		fVolume = lwtest::MakeTemporaryFolder("volume");
		fTable = std::make_unique<VolumeTableFile>(
			std::vector<std::string>{fVolume + " apps attr mime query"});
		fRecord = lwtest::MakeTemporaryFolder("record") + "/arguments";
		setenv("LW_OPEN_TEST_RECORD", fRecord.c_str(), 1);
		ASSERT_EQ(BMimeType(kHttp).Install(), B_OK);
	}

	void TearDown() override { unsetenv("LW_OPEN_TEST_RECORD"); }

	// An executable that records how many arguments it got, which it is,
	// and the first argument, one per line.
	std::string AddOpener(const char* leaf, const char* signature = kSignature)
	{
		std::string path = fVolume + "/" + leaf;
		WriteFile(path, std::string("#!/bin/sh\nprintf '%s\\n' \"$#\" ") + leaf
			+ " \"$1\" > \"$LW_OPEN_TEST_RECORD\"\n");
		std::filesystem::permissions(path, std::filesystem::perms::owner_all);
		BNode node(path.c_str());
		BString value(signature);
		EXPECT_EQ(node.WriteAttrString("BEOS:APP_SIG", &value), B_OK);
		value.SetTo("application/x-vnd.Be-elfexecutable");
		EXPECT_EQ(node.WriteAttrString("BEOS:TYPE", &value), B_OK);
		return path;
	}

	static entry_ref RefFor(const std::string& path)
	{
		entry_ref ref;
		EXPECT_EQ(BEntry(path.c_str()).GetRef(&ref), B_OK);
		return ref;
	}

	CommandResult Open(const std::string& url)
	{
		return RunLw({"open", "--wait", url});
	}

	std::string fVolume;
	std::unique_ptr<VolumeTableFile> fTable;
	std::string fRecord;
};

TEST_F(OpenCommandTest, TheLinkReachesTheChosenApplicationAsOneArgument)
{
	AddOpener("Opener");
	ASSERT_EQ(BMimeType(kHttp).SetPreferredApp(kSignature), B_OK);

	// Spaces, quotes and shell syntax stay inside the one argument.
	const std::string url = "http://example.org/a b?q='x'&r=\"$(touch pwned)\";ls";
	CommandResult result = Open(url);
	ASSERT_EQ(result.exitStatus, 0) << result.errors;
	EXPECT_EQ(ReadFile(fRecord), "1\nOpener\n" + url + "\n");
	EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(OpenCommandTest, TheTypesHintWinsOverTheQueryWhenItCarriesTheSignature)
{
	AddOpener("First");
	std::string second = AddOpener("Second");
	BMimeType http(kHttp);
	ASSERT_EQ(http.SetPreferredApp(kSignature), B_OK);
	entry_ref hint = RefFor(second);
	ASSERT_EQ(http.SetAppHint(&hint), B_OK);

	ASSERT_EQ(Open("http://example.org/").exitStatus, 0);
	EXPECT_EQ(ReadFile(fRecord), "1\nSecond\nhttp://example.org/\n");

	// A hint to a file of another application is passed over for the query.
	std::string stranger = AddOpener("Stranger", "application/x-vnd.test-Stranger");
	hint = RefFor(stranger);
	ASSERT_EQ(http.SetAppHint(&hint), B_OK);
	ASSERT_EQ(Open("HTTP://example.org/").exitStatus, 0);
	EXPECT_EQ(ReadFile(fRecord), "1\nFirst\nHTTP://example.org/\n");
}

TEST_F(OpenCommandTest, TheApplicationsOwnHintWinsOverTheQueryWhenTheTypeHasNone)
{
	AddOpener("First");
	// The hinted copy is not typed as an executable, so the query cannot
	// find it whatever order its hits come in: only the hint leads there.
	std::string hinted = AddOpener("Hinted");
	ASSERT_EQ(BNode(hinted.c_str()).RemoveAttr("BEOS:TYPE"), B_OK);
	entry_ref hint = RefFor(hinted);
	ASSERT_EQ(BMimeType(kHttp).SetPreferredApp(kSignature), B_OK);
	ASSERT_EQ(BMimeType(kSignature).SetAppHint(&hint), B_OK);

	CommandResult result = Open("http://example.org/");
	ASSERT_EQ(result.exitStatus, 0) << result.errors;
	EXPECT_EQ(ReadFile(fRecord), "1\nHinted\nhttp://example.org/\n");
}

TEST_F(OpenCommandTest, WaitingExitsWithTheApplicationsStatus)
{
	std::string opener = AddOpener("Opener");
	WriteFile(opener, ReadFile(opener) + "exit 7\n");
	ASSERT_EQ(BMimeType(kHttp).SetPreferredApp(kSignature), B_OK);

	CommandResult result = Open("http://example.org/");
	EXPECT_EQ(result.exitStatus, 7) << result.errors;
	EXPECT_EQ(ReadFile(fRecord), "1\nOpener\nhttp://example.org/\n");
}

// lw starts the application as a child that shares its memory until the
// exec (ProcessSpawn), so a handler of lw's must never run there: lw
// catches no signal that can come from outside, as lw --wait's child sees.
TEST_F(OpenCommandTest, LwCatchesNoSignalThatCanComeFromOutside)
{
	std::string opener = AddOpener("Opener");
	WriteFile(opener, "#!/bin/sh\ncat /proc/$PPID/status > \"$LW_OPEN_TEST_RECORD\"\n");
	ASSERT_EQ(BMimeType(kHttp).SetPreferredApp(kSignature), B_OK);

	CommandResult result = Open("http://example.org/");
	ASSERT_EQ(result.exitStatus, 0) << result.errors;
	std::string status = ReadFile(fRecord);
	ASSERT_EQ(status.rfind("Name:\tlw\n", 0), 0u) << status;
	EXPECT_EQ(lwtest::CaughtFromOutside(status), 0u) << status;
}

TEST_F(OpenCommandTest, FailuresSayWhatIsMissing)
{
	struct Case {
		const char* name;
		std::vector<std::string> arguments;
		int exitStatus;
		const char* says;
	};
	ASSERT_EQ(BMimeType("application/x-vnd.Be.URL.ftp").SetPreferredApp("application/x-vnd.test-Gone"),
		B_OK);
	// '*' is a type character, not a pattern: the stranger is not started.
	ASSERT_EQ(BMimeType("application/x-vnd.Be.URL.rtsp").SetPreferredApp(
		"application/x-vnd.test-Opener*"), B_OK);
	AddOpener("Stranger", "application/x-vnd.test-OpenerXYZ");
	const Case kCases[] = {
		{"no preferred application", {"open", "gopher://example.org/"}, 1,
			"no application is chosen to open gopher links"},
		{"an installed type without one", {"open", "http://example.org/"}, 1,
			"no application is chosen to open http links"},
		{"an application nowhere to be found", {"open", "ftp://example.org/"}, 1,
			"application/x-vnd.test-Gone chosen for ftp links cannot be found"},
		{"a signature with a star", {"open", "rtsp://example.org/"}, 1,
			"application/x-vnd.test-Opener* chosen for rtsp links cannot be found"},
		{"not a URL", {"open", "example.org"}, 2, "not a URL"},
		{"a scheme that is not one", {"open", "1http://example.org"}, 2, "not a URL"},
		{"nothing to open", {"open"}, 2, "no URL given"},
	};
	for (const Case& test : kCases) {
		SCOPED_TRACE(test.name);
		CommandResult result = RunLw(test.arguments);
		EXPECT_EQ(result.exitStatus, test.exitStatus);
		EXPECT_NE(result.errors.find(test.says), std::string::npos) << result.errors;
	}
	EXPECT_FALSE(std::filesystem::exists(fRecord));
}

}	// namespace

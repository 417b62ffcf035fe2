// Where the roster's files live: the runtime folder when it is private, a
// folder of the host's in the cache folder when it is not, never one that
// another user can make first; and in every case a second launch hands
// over and lw send reaches the running instance, or, where no private
// place exists at all, each launch says in one line that it runs alone.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RosterFolder.h"
#include "RosterSocket.h"
#include "ScopedVariable.h"
#include "TestEnvironment.h"
#include "BuiltPrograms.h"
#include "ChildProcess.h"
#include "TestFiles.h"
#include "WaitFor.h"

namespace {

using lwtest::ChildProcess;
using lwtest::HasLine;
using lwtest::ReadFile;
using lwtest::ReadLines;
using lwtest::WaitFor;

const char* kSignature = "application/x-vnd.lw-roster-exclusive";
const uid_t kOtherUser = 65534;

enum class Place { kRuntime, kCache, kNone };

void MakeFolder(const std::string& path, mode_t mode)
{
	ASSERT_TRUE(std::filesystem::create_directories(path)) << path;
	ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

void MakeFile(const std::string& path, const std::string& contents = "")
{
	std::ofstream(path) << contents;
	ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
}

// A path below base longer than a socket address holds (108 bytes).
std::string DeepPath(const std::string& base)
{
	return base + "/" + std::string(60, 'd') + "/" + std::string(60, 'e');
}

// The roster folder that the rule finds now, made as it makes it.
std::string RosterFolderNow()
{
	RosterFolder folder;
	EXPECT_EQ(folder.Open(), B_OK) << folder.Problem().String();
	return folder.Path().String();
}

// The folders of one case: a private runtime folder and a cache folder
// that does not exist yet, each named by its variable. A case's prepare
// changes the files or the variables before the rule is asked.
struct Folders {
	std::string base;
	std::string runtime;
	std::string cache;
};

struct PlaceCase {
	const char* label;
	void (*prepare)(const Folders& folders);
	Place expected;
};

// The cache's roster folder, made by the rule while the runtime folder is
// out of the way, then spoilt by the case.
std::string CacheRosterFolder()
{
	unsetenv("XDG_RUNTIME_DIR");
	return RosterFolderNow();
}

const PlaceCase kPlaces[] = {
	{"a private runtime folder", [](const Folders&) {}, Place::kRuntime},
	{"a runtime folder deeper than a socket address holds", [](const Folders& folders) {
		MakeFolder(DeepPath(folders.base), 0700);
		setenv("XDG_RUNTIME_DIR", DeepPath(folders.base).c_str(), 1);
	}, Place::kRuntime},
	{"its linkwright folder of mode 0755", [](const Folders& folders) {
		MakeFolder(folders.runtime + "/linkwright", 0755);
	}, Place::kCache},
	{"its linkwright folder a symbolic link to a private folder", [](const Folders& folders) {
		MakeFolder(folders.base + "/elsewhere", 0700);
		std::filesystem::create_directory_symlink(folders.base + "/elsewhere",
			folders.runtime + "/linkwright");
	}, Place::kCache},
	{"its linkwright folder a plain file", [](const Folders& folders) {
		MakeFile(folders.runtime + "/linkwright");
	}, Place::kCache},
	{"the runtime folder of mode 0755", [](const Folders& folders) {
		ASSERT_EQ(chmod(folders.runtime.c_str(), 0755), 0);
	}, Place::kCache},
	{"the runtime folder a symbolic link to a private folder", [](const Folders& folders) {
		std::filesystem::create_directory_symlink(folders.runtime, folders.base + "/link");
		setenv("XDG_RUNTIME_DIR", (folders.base + "/link").c_str(), 1);
	}, Place::kCache},
	{"the runtime folder a plain file", [](const Folders& folders) {
		MakeFile(folders.base + "/file");
		setenv("XDG_RUNTIME_DIR", (folders.base + "/file").c_str(), 1);
	}, Place::kCache},
	{"XDG_RUNTIME_DIR unset", [](const Folders&) { unsetenv("XDG_RUNTIME_DIR"); },
		Place::kCache},
	{"XDG_RUNTIME_DIR relative", [](const Folders&) { setenv("XDG_RUNTIME_DIR", "runtime", 1); },
		Place::kCache},
	{"XDG_RUNTIME_DIR a folder that does not exist", [](const Folders& folders) {
		setenv("XDG_RUNTIME_DIR", (folders.base + "/missing").c_str(), 1);
	}, Place::kCache},
	{"no runtime folder, a cache folder deeper than a socket address holds",
		[](const Folders& folders) {
		unsetenv("XDG_RUNTIME_DIR");
		setenv("XDG_CACHE_HOME", DeepPath(folders.base).c_str(), 1);
	}, Place::kCache},
	{"no runtime folder, the cache's roster folder of mode 0755", [](const Folders&) {
		ASSERT_EQ(chmod(CacheRosterFolder().c_str(), 0755), 0);
	}, Place::kNone},
	{"no runtime folder, the cache's roster folder a symbolic link", [](const Folders& folders) {
		std::string folder = CacheRosterFolder();
		std::filesystem::remove(folder);
		MakeFolder(folders.base + "/elsewhere", 0700);
		std::filesystem::create_directory_symlink(folders.base + "/elsewhere", folder);
	}, Place::kNone},
	{"no runtime folder, the cache's roster folder a plain file", [](const Folders&) {
		std::string folder = CacheRosterFolder();
		std::filesystem::remove(folder);
		MakeFile(folder);
	}, Place::kNone},
	{"no runtime folder, the cache folder a plain file", [](const Folders& folders) {
		unsetenv("XDG_RUNTIME_DIR");
		MakeFile(folders.base + "/file");
		setenv("XDG_CACHE_HOME", (folders.base + "/file").c_str(), 1);
	}, Place::kNone},
};

// The same with a second user, which only root can make the owner.
const PlaceCase kOwners[] = {
	{"the runtime folder owned by another user", [](const Folders& folders) {
		ASSERT_EQ(chown(folders.runtime.c_str(), kOtherUser, kOtherUser), 0);
	}, Place::kCache},
	{"its linkwright folder owned by another user", [](const Folders& folders) {
		MakeFolder(folders.runtime + "/linkwright", 0700);
		ASSERT_EQ(chown((folders.runtime + "/linkwright").c_str(), kOtherUser, kOtherUser), 0);
	}, Place::kCache},
	{"no runtime folder, the cache's roster folder owned by another user", [](const Folders&) {
		ASSERT_EQ(chown(CacheRosterFolder().c_str(), kOtherUser, kOtherUser), 0);
	}, Place::kNone},
};

// Starts the exclusive helper, whose log and standard error land in the
// folder as NAME.log and NAME.err.
class Launch {
public:
	Launch(const std::string& folder, const char* name)
		:
		fLog(folder + "/" + name + ".log"),
		fErrors(folder + "/" + name + ".err"),
		fProcess({lwtest::BuiltRosterHelper("exclusive"), fLog}, "", fErrors)
	{
	}

	bool Ready() { return WaitFor([&] { return HasLine(fLog, "ready"); }); }
	ChildProcess& Process() { return fProcess; }
	const std::string& Log() const { return fLog; }
	std::vector<std::string> Errors() const { return ReadLines(fErrors); }

private:
	std::string fLog;
	std::string fErrors;
	ChildProcess fProcess;
};

// The roster holds: a second launch hands over to the first and exits,
// lw send reaches the first, and a quit sent with it ends the first. The
// first says nothing on standard error, or one line that holds says.
void ExpectSingleLaunchHolds(const std::string& folder, const char* says = nullptr)
{
	Launch first(folder, "first");
	ASSERT_TRUE(first.Ready());
	std::vector<std::string> errors = first.Errors();
	if (says == nullptr) {
		EXPECT_EQ(errors, std::vector<std::string>{});
	} else {
		ASSERT_EQ(errors.size(), 1u);
		EXPECT_NE(errors[0].find(says), std::string::npos) << errors[0];
	}

	lwtest::CommandResult second =
		lwtest::RunCommand({lwtest::BuiltRosterHelper("exclusive"), folder + "/second.log"});
	EXPECT_EQ(second.exitStatus, 0);
	EXPECT_EQ(second.errors, "");
	EXPECT_TRUE(WaitFor([&] { return HasLine(first.Log(), "relaunch remote=1"); }));
	EXPECT_FALSE(HasLine(folder + "/second.log", "ready"));

	lwtest::CommandResult sent = lwtest::RunLw({"send", kSignature, "plac"});
	EXPECT_EQ(sent.exitStatus, 0) << sent.errors;
	EXPECT_TRUE(WaitFor([&] { return HasLine(first.Log(), "message plac remote=1"); }));
	EXPECT_EQ(lwtest::RunLw({"send", kSignature, "_QRQ"}).exitStatus, 0);
	ASSERT_TRUE(first.Process().WaitForExit());
	EXPECT_EQ(first.Process().ExitStatus(), 0);
}

// No private place: each launch runs on its own and says so in one line,
// and lw send finds nobody.
void ExpectEveryLaunchRunsAlone(const std::string& folder)
{
	Launch first(folder, "first");
	Launch second(folder, "second");
	for (Launch* launch : {&first, &second}) {
		ASSERT_TRUE(launch->Ready());
		std::vector<std::string> errors = launch->Errors();
		ASSERT_EQ(errors.size(), 1u);
		EXPECT_NE(errors[0].find("runs alone"), std::string::npos) << errors[0];
		EXPECT_NE(errors[0].find("no private roster folder"), std::string::npos) << errors[0];
	}
	lwtest::CommandResult sent = lwtest::RunLw({"send", kSignature, "plac"});
	EXPECT_EQ(sent.exitStatus, 1);
	EXPECT_NE(sent.errors.find("lw send:"), std::string::npos);
	EXPECT_FALSE(HasLine(first.Log(), "message plac remote=1"));
}

// Each case in a fresh pair of folders: the rule finds the expected place
// (private, made when missing) or none, and launches behave accordingly.
void ExpectPlaces(const PlaceCase* cases, size_t count)
{
	for (size_t i = 0; i < count; i++) {
		const PlaceCase& place = cases[i];
		SCOPED_TRACE(place.label);
		Folders folders;
		folders.base = lwtest::MakeTemporaryFolder("place");
		folders.runtime = folders.base + "/runtime";
		folders.cache = folders.base + "/cache";
		MakeFolder(folders.runtime, 0700);
		lwtest::ScopedVariable runtime("XDG_RUNTIME_DIR", folders.runtime.c_str());
		lwtest::ScopedVariable cache("XDG_CACHE_HOME", folders.cache.c_str());
		place.prepare(folders);
		if (testing::Test::HasFatalFailure())
			return;

		RosterFolder folder;
		status_t status = folder.Open();
		if (place.expected == Place::kNone) {
			EXPECT_NE(status, B_OK) << folder.Path().String();
			EXPECT_NE(folder.Problem(), "");
			ExpectEveryLaunchRunsAlone(folders.base);
			continue;
		}
		ASSERT_EQ(status, B_OK) << folder.Problem().String();
		std::string expected = place.expected == Place::kRuntime
			? std::string(getenv("XDG_RUNTIME_DIR")) + "/linkwright"
			: std::string(getenv("XDG_CACHE_HOME")) + "/linkwright-runtime-";
		EXPECT_EQ(std::string(folder.Path().String()).rfind(expected, 0), 0u)
			<< folder.Path().String();
		struct stat info;
		ASSERT_EQ(lstat(folder.Path().String(), &info), 0);
		EXPECT_TRUE(S_ISDIR(info.st_mode));
		EXPECT_EQ(info.st_mode & 0777, 0700u);
		EXPECT_EQ(info.st_uid, geteuid());
		folder.Close();
		ExpectSingleLaunchHolds(folders.base);
	}
}

TEST(RosterFolderTest, EveryStateOfTheFoldersGivesAPrivatePlaceOrSaysThereIsNone)
{
	ExpectPlaces(kPlaces, std::size(kPlaces));
}

TEST(RosterFolderTest, FoldersOfAnotherUserAreRefused)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "needs root to give a folder to another user";
	ExpectPlaces(kOwners, std::size(kOwners));
}

// Only this user can put a link in the private folder, but whatever it
// points at (nothing, or a file of value) is never opened, let alone
// created or locked: the link is reported and replaced by a lock file.
TEST(RosterFolderTest, ALockFileThatIsASymbolicLinkIsNeverFollowed)
{
	for (bool targetExists : {false, true}) {
		SCOPED_TRACE(targetExists ? "link to a file" : "dangling link");
		std::string base = lwtest::MakeTemporaryFolder("lock-link");
		std::string target = base + "/target";
		if (targetExists)
			MakeFile(target, "keep me");
		std::string folder = RosterFolderNow();
		BString lockName;
		BString socketName;
		ASSERT_EQ(RosterSocket::NamesFor(kSignature, &lockName, &socketName), B_OK);
		std::string lockPath = folder + "/" + lockName.String();
		std::filesystem::remove(lockPath);
		std::filesystem::create_symlink(target, lockPath);

		ExpectSingleLaunchHolds(base, "was a symbolic link");
		EXPECT_EQ(std::filesystem::exists(target), targetExists);
		if (targetExists) {
			EXPECT_EQ(ReadFile(target), "keep me");
		}
		EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(lockPath)));
	}
}

// The folder of the old rule, which any local user can make first (with
// mode 0777, say): without a runtime folder the roster goes to the cache
// folder and leaves that one alone.
TEST(RosterFolderTest, AFolderInTmpThatAnotherUserCanMakeIsNeverUsed)
{
	std::string claimed = "/tmp/linkwright-" + std::to_string(geteuid());
	bool made = mkdir(claimed.c_str(), 0777) == 0;
	if (made) {
		ASSERT_EQ(chmod(claimed.c_str(), 0777), 0);
	}
	ASSERT_TRUE(std::filesystem::is_directory(claimed));
	auto listing = [&] {
		std::set<std::string> names;
		for (const auto& entry : std::filesystem::directory_iterator(claimed))
			names.insert(entry.path().filename().string());
		return names;
	};
	std::set<std::string> before = listing();

	lwtest::ScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
	std::string folder = RosterFolderNow();
	EXPECT_EQ(folder.rfind(std::string(getenv("XDG_CACHE_HOME")) + "/linkwright-runtime-", 0), 0u)
		<< folder;
	ExpectSingleLaunchHolds(lwtest::MakeTemporaryFolder("tmp-claimed"));
	EXPECT_EQ(listing(), before);
	if (made)
		rmdir(claimed.c_str());
}

}	// namespace

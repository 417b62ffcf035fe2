// Volumes follow their sources from one call to the next: a table file
// edited, replaced, removed or made, the variables that name it, the folder
// of the desktop's applications made or removed, a file system mounted or
// unmounted, and a forked child's own changes, each seen by the first call
// after it, however soon.
#include <Path.h>
#include <Volume.h>
#include <VolumeRoster.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "ScopedVariable.h"
#include "StorageFixtures.h"
#include "VolumeTable.h"
#include "WaitFor.h"

namespace {

using storagetest::VolumeTableFile;

// The names of the roster's volumes, in order.
std::vector<std::string> VolumeNames()
{
	std::vector<std::string> names;
	BVolumeRoster roster;
	BVolume volume;
	char name[B_FILE_NAME_LENGTH];
	while (roster.GetNextVolume(&volume) == B_OK)
		names.push_back(volume.GetName(name) == B_OK ? name : "(no name)");
	return names;
}

std::vector<std::string> VolumeRoots()
{
	std::vector<std::string> roots;
	BVolumeRoster roster;
	BVolume volume;
	while (roster.GetNextVolume(&volume) == B_OK) {
		BPath root;
		roots.push_back(volume.GetRootPath(&root) == B_OK ? root.Path() : "(no root)");
	}
	return roots;
}

bool Contains(const std::vector<std::string>& texts, const std::string& wanted)
{
	return std::find(texts.begin(), texts.end(), wanted) != texts.end();
}

// Replaces the file by a rename, as editors and settings tools do.
void ReplaceFile(const std::string& path, const std::string& text)
{
	storagetest::WriteFile(path + ".new", text);
	ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
}

TEST(VolumeChangeTest, EachChangeOfTheTableFileIsSeenAtTheNextCall)
{
	const std::string a = lwtest::MakeTemporaryFolder("vol");
	const std::string b = lwtest::MakeTemporaryFolder("vol");
	VolumeTableFile table({a + " Aa attr"});
	const std::string path = table.Path();
	const std::string folder = std::filesystem::path(path).parent_path().string();
	// Each change comes right after a call, within the same tick of the
	// file's clock, and names stay the same length where the size would
	// otherwise tell.
	const struct {
		const char* what;
		std::function<void()> change;
		std::vector<std::string> names;
	} kCases[] = {
		{"rewritten in place, same size", [&] { table.Rewrite({a + " Bb attr"}); }, {"Bb"}},
		{"replaced by a rename", [&] { ReplaceFile(path, a + " Cc attr\n"); }, {"Cc"}},
		{"a line added", [&] { table.Rewrite({a + " Cc attr", b + " Dd"}); }, {"Cc", "Dd"}},
		{"a line removed", [&] { table.Rewrite({b + " Dd"}); }, {"Dd"}},
		{"removed", [&] { ASSERT_EQ(unlink(path.c_str()), 0); }, {}},
		{"made again", [&] { table.Rewrite({b + " Ee"}); }, {"Ee"}},
		{"its folder renamed away", [&] {
			ASSERT_EQ(rename(folder.c_str(), (folder + "-away").c_str()), 0);
		}, {}},
		{"its folder back", [&] {
			ASSERT_EQ(rename((folder + "-away").c_str(), folder.c_str()), 0);
		}, {"Ee"}},
	};
	EXPECT_EQ(VolumeNames(), std::vector<std::string>{"Aa"});
	for (const auto& step : kCases) {
		SCOPED_TRACE(step.what);
		step.change();
		EXPECT_EQ(VolumeNames(), step.names);
	}
}

TEST(VolumeChangeTest, AFolderRenamedAnywhereAboveTheTableIsSeen)
{
	const std::string outer = lwtest::MakeTemporaryFolder("outer");
	const std::string inner = outer + "/inner/deeper";
	std::filesystem::create_directories(inner);
	storagetest::WriteFile(inner + "/volumes", lwtest::MakeTemporaryFolder("vol") + " Deep\n");
	lwtest::ScopedVariable table("LW_VOLUMES", (inner + "/volumes").c_str());

	EXPECT_EQ(VolumeNames(), std::vector<std::string>{"Deep"});
	ASSERT_EQ(rename(outer.c_str(), (outer + "-away").c_str()), 0);
	EXPECT_EQ(VolumeNames(), std::vector<std::string>{});
	ASSERT_EQ(rename((outer + "-away").c_str(), outer.c_str()), 0);
	EXPECT_EQ(VolumeNames(), std::vector<std::string>{"Deep"});
}

TEST(VolumeChangeTest, TheVariablesThatNameTheSourcesAreFollowed)
{
	VolumeTableFile first({lwtest::MakeTemporaryFolder("vol") + " First"});
	const std::string other = lwtest::MakeTemporaryFolder("table") + "/volumes";
	storagetest::WriteFile(other, lwtest::MakeTemporaryFolder("vol") + " Second\n");
	EXPECT_EQ(VolumeNames(), std::vector<std::string>{"First"});
	{
		lwtest::ScopedVariable pointed("LW_VOLUMES", other.c_str());
		EXPECT_EQ(VolumeNames(), std::vector<std::string>{"Second"});
	}
	EXPECT_EQ(VolumeNames(), std::vector<std::string>{"First"});
	{
		// The mounted file systems, among them the root, whose index lies
		// in the data folder of the moment.
		lwtest::ScopedVariable unset("LW_VOLUMES", nullptr);
		EXPECT_TRUE(Contains(VolumeRoots(), "/"));
		const std::string data = lwtest::MakeTemporaryFolder("data");
		lwtest::ScopedVariable dataHome("XDG_DATA_HOME", data.c_str());
		std::shared_ptr<const VolumeTable> table = VolumeTable::Current();
		const std::vector<VolumeRecord>& volumes = table->Volumes();
		ASSERT_FALSE(volumes.empty());
		EXPECT_EQ(volumes[0].indexPath.rfind(data + "/linkwright/index/", 0), 0u)
			<< volumes[0].indexPath;
	}
	EXPECT_EQ(VolumeNames(), std::vector<std::string>{"First"});
}

TEST(VolumeChangeTest, TheDesktopApplicationsFolderIsAVolumeWhileItExists)
{
	const std::string data = lwtest::MakeTemporaryFolder("data");
	lwtest::ScopedVariable dataHome("XDG_DATA_HOME", data.c_str());
	VolumeTableFile table({lwtest::MakeTemporaryFolder("vol") + " Own"});
	const std::string folder = data + "/linkwright/applications";
	const std::vector<std::string> without = {"Own"};
	const std::vector<std::string> with = {"Own", "Desktop applications"};

	// Neither the folder nor the one above it exist yet.
	EXPECT_EQ(VolumeNames(), without);
	std::filesystem::create_directories(folder);
	EXPECT_EQ(VolumeNames(), with);
	std::filesystem::remove(folder);
	EXPECT_EQ(VolumeNames(), without);
	ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
	EXPECT_EQ(VolumeNames(), with);
	{
		lwtest::ScopedVariable elsewhere("XDG_DATA_HOME",
			lwtest::MakeTemporaryFolder("other-data").c_str());
		EXPECT_EQ(VolumeNames(), without);
	}
	EXPECT_EQ(VolumeNames(), with);
}

TEST(VolumeChangeTest, AFileSystemMountedOrUnmountedIsSeenAtTheNextCall)
{
	lwtest::ScopedVariable mounts("LW_VOLUMES", nullptr);
	std::string root;
	{
		storagetest::SmallFileSystem disk;
		if (disk.MountError() != 0)
			GTEST_SKIP() << "mounting needs root: " << strerror(disk.MountError());
		root = disk.Root();
		EXPECT_TRUE(Contains(VolumeRoots(), root));
	}
	EXPECT_FALSE(Contains(VolumeRoots(), root));
	{
		// Mounted after a call that found it missing.
		storagetest::SmallFileSystem disk;
		ASSERT_EQ(disk.MountError(), 0);
		EXPECT_FALSE(Contains(VolumeRoots(), root));
		root = disk.Root();
		EXPECT_TRUE(Contains(VolumeRoots(), root));
	}
	EXPECT_FALSE(Contains(VolumeRoots(), root));
}

// The exit status of the child: 0 when it saw what it should. One change
// only: a child that read the parent's watch would take its news of it.
int ChildChangesTheTable(VolumeTableFile& table, const std::string& root)
{
	if (VolumeNames() != std::vector<std::string>{"Parent"})
		return 1;
	table.Rewrite({root + " Child"});
	return VolumeNames() == std::vector<std::string>{"Child"} ? 0 : 2;
}

TEST(VolumeChangeTest, AForkedChildSeesItsOwnChangesAndLeavesTheParentsWatchAlone)
{
	const std::string root = lwtest::MakeTemporaryFolder("vol");
	VolumeTableFile table({root + " Parent"});
	// The parent watches its sources before the fork.
	ASSERT_EQ(VolumeNames(), std::vector<std::string>{"Parent"});

	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0)
		_exit(ChildChangesTheTable(table, root));
	int status = -1;
	if (!lwtest::WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; })) {
		kill(child, SIGKILL);
		waitpid(child, &status, 0);
		FAIL() << "the child did not end";
	}
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0);

	// What the child wrote, and the parent's own change after it.
	EXPECT_EQ(VolumeNames(), std::vector<std::string>{"Child"});
	table.Rewrite({root + " Parent"});
	EXPECT_EQ(VolumeNames(), std::vector<std::string>{"Parent"});
}

}	// namespace

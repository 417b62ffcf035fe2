// Volumes: the volume table's format, capabilities and synthetic devices,
// which volume a path lies on, the roster's order, and the mounted file
// systems when there is no table.
#include <Entry.h>
#include <Path.h>
#include <Volume.h>
#include <VolumeRoster.h>

#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

#include <gtest/gtest.h>

#include "StorageFixtures.h"
#include "VolumeTable.h"

namespace {

using storagetest::VolumeTableFile;

// Walks a fresh roster from its start until GetNextVolume returns anything but B_OK, so the
// volumes come back in roster order. An empty vector also stands for a failure on the first call.
std::vector<BVolume> AllVolumes()
{
	std::vector<BVolume> volumes;
	BVolumeRoster roster;
	BVolume volume;
	while (roster.GetNextVolume(&volume) == B_OK)
		volumes.push_back(volume);
	return volumes;
}

// Gives an empty string when GetName fails, so a comparison with a real name then fails.
std::string NameOf(const BVolume& volume)
{
	char name[B_FILE_NAME_LENGTH] = {};
	return volume.GetName(name) == B_OK ? name : "";
}

TEST(VolumeTest, TableLinesGiveVolumesWithTheirCapabilities)
{
	const std::string a = lwtest::MakeTemporaryFolder("vol");
	const std::string b = lwtest::MakeTemporaryFolder("vol");
	const std::string c = lwtest::MakeTemporaryFolder("vol");
	// The comment and the blank line give no volume, and leading spaces and a tab between root and
	// name are accepted: five lines make three volumes.
	VolumeTableFile table({
		"# test volumes",
		"",
		a + " Apps attr mime query",
		"   " + b + "\tPlain",
		c + " Archive attr readonly",
	});

	std::vector<BVolume> volumes = AllVolumes();
	ASSERT_EQ(volumes.size(), 3u);
	const struct {
		const char* name;
		const std::string* root;
		bool attr, mime, readOnly;
	} kExpected[] = {
		{"Apps", &a, true, true, false},
		{"Plain", &b, false, false, false},
		{"Archive", &c, true, false, true},
	};
	// kExpected follows the order of the table's lines. The size assertion above keeps i within
	// its three entries.
	for (size_t i = 0; i < volumes.size(); i++) {
		SCOPED_TRACE(kExpected[i].name);
		EXPECT_EQ(NameOf(volumes[i]), kExpected[i].name);
		BPath root;
		ASSERT_EQ(volumes[i].GetRootPath(&root), B_OK);
		EXPECT_EQ(std::string(root.Path()), *kExpected[i].root);
		EXPECT_EQ(volumes[i].KnowsAttr(), kExpected[i].attr);
		EXPECT_EQ(volumes[i].KnowsMime(), kExpected[i].mime);
		EXPECT_EQ(volumes[i].IsReadOnly(), kExpected[i].readOnly);
		// No index yet: no volume answers queries.
		EXPECT_FALSE(volumes[i].KnowsQuery());
	}

	BVolumeRoster roster;
	BVolume boot;
	ASSERT_EQ(roster.GetBootVolume(&boot), B_OK);
	EXPECT_EQ(boot, volumes[0]);
	BVolume end;
	while (roster.GetNextVolume(&end) == B_OK) {
	}
	// The loop's last successful call left Archive in the variable, so B_NO_INIT below shows that
	// a call past the end also unsets the volume it is given.
	EXPECT_EQ(roster.GetNextVolume(&end), B_BAD_VALUE);
	EXPECT_EQ(end.InitCheck(), B_NO_INIT);
	// Rewinding makes the same roster start again at the first line's volume.
	roster.Rewind();
	ASSERT_EQ(roster.GetNextVolume(&end), B_OK);
	EXPECT_EQ(end, volumes[0]);
}

TEST(VolumeTest, SyntheticDevicesAreDistinctStableAndCarriedByRefs)
{
	const std::string outer = lwtest::MakeTemporaryFolder("vol");
	const std::string inner = outer + "/inner";
	ASSERT_EQ(mkdir(inner.c_str(), 0700), 0);
	ASSERT_EQ(mkdir((inner + "/deeper").c_str(), 0700), 0);
	storagetest::WriteFile(outer + "/top", "");
	storagetest::WriteFile(inner + "/deeper/file", "");

	VolumeTableFile table({outer + " Outer attr", inner + " Inner attr"});
	std::vector<BVolume> volumes = AllVolumes();
	ASSERT_EQ(volumes.size(), 2u);
	struct stat host;
	ASSERT_EQ(stat(outer.c_str(), &host), 0);
	// Both roots lie on one host file system, so stat alone could not tell them apart. The table
	// has to give each a device of its own that also differs from the host's.
	EXPECT_NE(volumes[0].Device(), volumes[1].Device());
	EXPECT_NE(volumes[0].Device(), host.st_dev);
	EXPECT_NE(volumes[1].Device(), host.st_dev);

	// The longest root that is a prefix wins.
	entry_ref top, deep;
	ASSERT_EQ(BEntry((outer + "/top").c_str()).GetRef(&top), B_OK);
	// This path begins with both roots, outer and outer/inner, and must get the device of the
	// longer one.
	ASSERT_EQ(BEntry((inner + "/deeper/file").c_str()).GetRef(&deep), B_OK);
	EXPECT_EQ(top.device, volumes[0].Device());
	EXPECT_EQ(deep.device, volumes[1].Device());
	// The way back: the ref carries the inner volume's synthetic device, and the path made from it
	// must name the same file. The null check below keeps a failed lookup from building a string
	// from a null pointer.
	BPath path(&deep);
	EXPECT_EQ(std::string(path.Path() ? path.Path() : ""), inner + "/deeper/file");

	// A root that is a prefix only as text is not a parent folder.
	const std::string sibling = outer + "-sibling";
	// For a root /x/vol1 the sibling is /x/vol1-sibling: it starts with the same text but lies
	// outside the volume, so its file keeps the host's device.
	ASSERT_EQ(mkdir(sibling.c_str(), 0700), 0);
	storagetest::WriteFile(sibling + "/f", "");
	entry_ref outside;
	ASSERT_EQ(BEntry((sibling + "/f").c_str()).GetRef(&outside), B_OK);
	EXPECT_EQ(outside.device, host.st_dev);

	// Reordering the lines keeps each volume's device.
	dev_t outerDevice = volumes[0].Device();
	// Outer moves from the first place to the second, so a device number derived from the line's
	// position would change here.
	table.Rewrite({inner + " Inner attr", outer + " Outer attr", "# changed"});
	std::vector<BVolume> reordered = AllVolumes();
	ASSERT_EQ(reordered.size(), 2u);
	EXPECT_EQ(NameOf(reordered[1]), "Outer");
	EXPECT_EQ(reordered[1].Device(), outerDevice);
}

TEST(VolumeTest, FaultyLinesAreSkippedAndDescribed)
{
	const std::string good = lwtest::MakeTemporaryFolder("vol");
	// Only the fourth line is good. The first has a relative root, the second no name, the third
	// an unknown word, and the fifth repeats the root with a trailing slash. The third is dropped
	// whole: had it been kept without the word, the fourth would count as a repeat too and make a
	// fifth problem.
	auto table = VolumeTable::ParseTable(
		"relative/root Name attr\n"
		+ good + "\n"
		+ good + " Good attr sparkle\n"
		+ good + " Good attr\n"
		+ good + "/ Twice\n");
	ASSERT_EQ(table->Volumes().size(), 1u);
	EXPECT_EQ(table->Volumes()[0].name, "Good");
	ASSERT_EQ(table->Problems().size(), 4u);
	EXPECT_NE(table->Problems()[0].find("line 1"), std::string::npos);
	EXPECT_NE(table->Problems()[1].find("no name"), std::string::npos);
	EXPECT_NE(table->Problems()[2].find("sparkle"), std::string::npos);
	EXPECT_NE(table->Problems()[3].find("twice"), std::string::npos);
}

TEST(VolumeTest, MountInfoLines)
{
	const std::string home = lwtest::TemporaryHome();
	const std::string spaced = lwtest::MakeTemporaryFolder("with space");
	std::string escaped = spaced;
	// Mount info separates its fields by spaces and writes a space inside a path as the octal
	// escape \040, which the parser must turn back.
	escaped.replace(escaped.find(' '), 1, "\\040");
	// Eight lines leave four volumes. The proc mount, the tmpfs below /sys, the bind mount of /srv
	// and the garbage are dropped. The tmpfs on the temporary folder stays, so that type alone
	// does not exclude a mount.
	auto table = VolumeTable::ParseMounts(
		"22 28 0:21 / /proc rw,relatime - proc proc rw\n"
		"32 23 0:29 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
		"28 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
		"40 28 254:0 /srv /srv-bind rw - ext4 /dev/vda rw\n"
		"41 28 0:50 / " + escaped + " ro,nosuid master:2 - tmpfs tmpfs ro\n"
		"42 28 0:51 / /no/such/mount rw - ext4 /dev/vdb rw\n"
		"43 28 0:52 / " + home + " rw - ext4 /dev/vdc rw\n"
		"garbage\n");
	const auto& volumes = table->Volumes();
	ASSERT_EQ(volumes.size(), 4u);
	EXPECT_EQ(volumes[0].root, "/");
	// The root has no last path component to be named after, so its name comes from the source,
	// /dev/vda. The mount at /no/such/mount is named "mount" after its folder.
	EXPECT_EQ(volumes[0].name, "vda");
	EXPECT_EQ(volumes[0].device, makedev(254, 0));
	EXPECT_FALSE(volumes[0].readOnly);
	EXPECT_EQ(volumes[1].root, spaced);
	EXPECT_EQ(volumes[1].fileSystem, "tmpfs");
	EXPECT_TRUE(volumes[1].readOnly);
	EXPECT_EQ(volumes[2].name, "mount");
	EXPECT_FALSE(volumes[2].knowsAttr);	// nothing there to take attributes
	EXPECT_EQ(volumes[3].root, home);
	// Whether attributes work depends on the file system that holds the temporary home, so the
	// expected value is probed rather than fixed.
	EXPECT_EQ(volumes[3].knowsAttr, storagetest::FolderTakesUserAttributes(home));
	EXPECT_EQ(volumes[3].knowsMime, volumes[3].knowsAttr);
	// The index file is named after the device's two numbers: 0:52 gives dev-0-52.
	EXPECT_NE(volumes[3].indexPath.find("/linkwright/index/dev-0-52.sqlite"), std::string::npos);
}

TEST(VolumeTest, MissingTableFileMeansNoVolumes)
{
	// A table that is named but missing gives an empty roster and a recorded problem; the mounted
	// file systems do not take its place.
	setenv("LW_VOLUMES", (lwtest::TemporaryHome() + "/no-such-table").c_str(), 1);
	EXPECT_TRUE(AllVolumes().empty());
	BVolumeRoster roster;
	BVolume boot;
	EXPECT_EQ(roster.GetBootVolume(&boot), B_ENTRY_NOT_FOUND);
	EXPECT_FALSE(VolumeTable::Current()->Problems().empty());
	unsetenv("LW_VOLUMES");
}

TEST(VolumeTest, BadDevicesAndUnsetVolumes)
{
	VolumeTableFile table({lwtest::MakeTemporaryFolder("vol") + " Only attr"});
	BVolume volume;
	EXPECT_EQ(volume.InitCheck(), B_NO_INIT);
	// No volume has this device, so SetTo fails and the volume stays unset: GetName then fails and
	// the capabilities read false.
	EXPECT_EQ(volume.SetTo(12345), B_BAD_VALUE);
	char name[B_FILE_NAME_LENGTH];
	EXPECT_EQ(volume.GetName(name), B_BAD_VALUE);
	EXPECT_FALSE(volume.KnowsAttr());
	EXPECT_FALSE(volume.KnowsQuery());
	BVolumeRoster roster;
	EXPECT_EQ(roster.GetNextVolume(nullptr), B_BAD_VALUE);
}

TEST(VolumeTest, MountedFileSystemsWithoutATable)
{
	// With the variable unset the volumes come from the mounts, whatever the environment held
	// before.
	unsetenv("LW_VOLUMES");
	std::vector<BVolume> volumes = AllVolumes();
	ASSERT_FALSE(volumes.empty());

	BVolumeRoster roster;
	BVolume boot;
	ASSERT_EQ(roster.GetBootVolume(&boot), B_OK);
	struct stat root;
	ASSERT_EQ(stat("/", &root), 0);
	// Volumes taken from mounts carry the host's own device numbers, unlike those of a table, so
	// stat's result can be compared directly and can also construct homeVolume below.
	EXPECT_EQ(boot.Device(), root.st_dev);
	BPath rootPath;
	ASSERT_EQ(boot.GetRootPath(&rootPath), B_OK);
	EXPECT_STREQ(rootPath.Path(), "/");

	// The test home takes user attributes, so its volume says so.
	struct stat home;
	ASSERT_EQ(stat(lwtest::TemporaryHome().c_str(), &home), 0);
	BVolume homeVolume(home.st_dev);
	ASSERT_EQ(homeVolume.InitCheck(), B_OK);
	EXPECT_EQ(homeVolume.KnowsAttr(),
		storagetest::FolderTakesUserAttributes(lwtest::TemporaryHome()));
	for (const BVolume& volume : volumes) {
		BPath path;
		ASSERT_EQ(volume.GetRootPath(&path), B_OK) << "device " << volume.Device();
		EXPECT_NE(std::string(path.Path()), "/proc");
	}
}

}	// namespace

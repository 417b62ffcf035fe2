// BEntry and refs: existence, names, links followed or not, removal and
// renaming, and turning refs into paths and back through the recorded
// folders.
#include <Entry.h>
#include <File.h>
#include <Path.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "StorageFixtures.h"

namespace {

using storagetest::WriteFile;

class EntryTest : public testing::Test {
protected:
	void SetUp() override { fFolder = lwtest::MakeTemporaryFolder("entry"); }
	std::string PathOf(const char* leaf) const { return fFolder + "/" + leaf; }

	std::string fFolder;
};

TEST_F(EntryTest, ExistingAndAbstractEntries)
{
	WriteFile(PathOf("present"), "x");
	BEntry present(PathOf("present").c_str());
	ASSERT_EQ(present.InitCheck(), B_OK);
	EXPECT_TRUE(present.Exists());
	EXPECT_TRUE(present.IsFile());
	EXPECT_FALSE(present.IsDirectory());

	// An entry may name a place that holds nothing yet, but its folder must
	// be there.
	BEntry vacant(PathOf("vacant").c_str());
	EXPECT_EQ(vacant.InitCheck(), B_OK);
	EXPECT_FALSE(vacant.Exists());
	BEntry orphan(PathOf("no/folder/here").c_str());
	EXPECT_EQ(orphan.InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_FALSE(orphan.Exists());

	char name[B_FILE_NAME_LENGTH];
	ASSERT_EQ(present.GetName(name), B_OK);
	EXPECT_STREQ(name, "present");
	BPath path;
	ASSERT_EQ(present.GetPath(&path), B_OK);
	EXPECT_EQ(std::string(path.Path()), PathOf("present"));

	BEntry bad;
	EXPECT_EQ(bad.SetTo(static_cast<const char*>(nullptr)), B_BAD_VALUE);
	EXPECT_EQ(bad.SetTo(""), B_BAD_VALUE);
	EXPECT_EQ(bad.GetName(name), B_BAD_VALUE);
}

TEST_F(EntryTest, LinksAreFollowedOnlyWhenAsked)
{
	WriteFile(PathOf("target"), "x");
	ASSERT_EQ(symlink(PathOf("target").c_str(), PathOf("link").c_str()), 0);
	ASSERT_EQ(symlink(PathOf("nothing").c_str(), PathOf("dangling").c_str()), 0);

	BEntry link(PathOf("link").c_str(), false);
	EXPECT_TRUE(link.IsSymLink());
	BEntry followed(PathOf("link").c_str(), true);
	EXPECT_TRUE(followed.IsFile());
	char name[B_FILE_NAME_LENGTH];
	ASSERT_EQ(followed.GetName(name), B_OK);
	EXPECT_STREQ(name, "target");

	// A dangling link exists as a link.
	BEntry dangling(PathOf("dangling").c_str(), false);
	EXPECT_TRUE(dangling.Exists());
}

TEST_F(EntryTest, RemoveAndRename)
{
	WriteFile(PathOf("a"), "a");
	WriteFile(PathOf("b"), "b");
	BEntry entry(PathOf("a").c_str());

	EXPECT_EQ(entry.Rename("b"), B_FILE_EXISTS);
	EXPECT_EQ(storagetest::ReadFile(PathOf("b")), "b");
	ASSERT_EQ(entry.Rename("c"), B_OK);
	char name[B_FILE_NAME_LENGTH];
	ASSERT_EQ(entry.GetName(name), B_OK);
	EXPECT_STREQ(name, "c");
	ASSERT_EQ(entry.Rename(PathOf("b").c_str(), true), B_OK);
	EXPECT_EQ(storagetest::ReadFile(PathOf("b")), "a");

	ASSERT_EQ(entry.Remove(), B_OK);
	EXPECT_FALSE(entry.Exists());
	EXPECT_EQ(entry.Remove(), B_ENTRY_NOT_FOUND);

	ASSERT_EQ(mkdir(PathOf("folder").c_str(), 0700), 0);
	WriteFile(PathOf("folder/inside"), "");
	BEntry folder(PathOf("folder").c_str());
	EXPECT_EQ(folder.Remove(), B_DIRECTORY_NOT_EMPTY);
	ASSERT_EQ(unlink(PathOf("folder/inside").c_str()), 0);
	EXPECT_EQ(folder.Remove(), B_OK);
}

TEST_F(EntryTest, RefsTurnBackIntoPaths)
{
	WriteFile(PathOf("app"), "x");
	BEntry entry(PathOf("app").c_str());
	entry_ref ref;
	ASSERT_EQ(entry.GetRef(&ref), B_OK);
	EXPECT_STREQ(ref.name, "app");
	struct stat folder;
	ASSERT_EQ(stat(fFolder.c_str(), &folder), 0);
	EXPECT_EQ(ref.directory, folder.st_ino);
	EXPECT_EQ(ref.device, folder.st_dev);

	BPath path(&ref);
	ASSERT_EQ(path.InitCheck(), B_OK);
	EXPECT_EQ(std::string(path.Path()), PathOf("app"));

	BEntry fromRef;
	ASSERT_EQ(fromRef.SetTo(&ref, false), B_OK);
	EXPECT_TRUE(fromRef.Exists());
	BFile file(&ref, B_READ_ONLY);
	EXPECT_EQ(file.InitCheck(), B_OK);

	// A ref to a file that is gone still makes a path and an entry that
	// does not exist.
	ASSERT_EQ(unlink(PathOf("app").c_str()), 0);
	ASSERT_EQ(fromRef.SetTo(&ref, false), B_OK);
	EXPECT_FALSE(fromRef.Exists());
}

TEST_F(EntryTest, RefsOfUnknownOrReplacedFoldersHaveNoPath)
{
	entry_ref unknown(12345, 67890, "file");
	BPath path;
	EXPECT_EQ(path.SetTo(&unknown), B_ENTRY_NOT_FOUND);
	BEntry entry;
	EXPECT_EQ(entry.SetTo(&unknown), B_ENTRY_NOT_FOUND);
	EXPECT_FALSE(entry.Exists());

	// The folder seen when the ref was made is replaced by another one of
	// the same name: the ref must not lead into the new folder.
	const std::string sub = PathOf("sub");
	ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
	WriteFile(sub + "/file", "x");
	entry_ref ref;
	ASSERT_EQ(BEntry((sub + "/file").c_str()).GetRef(&ref), B_OK);
	ASSERT_EQ(rename(sub.c_str(), PathOf("moved").c_str()), 0);
	ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
	WriteFile(sub + "/file", "impostor");
	EXPECT_EQ(path.SetTo(&ref), B_ENTRY_NOT_FOUND);

	entry_ref badNames[] = {entry_ref(ref.device, ref.directory, nullptr),
		entry_ref(ref.device, ref.directory, "a/b"), entry_ref(ref.device, ref.directory, "")};
	for (const entry_ref& bad : badNames)
		EXPECT_EQ(path.SetTo(&bad), B_BAD_VALUE);
	EXPECT_EQ(path.SetTo(static_cast<const entry_ref*>(nullptr)), B_BAD_VALUE);
}

}	// namespace

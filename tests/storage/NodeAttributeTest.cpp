// BNode attributes: round trips of typed values, the stored layout, partial
// writes, iteration, removal and the errors of bad names and unset nodes.
#include <File.h>
#include <Node.h>
#include <TypeConstants.h>

#include <cstring>
#include <set>
#include <string>
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include "StorageFixtures.h"

namespace {

// Every test gets a new folder with one small file in it and fNode open on that file. The tests
// change attributes through fNode and check the result through the same node, through a second
// node on fPath or through the host's own xattr calls, which show what is really stored.
class NodeAttributeTest : public testing::Test {
protected:
	void SetUp() override
	{
		std::string folder = lwtest::MakeTemporaryFolder("attr");
		// A failed ASSERT in SetUp makes gtest skip the test body, so an unsuitable file system
		// gives this one message and not a row of puzzling failures.
		ASSERT_TRUE(storagetest::FolderTakesUserAttributes(folder))
			<< folder << " takes no user extended attributes; point TMPDIR elsewhere";
		fPath = folder + "/file";
		storagetest::WriteFile(fPath, "data");
		// SetTo opens an existing file, so the file has to be written first.
		ASSERT_EQ(fNode.SetTo(fPath.c_str()), B_OK);
	}

	std::string fPath;
	BNode fNode;
};

TEST_F(NodeAttributeTest, TypedValuesRoundTrip)
{
	const int32 flags = 2;
	// sizeof counts the closing NUL, so 32 bytes are written for these 31 characters and the NUL
	// is part of the value.
	const char signature[] = "application/x-vnd.Be-Linkwright";
	// The zeros inside show that the length given decides how much is stored, not the first NUL.
	const uint8 raw[] = {0, 1, 2, 0, 255};
	const struct {
		const char* name;
		type_code type;
		const void* data;
		size_t size;
	} kCases[] = {
		{"BEOS:APP_FLAGS", 'APPF', &flags, sizeof(flags)},
		{"BEOS:APP_SIG", B_MIME_STRING_TYPE, signature, sizeof(signature)},
		{"raw", B_RAW_TYPE, raw, sizeof(raw)},
		{"empty", B_STRING_TYPE, "", 0},
	};
	// For "empty" the write returns 0, and yet the attribute must exist afterwards: GetAttrInfo
	// has to find it with its type and size 0.
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		EXPECT_EQ(fNode.WriteAttr(test.name, test.type, 0, test.data, test.size),
			static_cast<ssize_t>(test.size));
		attr_info info;
		ASSERT_EQ(fNode.GetAttrInfo(test.name, &info), B_OK);
		EXPECT_EQ(info.type, test.type);
		EXPECT_EQ(info.size, static_cast<off_t>(test.size));

		// Another node on the same file sees the same value.
		BNode other(fPath.c_str());
		// Larger than the longest value (32 bytes), so the count that ReadAttr returns is the size
		// of the value and not that of the buffer.
		char buffer[64] = {};
		ASSERT_EQ(other.ReadAttr(test.name, test.type, 0, buffer, sizeof(buffer)),
			static_cast<ssize_t>(test.size));
		EXPECT_EQ(memcmp(buffer, test.data, test.size), 0);
	}
}

TEST_F(NodeAttributeTest, StoredAsUserExtendedAttributeWithTypeCodeFirst)
{
	ASSERT_EQ(fNode.WriteAttr("BEOS:TYPE", B_MIME_STRING_TYPE, 0, "text/plain", 11), 11);
	char stored[32] = {};
	// Read past BNode with the host's call, which shows the "user." prefix that BNode puts before
	// the name.
	ssize_t size = getxattr(fPath.c_str(), "user.BEOS:TYPE", stored, sizeof(stored));
	// Four bytes of type code and the 11 bytes written make 15.
	ASSERT_EQ(size, 15);
	// 'MIMS' little-endian, then the data with its NUL.
	EXPECT_EQ(std::string(stored, 4), "SMIM");
	EXPECT_STREQ(stored + 4, "text/plain");
}

TEST_F(NodeAttributeTest, OffsetWritesKeepWhatIsAroundThem)
{
	ASSERT_EQ(fNode.WriteAttr("a", B_RAW_TYPE, 0, "abcdef", 6), 6);
	// Replaces "cd" at offsets 2 and 3; "ef" behind them stays, so the length is still 6.
	ASSERT_EQ(fNode.WriteAttr("a", B_RAW_TYPE, 2, "XY", 2), 2);
	char buffer[16] = {};
	ASSERT_EQ(fNode.ReadAttr("a", B_RAW_TYPE, 0, buffer, sizeof(buffer)), 6);
	EXPECT_STREQ(buffer, "abXYef");

	// Past the end: zeros fill the gap.
	ASSERT_EQ(fNode.WriteAttr("a", B_RAW_TYPE, 8, "Z", 1), 1);
	// The value was 6 bytes long; one byte at offset 8 makes it 9, with zeros at offsets 6 and 7.
	ASSERT_EQ(fNode.ReadAttr("a", B_RAW_TYPE, 0, buffer, sizeof(buffer)), 9);
	EXPECT_EQ(std::string(buffer, 9), std::string("abXYef\0\0Z", 9));

	// Offset 0 replaces the whole value.
	ASSERT_EQ(fNode.WriteAttr("a", B_STRING_TYPE, 0, "q", 1), 1);
	attr_info info;
	ASSERT_EQ(fNode.GetAttrInfo("a", &info), B_OK);
	EXPECT_EQ(info.size, 1);
	// The type is replaced along with the data: the attribute was B_RAW_TYPE until this write.
	EXPECT_EQ(info.type, static_cast<uint32>(B_STRING_TYPE));

	// Reading from an offset; beyond the end reads nothing.
	ASSERT_EQ(fNode.WriteAttr("b", B_RAW_TYPE, 0, "0123", 4), 4);
	EXPECT_EQ(fNode.ReadAttr("b", B_RAW_TYPE, 1, buffer, 2), 2);
	// Only two bytes are compared, since the buffer still holds the rest of the earlier read
	// behind them.
	EXPECT_EQ(std::string(buffer, 2), "12");
	EXPECT_EQ(fNode.ReadAttr("b", B_RAW_TYPE, 10, buffer, 2), 0);
	// An offset into a missing attribute starts it.
	ASSERT_EQ(fNode.WriteAttr("new", B_RAW_TYPE, 2, "x", 1), 1);
	ASSERT_EQ(fNode.GetAttrInfo("new", &info), B_OK);
	// Two zeros for the gap and the one byte written.
	EXPECT_EQ(info.size, 3);
}

TEST_F(NodeAttributeTest, StringHelpers)
{
	BString value("application/x-vnd.test");
	// The string helpers return a status, unlike WriteAttr and ReadAttr, which return a byte
	// count.
	ASSERT_EQ(fNode.WriteAttrString("sig", &value), B_OK);
	BString read;
	ASSERT_EQ(fNode.ReadAttrString("sig", &read), B_OK);
	EXPECT_EQ(read, value);
	// A value with a NUL inside is read up to it.
	ASSERT_EQ(fNode.WriteAttr("nul", B_STRING_TYPE, 0, "ab\0cd", 5), 5);
	// The same BString is used again, so the read must replace the longer signature it still
	// holds.
	ASSERT_EQ(fNode.ReadAttrString("nul", &read), B_OK);
	EXPECT_EQ(read, "ab");
	EXPECT_EQ(fNode.ReadAttrString("missing", &read), B_ENTRY_NOT_FOUND);
}

TEST_F(NodeAttributeTest, IterationAndRemoval)
{
	for (const char* name : {"one", "two", "three"})
		ASSERT_EQ(fNode.WriteAttr(name, B_RAW_TYPE, 0, "x", 1), 1);

	// A set, because the order in which names come is not part of what is tested.
	std::set<std::string> names;
	char name[B_ATTR_NAME_LENGTH];
	while (fNode.GetNextAttrName(name) == B_OK)
		names.insert(name);
	EXPECT_EQ(names, (std::set<std::string>{"one", "two", "three"}));
	// At its end the iteration stays there: another call fails again and does not start over.
	EXPECT_EQ(fNode.GetNextAttrName(name), B_ENTRY_NOT_FOUND);

	ASSERT_EQ(fNode.RemoveAttr("two"), B_OK);
	EXPECT_EQ(fNode.RemoveAttr("two"), B_ENTRY_NOT_FOUND);
	attr_info info;
	EXPECT_EQ(fNode.GetAttrInfo("two", &info), B_ENTRY_NOT_FOUND);

	// Without the rewind the next loop would end at once, as the iteration still stands at its
	// end.
	ASSERT_EQ(fNode.RewindAttrs(), B_OK);
	names.clear();
	while (fNode.GetNextAttrName(name) == B_OK)
		names.insert(name);
	EXPECT_EQ(names, (std::set<std::string>{"one", "three"}));
}

TEST_F(NodeAttributeTest, BadNamesAndArguments)
{
	// With the five characters of "user." this makes 256, one more than the 255 that Linux allows
	// for an attribute name.
	const std::string tooLong(251, 'n');
	char buffer[4];
	attr_info info;
	EXPECT_EQ(fNode.WriteAttr(nullptr, B_RAW_TYPE, 0, "x", 1), B_BAD_VALUE);
	EXPECT_EQ(fNode.WriteAttr("", B_RAW_TYPE, 0, "x", 1), B_BAD_VALUE);
	EXPECT_EQ(fNode.WriteAttr(tooLong.c_str(), B_RAW_TYPE, 0, "x", 1), B_NAME_TOO_LONG);
	EXPECT_EQ(fNode.WriteAttr("a", B_RAW_TYPE, -1, "x", 1), B_BAD_VALUE);
	EXPECT_EQ(fNode.WriteAttr("a", B_RAW_TYPE, 0, nullptr, 1), B_BAD_VALUE);
	// An offset that alone would make a huge value is refused before any
	// memory is taken for it.
	EXPECT_EQ(fNode.WriteAttr("a", B_RAW_TYPE, off_t(1) << 40, "x", 1), B_BAD_VALUE);
	EXPECT_EQ(fNode.ReadAttr("missing", B_RAW_TYPE, 0, buffer, 4), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(fNode.GetAttrInfo("a", nullptr), B_BAD_VALUE);
	// Also shows that none of the refused writes to "a" above left an attribute behind.
	EXPECT_EQ(fNode.GetAttrInfo("a", &info), B_ENTRY_NOT_FOUND);

	// A value written by someone else without a type code is bad data, not
	// a crash.
	ASSERT_EQ(setxattr(fPath.c_str(), "user.short", "ab", 2, 0), 0);
	// Two bytes cannot hold the four of the type code that starts every value BNode stores.
	EXPECT_EQ(fNode.GetAttrInfo("short", &info), B_BAD_DATA);
	EXPECT_EQ(fNode.ReadAttr("short", B_RAW_TYPE, 0, buffer, 4), B_BAD_DATA);
}

TEST_F(NodeAttributeTest, AValueTooBigForTheHostKeepsTheOldOne)
{
	ASSERT_EQ(fNode.WriteAttr("kept", B_STRING_TYPE, 0, "old", 4), 4);
	// Beyond what one file's attributes may hold on ext4 and tmpfs, within
	// what the platform lets through.
	const std::string huge(60000, 'h');
	ssize_t result = fNode.WriteAttr("kept", B_STRING_TYPE, 0, huge.data(), huge.size());
	if (result == static_cast<ssize_t>(huge.size()))
		GTEST_SKIP() << "this file system takes attribute values of 60,000 bytes";
	// Which error comes depends on the file system, so any negative result will do.
	EXPECT_LT(result, 0);
	char buffer[8] = {};
	// The old four bytes, NUL included, must survive; a write that removed the old value before
	// storing the new one would fail here.
	ASSERT_EQ(fNode.ReadAttr("kept", B_STRING_TYPE, 0, buffer, sizeof(buffer)), 4);
	EXPECT_STREQ(buffer, "old");
}

TEST_F(NodeAttributeTest, UnsetNodesAndMissingFiles)
{
	BNode unset;
	char buffer[8];
	attr_info info;
	// The arguments of these calls are otherwise valid, so B_NO_INIT can only come from the node's
	// state.
	EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
	EXPECT_EQ(unset.WriteAttr("a", B_RAW_TYPE, 0, "x", 1), B_NO_INIT);
	EXPECT_EQ(unset.ReadAttr("a", B_RAW_TYPE, 0, buffer, 1), B_NO_INIT);
	EXPECT_EQ(unset.GetAttrInfo("a", &info), B_NO_INIT);
	EXPECT_EQ(unset.RemoveAttr("a"), B_NO_INIT);
	EXPECT_EQ(unset.GetNextAttrName(buffer), B_NO_INIT);

	BNode missing((fPath + ".gone").c_str());
	EXPECT_EQ(missing.InitCheck(), B_ENTRY_NOT_FOUND);
}

TEST_F(NodeAttributeTest, FilesAndFoldersCarryAttributesToo)
{
	BFile file(fPath.c_str(), B_READ_ONLY);
	ASSERT_EQ(file.InitCheck(), B_OK);
	// The file is open for reading only, yet the write must succeed: setting an attribute needs
	// write permission on the file, not a descriptor opened for writing.
	ASSERT_EQ(file.WriteAttr("via-file", B_RAW_TYPE, 0, "v", 1), 1);
	char value = 0;
	// fNode was opened before this attribute existed and must still see it.
	EXPECT_EQ(fNode.ReadAttr("via-file", B_RAW_TYPE, 0, &value, 1), 1);
	EXPECT_EQ(value, 'v');

	// Cuts "/file" off the path, which leaves the folder made in SetUp.
	std::string folder = fPath.substr(0, fPath.rfind('/'));
	BNode folderNode(folder.c_str());
	ASSERT_EQ(folderNode.InitCheck(), B_OK);
	EXPECT_EQ(folderNode.WriteAttr("on-folder", B_RAW_TYPE, 0, "f", 1), 1);
}

}	// namespace

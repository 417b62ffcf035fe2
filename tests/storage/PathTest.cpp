// BPath: building paths from folders and leaves, parents, appending, and
// the argument errors.
#include <Path.h>

#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

TEST(PathTest, SetToJoinsFolderAndLeafWithoutNormalising)
{
	// Repeated and trailing slashes collapse even with normalize false, so "/a//b" gives "/a/b",
	// but "." and ".." stay until it is true: "/a/./b/../c" then becomes "/a/c". At the root, ".."
	// has nothing to remove and yields "/".
	const struct {
		const char* folder;
		const char* leaf;
		bool normalize;
		const char* expected;
	} kCases[] = {
		{"/home/user/.config", "Linkwright.bmsg", false, "/home/user/.config/Linkwright.bmsg"},
		{"/home/user/.config/", "Linkwright.bmsg", false, "/home/user/.config/Linkwright.bmsg"},
		{"/a//b", nullptr, false, "/a/b"},
		{"/a/./b/../c", nullptr, false, "/a/./b/../c"},
		{"/a/./b/../c", nullptr, true, "/a/c"},
		{"/a", "b/../c", false, "/a/b/../c"},
		{"/a", "b/../c", true, "/a/c"},
		{"/", "x", false, "/x"},
		{"/", nullptr, false, "/"},
		{"/..", nullptr, true, "/"},
		{"/a", "", false, "/a"},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(std::string(test.folder) + " + " + (test.leaf ? test.leaf : "(null)"));
		BPath path;
		ASSERT_EQ(path.SetTo(test.folder, test.leaf, test.normalize), B_OK);
		EXPECT_STREQ(path.Path(), test.expected);
	}
}

TEST(PathTest, RelativePathsStartAtTheWorkingFolder)
{
	char cwd[4096];
	// Read at run time, so the expected text holds wherever the test is started.
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	BPath path("some/file");
	ASSERT_EQ(path.InitCheck(), B_OK);
	EXPECT_EQ(std::string(path.Path()), std::string(cwd) + "/some/file");
}

TEST(PathTest, BadArgumentsLeaveThePathUnset)
{
	// Starts with a valid path, so the null Path() below shows that a failed SetTo drops the old
	// value.
	BPath path("/kept");
	// The cast picks the string overload; a bare nullptr would fit several pointer overloads.
	EXPECT_EQ(path.SetTo(static_cast<const char*>(nullptr)), B_BAD_VALUE);
	EXPECT_EQ(path.Path(), nullptr);
	EXPECT_EQ(path.Leaf(), nullptr);
	EXPECT_EQ(path.SetTo(""), B_BAD_VALUE);
	EXPECT_EQ(path.SetTo("/a", "/absolute"), B_BAD_VALUE);
	EXPECT_EQ(path.InitCheck(), B_BAD_VALUE);

	// A path never set reports B_NO_INIT, distinct from the B_BAD_VALUE of a failed SetTo.
	BPath unset;
	EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
	EXPECT_EQ(unset.Append("x"), B_NO_INIT);
	BPath parent;
	EXPECT_EQ(unset.GetParent(&parent), B_NO_INIT);
}

TEST(PathTest, LeafParentAndAppend)
{
	BPath path("/usr/local/bin");
	EXPECT_STREQ(path.Leaf(), "bin");

	BPath parent;
	ASSERT_EQ(path.GetParent(&parent), B_OK);
	EXPECT_STREQ(parent.Path(), "/usr/local");
	// Source and destination are the same object: "/usr/local" becomes "/usr", then "/", which has
	// an empty leaf and no parent.
	ASSERT_EQ(parent.GetParent(&parent), B_OK);
	ASSERT_EQ(parent.GetParent(&parent), B_OK);
	EXPECT_STREQ(parent.Path(), "/");
	EXPECT_STREQ(parent.Leaf(), "");
	EXPECT_EQ(parent.GetParent(&parent), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(path.GetParent(nullptr), B_BAD_VALUE);

	ASSERT_EQ(path.Append("tool"), B_OK);
	EXPECT_STREQ(path.Path(), "/usr/local/bin/tool");
	// Unlike a failed SetTo, a refused Append keeps the path as it was.
	EXPECT_EQ(path.Append("/etc"), B_BAD_VALUE);
	EXPECT_STREQ(path.Path(), "/usr/local/bin/tool");
	ASSERT_EQ(path.Append("../x", true), B_OK);
	EXPECT_STREQ(path.Path(), "/usr/local/bin/x");
}

TEST(PathTest, CopiesAndComparisons)
{
	BPath first("/a/b");
	BPath copy(first);
	EXPECT_TRUE(copy == first);
	EXPECT_TRUE(copy == "/a/b");
	// Changing the copy must not reach the original.
	copy.Append("c");
	EXPECT_TRUE(copy != first);
	EXPECT_STREQ(first.Path(), "/a/b");
}

}	// namespace

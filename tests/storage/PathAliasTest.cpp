// A path built from its own text: SetTo(path.Path(), leaf) on the same object
// is the usual way to append a leaf to a directory found by find_directory.
#include <gtest/gtest.h>

#include <Path.h>

TEST(PathAliasTest, SetToWithItsOwnPathAppendsTheLeaf)
{
	BPath path("/home/someone/.config");
	ASSERT_EQ(path.SetTo(path.Path(), "Linkwright.bmsg"), B_OK);
	EXPECT_STREQ(path.Path(), "/home/someone/.config/Linkwright.bmsg");
	EXPECT_STREQ(path.Leaf(), "Linkwright.bmsg");
}

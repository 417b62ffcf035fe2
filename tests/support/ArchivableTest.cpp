// BArchivable: the base archive names the object's class.
#include <Archivable.h>
#include <Message.h>

#include <gtest/gtest.h>

namespace {

// Archives an object of a local subclass and expects its readable, namespace-qualified class name
// under "class"; a null target message is refused with B_BAD_VALUE.
class Sample : public BArchivable {
};

TEST(ArchivableTest, ArchiveRecordsTheClassName)
{
	Sample sample;
	BMessage archive;
	ASSERT_EQ(sample.Archive(&archive), B_OK);
	const char* name = nullptr;
	ASSERT_EQ(archive.FindString("class", &name), B_OK);
	EXPECT_STREQ(name, "(anonymous namespace)::Sample");
	EXPECT_EQ(sample.Archive(nullptr), B_BAD_VALUE);
}

}	// namespace

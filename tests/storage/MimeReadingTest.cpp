// MimeReading: the reads of one run are one transaction, which sees one
// state of the type database, and the next run reads what another
// connection wrote in between.
#include <MimeReading.h>
#include <MimeType.h>

#include "MimeTestSupport.h"

using mimetest::DatabaseTest;
using mimetest::RawDatabase;

namespace {

const char kType[] = "text/x-reading";
const char kFirst[] = "application/x-vnd.test-First";
const char kSecond[] = "application/x-vnd.test-Second";

class MimeReadingTest : public DatabaseTest {
protected:
	static std::string Preferred()
	{
		char signature[B_MIME_TYPE_LENGTH] = "";
		EXPECT_EQ(BMimeType(kType).GetPreferredApp(signature), B_OK);
		return signature;
	}

	// Another connection's change of the choice, as another process makes it.
	static void ChooseSecondElsewhere()
	{
		RawDatabase other;
		ASSERT_TRUE(other.Execute(std::string("UPDATE preferred_apps SET signature = '")
			+ kSecond + "'"));
	}
};

TEST_F(MimeReadingTest, ARunReadsOneStateAndTheNextSeesWhatWasWrittenBetween)
{
	ASSERT_EQ(BMimeType(kType).SetPreferredApp(kFirst), B_OK);
	std::string before, during;
	status_t status = MimeReading::Run([&]() {
		before = Preferred();
		ChooseSecondElsewhere();
		during = Preferred();
		return B_OK;
	});
	EXPECT_EQ(status, B_OK);
	EXPECT_EQ(before, kFirst);
	EXPECT_EQ(during, kFirst) << "a write committed during the run is not part of its state";

	std::string next;
	EXPECT_EQ(MimeReading::Run([&]() {
		next = Preferred();
		return B_OK;
	}), B_OK);
	EXPECT_EQ(next, kSecond);
	EXPECT_EQ(Preferred(), kSecond);
}

TEST_F(MimeReadingTest, TheRunAnswersItsBodysFailureAndRefusesWritesInside)
{
	ASSERT_EQ(BMimeType(kType).SetPreferredApp(kFirst), B_OK);
	status_t write = B_OK;
	EXPECT_EQ(MimeReading::Run([&]() {
		write = BMimeType(kType).SetPreferredApp(kSecond);
		return B_ENTRY_NOT_FOUND;
	}), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(write, B_NOT_ALLOWED);
	EXPECT_EQ(Preferred(), kFirst);
}

}	// namespace

// A looper's message as one moment for the kit's reads: what another
// process writes is seen at the next message, not half-way through one; the
// thread's own writes, a wait for another thread and another thread's use of
// the connection are seen at once; nothing is held once the message ends.
#include <Looper.h>
#include <Messenger.h>
#include <MimeType.h>
#include <Entry.h>
#include <Node.h>
#include <Query.h>
#include <ReadSpan.h>
#include <Volume.h>
#include <VolumeRoster.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "MimeTestSupport.h"
#include "ScopedVariable.h"
#include "StorageFixtures.h"
#include "WaitFor.h"

namespace {

using mimetest::RunHelper;

const char kType[] = "text/x-span";
const char kSignature[] = "application/x-vnd.span-test";
const char kExecutable[] = "application/x-vnd.Be-elfexecutable";
const uint32 kWork = 'work';

// A looper that runs a piece of work as its handling of one message.
class WorkLooper : public BLooper {
public:
	WorkLooper() : BLooper("work") {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != kWork) {
			BLooper::MessageReceived(message);
			return;
		}
		fWork();
	}

	// Has work run in one message.
	bool Post(std::function<void()> work)
	{
		fWork = std::move(work);
		return PostMessage(kWork) == B_OK;
	}

	// The same, once its handling is over, the end of its span included;
	// false at the deadline.
	bool Handle(std::function<void()> work)
	{
		return Post(std::move(work))
			&& lwtest::WaitFor([this]() { return CountPendingMessages() == 0; });
	}

private:
	std::function<void()> fWork;
};

std::string Description()
{
	char text[B_MIME_TYPE_LENGTH];
	if (BMimeType(kType).GetLongDescription(text) != B_OK)
		return "(none)";
	return text;
}

int32 CountHits()
{
	int32 hits = 0;
	BVolumeRoster roster;
	BVolume volume;
	BQuery query;
	std::string predicate = std::string("BEOS:APP_SIG == \"") + kSignature
		+ "\" && BEOS:TYPE == \"" + kExecutable + "\"";
	while (roster.GetNextVolume(&volume) == B_OK) {
		if (!volume.KnowsQuery())
			continue;
		query.Clear();
		query.SetVolume(&volume);
		query.SetPredicate(predicate.c_str());
		query.Fetch();
		entry_ref ref;
		while (query.GetNextRef(&ref) == B_OK)
			hits++;
	}
	return hits;
}

class ReadSpanTest : public mimetest::DatabaseTest {
protected:
	void SetUp() override
	{
		DatabaseTest::SetUp();
		// A message waits here for the other process, which may take longer
		// to start than a span lasts (under the sanitizers, on a busy
		// machine); its end is what these tests look at.
		ReadSpan::SetLongest(std::chrono::duration_cast<std::chrono::microseconds>(
			lwtest::kDeadline).count());
		ASSERT_EQ(0, RunHelper({"install", kType, "old"}));
		fLooper = new WorkLooper();
		fLooper->Run();
	}

	void TearDown() override
	{
		if (fLooper->Lock())
			fLooper->Quit();
		ReadSpan::SetLongest(ReadSpan::kLongest);
	}

	WorkLooper* fLooper = nullptr;
};

// A volume whose index exists, with one file that the other process makes
// an executable of the signature.
class ReadSpanQueryTest : public ReadSpanTest {
protected:
	void SetUp() override
	{
		ReadSpanTest::SetUp();
		fRoot = lwtest::MakeTemporaryFolder("volume");
		ASSERT_TRUE(storagetest::FolderTakesUserAttributes(fRoot));
		fTable = std::make_unique<storagetest::VolumeTableFile>(
			std::vector<std::string>{fRoot + " Volume attr mime query"});
		fApp = fRoot + "/App";
		storagetest::WriteFile(fApp, "");
		ASSERT_EQ(0, RunHelper({"write-attr", fApp, "BEOS:TYPE", kExecutable}));
	}

	std::string fRoot;
	std::string fApp;
	std::unique_ptr<storagetest::VolumeTableFile> fTable;
};

TEST_F(ReadSpanTest, OutsideALooperEachCallReadsAnew)
{
	EXPECT_EQ("old", Description());
	ASSERT_EQ(0, RunHelper({"install", kType, "new"}));
	EXPECT_EQ("new", Description());
}

TEST_F(ReadSpanTest, AnotherProcessWriteIsSeenAtTheNextMessageNotWithinOne)
{
	std::string before, within, next;
	ASSERT_TRUE(fLooper->Handle([&]() {
		before = Description();
		EXPECT_EQ(0, RunHelper({"install", kType, "new"}));
		within = Description();
	}));
	ASSERT_TRUE(fLooper->Handle([&]() { next = Description(); }));
	EXPECT_EQ("old", before);
	EXPECT_EQ("old", within);
	EXPECT_EQ("new", next);
}

TEST_F(ReadSpanQueryTest, AnotherProcessIndexWriteIsSeenAtTheNextMessageNotWithinOne)
{
	int32 before = -1, within = -1, next = -1;
	ASSERT_TRUE(fLooper->Handle([&]() {
		before = CountHits();
		EXPECT_EQ(0, RunHelper({"write-attr", fApp, "BEOS:APP_SIG", kSignature}));
		within = CountHits();
	}));
	ASSERT_TRUE(fLooper->Handle([&]() { next = CountHits(); }));
	EXPECT_EQ(0, before);
	EXPECT_EQ(0, within);
	EXPECT_EQ(1, next);
}

TEST_F(ReadSpanQueryTest, TheThreadsOwnWritesAreSeenByItsNextReads)
{
	std::string before, after;
	int32 hitsBefore = -1, hitsAfter = -1;
	ASSERT_TRUE(fLooper->Handle([&]() {
		before = Description();
		hitsBefore = CountHits();
		EXPECT_EQ(B_OK, BMimeType(kType).SetLongDescription("mine"));
		after = Description();
		BNode app(fApp.c_str());
		EXPECT_GT(app.WriteAttr("BEOS:APP_SIG", B_MIME_STRING_TYPE, 0, kSignature,
			sizeof(kSignature)), 0);
		hitsAfter = CountHits();
	}));
	EXPECT_EQ("old", before);
	EXPECT_EQ("mine", after);
	EXPECT_EQ(0, hitsBefore);
	EXPECT_EQ(1, hitsAfter);
}

std::string ReadString(const std::string& path, const char* attribute)
{
	BNode node(path.c_str());
	BString value;
	status_t status = node.ReadAttrString(attribute, &value);
	return status == B_OK ? value.String() : "(" + std::to_string(status) + ")";
}

int32 CountOpenDescriptors()
{
	int32 count = 0;
	for (auto entry = std::filesystem::directory_iterator("/proc/self/fd");
			entry != std::filesystem::directory_iterator(); ++entry)
		count++;
	return count;
}

// The hit with a note, and another file at the path that replaces it
// without the kits (as another process would) in the middle of a message.
class ReadSpanHitTest : public ReadSpanQueryTest {
protected:
	void SetUp() override
	{
		ReadSpanQueryTest::SetUp();
		ASSERT_EQ(0, RunHelper({"write-attr", fApp, "BEOS:APP_SIG", kSignature}));
		ASSERT_EQ(0, RunHelper({"write-attr", fApp, "note", "checked"}));
		fReplacement = lwtest::MakeTemporaryFolder("replacement") + "/App";
		storagetest::WriteFile(fReplacement, "");
		ASSERT_EQ(0, RunHelper({"write-attr", fReplacement, "BEOS:APP_SIG", kOther}));
		ASSERT_EQ(0, RunHelper({"write-attr", fReplacement, "note", "replaced"}));
	}

	void Replace() { std::filesystem::rename(fReplacement, fApp); }

	static constexpr const char* kOther = "application/x-vnd.span-other";
	std::string fReplacement;
};

// The item of a hit reads the file that its check read, an attribute the
// check did not read included; the file in its place is the next message's.
TEST_F(ReadSpanHitTest, AHitReadAgainInTheMessageIsTheFileItsCheckRead)
{
	int32 hits = -1;
	std::string signature, note, nextSignature, nextNote;
	ASSERT_TRUE(fLooper->Handle([&]() {
		hits = CountHits();
		Replace();
		signature = ReadString(fApp, "BEOS:APP_SIG");
		note = ReadString(fApp, "note");
	}));
	ASSERT_TRUE(fLooper->Handle([&]() {
		nextSignature = ReadString(fApp, "BEOS:APP_SIG");
		nextNote = ReadString(fApp, "note");
	}));
	EXPECT_EQ(1, hits);
	EXPECT_EQ(kSignature, signature);
	EXPECT_EQ("checked", note);
	EXPECT_EQ(kOther, nextSignature);
	EXPECT_EQ("replaced", nextNote);
}

TEST_F(ReadSpanHitTest, OutsideALooperAHitReadAgainIsTheFileNow)
{
	EXPECT_EQ(1, CountHits());
	Replace();
	EXPECT_EQ(kOther, ReadString(fApp, "BEOS:APP_SIG"));
	EXPECT_EQ("replaced", ReadString(fApp, "note"));
}

// After the check read a hit, the thread's own changes to it are read back
// at once: a value written, a value removed, the file removed and made anew.
TEST_F(ReadSpanHitTest, TheThreadsChangesToAHitAreReadBackAtOnce)
{
	// The hit checked and its note read, so that the message knows it.
	auto readHit = [this]() {
		EXPECT_EQ(1, CountHits());
		return ReadString(fApp, "note");
	};
	std::string written, removed, remade;
	ASSERT_TRUE(fLooper->Handle([&]() {
		EXPECT_EQ("checked", readHit());
		BNode node(fApp.c_str());
		BString mine("mine");
		EXPECT_EQ(B_OK, node.WriteAttrString("note", &mine));
		written = ReadString(fApp, "note");
		EXPECT_EQ("mine", readHit());
		EXPECT_EQ(B_OK, node.RemoveAttr("note"));
		removed = ReadString(fApp, "note");
		readHit();
		EXPECT_EQ(B_OK, BEntry(fApp.c_str()).Remove());
		Replace();
		remade = ReadString(fApp, "note");
	}));
	EXPECT_EQ("mine", written);
	EXPECT_EQ("(" + std::to_string(B_ENTRY_NOT_FOUND) + ")", removed);
	EXPECT_EQ("replaced", remade);
}

// What a message kept of its hits is open while it runs and closed with it.
TEST_F(ReadSpanHitTest, NoDescriptorIsKeptAfterTheMessage)
{
	auto readHit = [this]() {
		EXPECT_EQ(1, CountHits());
		EXPECT_EQ("checked", ReadString(fApp, "note"));
	};
	// The index's and the database's connections opened once for good.
	ASSERT_TRUE(fLooper->Handle(readHit));
	int32 before = CountOpenDescriptors();
	int32 within = -1;
	ASSERT_TRUE(fLooper->Handle([&]() {
		readHit();
		within = CountOpenDescriptors();
	}));
	EXPECT_GT(within, before);
	EXPECT_EQ(before, CountOpenDescriptors());
}

// The desktop's applications folder, made in the middle of the message, is a
// volume of the table for the thread's writes into it and its next reads.
TEST_F(ReadSpanQueryTest, AVolumeMadeDuringTheMessageTakesTheThreadsWrites)
{
	std::string folder = fDataHome + "/linkwright/applications";
	// The index open already: its opening would make the message look anew.
	ASSERT_EQ(0, CountHits());
	int32 before = -1, after = -1, next = -1;
	ASSERT_TRUE(fLooper->Handle([&]() {
		before = CountHits();
		std::filesystem::create_directories(folder);
		storagetest::WriteFile(folder + "/App", "");
		BNode app((folder + "/App").c_str());
		EXPECT_GT(app.WriteAttr("BEOS:APP_SIG", B_MIME_STRING_TYPE, 0, kSignature,
			sizeof(kSignature)), 0);
		EXPECT_GT(app.WriteAttr("BEOS:TYPE", B_MIME_STRING_TYPE, 0, kExecutable,
			sizeof(kExecutable)), 0);
		after = CountHits();
	}));
	ASSERT_TRUE(fLooper->Handle([&]() { next = CountHits(); }));
	EXPECT_EQ(0, before);
	EXPECT_EQ(1, after);
	EXPECT_EQ(1, next);
}

// Each way the thread waits in the platform for another thread, which
// meanwhile waited for another process's write: the write is seen after it.
TEST_F(ReadSpanTest, AWaitForAnotherThreadEndsTheSpan)
{
	struct Wait {
		const char* name;
		// Waits for other, which is about to have the write made; a reply
		// is the other looper's handling of a message, else the other
		// looper is held by a thread of its own meanwhile.
		bool isReply;
		std::function<void(WorkLooper* other)> wait;
	};
	const Wait kWaits[] = {
		{"a looper's lock", false, [](WorkLooper* other) {
			if (other->Lock())
				other->Unlock();
		}},
		{"a looper's lock with a timeout", false, [](WorkLooper* other) {
			if (other->LockWithTimeout(20000000) == B_OK)
				other->Unlock();
		}},
		{"a messenger's lock of its target", false, [](WorkLooper* other) {
			if (BMessenger(other).LockTarget())
				other->Unlock();
		}},
		{"the reply of another looper", true, [](WorkLooper* other) {
			BLooper::WaitForLoopers(20000000, [other]() {
				return other->CountPendingMessages() == 0;
			});
		}},
	};
	WorkLooper* other = new WorkLooper();
	other->Run();
	int round = 0;
	for (const Wait& test : kWaits) {
		SCOPED_TRACE(test.name);
		std::string value = "value " + std::to_string(++round);
		std::string before, after;
		auto write = [&value]() { EXPECT_EQ(0, RunHelper({"install", kType, value.c_str()})); };
		ASSERT_TRUE(fLooper->Handle([&]() {
			before = Description();
			std::thread writer;
			if (test.isReply) {
				EXPECT_TRUE(other->Post(write));
			} else {
				std::promise<void> held;
				writer = std::thread([&]() {
					other->Lock();
					held.set_value();
					write();
					other->Unlock();
				});
				EXPECT_EQ(std::future_status::ready, held.get_future().wait_for(lwtest::kDeadline));
			}
			test.wait(other);
			after = Description();
			if (writer.joinable())
				writer.join();
		}));
		EXPECT_NE(value, before);
		EXPECT_EQ(value, after);
	}
	if (other->Lock())
		other->Quit();
}

TEST_F(ReadSpanTest, AnotherThreadDuringASpanReadsFreshAndWrites)
{
	std::string before, theirs, theirsAfter, after;
	status_t written = B_ERROR;
	ASSERT_TRUE(fLooper->Handle([&]() {
		before = Description();
		EXPECT_EQ(0, RunHelper({"install", kType, "new"}));
		auto other = std::async(std::launch::async, [&]() {
			theirs = Description();
			written = BMimeType(kType).SetLongDescription("theirs");
			theirsAfter = Description();
		});
		EXPECT_EQ(std::future_status::ready, other.wait_for(lwtest::kDeadline));
		// Their use of the connection ended this span's transaction.
		after = Description();
	}));
	EXPECT_EQ("old", before);
	EXPECT_EQ("new", theirs);
	EXPECT_EQ(B_OK, written);
	EXPECT_EQ("theirs", theirsAfter);
	EXPECT_EQ("theirs", after);
}

// The database is the one of the data folder that the environment names as
// the message first looks; a folder named during the message is the next
// message's.
TEST_F(ReadSpanTest, AnotherDataFolderIsTakenAtTheNextMessage)
{
	std::string otherFolder = lwtest::MakeTemporaryFolder("other-data");
	std::unique_ptr<lwtest::ScopedVariable> dataHome;
	std::string before, within, next;
	// The database opened first: an opening is a new moment of its own.
	ASSERT_EQ("old", Description());
	ASSERT_TRUE(fLooper->Handle([&]() {
		before = Description();
		dataHome = std::make_unique<lwtest::ScopedVariable>("XDG_DATA_HOME",
			otherFolder.c_str());
		within = Description();
	}));
	ASSERT_TRUE(fLooper->Handle([&]() { next = Description(); }));
	EXPECT_EQ("old", before);
	EXPECT_EQ("old", within);
	EXPECT_EQ("(none)", next);
	EXPECT_TRUE(std::filesystem::exists(otherFolder + "/linkwright/types.sqlite"));
}

// A read kept open would stop anyone from folding the whole log into the
// file (and emptying it); once the message is over, nothing stops it.
TEST_F(ReadSpanTest, ASpanEndsWithItsMessage)
{
	// Open beside the other process, so that its write stays in the log.
	mimetest::RawDatabase raw;
	ASSERT_TRUE(raw.Execute("PRAGMA busy_timeout = 0"));
	ASSERT_EQ(1, raw.Integer("SELECT COUNT(*) FROM types WHERE name = 'text/x-span'"));
	ASSERT_EQ(0, RunHelper({"install", kType, "new"}));
	int64 busyWithin = -1;
	ASSERT_TRUE(fLooper->Handle([&]() {
		Description();
		busyWithin = raw.Integer("PRAGMA wal_checkpoint(TRUNCATE)");
	}));
	EXPECT_EQ(1, busyWithin) << "a read of the message was not kept";
	EXPECT_EQ(0, raw.Integer("PRAGMA wal_checkpoint(TRUNCATE)"));
}

}	// namespace

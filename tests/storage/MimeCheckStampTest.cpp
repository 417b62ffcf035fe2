// The stamp that lets opening the type database skip reading every page:
// it follows the platform's own writes, in this process and in others, and
// anything else that touches the file or its log (a page overwritten with
// the times set back, a copy put in its place, a commit whose writer died
// before stamping it) ends it, so that the next opening checks the whole
// file again and a damaged file is still refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <Messenger.h>
#include <MimeType.h>

#include <CheckStamp.h>

#include "MimeTestSupport.h"
#include "WaitFor.h"

using lwtest::ReadFile;
using lwtest::WaitFor;
using lwtest::WriteFile;
using mimetest::DatabaseTest;
using mimetest::NoticeLooper;
using mimetest::RawDatabase;
using mimetest::RunHelper;

namespace {

const char kAttribute[] = "user.linkwright.checked:types.sqlite";

class MimeCheckStampTest : public DatabaseTest {
protected:
	void SetUp() override
	{
		DatabaseTest::SetUp();
		fPath = MimeDatabase::DefaultPath();
		fFolder = fPath.substr(0, fPath.rfind('/'));
	}

	// A database of 400 types written by another process, which stamped
	// it as it closed.
	void WriteInAnotherProcess() { ASSERT_EQ(0, RunHelper({"write-many", "text/t", "400"})); }

	// Records the stamp again until it is settled (the file's last change
	// in an earlier clock tick than the stamp), as a reader's check would.
	bool SettleStamp()
	{
		return WaitFor([this] {
			CheckStamp::Record(fPath);
			return CheckStamp::Vouches(fPath);
		}, std::chrono::seconds(5), std::chrono::milliseconds(5));
	}

	// A file of another process's writing, stamped and settled, and this
	// process watching it, as a running program does.
	void WatchASettledFile()
	{
		WriteInAnotherProcess();
		ASSERT_TRUE(SettleStamp());
		fLooper = new NoticeLooper;
		fLooper->Run();
		fMessenger = BMessenger(nullptr, fLooper);
		ASSERT_EQ(B_OK, BMimeType::StartWatching(fMessenger));
	}

	void TearDown() override
	{
		if (fLooper != nullptr) {
			BMimeType::StopWatching(fMessenger);
			fLooper->Lock();
			fLooper->Quit();
		}
		DatabaseTest::TearDown();
	}

	// The stamp comes to vouch within a few of the watcher's idle ticks.
	testing::AssertionResult VouchesSoon()
	{
		if (WaitFor([this] { return CheckStamp::Vouches(fPath); }, std::chrono::seconds(5),
				std::chrono::milliseconds(20)))
			return testing::AssertionSuccess();
		return testing::AssertionFailure() << "the stamp never vouched: "
			<< CheckStamp::Recorded(fPath) << "\n" << CheckStamp::Current(fPath);
	}

	void SetStamp(const std::string& value)
	{
		ASSERT_EQ(0, setxattr(fFolder.c_str(), kAttribute, value.data(), value.size(), 0));
	}

	std::string fPath;
	std::string fFolder;
	NoticeLooper* fLooper = nullptr;
	BMessenger fMessenger;
};

// Overwrites bytes of the file in place and sets its times back, so that
// only its change time tells.
void OverwriteKeepingTimes(const std::string& path, off_t offset, const std::string& bytes)
{
	struct stat before;
	ASSERT_EQ(0, stat(path.c_str(), &before));
	int file = open(path.c_str(), O_WRONLY);
	ASSERT_GE(file, 0);
	ASSERT_EQ((ssize_t)bytes.size(), pwrite(file, bytes.data(), bytes.size(), offset));
	close(file);
	const timespec times[] = {before.st_atim, before.st_mtim};
	ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
}

}	// namespace


TEST_F(MimeCheckStampTest, TheStampFollowsThePlatformsOwnWrites)
{
	EXPECT_EQ("", CheckStamp::Recorded(fPath));
	WriteInAnotherProcess();
	EXPECT_NE("", CheckStamp::Recorded(fPath));
	EXPECT_TRUE(CheckStamp::Matches(fPath)) << "the writer's close left the stamp behind";
	ASSERT_TRUE(SettleStamp());

	// This process's writes go to the log, and each commit stamps it.
	BMimeType type("text/t7");
	ASSERT_EQ(B_OK, type.SetLongDescription("changed here"));
	ASSERT_EQ(B_OK, BMimeType("text/x-new").Install());
	struct stat log;
	ASSERT_EQ(0, stat((fPath + "-wal").c_str(), &log));
	EXPECT_GT(log.st_size, 0);
	EXPECT_TRUE(CheckStamp::Matches(fPath)) << CheckStamp::Recorded(fPath) << "\n"
		<< CheckStamp::Current(fPath);

	// Another process writes while this one holds its connection.
	ASSERT_EQ(0, RunHelper({"install", "text/x-other"}));
	EXPECT_TRUE(CheckStamp::Matches(fPath)) << CheckStamp::Recorded(fPath) << "\n"
		<< CheckStamp::Current(fPath);
	EXPECT_TRUE(BMimeType("text/x-other").IsInstalled());
}


TEST_F(MimeCheckStampTest, AChangeBehindThePlatformsBackEndsTheStamp)
{
	const struct {
		const char* change;
		std::function<void()> make;
		bool stillMatches;
	} kChanges[] = {
		{"a page written in place (with its own bytes), its times set back",
			[this] {
			OverwriteKeepingTimes(fPath, 4096, ReadFile(fPath).substr(4096, 4096));
		}, false},
		{"the file replaced by a copy of itself", [this] {
			WriteFile(fPath + ".copy", ReadFile(fPath));
			ASSERT_EQ(0, rename((fPath + ".copy").c_str(), fPath.c_str()));
		}, false},
		{"a commit whose writer died before it stamped it", [] {
			RawDatabase raw;
			ASSERT_TRUE(raw.Execute("UPDATE types SET long_description = 'x' WHERE id = 3"));
		}, false},
		{"no stamp", [this] {
			ASSERT_EQ(0, removexattr(fFolder.c_str(), kAttribute));
		}, false},
		{"a stamp whose writer died before it gave the time", [this] {
			SetStamp(CheckStamp::Current(fPath) + "; at pending");
		}, true},
		{"a stamp of the same state taken in the tick of the last change",
			[this] {
			struct stat info;
			ASSERT_EQ(0, stat(fPath.c_str(), &info));
			SetStamp(CheckStamp::Current(fPath) + "; at "
				+ std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec));
		}, true},
		{"a stamp that is not one", [this] {
			SetStamp("file 1 2 3; at 4.5; at x");
		}, false},
	};
	for (const auto& change : kChanges) {
		SCOPED_TRACE(change.change);
		SetUp();
		WriteInAnotherProcess();
		ASSERT_TRUE(SettleStamp());
		change.make();
		EXPECT_FALSE(CheckStamp::Vouches(fPath));
		EXPECT_EQ(change.stillMatches, CheckStamp::Matches(fPath));

		// The next opening checks the file again, finds it sound and
		// stamps it anew.
		EXPECT_TRUE(BMimeType("text/t1").IsInstalled());
		EXPECT_TRUE(CheckStamp::Matches(fPath));
	}
}


// The damage of the damaged-file test, made after a stamp vouched for the
// file and with the file's times set back: opening still finds it.
TEST_F(MimeCheckStampTest, AFileDamagedAfterItsStampIsStillRefusedAndLeftAlone)
{
	WriteInAnotherProcess();
	ASSERT_TRUE(SettleStamp());
	std::string contents = ReadFile(fPath);
	ASSERT_GT(contents.size(), 8192u);
	std::string damaged = contents;
	for (size_t i = 4096; i < damaged.size(); i += 97)
		damaged[i] = static_cast<char>(i * 31);
	OverwriteKeepingTimes(fPath, 0, damaged);
	ASSERT_EQ(contents.size(), ReadFile(fPath).size());

	BMimeType mime("text/t5");
	NoticeLooper* looper = new NoticeLooper;
	looper->Run();
	char buffer[B_MIME_TYPE_LENGTH];
	BMessage message;
	int call = 0;
	for (status_t status : {mime.GetLongDescription(buffer), mime.SetLongDescription("x"),
			BMimeType::GetInstalledTypes(&message),
			BMimeType::StartWatching(BMessenger(nullptr, looper))}) {
		EXPECT_TRUE(status == B_BAD_DATA || status == B_IO_ERROR)
			<< "call " << call << ": " << status_text(status);
		call++;
	}
	EXPECT_TRUE(message.IsEmpty());
	EXPECT_EQ(damaged, ReadFile(fPath)) << "the damaged file was changed";
	EXPECT_FALSE(CheckStamp::Matches(fPath)) << "a damaged file was stamped";
	looper->Lock();
	looper->Quit();
}


// A watching process folds the log into the file at its idle tick: the fold
// is the platform's own write, so the stamp follows it, and the log is
// emptied, so that the next write's new log needs no flush of its header.
// The next opening, in any process, reads no page more than it needs.
TEST_F(MimeCheckStampTest, AWatchersFoldAtIdleKeepsTheStampAndEmptiesTheLog)
{
	ASSERT_NO_FATAL_FAILURE(WatchASettledFile());
	ASSERT_EQ(B_OK, BMimeType("text/t3").SetLongDescription("changed while watched"));
	std::string log = fPath + "-wal";
	struct stat before;
	ASSERT_EQ(0, stat(log.c_str(), &before));
	ASSERT_GT(before.st_size, 0);

	bool emptied = WaitFor([&] {
		struct stat now;
		return stat(log.c_str(), &now) == 0 && now.st_size == 0;
	}, std::chrono::seconds(10), std::chrono::milliseconds(20));
	EXPECT_TRUE(emptied) << "the log was not emptied at the watcher's idle tick";
	// The stamp is taken just after the log is emptied, and settles later.
	EXPECT_TRUE(VouchesSoon());
	char description[B_MIME_TYPE_LENGTH];
	ASSERT_EQ(B_OK, BMimeType("text/t3").GetLongDescription(description));
	EXPECT_STREQ("changed while watched", description);
}


// A watcher that delivered another process's change records how far it has
// read, a commit whose stamp is taken in the tick of the commit and so does
// not vouch; a later idle tick takes it again, so that the next opening
// skips the whole-file check.
TEST_F(MimeCheckStampTest, AWatchersRecordOfWhereItReadVouchesOnceSettled)
{
	ASSERT_NO_FATAL_FAILURE(WatchASettledFile());
	ASSERT_EQ(0, RunHelper({"install", "text/x-watched"}));
	std::string afterTheOther = CheckStamp::Current(fPath);
	ASSERT_TRUE(fLooper->WaitFor(1)) << "no notice of the other process's change";

	// The watcher's own write, after the other process's.
	bool written = WaitFor([&] { return CheckStamp::Current(fPath) != afterTheOther; },
		std::chrono::seconds(5), std::chrono::milliseconds(5));
	ASSERT_TRUE(written) << "the watcher did not record where it read";
	EXPECT_TRUE(VouchesSoon());
}

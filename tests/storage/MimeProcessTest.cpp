// The type database shared between processes: what one writes another reads,
// concurrent writers lose nothing, a writer killed mid-write leaves every
// change whole or absent, and a damaged file gives errors, never a crash.
#include <csignal>
#include <filesystem>
#include <functional>
#include <cstring>
#include <memory>
#include <sstream>

#include <Messenger.h>
#include <MimeType.h>

#include "MimeTestSupport.h"

using lwtest::ChildProcess;
using lwtest::ReadFile;
using lwtest::WaitFor;
using lwtest::WriteFile;
using mimetest::DatabaseTest;
using mimetest::HelperPath;
using mimetest::NoticeLooper;
using mimetest::RawDatabase;
using mimetest::RunHelper;

namespace {

class MimeProcessTest : public DatabaseTest {};

std::string LongDescription(const std::string& type)
{
	char buffer[B_MIME_TYPE_LENGTH];
	BMimeType(type.c_str()).GetLongDescription(buffer);
	return buffer;
}

int32 CountTypes(const char* supertype)
{
	BMessage types;
	BMimeType::GetInstalledTypes(supertype, &types);
	int32 count = 0;
	types.GetInfo("types", nullptr, &count);
	return count;
}

// Waits until the child has printed count whole lines to its output file;
// false at the deadline or when the child stopped. *last is the number on
// the count-th line.
bool WaitForLines(ChildProcess& child, const std::string& output, int count, long* last)
{
	bool printed = false;
	WaitFor([&] {
		bool running = child.Running();
		std::istringstream text(ReadFile(output));
		std::string line;
		int lines = 0;
		while (lines < count && std::getline(text, line) && !text.eof())
			lines++;
		printed = lines == count;
		if (printed)
			*last = atol(line.c_str());
		return printed || !running;
	}, std::chrono::seconds(30));
	return printed;
}

}	// namespace


TEST_F(MimeProcessTest, WhatAChildInstallsTheParentReads)
{
	ASSERT_EQ(0, RunHelper({"install", "application/x-vnd.Be.URL.ftp", "File Transfer"}));
	ASSERT_EQ(0, RunHelper({"set-preferred", "application/x-vnd.be.url.ftp",
		"application/x-vnd.Test-Client"}));
	BMimeType ftp("application/x-vnd.Be.URL.ftp");
	EXPECT_TRUE(ftp.IsInstalled());
	EXPECT_EQ("File Transfer", LongDescription("application/x-vnd.Be.URL.ftp"));
	char signature[B_MIME_TYPE_LENGTH];
	ASSERT_EQ(B_OK, ftp.GetPreferredApp(signature));
	EXPECT_STREQ("application/x-vnd.Test-Client", signature);

	// And the other way round: the child fails on what the parent made.
	ASSERT_EQ(B_OK, BMimeType("text/x-parent").Install());
	EXPECT_EQ(1, RunHelper({"install", "TEXT/X-PARENT"}));
	EXPECT_EQ(2, RunHelper({"no-such-command"}));
}


TEST_F(MimeProcessTest, TwoWritersLoseNoChange)
{
	const int kCount = 1000;
	ChildProcess first({HelperPath(), "write-many", "first/t", std::to_string(kCount)});
	ChildProcess second({HelperPath(), "write-many", "second/t", std::to_string(kCount)});
	ASSERT_TRUE(first.Started());
	ASSERT_TRUE(second.Started());
	ASSERT_TRUE(first.WaitForExit());
	ASSERT_TRUE(second.WaitForExit());
	EXPECT_EQ(0, first.ExitStatus());
	EXPECT_EQ(0, second.ExitStatus());

	EXPECT_EQ(kCount, CountTypes("first"));
	EXPECT_EQ(kCount, CountTypes("second"));
	for (const char* prefix : {"first/t", "second/t"}) {
		for (int i = 0; i < kCount; i++) {
			std::string type = prefix + std::to_string(i);
			ASSERT_EQ("d" + std::to_string(i), LongDescription(type)) << type;
		}
	}
}


// A writer killed at any moment leaves a database that opens, passes its
// integrity check, and holds each change whole (a type with its
// description and its journal rows) or not at all.
TEST_F(MimeProcessTest, AWriterKilledMidWriteLeavesWholeChanges)
{
	for (int round = 0; round < 4; round++) {
		SCOPED_TRACE(round);
		std::string prefix = "killed" + std::to_string(round) + "/t";
		const std::string output = lwtest::MakeTemporaryFolder("writer") + "/output";
		ChildProcess child({HelperPath(), "write-forever", prefix}, output);
		ASSERT_TRUE(child.Started());
		long last = -1;
		bool printed = WaitForLines(child, output, 20 + round * 30, &last);
		usleep(round * 700);
		kill(child.Id(), SIGKILL);
		ASSERT_TRUE(child.WaitForExit());
		ASSERT_TRUE(printed) << "the writer stopped before it was killed";
		ASSERT_EQ(128 + SIGKILL, child.ExitStatus());

		std::string supertype = "killed" + std::to_string(round);
		int32 installed = CountTypes(supertype.c_str());
		EXPECT_GE(installed, last + 1) << "a committed change was lost";
		for (int32 i = 0; i < installed; i++) {
			std::string type = prefix + std::to_string(i);
			ASSERT_EQ("d" + std::to_string(i), LongDescription(type)) << type;
		}
		RawDatabase raw;
		EXPECT_EQ("ok", raw.Text("PRAGMA integrity_check"));
		std::string pattern = "'" + supertype + "/%'";
		EXPECT_EQ(installed, raw.Integer("SELECT COUNT(*) FROM changes WHERE which = 256"
			" AND type LIKE " + pattern));
		EXPECT_EQ(installed, raw.Integer("SELECT COUNT(*) FROM changes WHERE which = 32"
			" AND type LIKE " + pattern));
	}
}


bool SideFileExists(const char* suffix)
{
	return std::filesystem::exists(MimeDatabase::DefaultPath() + suffix);
}

// The flushes of one write in another process (mime_helper count-flushes),
// by what the process finds: alone, it folds its log into the file as it
// closes (the log with its folder entry, then the file); beside an open
// connection it leaves the log to the last one. The header of an empty log
// is never flushed on its own, the header that restarts a log over frames
// already folded in always is.
TEST_F(MimeProcessTest, AWriteFlushesOnlyWhatKeepsTheFileSound)
{
	const struct {
		const char* name;
		bool besideAnOpenConnection;
		bool logFoldedBefore;
		const char* flushes;
	} kCases[] = {
		{"alone", false, false, "log 1 file 1 folder 1 other 0\n"},
		{"beside a reader, the log empty", true, false, "log 0 file 0 folder 0 other 0\n"},
		{"beside a reader, the log folded in", true, true, "log 1 file 0 folder 1 other 0\n"},
	};
	const char kType[] = "text/x-flushed";
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		SetUp();
		ASSERT_EQ(0, RunHelper({"install", kType}));
		ASSERT_FALSE(SideFileExists("-wal")) << "the installing writer left its log";
		std::unique_ptr<RawDatabase> open;
		if (test.besideAnOpenConnection) {
			open = std::make_unique<RawDatabase>();
			ASSERT_EQ(1, open->Integer("SELECT COUNT(*) FROM types"));
		}
		if (test.logFoldedBefore) {
			ASSERT_TRUE(open->Execute("UPDATE types SET short_description = 'folded'"));
			ASSERT_TRUE(open->Execute("PRAGMA wal_checkpoint(PASSIVE)"));
		}
		lwtest::CommandResult write = lwtest::RunProgram(HelperPath(),
			{"count-flushes", "set-preferred", kType, "application/x-vnd.flushed"});
		ASSERT_EQ(0, write.exitStatus) << write.errors;
		EXPECT_EQ(test.flushes, write.output);
		EXPECT_EQ(test.besideAnOpenConnection, SideFileExists("-wal"));
		open.reset();
		char signature[B_MIME_TYPE_LENGTH];
		ASSERT_EQ(B_OK, BMimeType(kType).GetPreferredApp(signature));
		EXPECT_STREQ("application/x-vnd.flushed", signature);
	}
}


// A writer killed right after its first commit into a new log, whose
// header was never flushed: the next writer to close last folds the log,
// the killed writer's commits with it, into the file and removes the side
// files. (This process opens no connection before, so that the writer is
// the last.)
TEST_F(MimeProcessTest, ALogLeftByAKilledWriterIsFoldedInByTheNextWriter)
{
	const std::string output = lwtest::MakeTemporaryFolder("writer") + "/output";
	ChildProcess child({HelperPath(), "write-forever", "left/t"}, output);
	ASSERT_TRUE(child.Started());
	long last = -1;
	bool printed = WaitForLines(child, output, 1, &last);
	kill(child.Id(), SIGKILL);
	ASSERT_TRUE(child.WaitForExit());
	ASSERT_TRUE(printed) << "the writer stopped before it was killed";
	ASSERT_TRUE(SideFileExists("-wal")) << "the killed writer's log is gone";

	lwtest::CommandResult write = lwtest::RunProgram(HelperPath(),
		{"count-flushes", "set-preferred", "left/t0", "application/x-vnd.next"});
	ASSERT_EQ(0, write.exitStatus) << write.errors;
	EXPECT_EQ("log 1 file 1 folder 1 other 0\n", write.output)
		<< "the log that was left is folded in with one flush of each";
	EXPECT_FALSE(SideFileExists("-wal"));
	EXPECT_FALSE(SideFileExists("-shm"));
	RawDatabase raw;
	EXPECT_EQ("ok", raw.Text("PRAGMA integrity_check"));
	EXPECT_GE(raw.Integer("SELECT COUNT(*) FROM types WHERE supertype = 'left'"), last + 1);
	EXPECT_EQ("d0", raw.Text("SELECT long_description FROM types WHERE name = 'left/t0'"));
	EXPECT_EQ("application/x-vnd.next", raw.Text("SELECT signature FROM preferred_apps"));
}


// A process that watches, as the program does: when it has written, its
// watcher folds the log into the file once idle (one flush of the log with
// its folder entry, one of the file) and empties the log, and the process
// ends without a flush: its change is in the file itself, and the
// watcher's withdrawal begins a new log in the emptied file, whose header
// needs none. A process that only watched flushes nothing at all.
TEST_F(MimeProcessTest, AWatchingWriterIsFoldedInAtIdleAndEndsWithoutAFlush)
{
	const struct {
		const char* signature;
		const char* flushes;	// at idle, then at the end
		const char* inTheFile;
	} kCases[] = {
		{"application/x-vnd.folded",
			"log 1 file 1 folder 1 other 0\nlog 1 file 1 folder 1 other 0\n",
			"application/x-vnd.folded"},
		{"--none", "log 0 file 0 folder 0 other 0\nlog 0 file 0 folder 0 other 0\n", ""},
	};
	const char kType[] = "text/x-folded";
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.signature);
		SetUp();
		ASSERT_EQ(0, RunHelper({"install", kType}));
		lwtest::CommandResult run = lwtest::RunProgram(HelperPath(),
			{"count-flushes", "write-watching", kType, test.signature});
		ASSERT_EQ(0, run.exitStatus) << run.errors;
		EXPECT_EQ(test.flushes, run.output);

		// The file, read without its log.
		sqlite3* file = nullptr;
		ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(("file:" + MimeDatabase::DefaultPath()
			+ "?immutable=1").c_str(), &file, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
			nullptr));
		sqlite3_stmt* query = nullptr;
		ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(file,
			"SELECT group_concat(signature) FROM preferred_apps", -1, &query, nullptr));
		ASSERT_EQ(SQLITE_ROW, sqlite3_step(query));
		const unsigned char* signatures = sqlite3_column_text(query, 0);
		EXPECT_STREQ(test.inTheFile,
			signatures != nullptr ? reinterpret_cast<const char*>(signatures) : "");
		sqlite3_finalize(query);
		sqlite3_close(file);
	}
}


// A file that is not a database, or a database with damaged pages: every
// call answers an error, nothing crashes, and the file stays as it was.
TEST_F(MimeProcessTest, ADamagedFileGivesErrorsAndIsLeftAlone)
{
	std::string path;
	const struct {
		const char* damage;
		std::function<void()> make;
	} kDamages[] = {
		{"text instead of a database", [&] {
			std::filesystem::create_directories(std::filesystem::path(path).parent_path());
			WriteFile(path, std::string("not a database, but the user's notes\n", 37) +
				std::string(5000, 'z'));
		}},
		{"a database with overwritten pages", [&] {
			ASSERT_EQ(0, RunHelper({"write-many", "text/t", "400"}));
			std::string contents = ReadFile(path);
			ASSERT_GT(contents.size(), 8192u);
			for (size_t i = 4096; i < contents.size(); i += 97)
				contents[i] = static_cast<char>(i * 31);
			WriteFile(path, contents);
		}},
	};
	for (const auto& damage : kDamages) {
		SCOPED_TRACE(damage.damage);
		SetUp();
		path = MimeDatabase::DefaultPath();
		damage.make();
		const std::string before = ReadFile(path);

		BMimeType mime("text/plain");
		NoticeLooper* looper = new NoticeLooper;
		looper->Run();
		char buffer[B_MIME_TYPE_LENGTH];
		entry_ref ref;
		BMessage message;
		int call = 0;
		for (status_t status : {mime.Install(), mime.SetLongDescription("x"),
				mime.SetPreferredApp("application/x-a"), mime.SetAppHint(nullptr),
				mime.GetLongDescription(buffer), mime.GetPreferredApp(buffer),
				mime.GetAppHint(&ref), mime.GetSupportingApps(&message), mime.Delete(),
				BMimeType::GetInstalledTypes(&message),
				BMimeType::GetInstalledTypes("text", &message),
				BMimeType::StartWatching(BMessenger(nullptr, looper))}) {
			EXPECT_TRUE(status == B_BAD_DATA || status == B_IO_ERROR)
				<< "call " << call << ": " << status_text(status);
			call++;
		}
		EXPECT_FALSE(mime.IsInstalled());
		EXPECT_TRUE(message.IsEmpty());
		EXPECT_EQ(before, ReadFile(path)) << "the damaged file was changed";
		looper->Lock();
		looper->Quit();
	}
}

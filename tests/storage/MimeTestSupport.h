// What the type database tests share: a fixture that gives every test a
// database of its own, a looper that collects change notices, the helper
// program that changes the database from another process, and a direct look
// at the SQLite file for checks that the public calls cannot make.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <poll.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <AppDefs.h>
#include <Looper.h>
#include <Message.h>
#include <MimeDatabase.h>
#include <MimeType.h>

#include "ChildProcess.h"
#include "TestEnvironment.h"

namespace mimetest {

// Every test starts with an empty database: XDG_DATA_HOME points at a new
// folder below the process's temporary home, and child processes inherit it.
class DatabaseTest : public testing::Test {
protected:
	void SetUp() override
	{
		fDataHome = lwtest::MakeTemporaryFolder("data");
		setenv("XDG_DATA_HOME", fDataHome.c_str(), 1);
	}

	std::string fDataHome;
};

struct Notice {
	int32 which;
	std::string type;
	std::string extraType;
	bool hasExtraType;
};

// A looper that keeps every B_META_MIME_CHANGED message it receives.
class NoticeLooper : public BLooper {
public:
	NoticeLooper() : BLooper("notices") {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == kDrained) {
			std::lock_guard<std::mutex> lock(fLock);
			fDrained = true;
			fChanged.notify_all();
			return;
		}
		if (message->what != B_META_MIME_CHANGED) {
			BLooper::MessageReceived(message);
			return;
		}
		Notice notice{-1, "", "", false};
		message->FindInt32("be:which", &notice.which);
		const char* text;
		if (message->FindString("be:type", &text) == B_OK)
			notice.type = text;
		if (message->FindString("be:extra_type", &text) == B_OK) {
			notice.extraType = text;
			notice.hasExtraType = true;
		}
		std::lock_guard<std::mutex> lock(fLock);
		fNotices.push_back(notice);
		fChanged.notify_all();
	}

	// True once count notices have arrived, false at the deadline.
	bool WaitFor(size_t count, int seconds = 20)
	{
		std::unique_lock<std::mutex> lock(fLock);
		return fChanged.wait_for(lock, std::chrono::seconds(seconds),
			[&]() { return fNotices.size() >= count; });
	}

	// True once every message queued before this call has been handled
	// (the queue is FIFO), false at the deadline.
	bool Drain(int seconds = 20)
	{
		{
			std::lock_guard<std::mutex> lock(fLock);
			fDrained = false;
		}
		if (PostMessage(kDrained) != B_OK)
			return false;
		std::unique_lock<std::mutex> lock(fLock);
		return fChanged.wait_for(lock, std::chrono::seconds(seconds), [&]() { return fDrained; });
	}

	std::vector<Notice> Notices()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fNotices;
	}

private:
	static const uint32 kDrained = 'drnd';

	std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<Notice> fNotices;
	bool fDrained = false;
};

inline std::string HelperPath()
{
	return lwtest::BuildDirectory() + "/tests/storage/helpers/mime_helper";
}

// Runs the helper to its end: its exit status, -1 when it did not exit.
inline int RunHelper(const std::vector<std::string>& arguments)
{
	return lwtest::RunProgram(HelperPath(), arguments).exitStatus;
}

// Reads a descriptor until it closes or the deadline passes, then closes it.
inline std::string ReadUntilClosed(int descriptor, int seconds = 20)
{
	std::string text;
	char buffer[4096];
	bigtime_t deadline = system_time() + seconds * 1000000LL;
	for (;;) {
		int left = (int)((deadline - system_time()) / 1000);
		pollfd wait{descriptor, POLLIN, 0};
		if (left <= 0 || poll(&wait, 1, left) <= 0)
			break;
		ssize_t got = read(descriptor, buffer, sizeof(buffer));
		if (got <= 0)
			break;
		text.append(buffer, got);
	}
	close(descriptor);
	return text;
}

// A direct connection to this test's database file, for checks and for
// planting what the public calls would refuse.
class RawDatabase {
public:
	RawDatabase()
		:
		fHandle(nullptr)
	{
		sqlite3_open(MimeDatabase::DefaultPath().c_str(), &fHandle);
		sqlite3_busy_timeout(fHandle, 10000);
	}
	~RawDatabase() { sqlite3_close(fHandle); }

	bool Execute(const std::string& sql)
	{
		return sqlite3_exec(fHandle, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
	}

	// The first column of the first row, or "" and -1 when there is none.
	std::string Text(const std::string& sql)
	{
		sqlite3_stmt* statement = nullptr;
		std::string text;
		if (sqlite3_prepare_v2(fHandle, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK
			&& sqlite3_step(statement) == SQLITE_ROW) {
			const unsigned char* value = sqlite3_column_text(statement, 0);
			text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
		}
		sqlite3_finalize(statement);
		return text;
	}

	int64 Integer(const std::string& sql)
	{
		std::string text = Text(sql);
		return text.empty() ? -1 : std::stoll(text);
	}

private:
	sqlite3* fHandle;
};

// The signatures of the applications that support a type, in the order
// GetSupportingApps gives them.
inline std::vector<std::string> Supporting(const char* type)
{
	BMessage message;
	BMimeType(type).GetSupportingApps(&message);
	std::vector<std::string> signatures;
	const char* signature;
	for (int32 i = 0; message.FindString("applications", i, &signature) == B_OK; i++)
		signatures.push_back(signature);
	return signatures;
}

}	// namespace mimetest

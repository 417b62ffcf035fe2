// MimeWatcher: the one thread per process that follows the type database's
// change journal and posts each new row, in journal order, as a
// B_META_MIME_CHANGED message to every registered target.
//
// The thread starts with the first target and ends when the last one leaves
// (or is found gone) and at exit. It wakes on inotify events of the
// database's folder (every commit writes the WAL file), and on a short
// timeout as a safety net, then reads the rows past the last one it
// delivered through a connection of its own. Each target remembers the
// journal's end at the moment it was added, so it receives every change
// committed after Add returned and nothing older. Delivery happens under the
// targets lock, so once Remove returns nothing more reaches that target.
// The thread's read position is recorded in the database, so other
// processes never prune rows it has yet to read.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "Messenger.h"
#include "MimeDatabase.h"

class MimeWatcher {
public:
	static MimeWatcher& Default();
	~MimeWatcher();

	// B_OK also when the target is already registered (it is kept once).
	status_t Add(const BMessenger& target);
	// B_BAD_VALUE when the target is not registered.
	status_t Remove(const BMessenger& target);

	int32 CountTargets();

private:
	struct Target {
		BMessenger messenger;
		int64 after;	// the journal's end when it was added
	};

	MimeWatcher();
	status_t StartThread();
	void StopThread();
	void Run();
	// False once no target is left, and the thread is to end.
	bool DeliverNew(bool idle);
	void Post(int64 id, int32 which, const char* type, const char* extraType);
	void RecordPosition();
	void ForgetReader();

	std::mutex fLifecycleLock;	// serialises Add and Remove, thread start and join
	std::mutex fTargetsLock;	// the targets, the position and fReader
	std::vector<Target> fTargets;
	std::thread fThread;
	bool fRunning;	// under fTargetsLock
	std::atomic<bool> fStop;
	int fInotify;
	int fWake;
	MimeDatabase fReader;
	int64 fPosition;	// the last journal row delivered
	int64 fRecordedPosition;
	int64 fToken;
};

// MimeWatcher: the one thread per process that follows the type database's
// change journal and posts each new row, in journal order, as a
// B_META_MIME_CHANGED message to every registered target.
//
// The thread starts with the first target and ends when the last one leaves
// (or is found gone) and at exit. Its EventLoop wakes on inotify events of
// the database's folder (every commit writes the WAL file), and on a timer
// as a safety net, then reads the rows past the last one it delivered
// through a connection of its own. Each target remembers the journal's end
// at the moment it was added, so it receives every change committed after
// Add returned and nothing older. Notices are sent outside the targets lock,
// to a copy of the targets taken with each batch of rows, so a target that
// is slow to take them (a remote application that stopped reading) holds up
// no Add or Remove of others. Before each send the thread checks, under the
// lock, that the target is still there and marks it as being sent to;
// Remove waits for that send to end, so once Remove returns nothing more
// reaches that target. The thread's read position is recorded in the
// database, so other processes never prune rows it has yet to read; where
// nothing can be written it reads all the same and records the position
// once it can. The same loop follows the desktop's folders (DesktopWatch),
// so that the desktop's applications installed or removed meanwhile reach
// the targets as the notices of the changes that the watch makes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DesktopWatch.h"
#include "EventLoop.h"
#include "LastCloser.h"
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
		uint64 serial;	// names this registration, never reused
	};

	MimeWatcher();
	status_t StartThread();
	void StopThread();
	void Run();
	// Reads what the inotify events say is new, as DeliverNew.
	void HandleFolderEvents();
	// False once no target is left, and the thread is to end.
	bool DeliverNew(bool idle);
	void Post(int64 id, int32 which, const char* type, const char* extraType,
		const std::vector<Target>& targets);
	// False when the target was removed meanwhile (or the thread stops).
	bool BeginSend(uint64 serial);
	void EndSend(uint64 serial, bool targetGone);
	void ReopenIfReadOnly();
	void RecordPosition();
	void ForgetReader();

	std::mutex fLifecycleLock;	// serialises Add and Remove, thread start and join
	std::mutex fTargetsLock;	// the targets, the position, fReader and fSendingTo
	std::condition_variable fSendEnded;
	std::vector<Target> fTargets;
	uint64 fNextSerial;
	uint64 fSendingTo;	// the serial of the target a notice is on its way to, or 0
	std::thread fThread;
	bool fRunning;	// under fTargetsLock
	std::atomic<bool> fStop;
	std::unique_ptr<EventLoop> fLoop;	// the thread's, from start to join
	std::unique_ptr<DesktopWatch> fDesktopWatch;	// on fLoop, for as long
	int fInotify;
	int fFolderWatch;	// fInotify's watch of the database's folder
	LastCloser fCloser;	// holds the thread's inotify instances from its end to StopThread
	bool fFolderChanged;	// the thread's: an inotify event since the last tick
	MimeDatabase fReader;
	std::string fPath;	// of the database the thread follows
	int64 fPosition;	// the last journal row delivered
	int64 fRecordedPosition;	// kNotRecorded until recorded
	int64 fToken;
};

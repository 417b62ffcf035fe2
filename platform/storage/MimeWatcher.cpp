// The watcher thread: waking on the database folder, reading new journal
// rows, posting notices, and recording how far it has read.
#include "MimeWatcher.h"

#include <algorithm>
#include <filesystem>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "AppDefs.h"

namespace {

// How often the thread looks at the journal when no inotify event came:
// a safety net for missed events and file systems without inotify.
const int kSafetyIntervalMs = 500;
const int64 kRowsPerRead = 512;
// The recorded position lags the real one by at most this many rows while
// notices flow; it catches up whenever the thread is idle.
const int64 kRecordInterval = 1024;
const bigtime_t kPostTimeout = 500000;

}	// namespace


MimeWatcher&
MimeWatcher::Default()
{
	static MimeWatcher sWatcher;
	return sWatcher;
}


MimeWatcher::MimeWatcher()
	:
	fRunning(false),
	fStop(false),
	fInotify(-1),
	fWake(-1),
	fPosition(0),
	fRecordedPosition(0),
	fToken(0)
{
}


MimeWatcher::~MimeWatcher()
{
	std::lock_guard<std::mutex> lifecycle(fLifecycleLock);
	StopThread();
}


status_t
MimeWatcher::Add(const BMessenger& target)
{
	if (!target.IsValid())
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> lifecycle(fLifecycleLock);
	std::unique_lock<std::mutex> targets(fTargetsLock);
	for (const Target& existing : fTargets) {
		if (existing.messenger == target)
			return B_OK;
	}
	if (!fRunning) {
		targets.unlock();
		StopThread();
		status_t status = StartThread();
		if (status != B_OK)
			return status;
		targets.lock();
	}
	// Read under the targets lock: the thread is not between reading rows
	// and posting them, so every row past this end reaches the new target.
	int64 end = 0;
	status_t status = fReader.Transact(false, [this, &end]() { return fReader.LastChange(&end); });
	if (status != B_OK)
		return status;
	fTargets.push_back(Target{target, end});
	return B_OK;
}


status_t
MimeWatcher::Remove(const BMessenger& target)
{
	std::lock_guard<std::mutex> lifecycle(fLifecycleLock);
	bool empty;
	{
		std::lock_guard<std::mutex> targets(fTargetsLock);
		auto found = std::find_if(fTargets.begin(), fTargets.end(),
			[&target](const Target& existing) { return existing.messenger == target; });
		if (found == fTargets.end())
			return B_BAD_VALUE;
		fTargets.erase(found);
		empty = fTargets.empty();
	}
	if (empty)
		StopThread();
	return B_OK;
}


int32
MimeWatcher::CountTargets()
{
	std::lock_guard<std::mutex> targets(fTargetsLock);
	return (int32)fTargets.size();
}


status_t
MimeWatcher::StartThread()
{
	std::string path = MimeDatabase::DefaultPath();
	if (path.empty())
		return B_ENTRY_NOT_FOUND;
	status_t status = fReader.Open(path);
	if (status != B_OK)
		return status;

	static int64 sNextToken = 1;
	fToken = sNextToken++;
	status = fReader.Transact(true, [this]() {
		status_t status = fReader.LastChange(&fPosition);
		return status != B_OK ? status : fReader.AddReader(fToken, fPosition);
	});
	if (status != B_OK) {
		fReader.Close();
		return status;
	}
	fRecordedPosition = fPosition;

	// Without inotify the safety interval alone keeps notices flowing.
	fInotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
	if (fInotify >= 0) {
		std::string folder = std::filesystem::path(path).parent_path().string();
		inotify_add_watch(fInotify, folder.c_str(),
			IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_DELETE);
	}
	fWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
	fStop = false;
	fRunning = true;
	fThread = std::thread(&MimeWatcher::Run, this);
	return B_OK;
}


void
MimeWatcher::StopThread()
{
	if (fThread.joinable()) {
		fStop = true;
		uint64 one = 1;
		if (fWake >= 0 && write(fWake, &one, sizeof(one)) < 0) {
			// The eventfd counter cannot overflow from one write; the
			// safety interval wakes the thread in any case.
		}
		fThread.join();
	}
	if (fInotify >= 0)
		close(fInotify);
	if (fWake >= 0)
		close(fWake);
	fInotify = -1;
	fWake = -1;
	std::lock_guard<std::mutex> targets(fTargetsLock);
	fRunning = false;
	fReader.Close();
}


void
MimeWatcher::Run()
{
	while (!fStop) {
		pollfd waits[2] = {{fWake, POLLIN, 0}, {fInotify, POLLIN, 0}};
		int ready = poll(waits, fInotify >= 0 ? 2 : 1, kSafetyIntervalMs);
		char events[4096];
		while (fInotify >= 0 && read(fInotify, events, sizeof(events)) > 0) {
		}
		if (fStop)
			break;
		if (!DeliverNew(ready == 0))
			return;
	}
	std::lock_guard<std::mutex> targets(fTargetsLock);
	ForgetReader();
}


bool
MimeWatcher::DeliverNew(bool idle)
{
	std::lock_guard<std::mutex> targets(fTargetsLock);
	for (;;) {
		std::vector<MimeDatabase::Change> changes;
		status_t status = fReader.Transact(false, [this, &changes]() {
			return fReader.ReadChanges(fPosition, kRowsPerRead, &changes);
		});
		// A failed read is tried again at the next wake-up.
		if (status != B_OK)
			break;
		for (const MimeDatabase::Change& change : changes) {
			Post(change.id, change.which, change.type.c_str(),
				change.hasExtraType ? change.extraType.c_str() : nullptr);
			fPosition = change.id;
		}
		if ((int64)changes.size() < kRowsPerRead)
			break;
	}
	if (fPosition - fRecordedPosition >= kRecordInterval
		|| (idle && fPosition != fRecordedPosition))
		RecordPosition();
	if (!fTargets.empty())
		return true;
	ForgetReader();
	fRunning = false;
	return false;
}


void
MimeWatcher::Post(int64 id, int32 which, const char* type, const char* extraType)
{
	BMessage notice(B_META_MIME_CHANGED);
	notice.AddInt32("be:which", which);
	notice.AddString("be:type", type);
	if (extraType != nullptr)
		notice.AddString("be:extra_type", extraType);
	for (auto target = fTargets.begin(); target != fTargets.end();) {
		if (target->after >= id) {
			target++;
			continue;
		}
		status_t status = target->messenger.SendMessage(&notice, nullptr, kPostTimeout);
		if (status == B_BAD_PORT_ID || status == B_BAD_HANDLER)
			target = fTargets.erase(target);
		else
			target++;
	}
}


void
MimeWatcher::RecordPosition()
{
	status_t status = fReader.Transact(true, [this]() {
		return fReader.MoveReader(fToken, fPosition);
	});
	if (status == B_OK)
		fRecordedPosition = fPosition;
}


void
MimeWatcher::ForgetReader()
{
	fReader.Transact(true, [this]() { return fReader.RemoveReader(fToken); });
}

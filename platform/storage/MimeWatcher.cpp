// The watcher thread: waking on the database folder, reading new journal
// rows, posting notices, and recording how far it has read.
#include "MimeWatcher.h"

#include <algorithm>
#include <filesystem>
#include <sys/inotify.h>
#include <unistd.h>

#include "AppDefs.h"
#include "CheckStamp.h"

namespace {

// How often the thread looks at the journal whatever inotify says: a
// safety net for missed events and file systems without inotify. A tick
// with no event since the one before finds the thread idle.
const bigtime_t kSafetyInterval = 500000;
const int64 kRowsPerRead = 512;
// The recorded position lags the real one by at most this many rows while
// notices flow; it catches up whenever the thread is idle.
const int64 kRecordInterval = 1024;
const bigtime_t kPostTimeout = 500000;
// The recorded position before the thread has managed to record one.
const int64 kNotRecorded = -1;

}	// namespace

MimeWatcher& MimeWatcher::Default()
{
	static MimeWatcher sWatcher;
	return sWatcher;
}

MimeWatcher::MimeWatcher()
	:
	fNextSerial(1),
	fSendingTo(0),
	fRunning(false),
	fStop(false),
	fInotify(-1),
	fFolderWatch(-1),
	fFolderChanged(false),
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

status_t MimeWatcher::Add(const BMessenger& target)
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
	fTargets.push_back(Target{target, end, fNextSerial++});
	return B_OK;
}

status_t MimeWatcher::Remove(const BMessenger& target)
{
	{
		std::unique_lock<std::mutex> targets(fTargetsLock);
		auto found = std::find_if(fTargets.begin(), fTargets.end(),
			[&target](const Target& existing) { return existing.messenger == target; });
		if (found == fTargets.end())
			return B_BAD_VALUE;
		uint64 serial = found->serial;
		fTargets.erase(found);
		// A notice on its way to it still arrives; none after this.
		fSendEnded.wait(targets, [this, serial] { return fSendingTo != serial; });
	}
	// Whether the last target has gone is decided with Add shut out, so that
	// the thread never stops under a target that has just come.
	std::lock_guard<std::mutex> lifecycle(fLifecycleLock);
	bool empty;
	{
		std::lock_guard<std::mutex> targets(fTargetsLock);
		empty = fTargets.empty();
	}
	if (empty)
		StopThread();
	return B_OK;
}

int32 MimeWatcher::CountTargets()
{
	std::lock_guard<std::mutex> targets(fTargetsLock);
	return (int32)fTargets.size();
}

status_t MimeWatcher::StartThread()
{
	std::string path = MimeDatabase::DefaultPath();
	if (path.empty())
		return B_ENTRY_NOT_FOUND;
	auto loop = std::make_unique<EventLoop>();
	if (loop->InitCheck() != B_OK)
		return loop->InitCheck();
	status_t status = fReader.Open(path);
	if (status != B_OK)
		return status;
	status = fReader.Transact(false, [this]() { return fReader.LastChange(&fPosition); });
	if (status != B_OK) {
		fReader.Close();
		return status;
	}
	fPath = path;

	// Where nothing can be written the thread starts all the same, and
	// records its position as soon as it can write: until then nobody can,
	// and so nobody prunes.
	static int64 sNextToken = 1;
	fToken = sNextToken++;
	fRecordedPosition = kNotRecorded;
	RecordPosition();

	// Without inotify the safety interval alone keeps notices flowing.
	fInotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
	if (fInotify >= 0) {
		std::string folder = std::filesystem::path(path).parent_path().string();
		fFolderWatch = inotify_add_watch(fInotify, folder.c_str(),
			IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_DELETE);
		loop->AddWatcher(fInotify, [this] { HandleFolderEvents(); });
	}
	// Without inotify the desktop's applications follow the desktop at each
	// process's first call that lists types or applications only.
	auto desktop = std::make_unique<DesktopWatch>(*loop);
	desktop->Start(path);
	loop->AddTimer(kSafetyInterval, [this] {
		bool idle = !fFolderChanged;
		fFolderChanged = false;
		ReopenIfReadOnly();
		if (!DeliverNew(idle))
			fLoop->Quit();
	});
	fLoop = std::move(loop);
	fDesktopWatch = std::move(desktop);
	fFolderChanged = false;
	fStop = false;
	fRunning = true;
	fThread = std::thread(&MimeWatcher::Run, this);
	return B_OK;
}

void MimeWatcher::StopThread()
{
	if (fThread.joinable()) {
		fStop = true;
		fLoop->Quit();
		fThread.join();
	}
	// The thread left copies of both inotify instances to a helper as it
	// ended, so neither close here is the final one, which would wait for
	// the kernel's teardown; a program's end waited for it. Where no helper
	// could be had, both instances' watches go before either instance is
	// closed, so that the kernel frees them all in one grace period (see
	// DesktopWatch::RemoveWatches).
	if (fDesktopWatch)
		fDesktopWatch->RemoveWatches();
	if (fFolderWatch >= 0)
		inotify_rm_watch(fInotify, fFolderWatch);
	fFolderWatch = -1;
	fDesktopWatch.reset();
	fLoop.reset();
	if (fInotify >= 0)
		close(fInotify);
	fInotify = -1;
	fCloser.Release();
	std::lock_guard<std::mutex> targets(fTargetsLock);
	fRunning = false;
	fReader.Close();
}

void MimeWatcher::Run()
{
	fLoop->Run();
	{
		std::lock_guard<std::mutex> targets(fTargetsLock);
		// Still running: StopThread ended the loop, not DeliverNew finding
		// no target left, so the read position is still recorded.
		if (fRunning)
			ForgetReader();
	}
	// Last, as it leaves this thread with no descriptor but these.
	fCloser.TakeCopies({fInotify, fDesktopWatch->Descriptor()});
}

// A reader opened read-only, where nothing could be written, sees the
// database as it was when opened and cannot record its position: each tick
// tries again to open it for writing. Folder events do not, as the attempt
// itself touches the database's side files and would wake the thread again.
void MimeWatcher::ReopenIfReadOnly()
{
	std::lock_guard<std::mutex> guard(fTargetsLock);
	if (fReader.IsOpen() && !fReader.IsReadOnly())
		return;
	fReader.Open(fPath);
	if (fRecordedPosition == kNotRecorded)
		RecordPosition();
}

void MimeWatcher::HandleFolderEvents()
{
	char events[4096];
	while (read(fInotify, events, sizeof(events)) > 0) {
	}
	fFolderChanged = true;
	if (!DeliverNew(false))
		fLoop->Quit();
}

bool MimeWatcher::DeliverNew(bool idle)
{
	for (;;) {
		std::vector<MimeDatabase::Change> changes;
		std::vector<Target> targets;
		{
			std::lock_guard<std::mutex> guard(fTargetsLock);
			status_t status = fReader.Transact(false, [this, &changes]() {
				return fReader.ReadChanges(fPosition, kRowsPerRead, &changes);
			});
			// A failed read is tried again at the next wake-up.
			if (status != B_OK || changes.empty())
				break;
			// Whoever is added from here on gets none of these rows: Add
			// reads the journal's end after them.
			targets = fTargets;
		}
		for (const MimeDatabase::Change& change : changes) {
			Post(change.id, change.which, change.type.c_str(),
				change.hasExtraType ? change.extraType.c_str() : nullptr, targets);
		}
		{
			std::lock_guard<std::mutex> guard(fTargetsLock);
			fPosition = changes.back().id;
		}
		if ((int64)changes.size() < kRowsPerRead)
			break;
	}
	std::lock_guard<std::mutex> guard(fTargetsLock);
	if (fPosition - fRecordedPosition >= kRecordInterval
		|| (idle && fPosition != fRecordedPosition))
		RecordPosition();
	// At idle the log is folded into the file here, with its flushes, so
	// that this process's connections close without a checkpoint of their
	// own: a program ends without waiting for the disk.
	if (idle) {
		fReader.Checkpoint();
		CheckStamp::Settle(fPath);
	}
	if (!fTargets.empty())
		return true;
	ForgetReader();
	fRunning = false;
	return false;
}

void MimeWatcher::Post(int64 id, int32 which, const char* type, const char* extraType,
	const std::vector<Target>& targets)
{
	BMessage notice(B_META_MIME_CHANGED);
	notice.AddInt32("be:which", which);
	notice.AddString("be:type", type);
	if (extraType != nullptr)
		notice.AddString("be:extra_type", extraType);
	for (const Target& target : targets) {
		if (target.after >= id || !BeginSend(target.serial))
			continue;
		status_t status = target.messenger.SendMessage(&notice, nullptr, kPostTimeout);
		EndSend(target.serial, status == B_BAD_PORT_ID || status == B_BAD_HANDLER);
	}
}

bool MimeWatcher::BeginSend(uint64 serial)
{
	std::lock_guard<std::mutex> guard(fTargetsLock);
	// Stopping: what is left of the batch is for nobody.
	if (fStop)
		return false;
	bool registered = std::any_of(fTargets.begin(), fTargets.end(),
		[serial](const Target& target) { return target.serial == serial; });
	if (registered)
		fSendingTo = serial;
	return registered;
}

void MimeWatcher::EndSend(uint64 serial, bool targetGone)
{
	std::lock_guard<std::mutex> guard(fTargetsLock);
	fSendingTo = 0;
	if (targetGone) {
		std::erase_if(fTargets, [serial](const Target& target) { return target.serial == serial; });
	}
	fSendEnded.notify_all();
}

void MimeWatcher::RecordPosition()
{
	status_t status = fReader.Transact(true, [this]() {
		return fReader.RecordReader(fToken, fPosition);
	});
	if (status == B_OK)
		fRecordedPosition = fPosition;
}

void MimeWatcher::ForgetReader()
{
	fReader.Transact(true, [this]() { return fReader.RemoveReader(fToken); });
}

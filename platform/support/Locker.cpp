// BLocker: owner thread and nesting count guarded by a mutex, with a
// condition variable for the threads that wait. fOwner is atomic so that
// IsLocked and LockingThread can be asked without taking the mutex.
#include "Locker.h"

#include <chrono>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const thread_id kNoOwner = -1;

// Waits longer than this are waits without end; it keeps the deadline that
// the clock computes from overflowing.
const bigtime_t kLongestWait = (bigtime_t)365 * 24 * 3600 * 1000000;

}	// namespace

namespace {

// The kernel's id of the calling thread, asked once per thread. A forked
// child is the same thread under a new id, so the cache is dropped there.
thread_local thread_id tCurrentThread = 0;

void ForgetThreadAfterFork()
{
	tCurrentThread = 0;
}

}	// namespace

thread_id find_thread(const char* name)
{
	// Only the calling thread can be found; names are not kept.
	if (name != nullptr)
		return B_NAME_NOT_FOUND;
	if (tCurrentThread == 0) {
		static const bool sWatchingForks = pthread_atfork(nullptr, nullptr, ForgetThreadAfterFork) == 0;
		(void)sWatchingForks;
		tCurrentThread = (thread_id)syscall(SYS_gettid);
	}
	return tCurrentThread;
}

BLocker::BLocker() : BLocker("some BLocker")
{
}

BLocker::BLocker(const char* name) : fName(name), fOwner(kNoOwner), fCount(0)
{
}

BLocker::~BLocker() = default;

bool BLocker::Lock()
{
	return LockWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BLocker::LockWithTimeout(bigtime_t timeout)
{
	thread_id self = find_thread(nullptr);
	std::unique_lock<std::mutex> guard(fMutex);
	if (fOwner.load() == self) {
		fCount++;
		return B_OK;
	}
	auto isFree = [this] { return fOwner.load() == kNoOwner; };
	if (timeout > kLongestWait) {
		fReleased.wait(guard, isFree);
	} else if (timeout <= 0) {
		if (!isFree())
			return B_WOULD_BLOCK;
	} else if (!fReleased.wait_for(guard, std::chrono::microseconds(timeout), isFree)) {
		return B_TIMED_OUT;
	}
	fOwner.store(self);
	fCount = 1;
	return B_OK;
}

void BLocker::Unlock()
{
	std::lock_guard<std::mutex> guard(fMutex);
	// An unlock by a thread that does not hold the lock is ignored rather
	// than allowed to release another thread's hold.
	if (fOwner.load() != find_thread(nullptr))
		return;
	if (--fCount > 0)
		return;
	fOwner.store(kNoOwner);
	fReleased.notify_one();
}

bool BLocker::IsLocked() const
{
	return fOwner.load() == find_thread(nullptr);
}

thread_id BLocker::LockingThread() const
{
	thread_id owner = fOwner.load();
	return owner == kNoOwner ? B_ERROR : owner;
}

int32 BLocker::CountLocks() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fCount;
}

const char* BLocker::Name() const
{
	return fName;
}

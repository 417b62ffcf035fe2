// BLocker: a recursive lock. The thread that holds it may lock it again; it
// is released when every Lock has been matched by an Unlock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "SupportDefs.h"

class BLocker {
public:
	BLocker();
	BLocker(const char* name);
	~BLocker();

	bool Lock();
	status_t LockWithTimeout(bigtime_t timeout);
	void Unlock();

	bool IsLocked() const;	// held by the calling thread
	thread_id LockingThread() const;
	int32 CountLocks() const;
	const char* Name() const;

private:
	const char* fName;
	mutable std::mutex fMutex;
	std::condition_variable fReleased;
	std::atomic<thread_id> fOwner;
	int32 fCount;
};

// The calling thread's id, as the kits report it (the kernel's thread id).
thread_id find_thread(const char* name);

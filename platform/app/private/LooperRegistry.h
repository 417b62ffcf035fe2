// LooperRegistry: the process-wide table from token to looper. A looper adds
// itself when it is built and removes itself first thing when it is
// destroyed; whoever holds only a token (a messenger, the roster listener)
// reaches the looper through Visit, which keeps the table locked for the
// visit, so a looper cannot be deleted under a post. Visits must not block
// on a looper's lock (the looper's own thread may be waiting for the table),
// nor unlock one. Who must wait for a looper (for its lock, for its answer
// to a quit request) waits through WaitFor, on the table's condition: a
// looper that releases its lock or leaves the table wakes the waiters.
// WaitUntil is the same wait for a test of many loopers at once (the
// headless screen's windows settling, through BLooper::WaitForLoopers).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "SupportDefs.h"

class BLooper;

// The handler token that means "the looper's preferred handler, or the
// looper itself when it has none".
const int32 kPreferredHandlerToken = -1;

class LooperRegistry {
public:
	static LooperRegistry& Default();

	void Add(BLooper* looper);
	void Remove(BLooper* looper);

	// Calls visit with the looper of the token, the table locked; false when
	// no looper has that token.
	bool Visit(int32 token, const std::function<void(BLooper*)>& visit) const;
	bool Contains(int32 token) const;

	// Calls test with the looper of the token, the table locked, until it
	// answers true (B_OK), no looper has the token (B_BAD_PORT_ID) or the
	// deadline (system_time; B_INFINITE_TIMEOUT for none) has passed
	// (B_TIMED_OUT). Between calls it waits with the table unlocked, until a
	// looper releases its lock or leaves the table. Like a visit, test must
	// not block.
	status_t WaitFor(int32 token, bigtime_t deadline, const std::function<bool(BLooper*)>& test);
	// The same for a test of no one looper: until it answers true (B_OK) or
	// the deadline has passed (B_TIMED_OUT).
	status_t WaitUntil(bigtime_t deadline, const std::function<bool()>& test);
	// Called by a looper whose lock has just been released.
	void LockReleased();

private:
	mutable std::mutex fMutex;
	std::condition_variable fChanged;
	// Threads in WaitFor; changed under fMutex. Without any, LockReleased
	// is one atomic read.
	std::atomic<int32> fWaiters{0};
	std::unordered_map<int32, BLooper*> fLoopers;
};

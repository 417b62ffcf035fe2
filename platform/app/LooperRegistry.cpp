// LooperRegistry: a mutex and a map, and a condition for WaitFor; see the
// header for the locking rule.
//
// A waiter cannot miss a wake-up: it counts itself in fWaiters and tests
// with the table locked; a looper releases its lock (or counts a handled
// message) before it reads fWaiters, and when it sees a waiter it takes the
// table before it notifies, which it can only do once the waiter sleeps or
// has not yet tested.
#include "LooperRegistry.h"

#include <algorithm>
#include <chrono>

#include "Looper.h"
#include "ReadSpan.h"

namespace {

// Waits longer than this are cut into pieces, so that the clock's arithmetic
// never overflows; waking up once a year costs nothing.
const bigtime_t kLongestWait = (bigtime_t)365 * 24 * 3600 * 1000000;

}	// namespace

LooperRegistry& LooperRegistry::Default()
{
	// Never destroyed, so that loopers and messengers that outlive main
	// (globals, detached threads) still find a valid table.
	static LooperRegistry* sRegistry = new LooperRegistry;
	return *sRegistry;
}

void LooperRegistry::Add(BLooper* looper)
{
	std::lock_guard<std::mutex> guard(fMutex);
	fLoopers[looper->Token()] = looper;
}

void LooperRegistry::Remove(BLooper* looper)
{
	std::lock_guard<std::mutex> guard(fMutex);
	fLoopers.erase(looper->Token());
	if (fWaiters.load() > 0)
		fChanged.notify_all();
}

bool LooperRegistry::Visit(int32 token, const std::function<void(BLooper*)>& visit) const
{
	std::lock_guard<std::mutex> guard(fMutex);
	auto found = fLoopers.find(token);
	if (found == fLoopers.end())
		return false;
	visit(found->second);
	return true;
}

bool LooperRegistry::Contains(int32 token) const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fLoopers.count(token) != 0;
}

status_t LooperRegistry::WaitFor(int32 token, bigtime_t deadline,
	const std::function<bool(BLooper*)>& test)
{
	bool gone = false;
	status_t status = WaitUntil(deadline, [&] {
		auto found = fLoopers.find(token);
		gone = found == fLoopers.end();
		return gone || test(found->second);
	});
	if (status != B_OK)
		return status;
	return gone ? B_BAD_PORT_ID : B_OK;
}

status_t LooperRegistry::WaitUntil(bigtime_t deadline, const std::function<bool()>& test)
{
	// What the loopers waited for do meanwhile is seen after the wait.
	ReadSpan::BeforeWait();
	std::unique_lock<std::mutex> guard(fMutex);
	fWaiters.fetch_add(1);
	status_t status = B_OK;
	while (!test()) {
		if (deadline == B_INFINITE_TIMEOUT) {
			fChanged.wait(guard);
			continue;
		}
		bigtime_t left = deadline - system_time();
		if (left <= 0) {
			status = B_TIMED_OUT;
			break;
		}
		fChanged.wait_for(guard, std::chrono::microseconds(std::min(left, kLongestWait)));
	}
	fWaiters.fetch_sub(1);
	return status;
}

void LooperRegistry::LockReleased()
{
	if (fWaiters.load() == 0)
		return;
	{
		std::lock_guard<std::mutex> guard(fMutex);
	}
	fChanged.notify_all();
}

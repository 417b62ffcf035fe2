// EventLoop: one poll() per round over the wake-up eventfd and the watched
// descriptors, with the time to the next timer as its timeout. Watchers and
// timers are shared, so that a callback which removes one (itself, say)
// never destroys the callback that is running; a removed one is marked, and
// the round skips it.
#include "EventLoop.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <sys/eventfd.h>
#include <unistd.h>

struct EventLoop::Watcher {
	int32 id;
	int descriptor;
	Callback ready;
	bool removed;
};

struct EventLoop::Timer {
	int32 id;
	bigtime_t interval;
	bigtime_t due;
	Callback fired;
	bool removed;
};

namespace {

// base + interval, saturated: the longest intervals must not overflow into
// the past.
bigtime_t Later(bigtime_t base, bigtime_t interval)
{
	return interval > B_INFINITE_TIMEOUT - base ? B_INFINITE_TIMEOUT : base + interval;
}

// Removes the entry with the id, marked so that a round that still holds it
// passes it by.
template<typename Entry>
void RemoveEntry(std::vector<std::shared_ptr<Entry>>& entries, int32 id)
{
	auto found = std::find_if(entries.begin(), entries.end(),
		[id](const std::shared_ptr<Entry>& entry) { return entry->id == id; });
	if (found == entries.end())
		return;
	(*found)->removed = true;
	entries.erase(found);
}

}	// namespace

EventLoop::EventLoop()
	:
	fWakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
	fInitStatus(fWakeFd >= 0 ? B_OK : status_from_errno(errno)),
	fNextId(1),
	fQuitting(false)
{
}

EventLoop::~EventLoop()
{
	if (fWakeFd >= 0)
		close(fWakeFd);
}

status_t EventLoop::InitCheck() const
{
	return fInitStatus;
}

int32 EventLoop::AddWatcher(int descriptor, Callback ready)
{
	if (descriptor < 0 || !ready)
		return B_BAD_VALUE;
	int32 id = fNextId++;
	fWatchers.push_back(std::make_shared<Watcher>(Watcher{id, descriptor, std::move(ready), false}));
	return id;
}

void EventLoop::RemoveWatcher(int32 id)
{
	RemoveEntry(fWatchers, id);
}

int32 EventLoop::AddTimer(bigtime_t interval, Callback fired)
{
	if (interval <= 0 || !fired)
		return B_BAD_VALUE;
	int32 id = fNextId++;
	fTimers.push_back(std::make_shared<Timer>(
		Timer{id, interval, Later(system_time(), interval), std::move(fired), false}));
	return id;
}

void EventLoop::RemoveTimer(int32 id)
{
	RemoveEntry(fTimers, id);
}

void EventLoop::SetWakeHandler(Callback woken)
{
	fWakeHandler = std::move(woken);
}

status_t EventLoop::Run()
{
	if (fInitStatus != B_OK)
		return fInitStatus;
	std::vector<std::shared_ptr<Watcher>> ready;
	while (!fQuitting.load()) {
		fPollSet.clear();
		fPollSet.push_back(pollfd{fWakeFd, POLLIN, 0});
		for (const std::shared_ptr<Watcher>& watcher : fWatchers)
			fPollSet.push_back(pollfd{watcher->descriptor, POLLIN, 0});
		if (poll(fPollSet.data(), fPollSet.size(), PollTimeout()) < 0) {
			if (errno == EINTR)
				continue;
			return status_from_errno(errno);
		}
		// Taken before any callback runs: callbacks change fWatchers.
		ready.clear();
		for (size_t i = 1; i < fPollSet.size(); i++) {
			if (fPollSet[i].revents != 0)
				ready.push_back(fWatchers[i - 1]);
		}
		if (fPollSet[0].revents != 0)
			HandleWakeUp();
		RunReadyWatchers(ready);
		RunDueTimers();
	}
	return B_OK;
}

void EventLoop::HandleWakeUp()
{
	uint64 count;
	// Reading resets the counter: the wakes so far make one call.
	if (read(fWakeFd, &count, sizeof(count)) < 0 || !fWakeHandler || fQuitting.load())
		return;
	// A copy: the handler may replace itself.
	Callback woken = fWakeHandler;
	woken();
}

void EventLoop::RunReadyWatchers(const std::vector<std::shared_ptr<Watcher>>& ready)
{
	for (const std::shared_ptr<Watcher>& watcher : ready) {
		if (fQuitting.load())
			return;
		if (!watcher->removed)
			watcher->ready();
	}
}

void EventLoop::RunDueTimers()
{
	bigtime_t now = system_time();
	std::vector<std::shared_ptr<Timer>> due;
	for (const std::shared_ptr<Timer>& timer : fTimers) {
		if (timer->due <= now)
			due.push_back(timer);
	}
	std::sort(due.begin(), due.end(), [](const auto& left, const auto& right) {
		return left->due != right->due ? left->due < right->due : left->id < right->id;
	});
	for (const std::shared_ptr<Timer>& timer : due) {
		if (fQuitting.load())
			return;
		if (timer->removed)
			continue;
		timer->due = Later(timer->due, timer->interval);
		if (timer->due <= now)
			timer->due = Later(now, timer->interval);
		timer->fired();
	}
}

int EventLoop::PollTimeout() const
{
	if (fTimers.empty())
		return -1;
	bigtime_t next = B_INFINITE_TIMEOUT;
	for (const std::shared_ptr<Timer>& timer : fTimers)
		next = std::min(next, timer->due);
	if (next == B_INFINITE_TIMEOUT)
		return -1;
	bigtime_t left = next - system_time();
	if (left <= 0)
		return 0;
	// Rounded up: waking before the timer is due would only go round again.
	return (int)std::min<bigtime_t>((left + 999) / 1000, INT_MAX);
}

void EventLoop::Wake()
{
	uint64 one = 1;
	// Fails only when the counter is full, and then the loop wakes anyway.
	if (write(fWakeFd, &one, sizeof(one)) < 0)
		return;
}

void EventLoop::Quit()
{
	fQuitting.store(true);
	Wake();
}

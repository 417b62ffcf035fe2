// EventLoop: the small loop that a kit's own thread runs when it waits for
// more than a message queue: file descriptors, a wake-up and timers. One
// loop per thread; the X11 display thread, the type database's watcher and
// the roster listener each run one.
//
// Run waits in poll() on the watched descriptors, on the loop's own eventfd
// and until the next timer is due, then calls, in the loop's thread: the
// wake handler when Wake was called, the watchers whose descriptors are
// ready (readable, hung up or failed) in the order they were added, and the
// timers that are due, earliest first. A ready descriptor keeps the loop
// busy until its watcher reads it or is removed.
//
// Everything but Wake and Quit belongs to the loop's thread, or to whoever
// sets the loop up before that thread starts. Callbacks may add and remove
// watchers and timers, themselves included; one removed during a round is
// not called for the rest of it. Wake and Quit may be called from any
// thread: several wakes before the loop gets to them make one call of the
// wake handler, and after Quit, Run returns once the callback that runs (if
// any) is done.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <poll.h>
#include <vector>

#include "SupportDefs.h"

class EventLoop {
public:
	typedef std::function<void()> Callback;

	EventLoop();
	~EventLoop();
	EventLoop(const EventLoop&) = delete;
	EventLoop& operator=(const EventLoop&) = delete;

	// B_OK, or why the wake-up descriptor could not be made.
	status_t InitCheck() const;

	// Calls ready whenever the descriptor is readable. Answers the watcher's
	// id, or B_BAD_VALUE for a negative descriptor or an empty callback.
	int32 AddWatcher(int descriptor, Callback ready);
	void RemoveWatcher(int32 id);
	// Calls fired every interval (microseconds, more than zero), the first
	// time one interval from now. A loop that falls behind skips the calls
	// it missed rather than making them in a burst.
	int32 AddTimer(bigtime_t interval, Callback fired);
	void RemoveTimer(int32 id);
	void SetWakeHandler(Callback woken);

	// Runs until Quit: B_OK then, or the error that stopped the wait.
	status_t Run();

	void Wake();
	void Quit();

private:
	struct Watcher;
	struct Timer;

	void HandleWakeUp();
	void RunReadyWatchers(const std::vector<std::shared_ptr<Watcher>>& ready);
	void RunDueTimers();
	int PollTimeout() const;

	int fWakeFd;
	status_t fInitStatus;
	int32 fNextId;
	std::atomic<bool> fQuitting;
	Callback fWakeHandler;
	std::vector<std::shared_ptr<Watcher>> fWatchers;
	std::vector<std::shared_ptr<Timer>> fTimers;
	std::vector<pollfd> fPollSet;
};

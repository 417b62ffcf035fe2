// BLooper: a thread with a FIFO message queue and a recursive lock that is
// held while each message is handled. Run starts the thread; Quit, called in
// the looper's thread, ends the loop and deletes the looper once the current
// message is done; called from another thread it takes the lock (waiting for
// the current message), asks the loop to end, waits for the thread and
// deletes the looper. PostMessage copies the message it is given. Loopers
// are found through a registry, so a BMessenger never touches a looper that
// is gone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Handler.h"
#include "Locker.h"
#include "Message.h"

class BLooper : public BHandler {
public:
	BLooper(const char* name = nullptr);
	~BLooper() override;

	virtual thread_id Run();
	virtual void Quit();
	virtual bool QuitRequested();
	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	void MessageReceived(BMessage* message) override;

	status_t PostMessage(uint32 command);
	status_t PostMessage(BMessage* message);
	status_t PostMessage(uint32 command, BHandler* handler, BHandler* replyTo = nullptr);
	status_t PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo = nullptr);

	bool Lock();
	void Unlock();
	status_t LockWithTimeout(bigtime_t timeout);
	bool IsLocked() const;
	thread_id LockingThread() const;
	int32 CountLocks() const;
	// The loop's thread, or B_ERROR before the loop has started.
	thread_id Thread() const;

	BMessage* CurrentMessage() const;
	BMessage* DetachCurrentMessage();

	// Handler 0 is the looper itself.
	void AddHandler(BHandler* handler);
	bool RemoveHandler(BHandler* handler);
	int32 CountHandlers() const;
	BHandler* HandlerAt(int32 index) const;
	BHandler* PreferredHandler() const;
	void SetPreferredHandler(BHandler* handler);

	// Number of messages waiting in the queue.
	int32 CountQueuedMessages() const;
	// Messages posted and not yet handled: those in the queue and the one in
	// hand. A message counts from its post until its handling is over, with
	// no moment between (taken from the queue, not yet dispatched) in which
	// it is not counted.
	int32 CountPendingMessages() const;

	// Waits until test answers true, asking it again each time a looper
	// releases its lock or goes away: B_OK, or B_TIMED_OUT once timeout has
	// passed (B_INFINITE_TIMEOUT: never). test runs with the table of
	// loopers locked, so it may ask a looper what it holds
	// (CountPendingMessages) but never lock one. Everything a looper does
	// with its lock held, its handling of each message included, ends with
	// the release that makes test be asked again.
	static status_t WaitForLoopers(bigtime_t timeout, const std::function<bool()>& test);

	// The registry token that names this looper for messengers.
	int32 Token() const;

protected:
	// Makes the calling thread the looper's own, for a loop that runs in a
	// thread the looper did not start.
	void AdoptCallingThread();
	// Runs the loop in the calling thread until Quit; BApplication::Run uses it.
	void RunLoopInCallingThread();
	// Adds a message to the queue, taking ownership; the road of every post.
	// A remote message is marked as such for IsSourceRemote.
	status_t EnqueueMessage(BMessage* message, int32 handlerToken, bool remote = false);
	// Handles one message now, in the calling thread, as the loop would;
	// takes ownership. BApplication delivers its start-up messages with it.
	void DispatchNow(BMessage* message);
	// Makes the loop end after the current message, without deleting anything.
	void RequestLoopEnd();
	bool IsLoopEnding() const;

	// Posts B_QUIT_REQUESTED to the looper of the token and waits, at most
	// timeout, for the answer: B_OK when the looper is gone, B_CANCELED when
	// it handled the request and stayed, B_TIMED_OUT otherwise. A looper
	// whose loop never started is asked in the calling thread.
	static status_t AskToQuit(int32 token, bigtime_t timeout);

private:
	struct Queued;
	friend class BMessenger;
	friend class RosterListener;

	void ThreadEntry();
	void Loop();
	// Dispatches with the lock held and CurrentMessage set; takes ownership.
	void DispatchLocked(BMessage* message, int32 handlerToken);
	BHandler* ResolveHandler(int32 handlerToken) const;
	status_t Enqueue(BMessage* message, int32 handlerToken, bool remote, uint64* ticket);
	void ReleaseAllLocks();
	void ReleaseLock();
	// Ends a loop that runs in fThread from another thread, and joins it.
	void EndLoopFromOutside();

	BLocker fLock;
	mutable std::mutex fQueueMutex;
	std::condition_variable fQueueChanged;
	std::deque<std::unique_ptr<Queued>> fQueue;
	std::vector<BHandler*> fHandlers;
	BHandler* fPreferred;
	BMessage* fCurrentMessage;
	std::thread fThread;
	// Guarded by fQueueMutex; atomic so that Thread() may be asked freely.
	std::atomic<thread_id> fThreadId;
	bool fQuitting;
	bool fQuitFromOutside;
	uint64 fPosted;
	std::atomic<uint64> fDispatched;
};

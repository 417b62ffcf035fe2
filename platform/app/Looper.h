// BLooper: a thread with a FIFO message queue and a recursive lock that is
// held while each message is handled. Run starts the thread; Quit, called in
// the looper's thread, ends the loop and deletes the looper; called from
// another thread with the looper locked, it asks the loop to end and waits.
// PostMessage copies the message it is given. Loopers are found through a
// registry, so a BMessenger never touches a looper that is gone.
#pragma once

#include <condition_variable>
#include <deque>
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
	thread_id Thread() const;

	BMessage* CurrentMessage() const;
	BMessage* DetachCurrentMessage();

	void AddHandler(BHandler* handler);
	bool RemoveHandler(BHandler* handler);
	int32 CountHandlers() const;
	BHandler* HandlerAt(int32 index) const;
	BHandler* PreferredHandler() const;
	void SetPreferredHandler(BHandler* handler);

	// Number of messages waiting in the queue.
	int32 CountQueuedMessages() const;

	// The registry token that names this looper for messengers.
	int32 Token() const;

protected:
	// Runs the loop in the calling thread until Quit; BApplication::Run uses it.
	void RunLoopInCallingThread();
	// Adds a message to the queue, taking ownership; the road of every post.
	status_t EnqueueMessage(BMessage* message, int32 handlerToken);

private:
	struct Queued;
	friend class BMessenger;

	void Loop();
	BHandler* ResolveHandler(int32 handlerToken) const;

	BLocker fLock;
	mutable std::mutex fQueueMutex;
	std::condition_variable fQueueChanged;
	std::deque<std::unique_ptr<Queued>> fQueue;
	std::vector<BHandler*> fHandlers;
	BHandler* fPreferred;
	BMessage* fCurrentMessage;
	std::thread fThread;
	thread_id fThreadId;
	int32 fToken;
	bool fRunning;
	bool fQuitting;
};

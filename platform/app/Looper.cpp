// BLooper: the queue (a deque under fQueueMutex), the loop that takes one
// message at a time and handles it with fLock held, and the two ways a loop
// ends. Lock order: the registry table, then the queue mutex; the looper's
// own lock is never awaited with either of them held. Every release of the
// lock goes through ReleaseLock, which tells the registry, so that threads
// waiting for this looper there (LockTarget, AskToQuit, WaitForLoopers) look
// again.
#include "Looper.h"

#include "AppDefs.h"
#include "LooperRegistry.h"
#include "ReadSpan.h"

namespace {

const thread_id kNoThread = -1;

// timeout from now, saturated: the longest timeouts must not overflow into
// the past.
bigtime_t DeadlineAfter(bigtime_t timeout)
{
	bigtime_t now = system_time();
	return timeout > B_INFINITE_TIMEOUT - now ? B_INFINITE_TIMEOUT : now + timeout;
}

}	// namespace

struct BLooper::Queued {
	std::unique_ptr<BMessage> message;
	int32 handlerToken;
};

BLooper::BLooper(const char* name)
	:
	BHandler(name),
	fLock(name),
	fPreferred(nullptr),
	fCurrentMessage(nullptr),
	fThreadId(kNoThread),
	fQuitting(false),
	fQuitFromOutside(false),
	fPosted(0),
	fDispatched(0)
{
	BHandler::fLooper = this;
	LooperRegistry::Default().Add(this);
}

BLooper::~BLooper()
{
	// First of all: from here on no messenger can reach this looper.
	LooperRegistry::Default().Remove(this);
	// A looper deleted directly instead of through Quit must still not leave
	// a running thread behind.
	if (fThread.joinable()) {
		if (fThread.get_id() == std::this_thread::get_id()) {
			fThread.detach();
		} else {
			EndLoopFromOutside();
		}
	}
	for (BHandler* handler : fHandlers)
		handler->fLooper = nullptr;
	BHandler::fLooper = nullptr;
}

thread_id BLooper::Run()
{
	std::unique_lock<std::mutex> guard(fQueueMutex);
	if (fThreadId.load() != kNoThread || fThread.joinable())
		return B_ALREADY_RUNNING;
	// The new thread waits for this mutex before it touches anything, so
	// fThread is assigned before the thread could ever detach itself.
	fThread = std::thread([this] { ThreadEntry(); });
	fQueueChanged.wait(guard, [this] { return fThreadId.load() != kNoThread; });
	return fThreadId.load();
}

void BLooper::ThreadEntry()
{
	{
		std::lock_guard<std::mutex> guard(fQueueMutex);
		fThreadId.store(find_thread(nullptr));
		fQueueChanged.notify_all();
	}
	Loop();
	{
		std::lock_guard<std::mutex> guard(fQueueMutex);
		// The thread that asked from outside joins and deletes.
		if (fQuitFromOutside)
			return;
	}
	// A thread cannot join itself; once detached, nothing waits for it.
	fThread.detach();
	delete this;
}

void BLooper::AdoptCallingThread()
{
	std::lock_guard<std::mutex> guard(fQueueMutex);
	fThreadId.store(find_thread(nullptr));
}

void BLooper::RunLoopInCallingThread()
{
	AdoptCallingThread();
	Loop();
}

void BLooper::Loop()
{
	for (;;) {
		std::unique_ptr<Queued> next;
		{
			std::unique_lock<std::mutex> guard(fQueueMutex);
			fQueueChanged.wait(guard, [this] { return fQuitting || !fQueue.empty(); });
			if (fQuitting)
				return;
			next = std::move(fQueue.front());
			fQueue.pop_front();
		}
		fLock.Lock();
		// A quit from outside may have come while this thread waited.
		if (IsLoopEnding()) {
			ReleaseLock();
			return;
		}
		DispatchLocked(next->message.release(), next->handlerToken);
		// Counted before the lock goes: its release is what wakes AskToQuit.
		fDispatched.fetch_add(1);
		bool ending = IsLoopEnding();
		ReleaseLock();
		if (ending)
			return;
	}
}

void BLooper::DispatchNow(BMessage* message)
{
	fLock.Lock();
	DispatchLocked(message, kPreferredHandlerToken);
	ReleaseLock();
}

void BLooper::DispatchLocked(BMessage* message, int32 handlerToken)
{
	// A quit request is for the looper, never for its preferred handler
	// (a window's focus view).
	BHandler* handler = handlerToken == kPreferredHandlerToken && message->what == B_QUIT_REQUESTED
		? this : ResolveHandler(handlerToken);
	message->fDelivered = true;
	fCurrentMessage = message;
	// The message is one moment for the kits' reads (ReadSpan).
	ReadSpan::Dispatch span;
	// A message for a handler that has left the looper is dropped.
	if (handler != nullptr)
		DispatchMessage(message, handler);
	// DetachCurrentMessage may have taken it.
	delete fCurrentMessage;
	fCurrentMessage = nullptr;
}

BHandler* BLooper::ResolveHandler(int32 handlerToken) const
{
	if (handlerToken == kPreferredHandlerToken)
		return fPreferred != nullptr ? fPreferred : const_cast<BLooper*>(this);
	if (handlerToken == Token())
		return const_cast<BLooper*>(this);
	for (BHandler* handler : fHandlers) {
		if (handler->fToken == handlerToken)
			return handler;
	}
	return nullptr;
}

void BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message->what == B_QUIT_REQUESTED && handler == this) {
		if (QuitRequested())
			Quit();
		return;
	}
	handler->MessageReceived(message);
}

void BLooper::MessageReceived(BMessage* message)
{
	BHandler::MessageReceived(message);
}

bool BLooper::QuitRequested()
{
	return true;
}

void BLooper::Quit()
{
	if (find_thread(nullptr) == fThreadId.load()) {
		// The loop deletes the looper once the current message is done.
		RequestLoopEnd();
		return;
	}
	if (!fThread.joinable()) {
		delete this;
		return;
	}
	Lock();
	EndLoopFromOutside();
	delete this;
}

void BLooper::EndLoopFromOutside()
{
	{
		std::lock_guard<std::mutex> guard(fQueueMutex);
		fQuitting = true;
		fQuitFromOutside = true;
		fQueueChanged.notify_all();
	}
	// The loop may be waiting for the lock to handle one more message; it
	// sees the request once it has the lock and ends without handling it.
	ReleaseAllLocks();
	fThread.join();
}

void BLooper::RequestLoopEnd()
{
	std::lock_guard<std::mutex> guard(fQueueMutex);
	fQuitting = true;
	fQueueChanged.notify_all();
}

bool BLooper::IsLoopEnding() const
{
	std::lock_guard<std::mutex> guard(fQueueMutex);
	return fQuitting;
}

void BLooper::ReleaseAllLocks()
{
	while (fLock.IsLocked())
		ReleaseLock();
}

void BLooper::ReleaseLock()
{
	fLock.Unlock();
	if (!fLock.IsLocked())
		LooperRegistry::Default().LockReleased();
}

status_t BLooper::PostMessage(uint32 command)
{
	return Enqueue(new BMessage(command), kPreferredHandlerToken, false, nullptr);
}

status_t BLooper::PostMessage(BMessage* message)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	return Enqueue(new BMessage(*message), kPreferredHandlerToken, false, nullptr);
}

status_t BLooper::PostMessage(uint32 command, BHandler* handler, BHandler* replyTo)
{
	BMessage message(command);
	return PostMessage(&message, handler, replyTo);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* handler, BHandler*)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	if (handler == nullptr)
		return PostMessage(message);
	if (handler->Looper() != this)
		return B_MISMATCHED_VALUES;
	return Enqueue(new BMessage(*message), handler->fToken, false, nullptr);
}

status_t BLooper::EnqueueMessage(BMessage* message, int32 handlerToken, bool remote)
{
	return Enqueue(message, handlerToken, remote, nullptr);
}

status_t BLooper::Enqueue(BMessage* message, int32 handlerToken, bool remote, uint64* ticket)
{
	std::unique_ptr<BMessage> owned(message);
	if (owned == nullptr)
		return B_BAD_VALUE;
	// A copy of a message that was being handled must not look delivered.
	owned->fDelivered = false;
	owned->fRemote = remote;
	{
		std::lock_guard<std::mutex> guard(fQueueMutex);
		if (fQuitting)
			return B_BAD_PORT_ID;
		fQueue.push_back(std::unique_ptr<Queued>(new Queued{std::move(owned), handlerToken}));
		fPosted++;
		if (ticket != nullptr)
			*ticket = fPosted;
		// Under the mutex: once it is released, the loop may handle a quit
		// and delete the looper, condition variable and all.
		fQueueChanged.notify_all();
	}
	return B_OK;
}

status_t BLooper::AskToQuit(int32 token, bigtime_t timeout)
{
	LooperRegistry& registry = LooperRegistry::Default();
	BLooper* idle = nullptr;
	uint64 ticket = 0;
	status_t posted = B_OK;
	bool found = registry.Visit(token, [&](BLooper* looper) {
		if (looper->fThreadId.load() == kNoThread) {
			idle = looper;
			return;
		}
		posted = looper->Enqueue(new BMessage(B_QUIT_REQUESTED), looper->Token(), false,
			&ticket);
	});
	if (!found)
		return B_OK;
	if (idle != nullptr) {
		// No thread of its own: it cannot be deleted behind our back, and it
		// cannot answer a message either, so it is asked here.
		idle->Lock();
		if (idle->QuitRequested()) {
			idle->Quit();
			return B_OK;
		}
		idle->Unlock();
		return B_CANCELED;
	}
	// Already quitting: it is about to go.
	if (posted != B_OK)
		ticket = 0;
	bigtime_t deadline = DeadlineAfter(timeout);
	// Granted, the looper leaves the table; refused, it has handled the
	// request and goes on.
	status_t status = registry.WaitFor(token, deadline, [ticket](BLooper* looper) {
		return ticket != 0 && looper->fDispatched.load() >= ticket && !looper->IsLoopEnding();
	});
	if (status == B_BAD_PORT_ID)
		return B_OK;
	return status == B_OK ? B_CANCELED : B_TIMED_OUT;
}

bool BLooper::Lock()
{
	return LockWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

void BLooper::Unlock()
{
	ReleaseLock();
}

// A lock that is free or already ours is taken without a wait; before a
// wait for another thread, the caller's read span ends, so that what that
// thread did meanwhile is seen after.
status_t BLooper::LockWithTimeout(bigtime_t timeout)
{
	status_t status = fLock.LockWithTimeout(0);
	if (status == B_OK || timeout == 0)
		return status;
	ReadSpan::BeforeWait();
	return fLock.LockWithTimeout(timeout);
}

bool BLooper::IsLocked() const
{
	return fLock.IsLocked();
}

thread_id BLooper::LockingThread() const
{
	return fLock.LockingThread();
}

int32 BLooper::CountLocks() const
{
	return fLock.CountLocks();
}

thread_id BLooper::Thread() const
{
	thread_id thread = fThreadId.load();
	return thread == kNoThread ? B_ERROR : thread;
}

BMessage* BLooper::CurrentMessage() const
{
	return fCurrentMessage;
}

BMessage* BLooper::DetachCurrentMessage()
{
	BMessage* message = fCurrentMessage;
	fCurrentMessage = nullptr;
	return message;
}

void BLooper::AddHandler(BHandler* handler)
{
	// A handler belongs to one looper at a time.
	if (handler == nullptr || handler->fLooper != nullptr)
		return;
	handler->fLooper = this;
	fHandlers.push_back(handler);
}

bool BLooper::RemoveHandler(BHandler* handler)
{
	if (handler == nullptr || handler == this || handler->fLooper != this)
		return false;
	std::erase(fHandlers, handler);
	handler->fLooper = nullptr;
	if (fPreferred == handler)
		fPreferred = nullptr;
	return true;
}

int32 BLooper::CountHandlers() const
{
	return (int32)fHandlers.size() + 1;
}

BHandler* BLooper::HandlerAt(int32 index) const
{
	if (index == 0)
		return const_cast<BLooper*>(this);
	if (index < 0 || index > (int32)fHandlers.size())
		return nullptr;
	return fHandlers[index - 1];
}

BHandler* BLooper::PreferredHandler() const
{
	return fPreferred;
}

void BLooper::SetPreferredHandler(BHandler* handler)
{
	if (handler != nullptr && handler->Looper() != this)
		return;
	fPreferred = handler;
}

int32 BLooper::CountQueuedMessages() const
{
	std::lock_guard<std::mutex> guard(fQueueMutex);
	return (int32)fQueue.size();
}

// Every message is posted through Enqueue and counted in fDispatched once
// it is handled, before the lock goes; one the loop drops as it ends stays
// counted, as the looper will never be idle again.
int32 BLooper::CountPendingMessages() const
{
	std::lock_guard<std::mutex> guard(fQueueMutex);
	return (int32)(fPosted - fDispatched.load());
}

status_t BLooper::WaitForLoopers(bigtime_t timeout, const std::function<bool()>& test)
{
	return LooperRegistry::Default().WaitUntil(DeadlineAfter(timeout), test);
}

int32 BLooper::Token() const
{
	return BHandler::fToken;
}

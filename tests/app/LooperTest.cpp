// BLooper: queue order, the lock held while a message is handled, the
// current message, handlers, and the two ways a looper quits.
#include <Autolock.h>
#include <Looper.h>
#include <Messenger.h>
#include <AppDefs.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "LooperRegistry.h"
#include "WaitFor.h"

namespace {

using lwtest::WaitFor;

// Keeps a copy of every message it receives; tells when it is destroyed and
// in which thread, through state that outlives it.
struct Observed {
	std::mutex mutex;
	std::vector<BMessage> received;
	std::atomic<bool> destroyed{false};
	std::atomic<thread_id> destroyedIn{-1};
	std::atomic<int> quitRequests{0};

	size_t Count()
	{
		std::lock_guard<std::mutex> guard(mutex);
		return received.size();
	}
};

class RecordingLooper : public BLooper {
public:
	explicit RecordingLooper(std::shared_ptr<Observed> observed, bool grantQuit = true)
		:
		BLooper("recording"),
		fObserved(std::move(observed)),
		fGrantQuit(grantQuit)
	{
	}

	~RecordingLooper() override
	{
		fObserved->destroyedIn.store(find_thread(nullptr));
		fObserved->destroyed.store(true);
	}

	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> guard(fObserved->mutex);
		fObserved->received.push_back(*message);
	}

	bool QuitRequested() override
	{
		fObserved->quitRequests.fetch_add(1);
		return fGrantQuit;
	}

private:
	std::shared_ptr<Observed> fObserved;
	bool fGrantQuit;
};

// Quits a looper that a test leaves running, from the test's thread.
void QuitFromOutside(BLooper* looper)
{
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

TEST(LooperTest, PostsFromSeveralThreadsKeepEachThreadsOrder)
{
	const int kThreads = 4;
	const int kPerThread = 500;
	auto observed = std::make_shared<Observed>();
	auto* looper = new RecordingLooper(observed);
	looper->Run();

	std::vector<std::thread> posters;
	for (int t = 0; t < kThreads; t++) {
		posters.emplace_back([looper, t] {
			for (int i = 0; i < kPerThread; i++) {
				BMessage message('post');
				message.AddInt32("thread", t);
				message.AddInt32("sequence", i);
				EXPECT_EQ(looper->PostMessage(&message), B_OK);
			}
		});
	}
	for (std::thread& poster : posters)
		poster.join();
	ASSERT_TRUE(WaitFor([&] { return observed->Count() == kThreads * kPerThread; }));

	std::vector<int32> next(kThreads, 0);
	for (const BMessage& message : observed->received) {
		int32 thread = -1;
		int32 sequence = -1;
		ASSERT_EQ(message.FindInt32("thread", &thread), B_OK);
		ASSERT_EQ(message.FindInt32("sequence", &sequence), B_OK);
		ASSERT_EQ(sequence, next[thread]) << "thread " << thread;
		next[thread]++;
	}
	QuitFromOutside(looper);
}

TEST(LooperTest, OnePosterSeesExactQueueOrder)
{
	auto observed = std::make_shared<Observed>();
	auto* looper = new RecordingLooper(observed);
	// Posted before the thread starts: the queue keeps them until Run.
	for (uint32 code = 1; code <= 100; code++)
		ASSERT_EQ(looper->PostMessage(code), B_OK);
	EXPECT_EQ(looper->CountQueuedMessages(), 100);
	looper->Run();
	ASSERT_TRUE(WaitFor([&] { return observed->Count() == 100; }));
	for (uint32 code = 1; code <= 100; code++)
		EXPECT_EQ(observed->received[code - 1].what, code);
	QuitFromOutside(looper);
}

TEST(LooperTest, PostMessageCopiesTheMessage)
{
	auto observed = std::make_shared<Observed>();
	auto* looper = new RecordingLooper(observed);
	BMessage message('copy');
	message.AddString("word", "before");
	ASSERT_EQ(looper->PostMessage(&message), B_OK);
	message.ReplaceString("word", "after");
	looper->Run();
	ASSERT_TRUE(WaitFor([&] { return observed->Count() == 1; }));
	const char* word = nullptr;
	ASSERT_EQ(observed->received[0].FindString("word", &word), B_OK);
	EXPECT_STREQ(word, "before");
	EXPECT_FALSE(message.WasDelivered());
	EXPECT_EQ(looper->PostMessage((BMessage*)nullptr), B_BAD_VALUE);
	QuitFromOutside(looper);
}

// Holds the looper's thread inside a message until the test opens the gate.
class GateLooper : public BLooper {
public:
	std::mutex mutex;
	std::condition_variable changed;
	bool started = false;
	bool open = false;
	std::atomic<bool> finished{false};

	void MessageReceived(BMessage*) override
	{
		std::unique_lock<std::mutex> guard(mutex);
		started = true;
		changed.notify_all();
		changed.wait_for(guard, lwtest::kDeadline, [this] { return open; });
		finished.store(true);
	}

	void Open()
	{
		std::lock_guard<std::mutex> guard(mutex);
		open = true;
		changed.notify_all();
	}

	bool WaitStarted()
	{
		std::unique_lock<std::mutex> guard(mutex);
		return changed.wait_for(guard, lwtest::kDeadline, [this] { return started; });
	}
};

TEST(LooperTest, LockFromAnotherThreadWaitsForTheCurrentMessage)
{
	auto* looper = new GateLooper;
	looper->Run();
	ASSERT_EQ(looper->PostMessage('slow'), B_OK);
	ASSERT_TRUE(looper->WaitStarted());

	EXPECT_EQ(looper->LockWithTimeout(20000), B_TIMED_OUT);
	EXPECT_EQ(looper->LockingThread(), looper->Thread());

	std::atomic<bool> locked{false};
	std::atomic<bool> finishedWhenLocked{false};
	std::thread locker([&] {
		looper->Lock();
		finishedWhenLocked.store(looper->finished.load());
		locked.store(true);
		looper->Unlock();
	});
	looper->Open();
	bool gotLock = WaitFor([&] { return locked.load(); });
	locker.join();
	ASSERT_TRUE(gotLock);
	EXPECT_TRUE(finishedWhenLocked.load());
	QuitFromOutside(looper);
}

// A message is pending from its post until its handling is over, the one in
// hand too. WaitForLoopers asks again when a looper is done with a message,
// so it returns once the looper has caught up, not at its deadline; a test
// that stays false gives up at the deadline.
TEST(LooperTest, PendingMessagesAndWaitingForLoopers)
{
	auto* looper = new GateLooper;
	ASSERT_EQ(looper->PostMessage('slow'), B_OK);
	ASSERT_EQ(looper->PostMessage('next'), B_OK);
	EXPECT_EQ(looper->CountPendingMessages(), 2);
	looper->Run();
	ASSERT_TRUE(looper->WaitStarted());
	EXPECT_EQ(looper->CountQueuedMessages(), 1);
	EXPECT_EQ(looper->CountPendingMessages(), 2);
	auto caughtUp = [looper] { return looper->CountPendingMessages() == 0; };
	EXPECT_EQ(BLooper::WaitForLoopers(20000, caughtUp), B_TIMED_OUT);

	looper->Open();
	auto start = std::chrono::steady_clock::now();
	bigtime_t deadline = std::chrono::microseconds(lwtest::kDeadline).count();
	EXPECT_EQ(BLooper::WaitForLoopers(deadline, caughtUp), B_OK);
	EXPECT_LT(std::chrono::steady_clock::now() - start, lwtest::kDeadline)
		<< "woken by the looper, not left to the deadline";
	EXPECT_EQ(looper->CountQueuedMessages(), 0);
	QuitFromOutside(looper);
}

// AskToQuit is protected: the application asks its windows with it.
struct QuitAsker : public BLooper {
	using BLooper::AskToQuit;
};

// A timeout as long as it gets (B_INFINITE_TIMEOUT among them) waits for
// the answer; it does not overflow into a deadline already past.
TEST(LooperTest, AskToQuitWithTheLongestTimeoutsWaitsForTheAnswer)
{
	for (bigtime_t timeout : {B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT - 1}) {
		SCOPED_TRACE(timeout);
		auto* looper = new GateLooper;
		int32 token = looper->Token();
		looper->Run();
		ASSERT_EQ(looper->PostMessage('slow'), B_OK);
		ASSERT_TRUE(looper->WaitStarted());
		// The quit request waits behind the message until the gate opens.
		std::thread opener([looper] {
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
			looper->Open();
		});
		EXPECT_EQ(QuitAsker::AskToQuit(token, timeout), B_OK);
		opener.join();
		EXPECT_TRUE(WaitFor([&] { return !LooperRegistry::Default().Contains(token); }));
	}
}

// The three answers, each as soon as it is known: granted (the looper is
// gone), refused (it handled the request and stays), none by the deadline
// (it is still busy with a message before the request).
TEST(LooperTest, AskToQuitAnswersGrantedRefusedOrTimedOut)
{
	const struct {
		const char* label;
		bool grant;
		bool busy;
		bigtime_t timeout;
		status_t expected;
	} kCases[] = {
		{"granted", true, false, B_INFINITE_TIMEOUT, B_OK},
		{"refused", false, false, B_INFINITE_TIMEOUT, B_CANCELED},
		{"busy", true, true, 50000, B_TIMED_OUT},
	};
	for (const auto& c : kCases) {
		SCOPED_TRACE(c.label);
		auto observed = std::make_shared<Observed>();
		auto* looper = new RecordingLooper(observed, c.grant);
		auto* gate = new GateLooper;
		BLooper* target = c.busy ? static_cast<BLooper*>(gate) : looper;
		int32 token = target->Token();
		target->Run();
		if (c.busy) {
			ASSERT_EQ(gate->PostMessage('slow'), B_OK);
			ASSERT_TRUE(gate->WaitStarted());
		}
		auto answer = std::async(std::launch::async, [token, &c] {
			return QuitAsker::AskToQuit(token, c.timeout);
		});
		ASSERT_EQ(answer.wait_for(lwtest::kDeadline), std::future_status::ready);
		EXPECT_EQ(answer.get(), c.expected);
		if (c.busy) {
			// Still there, and the request still queued behind the message.
			EXPECT_TRUE(LooperRegistry::Default().Contains(token));
			gate->Open();
			EXPECT_TRUE(WaitFor([&] { return !LooperRegistry::Default().Contains(token); }));
		}
		if (c.expected == B_CANCELED)
			QuitFromOutside(looper);
		if (target != looper)
			delete looper;
		if (target != gate)
			delete gate;
	}
}

// LockTarget waits for the looper's lock without holding the registry's
// table, and ends when the lock comes free or the looper goes.
TEST(LooperTest, LockTargetWaitsForTheLockOrTheLoopersEnd)
{
	auto* busy = new GateLooper;
	busy->Run();
	ASSERT_EQ(busy->PostMessage('slow'), B_OK);
	ASSERT_TRUE(busy->WaitStarted());
	BMessenger toBusy(busy);
	auto locked = std::async(std::launch::async, [&] {
		bool result = toBusy.LockTarget();
		bool finished = busy->finished.load();
		if (result)
			busy->Unlock();
		return result && finished;
	});
	EXPECT_EQ(locked.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
	// Posting through the table goes on meanwhile.
	EXPECT_EQ(toBusy.SendMessage('more'), B_OK);
	busy->Open();
	ASSERT_EQ(locked.wait_for(lwtest::kDeadline), std::future_status::ready);
	EXPECT_TRUE(locked.get()) << "locked before the message was done";
	QuitFromOutside(busy);

	// A looper deleted while another thread waits for its lock.
	auto* held = new BLooper("held");
	ASSERT_TRUE(held->Lock());
	BMessenger toHeld(held);
	auto gone = std::async(std::launch::async, [&] { return toHeld.LockTarget(); });
	EXPECT_EQ(gone.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
	held->Quit();
	ASSERT_EQ(gone.wait_for(lwtest::kDeadline), std::future_status::ready);
	EXPECT_FALSE(gone.get());
}

TEST(LooperTest, LockIsRecursiveForItsHolder)
{
	auto* looper = new BLooper("recursive");
	looper->Run();
	ASSERT_TRUE(looper->Lock());
	ASSERT_TRUE(looper->Lock());
	EXPECT_EQ(looper->CountLocks(), 2);
	EXPECT_TRUE(looper->IsLocked());
	looper->Unlock();
	{
		BAutolock autolock(looper);
		EXPECT_TRUE(autolock.IsLocked());
		EXPECT_EQ(looper->CountLocks(), 2);
	}
	EXPECT_EQ(looper->CountLocks(), 1);
	// Quit releases every hold the caller has.
	looper->Quit();
}

TEST(LooperTest, AutolockOnALockerReleasesAtScopeEnd)
{
	BLocker locker("scoped");
	{
		BAutolock autolock(locker);
		EXPECT_TRUE(autolock.IsLocked());
		EXPECT_TRUE(locker.IsLocked());
	}
	EXPECT_FALSE(locker.IsLocked());
	BAutolock none((BLooper*)nullptr);
	EXPECT_FALSE(none.IsLocked());
}

// Records what CurrentMessage says while each message is handled.
class CurrentLooper : public BLooper {
public:
	std::atomic<bool> sawItself{false};
	std::atomic<bool> sawDelivered{false};
	std::atomic<int> handled{0};
	BMessage* detached = nullptr;

	void MessageReceived(BMessage* message) override
	{
		sawItself.store(CurrentMessage() == message);
		sawDelivered.store(message->WasDelivered() && !message->IsSourceRemote());
		if (message->what == 'keep')
			detached = DetachCurrentMessage();
		handled.fetch_add(1);
	}
};

TEST(LooperTest, CurrentMessageIsTheOneBeingHandled)
{
	auto* looper = new CurrentLooper;
	EXPECT_EQ(looper->Thread(), B_ERROR);
	looper->Run();
	EXPECT_GT(looper->Thread(), 0);
	BMessage message('curr');
	message.AddInt32("value", 7);
	looper->PostMessage(&message);
	looper->PostMessage('keep');
	ASSERT_TRUE(WaitFor([&] { return looper->handled.load() == 2; }));
	ASSERT_TRUE(looper->Lock());
	EXPECT_TRUE(looper->sawItself.load());
	EXPECT_TRUE(looper->sawDelivered.load());
	EXPECT_EQ(looper->CurrentMessage(), nullptr);
	// A detached message is the handler's to keep and delete.
	ASSERT_NE(looper->detached, nullptr);
	EXPECT_EQ(looper->detached->what, (uint32)'keep');
	delete looper->detached;
	looper->Quit();
}

class HandlerRecorder : public BHandler {
public:
	explicit HandlerRecorder(const char* name) : BHandler(name) {}
	std::atomic<int> count{0};
	void MessageReceived(BMessage*) override { count.fetch_add(1); }
};

TEST(LooperTest, MessagesReachTheirHandlerOrThePreferredOne)
{
	auto observed = std::make_shared<Observed>();
	auto* looper = new RecordingLooper(observed, false);
	HandlerRecorder target("target");
	HandlerRecorder preferred("preferred");
	HandlerRecorder stranger("stranger");
	looper->AddHandler(&target);
	looper->AddHandler(&preferred);
	EXPECT_EQ(looper->CountHandlers(), 3);
	EXPECT_EQ(looper->HandlerAt(0), looper);
	EXPECT_EQ(looper->HandlerAt(1), &target);
	EXPECT_EQ(looper->HandlerAt(3), nullptr);
	EXPECT_EQ(target.Looper(), looper);
	EXPECT_FALSE(stranger.LockLooper());
	ASSERT_TRUE(target.LockLooper());
	EXPECT_TRUE(looper->IsLocked());
	target.UnlockLooper();
	EXPECT_FALSE(looper->IsLocked());
	looper->Run();

	EXPECT_EQ(looper->PostMessage('tgt1', &target), B_OK);
	EXPECT_EQ(looper->PostMessage('self'), B_OK);
	EXPECT_EQ(looper->PostMessage('strn', &stranger), B_MISMATCHED_VALUES);
	ASSERT_TRUE(WaitFor([&] { return target.count.load() == 1 && observed->Count() == 1; }));
	EXPECT_EQ(observed->received[0].what, (uint32)'self');

	ASSERT_TRUE(looper->Lock());
	looper->SetPreferredHandler(&preferred);
	looper->Unlock();
	EXPECT_EQ(looper->PostMessage('pref'), B_OK);
	// A quit request is for the looper, not for its preferred handler.
	EXPECT_EQ(looper->PostMessage(B_QUIT_REQUESTED), B_OK);
	ASSERT_TRUE(WaitFor([&] { return observed->quitRequests.load() == 1; }));
	EXPECT_EQ(preferred.count.load(), 1);
	EXPECT_EQ(observed->Count(), 1u);
	QuitFromOutside(looper);
	// The looper let go of the handlers it still had.
	EXPECT_EQ(target.Looper(), nullptr);
	EXPECT_EQ(preferred.Looper(), nullptr);
}

TEST(LooperTest, RemovedHandlerGetsNothingMore)
{
	auto* looper = new BLooper("removal");
	HandlerRecorder leaving("leaving");
	HandlerRecorder staying("staying");
	looper->AddHandler(&leaving);
	looper->AddHandler(&staying);
	looper->SetPreferredHandler(&leaving);
	ASSERT_TRUE(looper->Lock());
	looper->Run();
	// Queued while it was still there, handled after it left: dropped.
	looper->PostMessage('gone', &leaving);
	EXPECT_TRUE(looper->RemoveHandler(&leaving));
	EXPECT_EQ(looper->PreferredHandler(), nullptr);
	EXPECT_EQ(leaving.Looper(), nullptr);
	EXPECT_FALSE(looper->RemoveHandler(&leaving));
	EXPECT_FALSE(looper->RemoveHandler(looper));
	looper->PostMessage('stay', &staying);
	looper->Unlock();
	ASSERT_TRUE(WaitFor([&] { return staying.count.load() == 1; }));
	EXPECT_EQ(leaving.count.load(), 0);
	QuitFromOutside(looper);
}

TEST(LooperTest, NextHandlerTakesWhatAHandlerPassesOn)
{
	auto* looper = new BLooper("chain");
	HandlerRecorder next("next");
	BHandler first("first");
	looper->AddHandler(&next);
	looper->AddHandler(&first);
	first.SetNextHandler(&next);
	first.SetNextHandler(&first);	// refused: it would loop forever
	EXPECT_EQ(first.NextHandler(), &next);
	looper->Run();
	looper->PostMessage('pass', &first);
	ASSERT_TRUE(WaitFor([&] { return next.count.load() == 1; }));
	QuitFromOutside(looper);
}

TEST(LooperTest, GrantedQuitRequestDeletesTheLooperInItsOwnThread)
{
	auto observed = std::make_shared<Observed>();
	auto* looper = new RecordingLooper(observed);
	thread_id thread = looper->Run();
	looper->PostMessage('last');
	looper->PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(WaitFor([&] { return observed->destroyed.load(); }));
	EXPECT_EQ(observed->destroyedIn.load(), thread);
	ASSERT_EQ(observed->Count(), 1u);
	EXPECT_EQ(observed->received[0].what, (uint32)'last');
}

TEST(LooperTest, RefusedQuitRequestKeepsTheLooperRunning)
{
	auto observed = std::make_shared<Observed>();
	auto* looper = new RecordingLooper(observed, false);
	looper->Run();
	looper->PostMessage(B_QUIT_REQUESTED);
	looper->PostMessage('aliv');
	ASSERT_TRUE(WaitFor([&] { return observed->Count() == 1; }));
	EXPECT_FALSE(observed->destroyed.load());
	// Quit from outside does not ask QuitRequested; it waits and deletes.
	QuitFromOutside(looper);
	EXPECT_TRUE(observed->destroyed.load());
	EXPECT_EQ(observed->destroyedIn.load(), find_thread(nullptr));
}

TEST(LooperTest, QuitFromOutsideDropsWhatIsStillQueued)
{
	auto observed = std::make_shared<Observed>();
	auto* looper = new RecordingLooper(observed);
	looper->Run();
	// With the lock held here, the loop can take a message off the queue but
	// cannot handle it.
	ASSERT_TRUE(looper->Lock());
	for (int i = 0; i < 10; i++)
		looper->PostMessage('drop');
	looper->Quit();
	EXPECT_TRUE(observed->destroyed.load());
	EXPECT_EQ(observed->Count(), 0u);
}

TEST(LooperTest, QuitOfALooperThatNeverRanDeletesIt)
{
	auto observed = std::make_shared<Observed>();
	auto* looper = new RecordingLooper(observed);
	looper->PostMessage('neve');
	looper->Lock();
	looper->Quit();
	EXPECT_TRUE(observed->destroyed.load());
	EXPECT_EQ(observed->Count(), 0u);
}

TEST(LooperTest, RunTwiceIsRefused)
{
	auto* looper = new BLooper("twice");
	ASSERT_GT(looper->Run(), 0);
	EXPECT_EQ(looper->Run(), B_ALREADY_RUNNING);
	QuitFromOutside(looper);
}

}	// namespace

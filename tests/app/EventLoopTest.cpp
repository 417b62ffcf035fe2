// EventLoop: a ready descriptor reaches its watcher in the loop's thread, a
// wake from another thread reaches the wake handler, timers fire in the
// order they are due, and watchers and timers removed from inside a callback
// are called no more. Each loop runs in a thread of its own, which the test
// ends at a deadline instead of hanging when the loop never gets there.
#include <EventLoop.h>
#include <Locker.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "WaitFor.h"

namespace {

// A pipe whose ends close with the object.
class Pipe {
public:
	Pipe()
	{
		EXPECT_EQ(pipe2(fEnds, O_CLOEXEC | O_NONBLOCK), 0);
	}
	~Pipe()
	{
		close(fEnds[0]);
		close(fEnds[1]);
	}

	int ReadEnd() const { return fEnds[0]; }
	void Put() { ASSERT_EQ(write(fEnds[1], "x", 1), 1); }
	// Empties the pipe; the number of bytes it held.
	int Take()
	{
		char bytes[64];
		ssize_t got = read(fEnds[0], bytes, sizeof(bytes));
		return got > 0 ? (int)got : 0;
	}

private:
	int fEnds[2];
};

// Runs a loop in another thread; Finished waits for Run to return, at most
// until the deadline, after which it quits the loop itself and fails.
class LoopThread {
public:
	explicit LoopThread(EventLoop& loop)
		:
		fLoop(loop),
		fResult(std::async(std::launch::async, [&loop] {
			return std::make_pair(loop.Run(), find_thread(nullptr));
		}))
	{
	}

	~LoopThread()
	{
		fLoop.Quit();
		if (fResult.valid())
			fResult.wait();
	}

	// True when Run returned B_OK by itself before the deadline.
	bool Finished()
	{
		if (fResult.wait_for(lwtest::kDeadline) != std::future_status::ready) {
			ADD_FAILURE() << "the loop did not end before the deadline";
			fLoop.Quit();
			fResult.wait();
			return false;
		}
		auto [status, thread] = fResult.get();
		fThread = thread;
		return status == B_OK;
	}

	// The loop's thread, once Finished.
	thread_id Thread() const { return fThread; }

private:
	EventLoop& fLoop;
	std::future<std::pair<status_t, thread_id>> fResult;
	thread_id fThread = -1;
};

TEST(EventLoopTest, AReadyDescriptorReachesItsWatcherInTheLoopsThread)
{
	EventLoop loop;
	ASSERT_EQ(loop.InitCheck(), B_OK);
	Pipe first;
	Pipe second;
	std::vector<std::string> calls;
	std::atomic<thread_id> calledIn{-1};
	ASSERT_GT(loop.AddWatcher(first.ReadEnd(), [&] {
		calls.push_back("first " + std::to_string(first.Take()));
		calledIn.store(find_thread(nullptr));
	}), 0);
	ASSERT_GT(loop.AddWatcher(second.ReadEnd(), [&] {
		calls.push_back("second " + std::to_string(second.Take()));
		loop.Quit();
	}), 0);
	// Both ready before the loop starts: one round, in the order added.
	first.Put();
	first.Put();
	second.Put();
	LoopThread running(loop);
	ASSERT_TRUE(running.Finished());
	EXPECT_EQ(calls, (std::vector<std::string>{"first 2", "second 1"}));
	EXPECT_EQ(calledIn.load(), running.Thread());
	EXPECT_NE(calledIn.load(), find_thread(nullptr));
}

TEST(EventLoopTest, ADescriptorThatBecomesReadyLaterWakesTheWait)
{
	EventLoop loop;
	Pipe pipe;
	std::atomic<int> taken{0};
	loop.AddWatcher(pipe.ReadEnd(), [&] {
		taken += pipe.Take();
		loop.Quit();
	});
	LoopThread running(loop);
	// Whether the loop already waits or not, the byte must end it.
	pipe.Put();
	ASSERT_TRUE(running.Finished());
	EXPECT_EQ(taken.load(), 1);
}

TEST(EventLoopTest, AWakeFromAnotherThreadRunsTheWakeHandlerInTheLoop)
{
	EventLoop loop;
	std::atomic<int> wakes{0};
	std::atomic<thread_id> wokenIn{-1};
	loop.SetWakeHandler([&] {
		wokenIn.store(find_thread(nullptr));
		if (++wakes == 2)
			loop.Quit();
	});
	// Wakes made before the loop gets to them make one call.
	loop.Wake();
	loop.Wake();
	loop.Wake();
	LoopThread running(loop);
	ASSERT_TRUE(lwtest::WaitFor([&] { return wakes.load() == 1; }));
	std::thread waker([&] { loop.Wake(); });
	waker.join();
	ASSERT_TRUE(running.Finished());
	EXPECT_EQ(wakes.load(), 2);
	EXPECT_EQ(wokenIn.load(), running.Thread());
}

TEST(EventLoopTest, QuitFromAnotherThreadEndsAnIdleLoop)
{
	EventLoop loop;
	Pipe silent;
	loop.AddWatcher(silent.ReadEnd(), [] {});
	LoopThread running(loop);
	std::thread quitter([&] { loop.Quit(); });
	quitter.join();
	EXPECT_TRUE(running.Finished());
	// Quit stays: a loop that was told to end does not start again.
	EXPECT_EQ(loop.Run(), B_OK);
}

// One-shot timers (each removes itself when it fires) come in the order of
// their due times, not of their adding, also when the loop comes to them
// late; a repeating timer fires again and again, never before it is due.
TEST(EventLoopTest, TimersFireInTheOrderTheyAreDue)
{
	EventLoop loop;
	std::vector<std::string> fired;
	auto oneShot = [&](const char* label, bigtime_t interval) {
		auto id = std::make_shared<int32>(0);
		*id = loop.AddTimer(interval, [&, label, id] {
			fired.push_back(label);
			loop.RemoveTimer(*id);
		});
		ASSERT_GT(*id, 0);
	};
	oneShot("30 ms", 30000);
	oneShot("10 ms", 10000);
	oneShot("20 ms a", 20000);
	oneShot("20 ms b", 20000);

	std::vector<bigtime_t> repeats;
	bigtime_t start = system_time();
	loop.AddTimer(15000, [&] {
		repeats.push_back(system_time());
		// After every one-shot timer, and a few times over.
		if (repeats.size() == 4)
			loop.Quit();
	});
	// A first callback holds the loop up past all four: they are due in the
	// same round and still come earliest first.
	Pipe busy;
	int32 busyId = loop.AddWatcher(busy.ReadEnd(), [&] {
		std::this_thread::sleep_for(std::chrono::milliseconds(40));
		loop.RemoveWatcher(busyId);
	});
	busy.Put();
	LoopThread running(loop);
	ASSERT_TRUE(running.Finished());

	EXPECT_EQ(fired, (std::vector<std::string>{"10 ms", "20 ms a", "20 ms b", "30 ms"}));
	// At a fixed rate: the nth call comes n intervals after the adding at
	// the earliest, however late the one before it was.
	ASSERT_EQ(repeats.size(), 4u);
	for (size_t n = 1; n <= repeats.size(); n++)
		EXPECT_GE(repeats[n - 1] - start, (bigtime_t)n * 15000) << n;
}

TEST(EventLoopTest, WatchersAndTimersRemovedInsideACallbackAreCalledNoMore)
{
	EventLoop loop;
	Pipe first;
	Pipe second;
	Pipe third;
	std::vector<std::string> calls;
	int32 secondId = 0;
	int32 firstId = 0;
	int32 timerId = 0;
	// The first watcher takes the second one away in the very round in which
	// both are ready, and itself with it; it adds the third.
	firstId = loop.AddWatcher(first.ReadEnd(), [&] {
		calls.push_back("first");
		first.Take();
		loop.RemoveWatcher(secondId);
		loop.RemoveWatcher(firstId);
		loop.AddWatcher(third.ReadEnd(), [&] {
			calls.push_back("third");
			third.Take();
			loop.RemoveTimer(timerId);
			loop.Quit();
		});
		first.Put();
		third.Put();
	});
	secondId = loop.AddWatcher(second.ReadEnd(), [&] { calls.push_back("second"); });
	// Would fire long after the deadline: removed by the third watcher, it
	// leaves the loop without a timer.
	timerId = loop.AddTimer(3600 * 1000000LL, [&] { calls.push_back("timer"); });
	first.Put();
	second.Put();
	LoopThread running(loop);
	ASSERT_TRUE(running.Finished());
	// "first" once, though its pipe was readable again when it had gone.
	EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
	EXPECT_EQ(second.Take(), 1);
}

TEST(EventLoopTest, RefusesWhatItCannotWatch)
{
	EventLoop loop;
	EXPECT_EQ(loop.AddWatcher(-1, [] {}), B_BAD_VALUE);
	EXPECT_EQ(loop.AddWatcher(0, nullptr), B_BAD_VALUE);
	EXPECT_EQ(loop.AddTimer(0, [] {}), B_BAD_VALUE);
	EXPECT_EQ(loop.AddTimer(-5, [] {}), B_BAD_VALUE);
	EXPECT_EQ(loop.AddTimer(1000, nullptr), B_BAD_VALUE);
	// Removing what is not there does nothing.
	loop.RemoveWatcher(12345);
	loop.RemoveTimer(12345);
	// The longest interval neither overflows nor fires.
	std::atomic<bool> fired{false};
	ASSERT_GT(loop.AddTimer(B_INFINITE_TIMEOUT, [&] { fired = true; }), 0);
	loop.AddTimer(1000, [&] { loop.Quit(); });
	LoopThread running(loop);
	EXPECT_TRUE(running.Finished());
	EXPECT_FALSE(fired.load());
}

}	// namespace

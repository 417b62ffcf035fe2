// BLocker: nesting by the owner, exclusion of other threads, timeouts. Each
// test that waits for another thread does so with a deadline.
#include <Locker.h>

#include <future>
#include <sys/wait.h>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Runs BLocker on the test thread and on helper threads, which hand their results back so that the
// expectations are checked on the test thread. Ownership is compared through find_thread(), so the
// last two tests check those ids themselves, in a second thread and in a forked child.
const auto kDeadline = std::chrono::seconds(10);

TEST(LockerTest, OwnerMayLockAgain)
{
	BLocker locker("nest");
	EXPECT_STREQ(locker.Name(), "nest");
	EXPECT_FALSE(locker.IsLocked());
	EXPECT_EQ(locker.LockingThread(), B_ERROR);
	ASSERT_TRUE(locker.Lock());
	ASSERT_TRUE(locker.Lock());
	// A zero timeout succeeds for the owner, as nesting never waits; each successful lock needs
	// its own Unlock().
	EXPECT_EQ(locker.LockWithTimeout(0), B_OK);
	EXPECT_EQ(locker.CountLocks(), 3);
	EXPECT_TRUE(locker.IsLocked());
	EXPECT_EQ(locker.LockingThread(), find_thread(nullptr));
	locker.Unlock();
	locker.Unlock();
	EXPECT_TRUE(locker.IsLocked());
	locker.Unlock();
	EXPECT_FALSE(locker.IsLocked());
	EXPECT_EQ(locker.CountLocks(), 0);
}

TEST(LockerTest, OtherThreadsWaitOrTimeOut)
{
	BLocker locker;
	ASSERT_TRUE(locker.Lock());
	auto attempt = std::async(std::launch::async, [&locker] {
		status_t tryNow = locker.LockWithTimeout(0);
		bigtime_t start = system_time();
		// The timeout is in microseconds, so this waits 20 ms.
		status_t waited = locker.LockWithTimeout(20000);
		bigtime_t elapsed = system_time() - start;
		bool seesItLocked = locker.IsLocked();
		return std::make_tuple(tryNow, waited, elapsed, seesItLocked);
	});
	ASSERT_EQ(attempt.wait_for(kDeadline), std::future_status::ready);
	auto [tryNow, waited, elapsed, seesItLocked] = attempt.get();
	EXPECT_EQ(tryNow, B_WOULD_BLOCK);
	EXPECT_EQ(waited, B_TIMED_OUT);
	EXPECT_GE(elapsed, 20000);
	EXPECT_FALSE(seesItLocked);	// held, but not by that thread
	locker.Unlock();
}

TEST(LockerTest, WaiterGetsTheLockWhenReleased)
{
	BLocker locker;
	ASSERT_TRUE(locker.Lock());
	// The promise shows that the thread runs, not that it already waits; the expectations hold in
	// either order.
	std::promise<void> started;
	auto waiter = std::async(std::launch::async, [&] {
		started.set_value();
		// This is the longest finite timeout: adding it to the current time would overflow a
		// bigtime_t unless the sum is clamped.
		status_t status = locker.LockWithTimeout(B_INFINITE_TIMEOUT - 1);
		// The owner is read before Unlock(), after which it would be B_ERROR.
		thread_id owner = locker.LockingThread();
		bool mine = owner == find_thread(nullptr);
		if (status == B_OK)
			locker.Unlock();
		return std::make_pair(status, mine);
	});
	ASSERT_EQ(started.get_future().wait_for(kDeadline), std::future_status::ready);
	// An unlock by a thread that does not own the lock changes nothing.
	std::thread([&locker] { locker.Unlock(); }).join();
	EXPECT_TRUE(locker.IsLocked());
	locker.Unlock();
	ASSERT_EQ(waiter.wait_for(kDeadline), std::future_status::ready);
	auto [status, mine] = waiter.get();
	EXPECT_EQ(status, B_OK);
	EXPECT_TRUE(mine);
	EXPECT_EQ(locker.LockingThread(), B_ERROR);
}

TEST(LockerTest, ThreadIdsAreKernelIds)
{
	thread_id self = find_thread(nullptr);
	EXPECT_EQ(self, (thread_id)gettid());
	thread_id other = 0;
	std::thread([&other] { other = find_thread(nullptr); }).join();
	EXPECT_NE(other, self);
	EXPECT_GT(other, 0);
	EXPECT_EQ(find_thread("no such name"), B_NAME_NOT_FOUND);
}

TEST(LockerTest, ForkedChildHasItsOwnThreadId)
{
	// Asking before the fork matters: an id cached in the parent would be copied into the child,
	// which must still see its own.
	thread_id parent = find_thread(nullptr);
	int pipeEnds[2];
	ASSERT_EQ(pipe(pipeEnds), 0);
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		thread_id seen = find_thread(nullptr);
		bool right = seen == (thread_id)gettid() && seen != parent;
		// Expectations that fail in the child would be lost with its copy of the test state, so it
		// sends one byte to the parent.
		ssize_t ignored = write(pipeEnds[1], right ? "y" : "n", 1);
		(void)ignored;
		// _exit() keeps the child from returning into the test runner and from flushing inherited
		// output buffers.
		_exit(0);
	}
	// With the parent's write end closed, read() returns 0 instead of blocking if the child dies
	// without answering.
	close(pipeEnds[1]);
	char answer = 0;
	EXPECT_EQ(read(pipeEnds[0], &answer, 1), 1);
	close(pipeEnds[0]);
	int status = 0;
	waitpid(child, &status, 0);
	EXPECT_EQ(answer, 'y');
}

}	// namespace

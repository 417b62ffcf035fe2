// ReadSpan: one number for each message a looper handles, renewed when
// asked, before a wait for another thread and when it grows old; what was
// kept is let go as the message ends or before the wait, and never outside a
// message.
#include <Looper.h>
#include <ReadSpan.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "WaitFor.h"

namespace {

const uint32 kWork = 'work';

// Runs a piece of work as its handling of one message.
class WorkLooper : public BLooper {
public:
	WorkLooper() : BLooper("work") {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == kWork)
			fWork();
		else
			BLooper::MessageReceived(message);
	}

	// True once the message's handling is over, its span's end included.
	bool Handle(std::function<void()> work)
	{
		fWork = std::move(work);
		return PostMessage(kWork) == B_OK
			&& lwtest::WaitFor([this]() { return CountPendingMessages() == 0; });
	}

private:
	std::function<void()> fWork;
};

class ReadSpanTest : public testing::Test {
protected:
	void SetUp() override
	{
		fLooper = new WorkLooper();
		fLooper->Run();
	}

	void TearDown() override
	{
		if (fLooper->Lock())
			fLooper->Quit();
	}

	// A release that counts its runs.
	std::function<void()> Counted()
	{
		return [this]() { fReleases++; };
	}

	WorkLooper* fLooper = nullptr;
	std::atomic<int> fReleases{0};
};

TEST_F(ReadSpanTest, OutsideAMessageNothingIsKept)
{
	EXPECT_EQ(0u, ReadSpan::Current());
	ReadSpan::AtEnd(Counted());
	ReadSpan::Renew();
	ReadSpan::BeforeWait();
	EXPECT_EQ(0u, ReadSpan::Current());
	ASSERT_TRUE(fLooper->Handle([]() {}));
	EXPECT_EQ(0, fReleases.load());
}

TEST_F(ReadSpanTest, AMessageIsOneSpanLetGoAsItEnds)
{
	uint64 first = 0, again = 0, next = 0;
	int releasesWithin = -1;
	ASSERT_TRUE(fLooper->Handle([&]() {
		first = ReadSpan::Current();
		ReadSpan::AtEnd(Counted());
		again = ReadSpan::Current();
		releasesWithin = fReleases.load();
	}));
	EXPECT_EQ(1, fReleases.load());
	ASSERT_TRUE(fLooper->Handle([&]() { next = ReadSpan::Current(); }));
	EXPECT_NE(0u, first);
	EXPECT_EQ(first, again);
	EXPECT_EQ(0, releasesWithin);
	EXPECT_NE(first, next);
	EXPECT_EQ(1, fReleases.load()) << "a release ran twice";
}

TEST_F(ReadSpanTest, ARenewalLeavesTheReleasesToTheEndAndAWaitRunsThem)
{
	uint64 first = 0, renewed = 0, afterWait = 0;
	int afterRenewal = -1, afterTheWait = -1;
	ASSERT_TRUE(fLooper->Handle([&]() {
		first = ReadSpan::Current();
		ReadSpan::AtEnd(Counted());
		ReadSpan::Renew();
		renewed = ReadSpan::Current();
		afterRenewal = fReleases.load();
		ReadSpan::BeforeWait();
		afterWait = ReadSpan::Current();
		afterTheWait = fReleases.load();
		ReadSpan::AtEnd(Counted());
	}));
	EXPECT_NE(first, renewed);
	EXPECT_NE(renewed, afterWait);
	EXPECT_NE(0u, afterWait);
	EXPECT_EQ(0, afterRenewal);
	EXPECT_EQ(1, afterTheWait);
	EXPECT_EQ(2, fReleases.load());
}

// A looper that is free or already held is locked without a wait; one
// held by another thread is waited for.
TEST_F(ReadSpanTest, OnlyALockThatMustWaitEndsTheSpan)
{
	WorkLooper* free = new WorkLooper();
	WorkLooper* held = new WorkLooper();
	std::promise<void> locked;
	std::promise<void> release;
	std::thread holder([&]() {
		held->Lock();
		locked.set_value();
		release.get_future().wait_for(lwtest::kDeadline);
		held->Unlock();
	});
	ASSERT_EQ(std::future_status::ready, locked.get_future().wait_for(lwtest::kDeadline));
	uint64 first = 0, afterFree = 0, afterHeld = 0;
	int releasesAfterFree = -1, releasesAfterHeld = -1;
	ASSERT_TRUE(fLooper->Handle([&]() {
		first = ReadSpan::Current();
		ReadSpan::AtEnd(Counted());
		EXPECT_TRUE(free->Lock());
		free->Unlock();
		afterFree = ReadSpan::Current();
		releasesAfterFree = fReleases.load();
		std::thread releaser([&]() {
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
			release.set_value();
		});
		EXPECT_TRUE(held->Lock());
		held->Unlock();
		releaser.join();
		afterHeld = ReadSpan::Current();
		releasesAfterHeld = fReleases.load();
	}));
	holder.join();
	EXPECT_EQ(first, afterFree);
	EXPECT_EQ(0, releasesAfterFree);
	EXPECT_NE(afterFree, afterHeld);
	EXPECT_EQ(1, releasesAfterHeld);
	free->Quit();
	held->Quit();
}

TEST_F(ReadSpanTest, ASpanOlderThanTheLongestIsRenewedAtItsNextCall)
{
	const struct {
		const char* name;
		bigtime_t longest;
		bool renewed;
	} kCases[] = {
		{"the longest span", ReadSpan::kLongest, true},
		{"a longer one asked for", 10 * ReadSpan::kLongest, false},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		ReadSpan::SetLongest(test.longest);
		uint64 first = 0, later = 0;
		ASSERT_TRUE(fLooper->Handle([&]() {
			first = ReadSpan::Current();
			std::this_thread::sleep_for(std::chrono::microseconds(ReadSpan::kLongest + 10000));
			later = ReadSpan::Current();
		}));
		EXPECT_NE(0u, later);
		EXPECT_EQ(test.renewed, first != later);
	}
	ReadSpan::SetLongest(ReadSpan::kLongest);
}

}	// namespace

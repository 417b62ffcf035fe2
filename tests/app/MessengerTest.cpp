// BMessenger and BInvoker: local targets by token, what happens when the
// target goes away (also while other threads are sending), equality, and
// the invoker's ownership of its message.
#include <Invoker.h>
#include <Looper.h>
#include <Messenger.h>
#include <AppDefs.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "WaitFor.h"

namespace {

using lwtest::WaitFor;

// Handlers of this kind live on the test's stack while the looper's thread calls them. A test
// waits for count to reach the number of messages it sent and then looks at codes.
class CountingHandler : public BHandler {
public:
	explicit CountingHandler(const char* name = "counting") : BHandler(name) {}

	std::atomic<int> count{0};
	std::mutex mutex;
	std::vector<uint32> codes;

	void MessageReceived(BMessage* message) override
	{
		{
			std::lock_guard<std::mutex> guard(mutex);
			codes.push_back(message->what);
		}
		// The count goes up only after the code is stored, so a test that has seen count reach 3
		// will find three entries in codes. Counting first would let it look too early.
		count.fetch_add(1);
	}
};

// The count is shared with the test because a looper deletes itself when it quits, and the tests
// still read the number after that.
class CountingLooper : public BLooper {
public:
	explicit CountingLooper(std::shared_ptr<std::atomic<int>> count)
		:
		BLooper("counting"),
		fCount(std::move(count))
	{
	}

	void MessageReceived(BMessage*) override { fCount->fetch_add(1); }

private:
	std::shared_ptr<std::atomic<int>> fCount;
};

TEST(MessengerTest, SendsToTheLooperOrToOneOfItsHandlers)
{
	auto count = std::make_shared<std::atomic<int>>(0);
	auto* looper = new CountingLooper(count);
	CountingHandler handler;
	looper->AddHandler(&handler);
	looper->Run();

	// Without a handler the messenger means the looper's preferred handler. Target() below
	// therefore returns null for it and still fills in the looper.
	BMessenger toLooper(nullptr, looper);
	BMessenger toHandler(&handler);
	EXPECT_TRUE(toLooper.IsValid());
	EXPECT_TRUE(toLooper.IsTargetLocal());
	EXPECT_EQ(toLooper.SendMessage('loop'), B_OK);
	BMessage message('hand');
	EXPECT_EQ(toHandler.SendMessage(&message), B_OK);
	EXPECT_EQ(toHandler.SendMessage((BMessage*)nullptr), B_BAD_VALUE);
	// Sending only queues a message; the looper's own thread handles it later, so both counts have
	// to be waited for.
	ASSERT_TRUE(WaitFor([&] { return count->load() == 1 && handler.count.load() == 1; }));
	EXPECT_EQ(handler.codes[0], (uint32)'hand');

	BLooper* targetLooper = nullptr;
	EXPECT_EQ(toHandler.Target(&targetLooper), &handler);
	EXPECT_EQ(targetLooper, looper);
	EXPECT_EQ(toLooper.Target(&targetLooper), nullptr);
	EXPECT_EQ(targetLooper, looper);

	// LockTarget leaves the looper locked by this thread, and Quit needs that lock. Quit also
	// deletes the looper, so nothing may use the pointer afterwards.
	ASSERT_TRUE(toLooper.LockTarget());
	EXPECT_TRUE(looper->IsLocked());
	looper->Quit();
}

TEST(MessengerTest, TargetThatIsGoneFailsCleanly)
{
	auto count = std::make_shared<std::atomic<int>>(0);
	auto* looper = new CountingLooper(count);
	looper->Run();
	BMessenger messenger(looper);
	BMessenger copy = messenger;
	ASSERT_TRUE(messenger.IsValid());

	looper->PostMessage(B_QUIT_REQUESTED);
	// From here on looper may point to a deleted object. The test goes on through the messengers
	// alone, which have to notice the end by themselves.
	ASSERT_TRUE(WaitFor([&] { return !messenger.IsValid(); }));
	EXPECT_FALSE(copy.IsValid());
	EXPECT_EQ(messenger.SendMessage('late'), B_BAD_PORT_ID);
	EXPECT_FALSE(messenger.LockTarget());
	// The pointer starts as a value that is neither null nor a real looper and is never followed,
	// so finding null afterwards proves that Target() wrote it.
	BLooper* target = reinterpret_cast<BLooper*>(1);
	EXPECT_EQ(messenger.Target(&target), nullptr);
	EXPECT_EQ(target, nullptr);
	// Neither the quit request nor the late message may have reached MessageReceived.
	EXPECT_EQ(count->load(), 0);
}

TEST(MessengerTest, SendersRacingTheLoopersEndNeverTouchIt)
{
	const int kSenders = 4;
	auto count = std::make_shared<std::atomic<int>>(0);
	auto* looper = new CountingLooper(count);
	looper->Run();
	BMessenger messenger(looper);
	std::atomic<bool> gone{false};
	std::atomic<int> failures{0};
	std::atomic<int> unexpected{0};
	std::atomic<int> lateSuccesses{0};
	std::vector<std::thread> senders;
	for (int i = 0; i < kSenders; i++) {
		senders.emplace_back([&] {
			// Each sender goes on until it has seen the looper gone.
			auto end = std::chrono::steady_clock::now() + lwtest::kDeadline;
			// The deadline ends a sender that never sees the looper go, so the join below cannot
			// hang; failures then stays below kSenders.
			while (std::chrono::steady_clock::now() < end) {
				// This is read before sending. A send that starts before the looper is known to be
				// gone may still succeed, and reading the flag afterwards would wrongly count it
				// as late.
				bool wasGone = gone.load();
				status_t status = messenger.SendMessage('race');
				if (status == B_BAD_PORT_ID) {
					failures.fetch_add(1);
					return;
				}
				if (status != B_OK)
					unexpected.fetch_add(1);
				else if (wasGone)
					lateSuccesses.fetch_add(1);
			}
		});
	}
	// More than 100 handled messages show that the senders are at work, so the quit request
	// arrives in the middle of their sending.
	ASSERT_TRUE(WaitFor([&] { return count->load() > 100; }));
	looper->PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(WaitFor([&] { return !messenger.IsValid(); }));
	gone.store(true);
	for (std::thread& sender : senders)
		sender.join();
	EXPECT_EQ(failures.load(), kSenders);
	EXPECT_EQ(unexpected.load(), 0);
	EXPECT_EQ(lateSuccesses.load(), 0);
}

TEST(MessengerTest, ConstructionErrors)
{
	auto* looper = new BLooper("owner");
	auto* other = new BLooper("other");
	BHandler loose("loose");
	BHandler attached("attached");
	looper->AddHandler(&attached);

	// A handler needs a looper, and a looper named beside it has to be its own. Either pointer may
	// be null, but not both. A looper is itself a handler, so it can also stand in the handler's
	// place.
	const struct {
		const char* label;
		const BHandler* handler;
		const BLooper* looper;
		status_t expected;
	} kCases[] = {
		{"nothing", nullptr, nullptr, B_BAD_VALUE},
		{"handler without looper", &loose, nullptr, B_MISMATCHED_VALUES},
		{"handler of another looper", &attached, other, B_MISMATCHED_VALUES},
		{"handler and its looper", &attached, looper, B_OK},
		{"looper alone", nullptr, looper, B_OK},
		{"looper as handler", looper, nullptr, B_OK},
	};
	for (const auto& c : kCases) {
		// No case expects 12345, so the constructor has to write the status on success as well.
		status_t status = 12345;
		BMessenger messenger(c.handler, c.looper, &status);
		EXPECT_EQ(status, c.expected) << c.label;
		EXPECT_EQ(messenger.IsValid(), c.expected == B_OK) << c.label;
	}
	EXPECT_FALSE(BMessenger().IsValid());
	EXPECT_EQ(BMessenger().SendMessage('none'), B_BAD_PORT_ID);
	// Neither looper was run, so this thread still holds the locks from their construction, which
	// RemoveHandler and Quit need.
	looper->RemoveHandler(&attached);
	looper->Quit();
	other->Quit();
}

TEST(MessengerTest, EqualityComparesTargets)
{
	auto* looper = new BLooper("a");
	auto* other = new BLooper("b");
	BHandler handler("h");
	looper->AddHandler(&handler);

	// What counts is the target named and not only the looper it is in. A handler given with or
	// without its looper is the same target, but a looper with no handler named differs from the
	// looper named as the handler. Signatures compare without regard to case.
	const struct {
		const char* label;
		BMessenger left;
		BMessenger right;
		bool equal;
	} kCases[] = {
		{"two empty", BMessenger(), BMessenger(), true},
		{"same looper", BMessenger(nullptr, looper), BMessenger(nullptr, looper), true},
		{"other looper", BMessenger(nullptr, looper), BMessenger(nullptr, other), false},
		{"looper or its handler", BMessenger(nullptr, looper), BMessenger(&handler), false},
		{"preferred or the looper itself", BMessenger(nullptr, looper), BMessenger(looper), false},
		{"same handler", BMessenger(&handler), BMessenger(&handler, looper), true},
		{"empty or a looper", BMessenger(), BMessenger(looper), false},
		{"signature case", BMessenger("application/x-A"), BMessenger("application/x-a"), true},
		{"other signature", BMessenger("application/x-a"), BMessenger("application/x-b"), false},
	};
	for (const auto& c : kCases) {
		EXPECT_EQ(c.left == c.right, c.equal) << c.label;
		EXPECT_EQ(c.left != c.right, !c.equal) << c.label;
	}
	looper->RemoveHandler(&handler);
	looper->Quit();
	other->Quit();
}

TEST(MessengerTest, SignatureWithNoRunningApplication)
{
	// The status starts as B_OK, so the error has to come from the constructor. The -1 stands for
	// any team.
	status_t status = B_OK;
	BMessenger messenger("application/x-vnd.lw-nobody-runs-this", -1, &status);
	EXPECT_EQ(status, B_BAD_PORT_ID);
	EXPECT_FALSE(messenger.IsValid());
	EXPECT_FALSE(messenger.IsTargetLocal());
	EXPECT_EQ(messenger.SendMessage('knoc'), B_BAD_PORT_ID);

	BMessenger empty("", -1, &status);
	EXPECT_EQ(status, B_BAD_VALUE);
}

TEST(InvokerTest, WithoutATargetNothingIsSent)
{
	BInvoker invoker(new BMessage('invk'), BMessenger());
	EXPECT_EQ(invoker.Command(), (uint32)'invk');
	// There is a message here but nowhere to send it. The empty invoker below has no message
	// either, and that is reported first, as B_BAD_VALUE.
	EXPECT_EQ(invoker.Invoke(), B_BAD_PORT_ID);
	BInvoker empty;
	EXPECT_EQ(empty.Command(), 0u);
	EXPECT_EQ(empty.Invoke(), B_BAD_VALUE);
}

TEST(InvokerTest, InvokeSendsItsMessageOrTheGivenOne)
{
	auto* looper = new BLooper("invoked");
	CountingHandler handler;
	looper->AddHandler(&handler);
	looper->Run();

	BInvoker invoker(new BMessage('own1'), &handler);
	EXPECT_TRUE(invoker.IsTargetLocal());
	EXPECT_EQ(invoker.Target(), &handler);
	EXPECT_EQ(invoker.Invoke(), B_OK);
	BMessage given('givn');
	EXPECT_EQ(invoker.Invoke(&given), B_OK);
	// SetMessage replaces (and deletes) the old message.
	EXPECT_EQ(invoker.SetMessage(new BMessage('own2')), B_OK);
	EXPECT_EQ(invoker.Invoke(), B_OK);
	ASSERT_TRUE(WaitFor([&] { return handler.count.load() == 3; }));
	{
		std::lock_guard<std::mutex> guard(handler.mutex);
		// 'own1' arrives although SetMessage deleted that message, perhaps before the looper came
		// to it, so what is sent does not depend on the invoker's object. The order is the order
		// of sending.
		EXPECT_EQ(handler.codes, (std::vector<uint32>{'own1', 'givn', 'own2'}));
	}

	BHandler loose("loose");
	EXPECT_EQ(invoker.SetTarget(&loose), B_MISMATCHED_VALUES);
	// The refused target also took the place of the old one: Invoke fails now and does not go on
	// reaching the earlier handler.
	EXPECT_EQ(invoker.Invoke(), B_BAD_PORT_ID);
	EXPECT_EQ(invoker.SetTarget(BMessenger(&handler)), B_OK);
	EXPECT_EQ(invoker.Messenger(), BMessenger(&handler));
	// Two null pointers clear the target and are no error, unlike in a BMessenger's constructor,
	// which reports B_BAD_VALUE for them.
	EXPECT_EQ(invoker.SetTarget(nullptr, nullptr), B_OK);
	EXPECT_FALSE(invoker.Messenger().IsValid());

	// This looper runs in a thread of its own, so it has to be locked before its handler is taken
	// away and it is told to quit.
	ASSERT_TRUE(looper->Lock());
	looper->RemoveHandler(&handler);
	looper->Quit();
}

}	// namespace

// The hand-over of descriptors to a helper process at a thread's end: the
// helper holds the copies and nothing else of the process, until Release,
// then ends and is reaped; while one runs, another hand-over is refused
// and leaves its thread with the process's descriptors.
#include <LastCloser.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ProcessDescriptors.h"
#include "WaitFor.h"

namespace {

// A pipe whose ends the test closes itself, whichever are left.
struct Pipe {
	Pipe() { EXPECT_EQ(0, pipe2(ends, O_CLOEXEC)); }
	~Pipe()
	{
		for (int& end : ends)
			CloseEnd(end);
	}
	static void CloseEnd(int& end)
	{
		if (end >= 0)
			close(end);
		end = -1;
	}
	std::string Link() const
	{
		return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(ends[0])).string();
	}
	// True when the read end sees the pipe's end (every write end closed)
	// within the limit.
	bool Ended(std::chrono::milliseconds limit) const
	{
		pollfd ready{ends[0], POLLIN, 0};
		char byte;
		return poll(&ready, 1, (int)limit.count()) == 1 && read(ends[0], &byte, 1) == 0;
	}
	int ends[2] = {-1, -1};
};

// Hands the descriptors over from a thread of its own, which ends then.
bool TakeCopiesOnAThread(LastCloser& closer, std::vector<int> descriptors)
{
	bool taken = false;
	std::thread([&] { taken = closer.TakeCopies(descriptors); }).join();
	return taken;
}

// Knows the children the process had before the test, so that a helper is
// a new child.
class LastCloserTest : public testing::Test {
protected:
	std::vector<pid_t> NewChildren() const
	{
		std::vector<pid_t> children = lwtest::ChildProcesses();
		std::erase_if(children, [this](pid_t child) {
			return std::find(fBefore.begin(), fBefore.end(), child) != fBefore.end();
		});
		return children;
	}

	const std::vector<pid_t> fBefore = lwtest::ChildProcesses();
};

}	// namespace


TEST_F(LastCloserTest, TheHelperHoldsOnlyTheCopiesUntilReleasedThenEndsAndIsReaped)
{
	Pipe handed;
	Pipe other;
	LastCloser closer;
	ASSERT_TRUE(TakeCopiesOnAThread(closer, {handed.ends[1]}));
	Pipe::CloseEnd(handed.ends[1]);
	Pipe::CloseEnd(other.ends[1]);

	std::vector<pid_t> helpers = NewChildren();
	ASSERT_EQ(1u, helpers.size());
	pid_t helper = helpers[0];
	// The copy and the pipe it waits on; no other descriptor of the
	// process (the other pipe, the standard ones, the test's files).
	std::vector<std::string> links = lwtest::DescriptorLinks(helper);
	EXPECT_EQ(2u, links.size());
	EXPECT_EQ(1, std::count(links.begin(), links.end(), handed.Link()));
	EXPECT_EQ(0, std::count(links.begin(), links.end(), other.Link()));
	EXPECT_TRUE(other.Ended(lwtest::kDeadline)) << "the other pipe's write end is held still";
	EXPECT_FALSE(handed.Ended(std::chrono::milliseconds(0))) << "the copy was not kept";

	closer.Release();
	EXPECT_TRUE(handed.Ended(lwtest::kDeadline)) << "the helper kept its copy";
	EXPECT_TRUE(lwtest::WaitFor([helper] { return lwtest::ProcessEnded(helper); }));
	// The next call reaps it.
	closer.Release();
	EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(helper)))
		<< "the helper is left a zombie";
}

TEST_F(LastCloserTest, NothingToHandOverStartsNoHelper)
{
	LastCloser closer;
	EXPECT_FALSE(TakeCopiesOnAThread(closer, {}));
	EXPECT_FALSE(TakeCopiesOnAThread(closer, {-1}));
	EXPECT_TRUE(NewChildren().empty());
}

// A refused thread must still reach the process's descriptors: it was
// refused before its table was touched.
TEST_F(LastCloserTest, WhileAHelperRunsAnotherHandOverIsRefusedAndItsThreadKeepsItsDescriptors)
{
	Pipe first;
	Pipe second;
	LastCloser running;
	ASSERT_TRUE(TakeCopiesOnAThread(running, {first.ends[1]}));

	LastCloser refused;
	bool taken = true;
	ssize_t written = -1;
	std::thread([&] {
		taken = refused.TakeCopies({second.ends[1]});
		written = write(second.ends[1], "x", 1);
	}).join();
	EXPECT_FALSE(taken);
	EXPECT_EQ(1, written);

	std::vector<pid_t> helpers = NewChildren();
	ASSERT_EQ(1u, helpers.size());
	running.Release();
	EXPECT_TRUE(lwtest::WaitFor([&] { return lwtest::ProcessEnded(helpers[0]); }));
	// Once the first has ended, a hand-over is taken again.
	EXPECT_TRUE(TakeCopiesOnAThread(refused, {second.ends[1]}));
	refused.Release();
}

// At a process's end one hand-over follows another's release at once: the
// helper let go is waited for as it leaves, rather than the next refused.
TEST_F(LastCloserTest, AHandOverRightAfterAReleaseIsTaken)
{
	for (int round = 0; round < 20; round++) {
		Pipe handed;
		LastCloser first;
		ASSERT_TRUE(TakeCopiesOnAThread(first, {handed.ends[1]})) << "round " << round;
		Pipe::CloseEnd(handed.ends[1]);
		first.Release();
		LastCloser next;
		EXPECT_TRUE(next.TakeCopiesAside({handed.ends[0]})) << "round " << round;
		// The caller's own descriptors are untouched.
		EXPECT_EQ(0, fcntl(handed.ends[0], F_GETFD) & ~FD_CLOEXEC);
	}
}

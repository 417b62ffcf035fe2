// The watch's inotify instance at its end: handed over, a helper process
// holds it and nothing else of the process until released, and the process
// itself keeps none; a watch that goes away leaves no instance behind, in
// the process or in a helper; what it watched is no longer watched.
#include <SourceWatch.h>

#include <LastCloser.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "ProcessDescriptors.h"
#include "TestEnvironment.h"
#include "WaitFor.h"

namespace {

// A watch of a file in a temporary folder, armed; knows the process's
// children and inotify instances from before it.
class SourceWatchTest : public testing::Test {
protected:
	void SetUp() override
	{
		fPath = lwtest::MakeTemporaryFolder("source-watch") + "/table";
		ASSERT_TRUE(fWatch.Arm(false, {fPath}));
		ASSERT_FALSE(fWatch.Changed());
		ASSERT_EQ(fInstancesBefore + 1, lwtest::CountInotifyInstances(getpid()));
	}

	std::vector<pid_t> NewChildren() const
	{
		std::vector<pid_t> children = lwtest::ChildProcesses();
		std::erase_if(children, [this](pid_t child) {
			return std::find(fChildrenBefore.begin(), fChildrenBefore.end(), child)
				!= fChildrenBefore.end();
		});
		return children;
	}

	const std::vector<pid_t> fChildrenBefore = lwtest::ChildProcesses();
	const int fInstancesBefore = lwtest::CountInotifyInstances(getpid());
	std::string fPath;
	SourceWatch fWatch;
};

}	// namespace


TEST_F(SourceWatchTest, AWatchHandedOverLeavesItsInstanceToAHelperThatHoldsNothingElse)
{
	LastCloser closer;
	fWatch.HandOver(closer);
	EXPECT_EQ(fInstancesBefore, lwtest::CountInotifyInstances(getpid()));

	std::vector<pid_t> helpers = NewChildren();
	ASSERT_EQ(1u, helpers.size());
	pid_t helper = helpers[0];
	// The instance and the pipe it waits on: no file, socket or standard
	// descriptor of the process.
	std::vector<std::string> links = lwtest::DescriptorLinks(helper);
	ASSERT_EQ(2u, links.size());
	EXPECT_EQ(1, std::count(links.begin(), links.end(), lwtest::kInotifyLink));
	EXPECT_EQ(1, std::count_if(links.begin(), links.end(),
		[](const std::string& link) { return link.starts_with("pipe:["); }));

	closer.Release();
	EXPECT_TRUE(lwtest::WaitFor([helper] { return lwtest::ProcessEnded(helper); }))
		<< "the helper was not let go";
	// Dropped, the watch vouches for nothing until it is armed again.
	EXPECT_TRUE(fWatch.Changed());
	ASSERT_TRUE(fWatch.Arm(false, {fPath}));
	std::ofstream(fPath) << "changed\n";
	EXPECT_TRUE(fWatch.Changed());
}

TEST_F(SourceWatchTest, AWatchThatGoesAwayLeavesNoInstanceBehind)
{
	{
		SourceWatch other;
		ASSERT_TRUE(other.Arm(false, {fPath}));
		EXPECT_EQ(fInstancesBefore + 2, lwtest::CountInotifyInstances(getpid()));
	}
	EXPECT_EQ(fInstancesBefore + 1, lwtest::CountInotifyInstances(getpid()));
	EXPECT_TRUE(lwtest::WaitFor([this] {
		std::vector<pid_t> children = NewChildren();
		return std::none_of(children.begin(), children.end(),
			[](pid_t child) { return lwtest::CountInotifyInstances(child) > 0; });
	})) << "a helper still holds the instance";
}

// Several threads making refs, writing indexed attributes and querying at
// once: the ref registry and the shared index connection must keep every
// thread's work intact (and stay clean under ThreadSanitizer).
#include <Entry.h>
#include <Node.h>
#include <Path.h>
#include <Query.h>
#include <TypeConstants.h>
#include <VolumeRoster.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "StorageFixtures.h"

namespace {

const int kThreads = 4;
const int kFilesPerThread = 25;

// One thread's work: files with its own signature, each turned into a ref
// and back, then a query that must find exactly those files.
std::string Work(const std::string& root, int thread)
{
	std::string folder = root + "/t" + std::to_string(thread);
	mkdir(folder.c_str(), 0700);
	std::string signature = "application/x-vnd.thread-" + std::to_string(thread);
	for (int i = 0; i < kFilesPerThread; i++) {
		std::string path = folder + "/f" + std::to_string(i);
		storagetest::WriteFile(path, "");
		BNode node(path.c_str());
		if (node.WriteAttr("BEOS:APP_SIG", B_MIME_STRING_TYPE, 0, signature.c_str(),
				signature.size() + 1) < 0)
			return "cannot write " + path;
		entry_ref ref;
		if (BEntry(path.c_str()).GetRef(&ref) != B_OK)
			return "no ref for " + path;
		BPath back(&ref);
		if (back.InitCheck() != B_OK || path != back.Path())
			return "ref of " + path + " does not lead back";
	}

	BVolumeRoster roster;
	BVolume volume;
	if (roster.GetNextVolume(&volume) != B_OK)
		return "no volume";
	BQuery query;
	query.SetVolume(&volume);
	std::string predicate = "BEOS:APP_SIG == \"" + signature + "\"";
	query.SetPredicate(predicate.c_str());
	if (query.Fetch() != B_OK)
		return "fetch failed";
	int hits = 0;
	entry_ref ref;
	while (query.GetNextRef(&ref) == B_OK)
		hits++;
	if (hits != kFilesPerThread)
		return "thread " + std::to_string(thread) + " found " + std::to_string(hits);
	return "";
}

TEST(StorageThreadsTest, RefsAttributesAndQueriesFromSeveralThreads)
{
	const std::string root = lwtest::MakeTemporaryFolder("threads");
	storagetest::VolumeTableFile table({root + " Threads attr mime query"});
	// The index exists before the threads start, as it would on a volume in
	// use; its first creation is not what this test is about.
	storagetest::WriteFile(root + "/seed", "");
	BNode seed((root + "/seed").c_str());
	ASSERT_EQ(seed.WriteAttr("BEOS:TYPE", B_MIME_STRING_TYPE, 0, "text/plain", 11), 11);

	std::vector<std::future<std::string>> results;
	for (int thread = 0; thread < kThreads; thread++)
		results.push_back(std::async(std::launch::async, Work, root, thread));
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	for (auto& result : results) {
		if (result.wait_until(deadline) != std::future_status::ready) {
			// A thread that hangs would hang the whole test program.
			fprintf(stderr, "StorageThreadsTest: a thread did not finish in 60 seconds\n");
			abort();
		}
		EXPECT_EQ(result.get(), "");
	}
}

}	// namespace

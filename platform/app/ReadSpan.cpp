// ReadSpan: a number and a start time per thread, and what to let go.
#include "ReadSpan.h"

#include <atomic>
#include <vector>

namespace {

std::atomic<uint64> sLastSpan{0};
std::atomic<bigtime_t> sLongest{ReadSpan::kLongest};

struct ThreadSpan {
	bool inDispatch = false;
	uint64 current = 0;
	bigtime_t began = 0;
	std::vector<std::function<void()>> releases;
};

thread_local ThreadSpan tSpan;

void BeginNew()
{
	tSpan.current = sLastSpan.fetch_add(1, std::memory_order_relaxed) + 1;
	tSpan.began = system_time();
}

// Taken out first: a release is the kits' code, which may ask for the span.
void ReleaseAll()
{
	std::vector<std::function<void()>> releases;
	releases.swap(tSpan.releases);
	for (const std::function<void()>& release : releases)
		release();
}

}	// namespace

ReadSpan::Dispatch::Dispatch()
	: fOuter(!tSpan.inDispatch)
{
	tSpan.inDispatch = true;
	BeginNew();
}

ReadSpan::Dispatch::~Dispatch()
{
	if (!fOuter) {
		BeginNew();
		return;
	}
	tSpan.inDispatch = false;
	tSpan.current = 0;
	ReleaseAll();
}

uint64 ReadSpan::Current()
{
	if (tSpan.current != 0
		&& system_time() - tSpan.began > sLongest.load(std::memory_order_relaxed))
		BeginNew();
	return tSpan.current;
}

void ReadSpan::SetLongest(bigtime_t longest)
{
	sLongest.store(longest, std::memory_order_relaxed);
}

void ReadSpan::AtEnd(std::function<void()> release)
{
	if (tSpan.current != 0)
		tSpan.releases.push_back(std::move(release));
}

void ReadSpan::Renew()
{
	if (tSpan.current != 0)
		BeginNew();
}

void ReadSpan::BeforeWait()
{
	if (tSpan.current == 0)
		return;
	ReleaseAll();
	BeginNew();
}

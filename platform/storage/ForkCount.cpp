// ForkCount: a counter that each forked child bumps.
#include "ForkCount.h"

#include <atomic>
#include <pthread.h>

namespace {

std::atomic<unsigned long> sForks{0};

void CountFork()
{
	sForks.fetch_add(1, std::memory_order_relaxed);
}

}	// namespace

bool ForkCount(unsigned long* count)
{
	static const bool sFollowed = pthread_atfork(nullptr, nullptr, CountFork) == 0;
	*count = sForks.load(std::memory_order_relaxed);
	return sFollowed;
}

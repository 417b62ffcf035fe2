// Deadlines for tests of threads and processes: a wait that fails the test
// instead of hanging it.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace lwtest {

// Generous, so that a loaded machine or a sanitizer build never trips it;
// a test that passes never waits this long.
const auto kDeadline = std::chrono::seconds(20);

// Polls until the condition holds; false when the deadline passed first. A
// condition that costs much (a program run, a look at the screen) is asked
// at a longer interval.
inline bool WaitFor(const std::function<bool()>& condition,
	std::chrono::milliseconds deadline = kDeadline,
	std::chrono::milliseconds interval = std::chrono::milliseconds(1))
{
	auto end = std::chrono::steady_clock::now() + deadline;
	while (!condition()) {
		if (std::chrono::steady_clock::now() >= end)
			return false;
		std::this_thread::sleep_for(interval);
	}
	return true;
}

}	// namespace lwtest

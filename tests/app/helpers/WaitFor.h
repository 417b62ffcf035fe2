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

// Polls until the condition holds; false when the deadline passed first.
inline bool WaitFor(const std::function<bool()>& condition,
	std::chrono::milliseconds deadline = kDeadline)
{
	auto end = std::chrono::steady_clock::now() + deadline;
	while (!condition()) {
		if (std::chrono::steady_clock::now() >= end)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return true;
}

}	// namespace lwtest

// Linkwright as a process of its own on Xvfb, timed from outside: from the
// launch of the executable until its window is mapped and shows the first
// row selected (the first frame with content), and from the close request
// (WM_DELETE_WINDOW) until the process has ended, which includes saving the
// frame (also alone, twenty runs with their median and extremes). The
// process gets a temporary home, and a volume table of one empty volume so
// that no mounted file system is searched.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "ChildProcess.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"

namespace {

using Clock = std::chrono::steady_clock;

// A pixel of the first row, near the list's right edge where no text is,
// and one of the empty list below the rows, in window coordinates.
const int kProbeX = 97;
const int kFirstRowY = 13;
const int kEmptyListY = 240;
const auto kLimit = std::chrono::seconds(20);

lwtest::VirtualDisplay* sDisplay = nullptr;

std::string Program()
{
	return lwtest::BuildDirectory() + "/app/Linkwright";
}

std::string Lw()
{
	return lwtest::BuildDirectory() + "/tools/lw/lw";
}

bool Prepare()
{
	std::string folder = lwtest::MakeTemporaryFolder("bench-e2e");
	std::string volume = folder + "/volume";
	std::filesystem::create_directories(volume);
	std::ofstream(folder + "/volumes") << volume << " empty attr mime query\n";
	setenv("LW_VOLUMES", (folder + "/volumes").c_str(), 1);

	std::string server = lwtest::VirtualDisplay::FindServer();
	if (server.empty()) {
		std::cerr << "bench_e2e needs Xvfb\n";
		return false;
	}
	sDisplay = new lwtest::VirtualDisplay;
	if (!sDisplay->Start(server, folder + "/xvfb.log")) {
		std::cerr << "bench_e2e: Xvfb did not start\n";
		return false;
	}
	setenv("DISPLAY", sDisplay->Name().c_str(), 1);
	setenv("LW_DISPLAY", "x11", 1);
	return true;
}

// Polls until the condition holds or the limit has passed.
template<typename Condition>
bool WaitFor(Condition condition)
{
	auto deadline = Clock::now() + kLimit;
	while (!condition()) {
		if (Clock::now() >= deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::microseconds(500));
	}
	return true;
}

// Starts Linkwright and waits until its window shows the first row.
bool LaunchAndWaitForFirstFrame(lwtest::ChildProcess& program, unsigned long* window,
	benchmark::State& state)
{
	lwtest::XScreen& screen = sDisplay->Screen();
	if (!program.Start({Program()})) {
		state.SkipWithError("cannot start Linkwright");
		return false;
	}
	bool drawn = WaitFor([&] {
		std::vector<lwtest::TopLevel> windows = screen.MappedWindowsNamed("Linkwright");
		if (windows.size() != 1)
			return false;
		*window = windows[0].id;
		return screen.Pixel(*window, kProbeX, kFirstRowY)
			!= screen.Pixel(*window, kProbeX, kEmptyListY);
	});
	if (!drawn)
		state.SkipWithError("the window never showed its first row");
	return drawn;
}

bool EndedWithSuccess(lwtest::ChildProcess& program, benchmark::State& state)
{
	if (program.WaitForExit(kLimit) && program.ExitStatus() == 0)
		return true;
	state.SkipWithError("Linkwright did not end with 0 after the close request");
	return false;
}

void BM_LaunchToFirstFrameOnX11(benchmark::State& state)
{
	double closeToExit = 0;
	for (auto _ : state) {
		lwtest::ChildProcess program;
		unsigned long window = 0;
		auto launched = Clock::now();
		if (!LaunchAndWaitForFirstFrame(program, &window, state))
			return;
		auto shown = Clock::now();
		sDisplay->Screen().RequestClose(window);
		if (!EndedWithSuccess(program, state))
			return;
		auto ended = Clock::now();
		state.SetIterationTime(std::chrono::duration<double>(shown - launched).count());
		closeToExit += std::chrono::duration<double, std::milli>(ended - shown).count();
	}
	state.counters["close_to_exit_ms"] = benchmark::Counter(closeToExit,
		benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LaunchToFirstFrameOnX11)->UseManualTime()->Unit(benchmark::kMillisecond)
	->Iterations(20);

// Blocks until the process has ended (not reaping it), to the microsecond
// rather than at a polling interval; false at the limit.
bool AwaitEnd(pid_t process)
{
	int descriptor = static_cast<int>(syscall(SYS_pidfd_open, process, 0));
	if (descriptor < 0)
		return false;
	pollfd ended = {descriptor, POLLIN, 0};
	int ready = poll(&ended, 1, static_cast<int>(
		std::chrono::duration_cast<std::chrono::milliseconds>(kLimit).count()));
	close(descriptor);
	return ready == 1;
}

// What happened to the type database while the window was open.
enum SessionChange {
	kNothingChanged,
	// Another process changed a preferred application.
	kChangedByAnother,
	// The program's first start in a new data folder made the database and
	// wrote its standard types.
	kFirstStart,
};

// The close request (WM_DELETE_WINDOW) until the process has ended, with
// the window open range(0) ms after its first frame and range(1) a
// SessionChange. The median and the extremes of the runs are counters.
void BM_CloseRequestToExitOnX11(benchmark::State& state)
{
	std::vector<double> runs;
	for (auto _ : state) {
		if (state.range(1) == kFirstStart)
			setenv("XDG_DATA_HOME", lwtest::MakeTemporaryFolder("data").c_str(), 1);
		lwtest::ChildProcess program;
		unsigned long window = 0;
		if (!LaunchAndWaitForFirstFrame(program, &window, state))
			return;
		if (state.range(1) == kChangedByAnother) {
			lwtest::RunCommand({Lw(), "types", "set-preferred", "application/x-vnd.Be.URL.http",
				"application/x-vnd.close-bench." + std::to_string(runs.size())});
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
		auto requested = Clock::now();
		sDisplay->Screen().RequestClose(window);
		bool ended = AwaitEnd(program.Id());
		auto end = Clock::now();
		if (!ended || !EndedWithSuccess(program, state))
			return;
		runs.push_back(std::chrono::duration<double, std::milli>(end - requested).count());
		state.SetIterationTime(runs.back() / 1000);
	}
	std::sort(runs.begin(), runs.end());
	state.counters["min_ms"] = runs.front();
	state.counters["median_ms"] = (runs[(runs.size() - 1) / 2] + runs[runs.size() / 2]) / 2;
	state.counters["max_ms"] = runs.back();
}
BENCHMARK(BM_CloseRequestToExitOnX11)->UseManualTime()->Unit(benchmark::kMillisecond)
	->Iterations(20)->ArgNames({"open_ms", "change"})
	->Args({0, kNothingChanged})->Args({1000, kNothingChanged})
	->Args({2000, kChangedByAnother})->Args({2000, kFirstStart});

}	// namespace

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	std::string home = lwtest::TemporaryHome();
	bool prepared = Prepare();
	if (prepared)
		benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	delete sDisplay;
	std::error_code ignored;
	std::filesystem::remove_all(home, ignored);
	return prepared ? 0 : 1;
}

// Linkwright as a process of its own on Xvfb, timed from outside: from the
// launch of the executable until its window is mapped and shows the first
// row selected (the first frame with content), and from the close request
// (WM_DELETE_WINDOW) until the process has ended, which includes saving the
// frame. The process gets a temporary home, and a volume table of one empty
// volume so that no mounted file system is searched.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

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

void BM_LaunchToFirstFrameOnX11(benchmark::State& state)
{
	lwtest::XScreen& screen = sDisplay->Screen();
	double closeToExit = 0;
	for (auto _ : state) {
		lwtest::ChildProcess program;
		unsigned long window = 0;
		auto launched = Clock::now();
		if (!program.Start({Program()})) {
			state.SkipWithError("cannot start Linkwright");
			return;
		}
		bool drawn = WaitFor([&] {
			std::vector<lwtest::TopLevel> windows = screen.MappedWindowsNamed("Linkwright");
			if (windows.size() != 1)
				return false;
			window = windows[0].id;
			return screen.Pixel(window, kProbeX, kFirstRowY)
				!= screen.Pixel(window, kProbeX, kEmptyListY);
		});
		auto shown = Clock::now();
		if (!drawn) {
			state.SkipWithError("the window never showed its first row");
			return;
		}
		screen.RequestClose(window);
		if (!program.WaitForExit(kLimit) || program.ExitStatus() != 0) {
			state.SkipWithError("Linkwright did not end with 0 after the close request");
			return;
		}
		auto ended = Clock::now();
		state.SetIterationTime(std::chrono::duration<double>(shown - launched).count());
		closeToExit += std::chrono::duration<double, std::milli>(ended - shown).count();
	}
	state.counters["close_to_exit_ms"] = benchmark::Counter(closeToExit,
		benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LaunchToFirstFrameOnX11)->UseManualTime()->Unit(benchmark::kMillisecond)
	->Iterations(20);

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

// Linkwright as a process of its own on Xvfb, timed from outside: from the
// launch of the executable until its window is mapped and shows the first
// row selected (the first frame with content), and from the close request
// (WM_DELETE_WINDOW) until the process has ended, which includes saving the
// frame (also alone, twenty runs with their median and extremes). The
// process gets a temporary home, and a volume table of one empty volume so
// that no mounted file system is searched.
//
// The watch costs the program as little as it can: the benchmark hears the
// window's mapping as an event on a connection of its own (no listing of
// the screen's windows while the program starts), then reads one column of
// the window's pixels, the first row's probe and the empty list's, in one
// request every 100 µs until they differ. A program named as the argument
// is timed in place of the build tree's Linkwright.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <X11/Xlib.h>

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
const auto kPixelPoll = std::chrono::microseconds(100);

lwtest::VirtualDisplay* sDisplay = nullptr;
// The benchmark's connection that hears top-level windows being mapped.
Display* sWatch = nullptr;

// The build tree's, or the one named on the command line (to time two
// builds in turn in one run).
std::string sProgram;

std::string Program()
{
	return sProgram.empty() ? lwtest::BuildDirectory() + "/app/Linkwright" : sProgram;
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
	sWatch = XOpenDisplay(sDisplay->Name().c_str());
	if (sWatch == nullptr) {
		std::cerr << "bench_e2e: cannot connect to Xvfb\n";
		return false;
	}
	XSelectInput(sWatch, DefaultRootWindow(sWatch), SubstructureNotifyMask);
	XSync(sWatch, True);
	return true;
}

// Forgets the mappings heard so far (an earlier launch's).
void ForgetMappings()
{
	XSync(sWatch, True);
}

// The next top-level window named Linkwright to be mapped, or 0 when none
// is by the deadline.
unsigned long WaitForMappedWindow(Clock::time_point deadline)
{
	while (Clock::now() < deadline) {
		while (XPending(sWatch) > 0) {
			XEvent event;
			XNextEvent(sWatch, &event);
			if (event.type != MapNotify)
				continue;
			char* name = nullptr;
			bool named = XFetchName(sWatch, event.xmap.window, &name) != 0 && name != nullptr
				&& std::string(name) == "Linkwright";
			if (name != nullptr)
				XFree(name);
			if (named)
				return event.xmap.window;
		}
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
		pollfd connection = {ConnectionNumber(sWatch), POLLIN, 0};
		poll(&connection, 1, (int)std::max<long>(left.count(), 1));
	}
	return 0;
}

// Reads the probe column until the first row differs from the empty list.
bool WaitForFirstRow(lwtest::XScreen& screen, unsigned long window, Clock::time_point deadline)
{
	const int height = kEmptyListY - kFirstRowY + 1;
	while (Clock::now() < deadline) {
		std::vector<uint32_t> column = screen.Pixels(window, kProbeX, kFirstRowY, 1, height);
		if (column.size() == (size_t)height && column.front() != column.back())
			return true;
		std::this_thread::sleep_for(kPixelPoll);
	}
	return false;
}

// Starts Linkwright and waits until its window shows the first row; the
// caller has forgotten the mappings heard before.
bool LaunchAndWaitForFirstFrame(lwtest::ChildProcess& program, unsigned long* window,
	benchmark::State& state)
{
	if (!program.Start({Program()})) {
		state.SkipWithError("cannot start Linkwright");
		return false;
	}
	auto deadline = Clock::now() + kLimit;
	*window = WaitForMappedWindow(deadline);
	bool drawn = *window != 0 && WaitForFirstRow(sDisplay->Screen(), *window, deadline);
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
		ForgetMappings();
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
	// Nothing changed, and a desktop entry supports every standard scheme,
	// so that the window's menu queries the volumes (the volume table's
	// watch then holds an inotify instance of its own).
	kVolumesQueried,
};

// Every standard URL type has the entry's application among its supporting
// ones; the entry is removed again with the object.
class EveryScheme {
public:
	EveryScheme()
		:
		fPath(std::string(getenv("XDG_DATA_HOME")) + "/applications/close-bench.desktop")
	{
		std::filesystem::create_directories(std::filesystem::path(fPath).parent_path());
		std::ofstream entry(fPath);
		entry << "[Desktop Entry]\nType=Application\nName=Close bench\nExec=/bin/true %u\n"
			"MimeType=";
		for (const char* scheme : {"file", "ftp", "http", "https", "rtsp", "telnet", "mailto",
				"beshare"})
			entry << "x-scheme-handler/" << scheme << ";";
		entry << "\n";
	}
	~EveryScheme() { std::filesystem::remove(fPath); }

private:
	std::string fPath;
};

// A session before the timed ones of a case, so that each of them finds
// the database made and its log folded in, whichever case ran before.
bool UntimedSession(benchmark::State& state)
{
	lwtest::ChildProcess program;
	unsigned long window = 0;
	ForgetMappings();
	if (!LaunchAndWaitForFirstFrame(program, &window, state))
		return false;
	sDisplay->Screen().RequestClose(window);
	return EndedWithSuccess(program, state);
}

// The close request (WM_DELETE_WINDOW) until the process has ended, with
// the window open range(0) ms after its first frame and range(1) a
// SessionChange. The median and the extremes of the runs are counters. A
// case other than a first start begins with an untimed session: else the
// first run of the first case timed in a new home would be a first start,
// closed before the program folded its writes in.
void BM_CloseRequestToExitOnX11(benchmark::State& state)
{
	std::vector<double> runs;
	std::unique_ptr<EveryScheme> everyScheme;
	if (state.range(1) == kVolumesQueried)
		everyScheme = std::make_unique<EveryScheme>();
	if (state.range(1) != kFirstStart && !UntimedSession(state))
		return;
	for (auto _ : state) {
		if (state.range(1) == kFirstStart)
			setenv("XDG_DATA_HOME", lwtest::MakeTemporaryFolder("data").c_str(), 1);
		lwtest::ChildProcess program;
		unsigned long window = 0;
		ForgetMappings();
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
	->Args({2000, kChangedByAnother})->Args({2000, kFirstStart})->Args({0, kFirstStart})
	->Args({1000, kVolumesQueried});

}	// namespace

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	if (argc > 2) {
		std::cerr << "usage: bench_e2e [benchmark options] [PROGRAM]\n";
		return 1;
	}
	if (argc == 2)
		sProgram = argv[1];
	std::string home = lwtest::TemporaryHome();
	bool prepared = Prepare();
	if (prepared)
		benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	if (sWatch != nullptr)
		XCloseDisplay(sWatch);
	delete sDisplay;
	std::error_code ignored;
	std::filesystem::remove_all(home, ignored);
	return prepared ? 0 : 1;
}

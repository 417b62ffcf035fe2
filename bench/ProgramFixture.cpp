/*
 * Runs the real application inside the benchmark process, on a headless display and in a temporary
 * home. MakeHome() has to come first, because it points the environment at that home before an
 * application starts. A RunningProgram then runs the application on its own thread, and the
 * benchmark thread reaches it through be_app. RunBenchmarks() wraps a whole run, from making the
 * home to removing it, while RunFixtureBuilder() starts this same executable again as a child
 * process.
 */
#include "ProgramFixture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <Application.h>
#include <HeadlessScreen.h>
#include <TextView.h>
#include <Window.h>

#include "URL_App.h"

std::string sHome;

void MakeHome()
{
	// A filled sHome marks the work as done, so each benchmark can call this again and share one
	// home.
	if (!sHome.empty())
		return;
	// mkdtemp() writes the final name over the X's, so this must be a writable array.
	char pattern[] = "/tmp/lwbench-XXXXXX";
	sHome = mkdtemp(pattern);
	setenv("HOME", sHome.c_str(), 1);
	for (const char* folder : {"config", "data", "cache", "state", "runtime", "system-config",
			"system-data"}) {
		std::filesystem::create_directories(sHome + "/" + folder);
	}
	setenv("XDG_CONFIG_HOME", (sHome + "/config").c_str(), 1);
	setenv("XDG_DATA_HOME", (sHome + "/data").c_str(), 1);
	setenv("XDG_CACHE_HOME", (sHome + "/cache").c_str(), 1);
	setenv("XDG_STATE_HOME", (sHome + "/state").c_str(), 1);
	setenv("XDG_RUNTIME_DIR", (sHome + "/runtime").c_str(), 1);
	// The machine's own desktop entries would add their applications and
	// URL types to what is measured.
	setenv("XDG_CONFIG_DIRS", (sHome + "/system-config").c_str(), 1);
	setenv("XDG_DATA_DIRS", (sHome + "/system-data").c_str(), 1);
	std::filesystem::permissions(sHome + "/runtime", std::filesystem::perms::owner_all);
	setenv("LW_DISPLAY", "headless", 1);
}

// Returns once the window exists, its description has text and the screen is idle, so timing the
// constructor times the start-up. The check is repeated about every 200 microseconds.
RunningProgram::RunningProgram()
{
	fThread = std::thread([] {
		new URL_App;
		be_app->Run();
		delete be_app;
	});
	while (Window() == nullptr || !HasDescription())
		std::this_thread::sleep_for(std::chrono::microseconds(200));
	HeadlessScreen::WaitForIdle(kTimeout);
}

RunningProgram::~RunningProgram()
{
	HeadlessScreen::CloseWindow(Window());
	// Returns only after Run() has ended and be_app is deleted, so the next RunningProgram does
	// not overlap this one.
	fThread.join();
}

BWindow* RunningProgram::Window()
{
	return be_app != nullptr ? dynamic_cast<BWindow*>(be_app->WindowLooperAt(0)) : nullptr;
}

// False also when there is no window yet or it cannot be locked, so the constructor simply polls
// again.
bool RunningProgram::HasDescription()
{
	BWindow* window = Window();
	if (window == nullptr || !window->Lock())
		return false;
	BView* box = window->FindView("description");
	bool has = false;
	for (int32 index = 0; box != nullptr && index < box->CountChildren(); index++) {
		if (BTextView* text = dynamic_cast<BTextView*>(box->ChildAt(index)))
			has = text->TextLength() > 0;
	}
	window->Unlock();
	return has;
}

// The folder is taken by value because the argument array needs writable characters. True only if
// the child started, was waited for and exited with 0.
bool RunFixtureBuilder(const char* option, std::string folder, int count)
{
	std::string number = std::to_string(count);
	char* arguments[] = {program_invocation_name, const_cast<char*>(option), folder.data(),
		number.data(), nullptr};
	pid_t child = 0;
	int status = 0;
	return posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, arguments, environ) == 0
		&& waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Counts the CPU time of all threads in the process, the application's included.
double ProcessCpuMs()
{
	timespec now;
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

int RunBenchmarks(int argc, char** argv)
{
	// Whatever is printed to stdout is dropped, so the results go to stderr below.
	if (freopen("/dev/null", "w", stdout) == nullptr)
		return 1;
	MakeHome();
	benchmark::Initialize(&argc, argv);
	// Colours only on a terminal, as the library's own reporter does.
	benchmark::ConsoleReporter reporter(isatty(STDERR_FILENO)
		? benchmark::ConsoleReporter::OO_ColorTabular : benchmark::ConsoleReporter::OO_Tabular);
	reporter.SetOutputStream(&std::cerr);
	reporter.SetErrorStream(&std::cerr);
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	std::filesystem::remove_all(sHome);
	return 0;
}

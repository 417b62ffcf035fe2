// Linkwright itself on the headless display, timed as a user meets it:
// start-up to the first drawn frame, refilling the type list over 100 to
// 100,000 installed types, and rebuilding the application menu for a type
// that 20 applications support, their executables among 100,000 indexed
// files on each of three volumes. Every process gets a temporary home of
// its own.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <Application.h>
#include <HeadlessScreen.h>
#include <ListView.h>
#include <MimeType.h>
#include <Node.h>
#include <TextView.h>
#include <Window.h>

#include "URL_App.h"

namespace {

const bigtime_t kTimeout = 60 * 1000 * 1000;
const char* kHttp = "application/x-vnd.Be.URL.http";

std::string sHome;

void MakeHome()
{
	if (!sHome.empty())
		return;
	char pattern[] = "/tmp/lwbench-XXXXXX";
	sHome = mkdtemp(pattern);
	setenv("HOME", sHome.c_str(), 1);
	for (const char* folder : {"config", "data", "cache", "runtime"}) {
		std::filesystem::create_directories(sHome + "/" + folder);
	}
	setenv("XDG_CONFIG_HOME", (sHome + "/config").c_str(), 1);
	setenv("XDG_DATA_HOME", (sHome + "/data").c_str(), 1);
	setenv("XDG_CACHE_HOME", (sHome + "/cache").c_str(), 1);
	setenv("XDG_RUNTIME_DIR", (sHome + "/runtime").c_str(), 1);
	std::filesystem::permissions(sHome + "/runtime", std::filesystem::perms::owner_all);
	setenv("LW_DISPLAY", "headless", 1);
}

// The program in its own thread, as main runs it.
class RunningProgram {
public:
	RunningProgram()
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

	~RunningProgram()
	{
		HeadlessScreen::CloseWindow(Window());
		fThread.join();
	}

	static BWindow* Window()
	{
		return be_app != nullptr ? dynamic_cast<BWindow*>(be_app->WindowLooperAt(0)) : nullptr;
	}

	static bool HasDescription()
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

private:
	std::thread fThread;
};

void SelectRow(int32 row)
{
	BWindow* window = RunningProgram::Window();
	window->Lock();
	dynamic_cast<BListView*>(window->FindView("List"))->Select(row, false);
	window->Unlock();
	HeadlessScreen::WaitForIdle(kTimeout);
}

void BM_StartupToFirstFrame(benchmark::State& state)
{
	MakeHome();
	for (auto _ : state) {
		RunningProgram* program = new RunningProgram;
		state.PauseTiming();
		delete program;
		state.ResumeTiming();
	}
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

const char* kFixtureOption = "--build-type-fixture";

// Installs that many types into the type database under the data folder
// given: every other type a URL type, the rest of another family.
int BuildTypeFixture(const char* data, int types)
{
	setenv("XDG_DATA_HOME", data, 1);
	for (int index = 0; index < types; index++) {
		std::string type = (index % 2 == 0 ? "application/x-vnd.Be.URL.scheme"
			: "application/x-bench") + std::to_string(index);
		if (BMimeType(type.c_str()).Install() != B_OK)
			return 1;
	}
	return 0;
}

// The type databases of the refill benchmark, one per size, are built once
// and kept in the build folder. This program builds each in a process of
// its own, which closes the database (its log folded into the file) when it
// ends; the program adds its eight standard URL types to the copy it runs
// on.
std::string TypeFixture(int types)
{
	std::string folder = std::string(LW_BENCH_FIXTURES) + "/types-" + std::to_string(types);
	if (std::filesystem::exists(folder))
		return folder;
	std::string partial = folder + ".partial";
	std::filesystem::remove_all(partial);
	std::filesystem::create_directories(partial);
	std::string count = std::to_string(types);
	char* arguments[] = {const_cast<char*>("bench_program"), const_cast<char*>(kFixtureOption),
		partial.data(), count.data(), nullptr};
	pid_t child = 0;
	int status = 0;
	if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, arguments, environ) != 0
		|| waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
		return std::string();
	std::filesystem::rename(partial, folder);
	return folder;
}

int32 ListRows()
{
	BWindow* window = RunningProgram::Window();
	window->Lock();
	int32 rows = dynamic_cast<BListView*>(window->FindView("List"))->CountItems();
	window->Unlock();
	return rows;
}

double ProcessCpuMs()
{
	timespec now;
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Besides the real time, the processor time of all the process's threads
// per refill ("cpu_ms"): on a busy machine it moves less than the real time.
void TimeRefills(benchmark::State& state)
{
	double cpu = ProcessCpuMs();
	for (auto _ : state) {
		BMessage notice(B_META_MIME_CHANGED);
		notice.AddInt32("be:which", B_MIME_TYPE_CREATED);
		notice.AddString("be:type", "application/x-bench");
		RunningProgram::Window()->PostMessage(&notice);
		HeadlessScreen::WaitForIdle(kTimeout);
	}
	state.counters["cpu_ms"] = benchmark::Counter(ProcessCpuMs() - cpu,
		benchmark::Counter::kAvgIterations);
}

// A created type refills the list: EmptyListview, then PopulateList over
// every installed type, until the window is drawn. The program runs on a
// copy of the size's database in a data folder of its own.
void BM_RefillList(benchmark::State& state)
{
	MakeHome();
	int types = static_cast<int>(state.range(0));
	std::string fixture = TypeFixture(types);
	if (fixture.empty()) {
		state.SkipWithError("the type database could not be built");
		return;
	}
	std::string data = sHome + "/data-" + std::to_string(types);
	std::filesystem::remove_all(data);
	std::filesystem::copy(fixture, data, std::filesystem::copy_options::recursive);
	setenv("XDG_DATA_HOME", data.c_str(), 1);
	{
		RunningProgram program;
		int32 rows = ListRows();
		state.counters["rows"] = rows;
		if (rows == (types + 1) / 2 + 8)
			TimeRefills(state);
		else
			state.SkipWithError("the list does not hold every URL type");
	}
	setenv("XDG_DATA_HOME", (sHome + "/data").c_str(), 1);
	std::filesystem::remove_all(data);
}
BENCHMARK(BM_RefillList)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)
	->Unit(benchmark::kMillisecond)->UseRealTime();

void WriteExecutable(const std::string& path, const char* signature, const char* type)
{
	std::ofstream(path).put('\n');
	BNode node(path.c_str());
	BString value(signature);
	node.WriteAttrString("BEOS:APP_SIG", &value);
	value.SetTo(type);
	node.WriteAttrString("BEOS:TYPE", &value);
}

// Selecting http rebuilds its menu: 20 supporting applications, each
// searched for on three volumes of 100,000 indexed files.
void BM_RebuildMenuFor20AppsOn3Volumes(benchmark::State& state)
{
	MakeHome();
	std::ofstream table(sHome + "/volumes");
	for (int volume = 0; volume < 3; volume++) {
		std::string root = sHome + "/volume" + std::to_string(volume);
		std::filesystem::create_directories(root);
		table << root << " volume" << volume << " attr mime query\n";
	}
	table.close();
	setenv("LW_VOLUMES", (sHome + "/volumes").c_str(), 1);

	BMessage supported;
	supported.AddString("types", kHttp);
	for (int app = 0; app < 20; app++) {
		std::string signature = "application/x-vnd.bench-app" + std::to_string(app);
		BMimeType(signature.c_str()).Install();
		BMimeType(signature.c_str()).SetSupportedTypes(&supported);
	}
	for (int volume = 0; volume < 3; volume++) {
		std::string root = sHome + "/volume" + std::to_string(volume);
		for (int file = 0; file < 100000; file++) {
			std::string path = root + "/file" + std::to_string(file);
			if (file < 20 && volume == file % 3) {
				std::string signature = "application/x-vnd.bench-app" + std::to_string(file);
				WriteExecutable(path, signature.c_str(), "application/x-vnd.Be-elfexecutable");
			} else {
				WriteExecutable(path, "application/x-vnd.bench-other", "text/plain");
			}
		}
	}

	RunningProgram program;
	for (auto _ : state) {
		SelectRow(2);
		state.PauseTiming();
		SelectRow(0);
		state.ResumeTiming();
	}
}
BENCHMARK(BM_RebuildMenuFor20AppsOn3Volumes)->Unit(benchmark::kMillisecond)->UseRealTime()
	->Iterations(20);

}	// namespace

int main(int argc, char** argv)
{
	if (argc == 4 && strcmp(argv[1], kFixtureOption) == 0)
		return BuildTypeFixture(argv[2], atoi(argv[3]));
	// The dump that each menu rebuild writes to standard output is not what
	// is measured: it goes to /dev/null, the figures to standard error.
	if (freopen("/dev/null", "w", stdout) == nullptr)
		return 1;
	benchmark::Initialize(&argc, argv);
	benchmark::ConsoleReporter reporter;
	reporter.SetOutputStream(&std::cerr);
	reporter.SetErrorStream(&std::cerr);
	benchmark::RunSpecifiedBenchmarks(&reporter);
	std::filesystem::remove_all(sHome);
	return 0;
}

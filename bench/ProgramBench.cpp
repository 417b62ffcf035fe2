// Linkwright itself on the headless display, timed as a user meets it:
// start-up to the first drawn frame, refilling the type list over 100 to
// 100,000 installed types, and rebuilding the application menu for a type
// that 1 to 200 applications support, their executables among 1,000 to
// 1,000,000 indexed files on each of three volumes. Every process gets a
// temporary home of its own.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <Application.h>
#include <HeadlessScreen.h>
#include <ListView.h>
#include <Menu.h>
#include <MenuField.h>
#include <MimeType.h>
#include <TextView.h>
#include <Volume.h>
#include <VolumeRoster.h>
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
	for (const char* folder : {"config", "data", "cache", "runtime", "system-config",
			"system-data"}) {
		std::filesystem::create_directories(sHome + "/" + folder);
	}
	setenv("XDG_CONFIG_HOME", (sHome + "/config").c_str(), 1);
	setenv("XDG_DATA_HOME", (sHome + "/data").c_str(), 1);
	// The machine's own desktop entries would add their applications to the
	// menus measured.
	setenv("XDG_CONFIG_DIRS", (sHome + "/system-config").c_str(), 1);
	setenv("XDG_DATA_DIRS", (sHome + "/system-data").c_str(), 1);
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

// Runs this program in a process of its own to build a fixture into
// folder: the process closes its databases (their logs folded into the
// files) when it ends.
bool RunFixtureBuilder(const char* option, std::string folder, int count)
{
	std::string number = std::to_string(count);
	char* arguments[] = {const_cast<char*>("bench_program"), const_cast<char*>(option),
		folder.data(), number.data(), nullptr};
	pid_t child = 0;
	int status = 0;
	return posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, arguments, environ) == 0
		&& waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The type databases of the refill benchmark, one per size, are built once
// and kept in the build folder; the program adds its eight standard URL
// types to the copy it runs on.
std::string TypeFixture(int types)
{
	std::string folder = std::string(LW_BENCH_FIXTURES) + "/types-" + std::to_string(types);
	if (std::filesystem::exists(folder))
		return folder;
	std::string partial = folder + ".partial";
	std::filesystem::remove_all(partial);
	std::filesystem::create_directories(partial);
	if (!RunFixtureBuilder(kFixtureOption, partial, types))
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

const int kMenuApplications = 200;
const int kMenuVolumes = 3;
const int kFilesPerFolder = 1000;
const char* kExecutableType = "application/x-vnd.Be-elfexecutable";
const char* kMenuFixtureOption = "--build-menu-fixture";
const char* kCompleteMark = "complete";

std::string MenuSignature(int application)
{
	return "application/x-vnd.bench-app" + std::to_string(application);
}

// Written as another program would write them, straight to the extended
// attribute (type code 'MIMS' little-endian, the text, its NUL): the index
// takes them all in one walk afterwards, where a write through the platform
// would update it file by file.
bool SetStringAttribute(const std::string& path, const char* name, const std::string& value)
{
	std::string stored = "SMIM" + value;
	stored.push_back('\0');
	return setxattr(path.c_str(), (std::string("user.") + name).c_str(), stored.data(),
		stored.size(), 0) == 0;
}

bool MakeFile(const std::string& path, const char* signature, const char* type)
{
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
	if (fd < 0)
		return false;
	close(fd);
	return (signature == nullptr || SetStringAttribute(path, "BEOS:APP_SIG", signature))
		&& SetStringAttribute(path, "BEOS:TYPE", type);
}

std::string MenuVolumeRoot(const std::string& folder, int volume)
{
	return folder + "/volume" + std::to_string(volume);
}

// The volume table that lists the fixture's three volumes.
std::string WriteMenuVolumeTable(const std::string& folder, const std::string& table)
{
	std::ofstream out(table);
	for (int volume = 0; volume < kMenuVolumes; volume++)
		out << MenuVolumeRoot(folder, volume) << " volume" << volume << " attr mime query\n";
	return table;
}

// One volume of files files in folders of 1,000: application a's one
// executable ("BenchApp<a>", signature and executable type) lies on volume
// a % 3, the 67 of a volume spread evenly over it; of the other files one in
// a hundred is an executable of some other application and the rest are
// documents that carry a type only, as most files do.
bool FillMenuVolume(const std::string& root, int volume, int files)
{
	int ownApps = (kMenuApplications - volume + kMenuVolumes - 1) / kMenuVolumes;
	int spacing = files / ownApps;
	for (int file = 0; file < files; file++) {
		std::string folder = root + "/d" + std::to_string(file / kFilesPerFolder);
		if (file % kFilesPerFolder == 0 && mkdir(folder.c_str(), 0755) != 0)
			return false;
		bool made;
		if (file % spacing == 0 && file / spacing < ownApps) {
			int application = volume + kMenuVolumes * (file / spacing);
			made = MakeFile(folder + "/BenchApp" + std::to_string(application),
				MenuSignature(application).c_str(), kExecutableType);
		} else if (file % 100 == 1) {
			made = MakeFile(folder + "/tool" + std::to_string(file),
				("application/x-vnd.bench-other" + std::to_string(file % 5000)).c_str(),
				kExecutableType);
		} else {
			made = MakeFile(folder + "/f" + std::to_string(file), nullptr,
				file % 3 == 0 ? "text/html" : "text/plain");
		}
		if (!made)
			return false;
	}
	return true;
}

// Makes the fixture's files and indexes each volume in one walk, in this
// (child) process, whose index connections fold their logs into the files
// when it ends.
int BuildMenuFixture(const char* folder, int files)
{
	std::string base(folder);
	setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
	setenv("LW_VOLUMES", WriteMenuVolumeTable(base, base + "/volumes").c_str(), 1);
	for (int volume = 0; volume < kMenuVolumes; volume++) {
		std::string root = MenuVolumeRoot(base, volume);
		if (mkdir(root.c_str(), 0755) != 0 || !FillMenuVolume(root, volume, files))
			return 1;
	}
	BVolumeRoster roster;
	BVolume volume;
	while (roster.GetNextVolume(&volume) == B_OK) {
		int64 count = 0;
		if (volume.Reindex(&count) != B_OK)
			return 1;
	}
	return 0;
}

// The fixture of one size: three volumes of that many files each, built
// once into the build folder and kept (the index holds absolute paths, so
// it is built in place; a folder without its mark of completion is an
// interrupted build and is made again).
std::string MenuFixture(int files)
{
	std::string folder = std::filesystem::weakly_canonical(LW_BENCH_FIXTURES).string()
		+ "/menu-" + std::to_string(files);
	if (std::filesystem::exists(folder + "/" + kCompleteMark))
		return folder;
	std::filesystem::remove_all(folder);
	std::filesystem::create_directories(folder);
	if (!RunFixtureBuilder(kMenuFixtureOption, folder, files))
		return std::string();
	std::ofstream(folder + "/" + kCompleteMark).put('\n');
	return folder;
}

// The first applications of the fixture support http, the others nothing.
void SetSupportingApplications(int supporting)
{
	BMessage http;
	http.AddString("types", kHttp);
	BMessage none;
	for (int application = 0; application < kMenuApplications; application++) {
		BMimeType type(MenuSignature(application).c_str());
		if (!type.IsInstalled())
			type.Install();
		type.SetSupportedTypes(application < supporting ? &http : &none);
	}
}

int32 AppMenuItems()
{
	BWindow* window = RunningProgram::Window();
	window->Lock();
	BMenuField* field = dynamic_cast<BMenuField*>(window->FindView("app dropdown"));
	int32 items = field != nullptr ? field->Menu()->CountItems() : -1;
	window->Unlock();
	return items;
}

// Selecting http rebuilds its menu: one query on each of three volumes for
// each supporting application, the menu filled with the hits and their
// icons, the description shown, the window drawn.
void BM_RebuildMenu(benchmark::State& state)
{
	MakeHome();
	int applications = static_cast<int>(state.range(0));
	int files = static_cast<int>(state.range(1));
	std::string fixture = MenuFixture(files);
	if (fixture.empty()) {
		state.SkipWithError("the volumes could not be built");
		return;
	}
	std::string table = WriteMenuVolumeTable(fixture,
		sHome + "/volumes-" + std::to_string(files));
	setenv("LW_VOLUMES", table.c_str(), 1);
	SetSupportingApplications(applications);
	{
		RunningProgram program;
		SelectRow(2);
		// "None", the separator and one entry per application.
		int32 items = AppMenuItems();
		state.counters["entries"] = items - 2;
		if (items != applications + 2)
			state.SkipWithError("the menu does not list every application");
		double cpu = 0;
		for (auto _ : state) {
			state.PauseTiming();
			SelectRow(0);
			double before = ProcessCpuMs();
			state.ResumeTiming();
			SelectRow(2);
			cpu += ProcessCpuMs() - before;
		}
		state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
	}
	unsetenv("LW_VOLUMES");
}
BENCHMARK(BM_RebuildMenu)->ArgNames({"apps", "files"})
	->ArgsProduct({{1, 10, 20, 50, 200}, {1000, 10000, 100000, 1000000}})
	->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}	// namespace

int main(int argc, char** argv)
{
	if (argc == 4 && strcmp(argv[1], kFixtureOption) == 0)
		return BuildTypeFixture(argv[2], atoi(argv[3]));
	if (argc == 4 && strcmp(argv[1], kMenuFixtureOption) == 0)
		return BuildMenuFixture(argv[2], atoi(argv[3]));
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

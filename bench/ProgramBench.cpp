// Linkwright itself on the headless display, timed as a user meets it:
// start-up to the first drawn frame, and rebuilding the application menu
// for a type that 1 to 200 applications support, their executables among
// 1,000 to 1,000,000 indexed files on each of three volumes of a table (or
// on the mounted file system, without a table). Every process
// gets a temporary home of its own. The list's refill over 100 to 100,000
// installed types is in ScaleBench.cpp, with the type database's other
// curves.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <HeadlessScreen.h>
#include <ListView.h>
#include <Menu.h>
#include <MenuField.h>
#include <MimeType.h>
#include <Volume.h>
#include <VolumeRoster.h>
#include <Window.h>

#include "ProgramFixture.h"
#include "SqliteConnection.h"

namespace {

const char* kHttp = "application/x-vnd.Be.URL.http";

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

// Selecting http rebuilds its menu, each time timed until the window has
// drawn it, once the program's first menu lists every application.
void TimeMenuRebuilds(benchmark::State& state, int applications)
{
	SetSupportingApplications(applications);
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

// One query on each of three volumes for each supporting application, the
// menu filled with the hits and their icons, the description shown, the
// window drawn.
void BM_RebuildMenu(benchmark::State& state)
{
	MakeHome();
	int files = static_cast<int>(state.range(1));
	std::string fixture = MenuFixture(files);
	if (fixture.empty()) {
		state.SkipWithError("the volumes could not be built");
		return;
	}
	std::string table = WriteMenuVolumeTable(fixture,
		sHome + "/volumes-" + std::to_string(files));
	setenv("LW_VOLUMES", table.c_str(), 1);
	TimeMenuRebuilds(state, static_cast<int>(state.range(0)));
	unsetenv("LW_VOLUMES");
}
BENCHMARK(BM_RebuildMenu)->ArgNames({"apps", "files"})
	->ArgsProduct({{1, 10, 20, 50, 200}, {1000, 10000, 100000, 1000000}})
	->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The fixture's three indexes as one, the index of the mounted file system
// that holds them: the volumes are then the mounted ones, as the program
// has them without a table. The rows' paths are the files' own, so every
// hit is checked as on a table volume.
bool WriteMountedIndex(const std::string& fixture)
{
	struct stat info;
	if (stat(fixture.c_str(), &info) != 0)
		return false;
	std::string folder = sHome + "/data/linkwright/index";
	std::string index = folder + "/dev-" + std::to_string(major(info.st_dev)) + "-"
		+ std::to_string(minor(info.st_dev)) + ".sqlite";
	std::filesystem::create_directories(folder);
	std::filesystem::remove(index);
	std::filesystem::copy_file(MenuVolumeRoot(fixture, 0) + "/.lw-index.sqlite", index);
	SqliteConnection connection;
	if (connection.Open(index, SqliteConnection::Options{5000, false}) != B_OK)
		return false;
	std::string script;
	for (int volume = 1; volume < kMenuVolumes; volume++) {
		std::string name = "v" + std::to_string(volume);
		script += "ATTACH '" + MenuVolumeRoot(fixture, volume) + "/.lw-index.sqlite' AS " + name
			+ "; INSERT INTO files (inode, directory, name, path, app_sig, type)"
			" SELECT inode, directory, name, path, app_sig, type FROM " + name + ".files; DETACH "
			+ name + ";";
	}
	return connection.ExecuteScript(script.c_str()) == B_OK;
}

// The same rebuild without a volume table: the volumes are the mounted file
// systems, and the fixture's files are found on the one that holds them.
void BM_RebuildMenuMounted(benchmark::State& state)
{
	MakeHome();
	std::string fixture = MenuFixture(static_cast<int>(state.range(1)));
	if (fixture.empty() || !WriteMountedIndex(fixture)) {
		state.SkipWithError("the index of the mounted file system could not be made");
		return;
	}
	unsetenv("LW_VOLUMES");
	TimeMenuRebuilds(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_RebuildMenuMounted)->ArgNames({"apps", "files"})->Args({200, 1000})
	->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}	// namespace

int main(int argc, char** argv)
{
	if (argc == 4 && strcmp(argv[1], kMenuFixtureOption) == 0)
		return BuildMenuFixture(argv[2], atoi(argv[3]));
	return RunBenchmarks(argc, argv);
}

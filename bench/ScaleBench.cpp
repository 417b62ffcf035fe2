// The type database from 100 to 100,000 installed types: what a process
// that opens the database for one lookup or one write pays (a fresh
// connection each time, as each `lw types` command has), listing every
// type, the applications that support a URL type, one committed write on a
// connection kept open, and Linkwright refilling its list.
//
// Each size's types are built once, every other one a URL type, into the
// build folder and kept (bench_scale --build-type-fixture FOLDER N builds
// one). The database benchmarks run on two copies of a size, each with
// http added and 20 applications that support it, the first of them its
// preferred application; the refill runs on a copy of the types alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <HeadlessScreen.h>
#include <ListView.h>
#include <MimeType.h>
#include <Window.h>

#include "ProgramFixture.h"

namespace {

const char* kHttp = "application/x-vnd.Be.URL.http";
const int kApplications = 20;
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

// The types of one size, built once (in a process of its own) and kept in
// the build folder.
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

// A copy of the size's types in a new data folder of the home.
std::string CopyTypeFixture(int types, const std::string& name)
{
	std::string fixture = TypeFixture(types);
	if (fixture.empty())
		return std::string();
	std::string data = sHome + "/" + name;
	std::filesystem::remove_all(data);
	std::filesystem::copy(fixture, data, std::filesystem::copy_options::recursive);
	return data;
}

std::string Application(int index)
{
	return "application/x-vnd.bench-app" + std::to_string(index);
}

// The next call of the kit opens the database of this data folder; the
// connection to the one before is closed, as a process closes it at its
// exit.
void UseData(const std::string& data)
{
	setenv("XDG_DATA_HOME", data.c_str(), 1);
}

// Adds http and the applications that support it, the first preferred.
bool AddApplications(const std::string& data)
{
	UseData(data);
	BMessage supported;
	supported.AddString("types", kHttp);
	for (int index = 0; index < kApplications; index++) {
		BMimeType application(Application(index).c_str());
		if (application.Install() != B_OK || application.SetSupportedTypes(&supported) != B_OK)
			return false;
	}
	return BMimeType(kHttp).SetPreferredApp(Application(0).c_str()) == B_OK;
}

// The two data folders of a size for the database benchmarks, made at the
// first benchmark that asks; none when they could not be made.
std::vector<std::string> ScaleData(int types)
{
	static std::map<int, std::vector<std::string>> sMade;
	auto made = sMade.find(types);
	if (made != sMade.end())
		return made->second;
	std::vector<std::string> folders;
	for (const char* copy : {"a", "b"}) {
		std::string data = CopyTypeFixture(types, "scale-" + std::to_string(types) + copy);
		if (data.empty() || !AddApplications(data))
			return std::vector<std::string>();
		folders.push_back(data);
	}
	sMade[types] = folders;
	return folders;
}

// The data folders of the benchmark's size; none, the benchmark marked as
// skipped, when they could not be made.
std::vector<std::string> DataOf(benchmark::State& state)
{
	std::vector<std::string> data = ScaleData(static_cast<int>(state.range(0)));
	if (data.empty())
		state.SkipWithError("the type database could not be built");
	return data;
}

bool PreferredIs(const std::string& expected)
{
	char signature[B_MIME_TYPE_LENGTH];
	return BMimeType(kHttp).GetPreferredApp(signature) == B_OK && expected == signature;
}

// Each lookup opens the database of the other copy: what one
// `lw types get-preferred` does in its process, from the opening to the
// answer (its close is in the next round's opening).
void BM_OpenAndGetPreferredApp(benchmark::State& state)
{
	std::vector<std::string> data = DataOf(state);
	if (data.empty())
		return;
	int64 round = 0;
	for (auto _ : state) {
		UseData(data[round++ % 2]);
		if (!PreferredIs(Application(0))) {
			state.SkipWithError("the lookup did not find http's preferred application");
			break;
		}
	}
}
BENCHMARK(BM_OpenAndGetPreferredApp)->RangeMultiplier(10)->Range(100, 100000)
	->Unit(benchmark::kMicrosecond);

// Writes http's preferred application, each copy changing between the
// first two applications; leaves the first preferred in both.
void TimeWrites(benchmark::State& state, bool reopen)
{
	std::vector<std::string> data = DataOf(state);
	if (data.empty())
		return;
	int64 round = 0;
	std::string written;
	UseData(data[0]);
	for (auto _ : state) {
		if (reopen)
			UseData(data[round % 2]);
		// Each write changes the value its folder had.
		int64 earlier = reopen ? round / 2 : round;
		round++;
		written = Application(earlier % 2 == 0 ? 1 : 0);
		if (BMimeType(kHttp).SetPreferredApp(written.c_str()) != B_OK) {
			state.SkipWithError("the write failed");
			return;
		}
	}
	if (!PreferredIs(written))
		state.SkipWithError("the last write does not read back");
	for (const std::string& folder : data) {
		UseData(folder);
		BMimeType(kHttp).SetPreferredApp(Application(0).c_str());
	}
}

// One committed write in a fresh connection, as `lw types set-preferred`
// makes it: the opening, the write, and the close of the connection before
// with its checkpoint.
void BM_OpenAndSetPreferredApp(benchmark::State& state)
{
	TimeWrites(state, true);
}
BENCHMARK(BM_OpenAndSetPreferredApp)->RangeMultiplier(10)->Range(100, 100000)
	->Unit(benchmark::kMicrosecond);

// One committed write on a connection kept open, as a program that stays
// makes it.
void BM_SetPreferredApp(benchmark::State& state)
{
	TimeWrites(state, false);
}
BENCHMARK(BM_SetPreferredApp)->RangeMultiplier(10)->Range(100, 100000)
	->Unit(benchmark::kMicrosecond);

// Every installed type: the fixture's, http and the applications.
void BM_GetInstalledTypes(benchmark::State& state)
{
	int types = static_cast<int>(state.range(0));
	std::vector<std::string> data = DataOf(state);
	if (data.empty())
		return;
	UseData(data[0]);
	for (auto _ : state) {
		BMessage installed;
		type_code code;
		int32 count = 0;
		if (BMimeType::GetInstalledTypes(&installed) != B_OK
			|| installed.GetInfo("types", &code, &count) != B_OK
			|| count != types + 1 + kApplications) {
			state.SkipWithError("the list does not hold every installed type");
			return;
		}
	}
	state.SetItemsProcessed(state.iterations() * types);
}
BENCHMARK(BM_GetInstalledTypes)->RangeMultiplier(10)->Range(100, 100000)
	->Unit(benchmark::kMicrosecond);

// The applications that support http, at every size the same 20.
void BM_GetSupportingApps(benchmark::State& state)
{
	std::vector<std::string> data = DataOf(state);
	if (data.empty())
		return;
	UseData(data[0]);
	BMimeType http(kHttp);
	for (auto _ : state) {
		BMessage applications;
		int32 full = 0;
		if (http.GetSupportingApps(&applications) != B_OK
			|| applications.FindInt32("be:sub", &full) != B_OK || full != kApplications) {
			state.SkipWithError("the applications that support http are not all found");
			return;
		}
	}
}
BENCHMARK(BM_GetSupportingApps)->RangeMultiplier(10)->Range(100, 100000)
	->Unit(benchmark::kMicrosecond);

int32 ListRows()
{
	BWindow* window = RunningProgram::Window();
	window->Lock();
	int32 rows = dynamic_cast<BListView*>(window->FindView("List"))->CountItems();
	window->Unlock();
	return rows;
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
// copy of the size's types, to which it adds its eight standard URL types.
void BM_RefillList(benchmark::State& state)
{
	int types = static_cast<int>(state.range(0));
	std::string data = CopyTypeFixture(types, "data-" + std::to_string(types));
	if (data.empty()) {
		state.SkipWithError("the type database could not be built");
		return;
	}
	UseData(data);
	{
		RunningProgram program;
		int32 rows = ListRows();
		state.counters["rows"] = rows;
		if (rows == (types + 1) / 2 + 8)
			TimeRefills(state);
		else
			state.SkipWithError("the list does not hold every URL type");
	}
	UseData(sHome + "/data");
	std::filesystem::remove_all(data);
}
BENCHMARK(BM_RefillList)->RangeMultiplier(10)->Range(100, 100000)
	->Unit(benchmark::kMillisecond)->UseRealTime();

}	// namespace

int main(int argc, char** argv)
{
	if (argc == 4 && strcmp(argv[1], kFixtureOption) == 0)
		return BuildTypeFixture(argv[2], atoi(argv[3]));
	return RunBenchmarks(argc, argv);
}

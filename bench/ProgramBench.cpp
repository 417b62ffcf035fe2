// Linkwright itself on the headless display, timed as a user meets it:
// start-up to the first drawn frame, and rebuilding the application menu
// for a type that 20 applications support, their executables among 100,000
// indexed files on each of three volumes. Every process gets a temporary
// home of its own. The list's refill over 100 to 100,000 installed types is
// in ScaleBench.cpp, with the type database's other curves.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <HeadlessScreen.h>
#include <ListView.h>
#include <MimeType.h>
#include <Node.h>
#include <Window.h>

#include "ProgramFixture.h"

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
	return RunBenchmarks(argc, argv);
}

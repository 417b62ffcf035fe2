// Type database benchmarks: listing 10,000 installed types, a lookup and a
// write of one type, and the latency of a change notice from a writing
// process to a watching one (median and 99th percentile).
//
// Everything runs on a database in a temporary folder: HOME and the XDG
// variables point there before the first benchmark, so the user's own
// database is never touched.
#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include <TestEnvironment.h>

#include <AppDefs.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <MimeType.h>

namespace {

const int kTypeCount = 10000;

std::string sRoot;

// A fresh database folder; XDG_DATA_HOME moves there.
void UseNewDatabase(const char* label)
{
	std::string folder = sRoot + "/" + label;
	std::filesystem::create_directories(folder);
	setenv("XDG_DATA_HOME", folder.c_str(), 1);
}

// 10,000 types: a tenth of them under "application", the rest spread over
// nine other supertypes, as a well-used database might hold them.
void FillDatabase(benchmark::State& state)
{
	static bool sFilled = false;
	if (sFilled)
		return;
	UseNewDatabase("many");
	const char* const kSupertypes[] = {"application", "text", "image", "audio", "video",
		"font", "model", "message", "multipart", "chemical"};
	for (int i = 0; i < kTypeCount; i++) {
		std::string type = std::string(kSupertypes[i % 10]) + "/x-type-" + std::to_string(i);
		if (BMimeType(type.c_str()).SetLongDescription("a description") != B_OK) {
			state.SkipWithError("filling the database failed");
			return;
		}
	}
	sFilled = true;
}

void BM_GetInstalledTypes(benchmark::State& state)
{
	FillDatabase(state);
	for (auto _ : state) {
		BMessage types;
		BMimeType::GetInstalledTypes(&types);
		benchmark::DoNotOptimize(types.IsEmpty());
	}
	state.SetItemsProcessed(state.iterations() * kTypeCount);
}
BENCHMARK(BM_GetInstalledTypes)->Unit(benchmark::kMillisecond);

void BM_GetInstalledTypesOfSupertype(benchmark::State& state)
{
	FillDatabase(state);
	for (auto _ : state) {
		BMessage types;
		BMimeType::GetInstalledTypes("application", &types);
		benchmark::DoNotOptimize(types.IsEmpty());
	}
	state.SetItemsProcessed(state.iterations() * kTypeCount / 10);
}
BENCHMARK(BM_GetInstalledTypesOfSupertype)->Unit(benchmark::kMillisecond);

void BM_GetLongDescription(benchmark::State& state)
{
	FillDatabase(state);
	BMimeType mime("APPLICATION/X-TYPE-5000");
	char buffer[B_MIME_TYPE_LENGTH];
	for (auto _ : state)
		benchmark::DoNotOptimize(mime.GetLongDescription(buffer));
}
BENCHMARK(BM_GetLongDescription)->Unit(benchmark::kMicrosecond);

void BM_SetPreferredApp(benchmark::State& state)
{
	FillDatabase(state);
	BMimeType mime("application/x-type-5000");
	int64 round = 0;
	for (auto _ : state) {
		std::string signature = "application/x-vnd.bench-" + std::to_string(round++ % 2);
		benchmark::DoNotOptimize(mime.SetPreferredApp(signature.c_str()));
	}
}
BENCHMARK(BM_SetPreferredApp)->Unit(benchmark::kMicrosecond);

// Keeps the arrival time of each long-description notice.
class ArrivalLooper : public BLooper {
public:
	void MessageReceived(BMessage* message) override
	{
		int32 which = 0;
		const char* type = nullptr;
		if (message->what != B_META_MIME_CHANGED || message->FindInt32("be:which", &which) != B_OK
			|| (which & B_LONG_DESCRIPTION_CHANGED) == 0
			|| message->FindString("be:type", &type) != B_OK) {
			BLooper::MessageReceived(message);
			return;
		}
		std::lock_guard<std::mutex> lock(fLock);
		fArrivals.emplace_back(type, system_time());
		fChanged.notify_all();
	}

	bool WaitFor(size_t count)
	{
		std::unique_lock<std::mutex> lock(fLock);
		return fChanged.wait_for(lock, std::chrono::seconds(60),
			[&]() { return fArrivals.size() >= count; });
	}

	std::vector<std::pair<std::string, bigtime_t>> Arrivals()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fArrivals;
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<std::pair<std::string, bigtime_t>> fArrivals;
};

// A child process writes a long description every few milliseconds, the
// description being the (monotonic, machine-wide) time just before the
// write; this process notes when each notice arrives.
void BM_NoticeLatencyAcrossProcesses(benchmark::State& state)
{
	const int kWrites = 500;
	for (auto _ : state) {
		UseNewDatabase(("latency-" + std::to_string(state.iterations())).c_str());
		ArrivalLooper* looper = new ArrivalLooper;
		looper->Run();
		BMessenger target(nullptr, looper);
		BMimeType::StartWatching(target);

		std::string writes = std::to_string(kWrites);
		pid_t child = fork();
		if (child == 0) {
			execl(LW_MIME_HELPER, LW_MIME_HELPER, "timed-writes", "bench/t", writes.c_str(),
				"2000", (char*)nullptr);
			_exit(127);
		}
		bool complete = looper->WaitFor(kWrites);
		int status = 0;
		waitpid(child, &status, 0);
		std::vector<std::pair<std::string, bigtime_t>> arrivals = looper->Arrivals();
		BMimeType::StopWatching(target);
		looper->Lock();
		looper->Quit();
		if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
			state.SkipWithError("the writer failed or notices were missing");
			return;
		}

		std::vector<double> latencies;
		for (const auto& [type, arrival] : arrivals) {
			char stamp[B_MIME_TYPE_LENGTH];
			BMimeType(type.c_str()).GetLongDescription(stamp);
			latencies.push_back((arrival - atoll(stamp)) / 1000.0);
		}
		std::sort(latencies.begin(), latencies.end());
		state.counters["median_ms"] = latencies[latencies.size() / 2];
		state.counters["p99_ms"] = latencies[latencies.size() * 99 / 100];
		state.counters["max_ms"] = latencies.back();
	}
}
BENCHMARK(BM_NoticeLatencyAcrossProcesses)->Iterations(1)->Unit(benchmark::kMillisecond);

}	// namespace

int main(int argc, char** argv)
{
	sRoot = lwtest::TemporaryHome();
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	lwtest::RemoveTemporaryHome();
	return 0;
}

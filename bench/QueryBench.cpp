// One application query through a volume's attribute index against the
// search it replaces, a walk of every file reading its attributes, over a
// volume of 100,000 files. The fixture is built once, in a temporary folder
// that also serves as home, and removed at the end.
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <sys/xattr.h>
#include <vector>

#include <benchmark/benchmark.h>

#include <TestEnvironment.h>

#include <AttributeIndex.h>
#include <Node.h>
#include <Query.h>
#include <TypeConstants.h>
#include <Volume.h>
#include <VolumeRoster.h>

namespace {

const int kFolders = 100;
const int kFilesPerFolder = 1000;
const int kSignatures = 5000;	// 20 files a signature
const char kExecutable[] = "application/x-vnd.Be-elfexecutable";
const char kWanted[] = "application/x-vnd.bench-1234";

struct Fixture {
	std::string base;
	std::string root;
	BVolume volume;
};

void SetStringAttribute(const std::string& path, const char* name, const std::string& value)
{
	std::string stored = "SMIM" + value;	// 'MIMS', little-endian, then the string
	stored.push_back('\0');
	setxattr(path.c_str(), (std::string("user.") + name).c_str(), stored.data(), stored.size(), 0);
}

// Every tenth file of a signature is an executable; the rest are documents
// that carry the signature of the application that made them.
Fixture* BuildFixture()
{
	auto* fixture = new Fixture;
	fixture->base = lwtest::TemporaryHome();
	fixture->root = fixture->base + "/volume";
	std::filesystem::create_directories(fixture->root);

	int number = 0;
	for (int folder = 0; folder < kFolders; folder++) {
		std::string folderPath = fixture->root + "/f" + std::to_string(folder);
		std::filesystem::create_directory(folderPath);
		for (int file = 0; file < kFilesPerFolder; file++, number++) {
			std::string path = folderPath + "/file" + std::to_string(file);
			FILE* made = fopen(path.c_str(), "w");
			if (made != nullptr)
				fclose(made);
			int signature = number % kSignatures;
			bool executable = (number / kSignatures) % 10 == 0;
			SetStringAttribute(path, "BEOS:APP_SIG",
				"application/x-vnd.bench-" + std::to_string(signature));
			SetStringAttribute(path, "BEOS:TYPE", executable ? kExecutable : "text/plain");
		}
	}

	std::string table = fixture->base + "/volumes";
	FILE* tableFile = fopen(table.c_str(), "w");
	if (tableFile != nullptr) {
		fprintf(tableFile, "%s Bench attr mime query\n", fixture->root.c_str());
		fclose(tableFile);
	}
	setenv("LW_VOLUMES", table.c_str(), 1);
	BVolumeRoster roster;
	roster.GetNextVolume(&fixture->volume);
	AttributeIndex::Reindex(fixture->volume.Device(), nullptr);
	return fixture;
}

Fixture& TheFixture()
{
	static Fixture* fixture = BuildFixture();
	return *fixture;
}

std::string Predicate()
{
	return std::string("BEOS:APP_SIG == \"") + BQuery::EscapeStringLiteral(kWanted).String()
		+ "\" && BEOS:TYPE == \"" + kExecutable + "\"";
}

int QueryOnce(const Fixture& fixture)
{
	BQuery query;
	query.SetVolume(&fixture.volume);
	query.SetPredicate(Predicate().c_str());
	query.Fetch();
	int hits = 0;
	entry_ref ref;
	while (query.GetNextRef(&ref) == B_OK)
		hits++;
	return hits;
}

// The search without an index: every file opened, both attributes read.
int WalkOnce(const Fixture& fixture)
{
	int hits = 0;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(fixture.root)) {
		if (!entry.is_regular_file())
			continue;
		BNode node(entry.path().c_str());
		BString signature, type;
		if (node.ReadAttrString("BEOS:APP_SIG", &signature) == B_OK && signature == kWanted
			&& node.ReadAttrString("BEOS:TYPE", &type) == B_OK && type == kExecutable)
			hits++;
	}
	return hits;
}

void BM_QueryThroughIndex(benchmark::State& state)
{
	Fixture& fixture = TheFixture();
	int hits = 0;
	for (auto _ : state)
		benchmark::DoNotOptimize(hits = QueryOnce(fixture));
	state.counters["hits"] = hits;
}
BENCHMARK(BM_QueryThroughIndex)->Unit(benchmark::kMicrosecond);

void BM_DirectoryWalk(benchmark::State& state)
{
	Fixture& fixture = TheFixture();
	int hits = 0;
	for (auto _ : state)
		benchmark::DoNotOptimize(hits = WalkOnce(fixture));
	state.counters["hits"] = hits;
}
BENCHMARK(BM_DirectoryWalk)->Unit(benchmark::kMillisecond);

// Both searches timed side by side, so that their ratio comes from one run
// on one machine state.
void BM_WalkOverQueryRatio(benchmark::State& state)
{
	Fixture& fixture = TheFixture();
	using Clock = std::chrono::steady_clock;
	double walkSeconds = 0, querySeconds = 0;
	for (auto _ : state) {
		Clock::time_point start = Clock::now();
		benchmark::DoNotOptimize(WalkOnce(fixture));
		Clock::time_point middle = Clock::now();
		benchmark::DoNotOptimize(QueryOnce(fixture));
		Clock::time_point end = Clock::now();
		walkSeconds += std::chrono::duration<double>(middle - start).count();
		querySeconds += std::chrono::duration<double>(end - middle).count();
	}
	state.counters["walk_ms"] = walkSeconds * 1000 / state.iterations();
	state.counters["query_us"] = querySeconds * 1e6 / state.iterations();
	state.counters["ratio"] = querySeconds > 0 ? walkSeconds / querySeconds : 0;
}
BENCHMARK(BM_WalkOverQueryRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

// One write of an indexed attribute through the platform: the attribute
// itself, then the file's row in the index (its own small transaction).
void BM_IndexedAttributeWrite(benchmark::State& state)
{
	Fixture& fixture = TheFixture();
	BNode node((fixture.root + "/f0/file0").c_str());
	int number = 0;
	for (auto _ : state) {
		std::string signature = "application/x-vnd.bench-" + std::to_string(number++ % kSignatures);
		node.WriteAttr("BEOS:APP_SIG", B_MIME_STRING_TYPE, 0, signature.c_str(),
			signature.size() + 1);
	}
}
BENCHMARK(BM_IndexedAttributeWrite)->Unit(benchmark::kMicrosecond);

// The same write of an attribute the index does not hold, for comparison.
void BM_PlainAttributeWrite(benchmark::State& state)
{
	Fixture& fixture = TheFixture();
	BNode node((fixture.root + "/f0/file1").c_str());
	for (auto _ : state)
		node.WriteAttr("comment", B_STRING_TYPE, 0, "bench", 6);
}
BENCHMARK(BM_PlainAttributeWrite)->Unit(benchmark::kMicrosecond);

void BM_Reindex(benchmark::State& state)
{
	Fixture& fixture = TheFixture();
	int64 count = 0;
	for (auto _ : state)
		AttributeIndex::Reindex(fixture.volume.Device(), &count);
	state.counters["entries"] = static_cast<double>(count);
}
BENCHMARK(BM_Reindex)->Unit(benchmark::kMillisecond)->Iterations(2);

}	// namespace

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	lwtest::RemoveTemporaryHome();
	return 0;
}

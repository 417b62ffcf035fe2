// Text: what each script costs through the text engine. First use: a fresh
// process (forked for each iteration, before this process has touched the
// engine) lays out one Latin string, then one in the script, and reports
// the time and the resident memory each step added: fontconfig and the
// plain face for Latin; HarfBuzz, FriBidi for right-to-left text, and any
// fallback face for the others. Warm: the same strings laid out again and
// again with every cache filled.
#include <chrono>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include <TextEngine.h>

namespace {

const struct {
	const char* name;
	const char* text;
} kTexts[] = {
	{"Latin", "Linkwright opens http links"},
	{"Latin with marks", "Cafe\xcc\x81 de\xcc\x81ja\xcc\x80 vu"},
	{"Hebrew", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d"},
	{"Arabic", "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84\xd9\x85"},
	{"Chinese", "\xe6\x96\x87\xe4\xbb\xb6\xe4\xbc\xa0\xe8\xbe\x93\xe5\x8d\x8f\xe8\xae\xae"},
	{"Devanagari", "\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87 "
		"\xe0\xa4\xb9\xe0\xa4\xbf\xe0\xa4\xa8\xe0\xa5\x8d\xe0\xa4\xa6\xe0\xa5\x80"},
	{"Emoji", "\xf0\x9f\x98\x80 \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd"},
};

bool sEngineUsed = false;

// Resident memory, and the part of it that no file backs (the heap).
void Resident(double* kib, double* anonymousKib)
{
	FILE* file = fopen("/proc/self/statm", "r");
	long pages = 0;
	long resident = 0;
	long shared = 0;
	if (file != nullptr) {
		if (fscanf(file, "%ld %ld %ld", &pages, &resident, &shared) != 3)
			resident = shared = 0;
		fclose(file);
	}
	double pageKib = sysconf(_SC_PAGESIZE) / 1024.0;
	*kib = resident * pageKib;
	*anonymousKib = (resident - shared) * pageKib;
}

double Milliseconds(std::chrono::steady_clock::time_point since)
{
	return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
		.count();
}

// Lays out and renders the text's glyphs, as drawing it would.
void LayOut(const char* text)
{
	std::vector<PlacedGlyph> glyphs;
	benchmark::DoNotOptimize(
		TextEngine::Default().Layout(FontSpec(), text, (int32)strlen(text), &glyphs));
}

const int kFigures = 6;

// In the child: Latin's first use, then the script's; each step's time,
// resident memory and heap.
void MeasureFirstUse(int index, int output)
{
	double figures[kFigures] = {};
	for (int step = 0; step < 2; step++) {
		double resident;
		double anonymous;
		Resident(&resident, &anonymous);
		auto start = std::chrono::steady_clock::now();
		LayOut(kTexts[step == 0 ? 0 : index].text);
		double* figure = figures + 3 * step;
		figure[0] = Milliseconds(start);
		double residentAfter;
		double anonymousAfter;
		Resident(&residentAfter, &anonymousAfter);
		figure[1] = residentAfter - resident;
		figure[2] = anonymousAfter - anonymous;
	}
	ssize_t written = write(output, figures, sizeof(figures));
	_exit(written == (ssize_t)sizeof(figures) ? 0 : 1);
}

void BM_FirstUseInAFreshProcess(benchmark::State& state)
{
	if (sEngineUsed) {
		state.SkipWithError("the engine is warm in this process: run this benchmark first");
		return;
	}
	int index = (int)state.range(0);
	state.SetLabel(kTexts[index].name);
	double sums[kFigures] = {};
	for (auto _ : state) {
		int pipeEnds[2];
		if (pipe(pipeEnds) != 0) {
			state.SkipWithError("no pipe");
			return;
		}
		pid_t child = fork();
		if (child == 0) {
			close(pipeEnds[0]);
			MeasureFirstUse(index, pipeEnds[1]);
		}
		close(pipeEnds[1]);
		double figures[kFigures] = {};
		ssize_t got = read(pipeEnds[0], figures, sizeof(figures));
		close(pipeEnds[0]);
		int status = 0;
		waitpid(child, &status, 0);
		if (got != (ssize_t)sizeof(figures) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
			state.SkipWithError("the measuring child failed");
			return;
		}
		for (int i = 0; i < kFigures; i++)
			sums[i] += figures[i];
	}
	const char* const kNames[kFigures] = {"latin_ms", "latin_kib", "latin_heap_kib", "script_ms",
		"script_kib", "script_heap_kib"};
	for (int i = 0; i < kFigures; i++)
		state.counters[kNames[i]] = benchmark::Counter(sums[i], benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FirstUseInAFreshProcess)->DenseRange(0, std::size(kTexts) - 1)->Iterations(10)
	->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LayoutWarm(benchmark::State& state)
{
	sEngineUsed = true;
	int index = (int)state.range(0);
	state.SetLabel(kTexts[index].name);
	const char* text = kTexts[index].text;
	int32 length = (int32)strlen(text);
	LayOut(text);
	std::vector<PlacedGlyph> glyphs;
	for (auto _ : state) {
		glyphs.clear();
		benchmark::DoNotOptimize(TextEngine::Default().Layout(FontSpec(), text, length, &glyphs));
	}
}
BENCHMARK(BM_LayoutWarm)->DenseRange(0, std::size(kTexts) - 1);

}	// namespace

BENCHMARK_MAIN();

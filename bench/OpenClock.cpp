// open_clock: times whole-process opens of a link, each opener once a
// round in turn, so that the machine's drift over a run falls on every
// opener alike (hyperfine runs all of one command before the next).
//
// Usage: open_clock [--rounds N] [--warmup N] FIFO URL OPENER...
// Each OPENER is a command line split at blanks (e.g. "gio open",
// "/path/lw open", or the handler itself), run with URL as its last
// argument, without a shell, stdout and stderr to /dev/null. A run is timed
// from the spawn until the handler's line has been read from FIFO and the
// opener has been waited for; a run that shows no line within ten seconds,
// or whose opener fails, ends the program with status 1. Prints each
// opener's minimum and median, and its median's ratio to the median of the
// opener whose program is gio, when one is given.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const int kDeadlineMs = 10000;

struct Opener {
	std::string name;
	std::vector<std::string> arguments;
	std::vector<double> times;	// ms
};

std::vector<std::string> Split(const std::string& line)
{
	std::vector<std::string> words;
	size_t start = 0;
	while ((start = line.find_first_not_of(' ', start)) != std::string::npos) {
		size_t end = std::min(line.find(' ', start), line.size());
		words.push_back(line.substr(start, end - start));
		start = end;
	}
	return words;
}

// Reads one line from the FIFO (the handler writes it in one write).
bool ReadLine(int fifo)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
	while (true) {
		int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(
			deadline - std::chrono::steady_clock::now()).count();
		pollfd ready{fifo, POLLIN, 0};
		if (left <= 0 || poll(&ready, 1, left) <= 0)
			return false;
		char buffer[4096];
		ssize_t got = read(fifo, buffer, sizeof(buffer));
		if (got < 0 && errno != EINTR && errno != EAGAIN)
			return false;
		if (got > 0 && memchr(buffer, '\n', got) != nullptr)
			return true;
	}
}

// One run of the opener; its time in ms, or a negative number on failure.
double Run(const Opener& opener, const char* url, int fifo, posix_spawn_file_actions_t* actions)
{
	std::vector<char*> argv;
	for (const std::string& argument : opener.arguments)
		argv.push_back(const_cast<char*>(argument.c_str()));
	argv.push_back(const_cast<char*>(url));
	argv.push_back(nullptr);
	auto start = std::chrono::steady_clock::now();
	pid_t child = 0;
	if (posix_spawnp(&child, argv[0], actions, nullptr, argv.data(), environ) != 0)
		return -1;
	bool handled = ReadLine(fifo);
	int status = 0;
	if (!handled)
		kill(child, SIGKILL);
	bool waited = waitpid(child, &status, 0) == child;
	auto end = std::chrono::steady_clock::now();
	if (!handled || !waited || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
		return -1;
	return std::chrono::duration<double, std::milli>(end - start).count();
}

double Median(std::vector<double> times)
{
	std::sort(times.begin(), times.end());
	size_t middle = times.size() / 2;
	return times.size() % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
}

int Usage()
{
	fputs("usage: open_clock [--rounds N] [--warmup N] FIFO URL OPENER...\n", stderr);
	return 2;
}

}	// namespace

int main(int argc, char** argv)
{
	int rounds = 300;
	int warmup = 5;
	int index = 1;
	for (; index + 1 < argc && strncmp(argv[index], "--", 2) == 0; index += 2) {
		if (strcmp(argv[index], "--rounds") == 0)
			rounds = atoi(argv[index + 1]);
		else if (strcmp(argv[index], "--warmup") == 0)
			warmup = atoi(argv[index + 1]);
		else
			return Usage();
	}
	if (argc - index < 3 || rounds <= 0 || warmup < 0)
		return Usage();
	int fifo = open(argv[index], O_RDWR | O_NONBLOCK | O_CLOEXEC);
	if (fifo < 0) {
		fprintf(stderr, "open_clock: cannot open %s: %s\n", argv[index], strerror(errno));
		return 1;
	}
	const char* url = argv[index + 1];
	std::vector<Opener> openers;
	for (int o = index + 2; o < argc; o++)
		openers.push_back({argv[o], Split(argv[o]), {}});
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	for (int round = 0; round < warmup + rounds; round++) {
		for (Opener& opener : openers) {
			double time = Run(opener, url, fifo, &actions);
			if (time < 0) {
				fprintf(stderr, "open_clock: '%s %s' failed or ran no handler\n",
					opener.name.c_str(), url);
				return 1;
			}
			if (round >= warmup)
				opener.times.push_back(time);
		}
	}
	posix_spawn_file_actions_destroy(&actions);
	double gio = 0;
	for (const Opener& opener : openers) {
		if (opener.arguments[0] == "gio")
			gio = Median(opener.times);
	}
	printf("%d rounds in turn, %d of warm-up\n", rounds, warmup);
	for (const Opener& opener : openers) {
		double median = Median(opener.times);
		printf("%-50s min %7.3f ms  median %7.3f ms", opener.name.c_str(),
			*std::min_element(opener.times.begin(), opener.times.end()), median);
		if (gio > 0)
			printf("  %.3f x gio", median / gio);
		printf("\n");
	}
	return 0;
}

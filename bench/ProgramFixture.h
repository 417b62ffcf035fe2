// What the benchmarks of Linkwright running in process share: a temporary
// home for the whole benchmark process (HOME and every XDG folder, the
// machine's own desktop entries and association files left out), the
// program in a thread of its own as main runs it, fixtures that this
// benchmark program builds in a process of its own, and the main that runs
// the benchmarks.
#pragma once

#include <string>
#include <thread>

#include <SupportDefs.h>

class BWindow;

// How long a benchmark waits for the display to settle before it fails.
inline constexpr bigtime_t kTimeout = 60 * 1000 * 1000;

// The benchmark process's home, made by MakeHome.
extern std::string sHome;

// Makes the home and points HOME and the XDG variables into it, the display
// at the headless screen; a second call does nothing.
void MakeHome();

// The program in its own thread, from its start until its first row's
// description is shown and the display idle; closed as a user closes it.
class RunningProgram {
public:
	RunningProgram();
	~RunningProgram();
	RunningProgram(const RunningProgram&) = delete;
	RunningProgram& operator=(const RunningProgram&) = delete;

	static BWindow* Window();

private:
	static bool HasDescription();

	std::thread fThread;
};

// Runs this program again as "PROGRAM option folder count" and waits for
// it: the child builds a fixture into folder and closes its databases
// (their logs folded into the files) when it ends. False when it failed.
bool RunFixtureBuilder(const char* option, std::string folder, int count);

// The processor time of all the process's threads so far, in milliseconds:
// on a busy machine it moves less than the real time.
double ProcessCpuMs();

// The main of a benchmark program after its fixture options: the figures
// go to standard error, what the program writes to standard output (each
// menu rebuild's dump) to /dev/null; the home is removed at the end.
int RunBenchmarks(int argc, char** argv);

// ProcessSpawn: see ProcessSpawn.h.
#include "ProcessSpawn.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Enough for the child's few calls before its exec.
const size_t kStackSize = 64 * 1024;

// What the child needs, and where it reports: it shares the caller's
// memory, and the caller reads error once the child has exec'd or ended.
struct Start {
	const char* program;
	char* const* arguments;
	char* const* environment;
	const char* folder;
	sigset_t callerMask;
	int error;
};

// In the child, on its own stack: only calls that are safe there.
int RunChild(void* data)
{
	Start* start = static_cast<Start*>(data);
	if (start->folder != nullptr && chdir(start->folder) != 0) {
		start->error = errno;
		_exit(127);
	}
	sigprocmask(SIG_SETMASK, &start->callerMask, nullptr);
	execve(start->program, start->arguments, start->environment);
	start->error = errno;
	_exit(127);
}

status_t Fail(int error, std::string* text)
{
	*text = strerror(error);
	return status_from_errno(error);
}

}	// namespace

status_t ProcessSpawn::Start(const char* program, char* const arguments[],
	char* const environment[], const char* folder, pid_t* child, std::string* error)
{
	::Start start{program, arguments, environment, folder, {}, 0};
	void* stack = mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE,
		MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
	if (stack == MAP_FAILED)
		return Fail(errno, error);
	sigset_t all;
	sigfillset(&all);
	pthread_sigmask(SIG_SETMASK, &all, &start.callerMask);
	pid_t pid = clone(RunChild, static_cast<char*>(stack) + kStackSize,
		CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
	// The child's calls share this thread's errno too: only a failed
	// clone's is the clone's.
	int cloneError = pid < 0 ? errno : 0;
	pthread_sigmask(SIG_SETMASK, &start.callerMask, nullptr);
	munmap(stack, kStackSize);
	if (pid < 0)
		return Fail(cloneError, error);
	if (start.error != 0) {
		waitpid(pid, nullptr, 0);
		return Fail(start.error, error);
	}
	*child = pid;
	return B_OK;
}

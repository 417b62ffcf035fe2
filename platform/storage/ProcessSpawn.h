// ProcessSpawn: starting a program as a child process, without a shell.
//
// The child shares the caller's memory until its exec (a clone with
// CLONE_VM | CLONE_VFORK on a stack of its own), so nothing of the
// caller's pages is copied, and the caller waits only for the exec: in the
// child, a change to the working folder when one is asked for, the
// caller's signal mask restored, execve. Every signal is blocked around
// the clone, so that no signal reaches the child before it is ready for
// one.
//
// Signal handlers: the child runs on the caller's memory until its exec,
// so a handler of the caller's must never run in it. The child blocks
// every signal until just before its exec and leaves every action as it
// is (the exec sets each caught one back to its default), so a caller
// must catch no signal that can come from outside: a handler of one that
// came in that last instant would run in the child. What may be caught is
// what a fault of the caller's own raises (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGTRAP, SIGABRT, as the sanitizers' runtimes do): the child's
// few calls raise none, and the C library's own two (below SIGRTMIN),
// which it sends only to the threads of its own process, never to a
// child. lw and Linkwright catch nothing else (their tests
// check); a program that does wants posix_spawn, whose child queries and
// resets every one of the 64 signals (about 100 µs more for each start;
// the kernel's own list of caught signals costs a read of
// /proc/self/status, about 45 µs).
#pragma once

#include <string>
#include <sys/types.h>

#include "SupportDefs.h"

class ProcessSpawn {
public:
	// Starts program (a path: $PATH is not searched) with arguments (its
	// argv, argv[0] included, ending with a null pointer) and environment,
	// in folder when it is not null. B_OK with the child's pid; otherwise
	// the status of the change of folder or of the exec that failed (the
	// child has ended and been waited for), with its words in *error
	// (B_ENTRY_NOT_FOUND, "No such file or directory", for a missing
	// program or folder; B_PERMISSION_DENIED for a file that is not
	// executable).
	static status_t Start(const char* program, char* const arguments[], char* const environment[],
		const char* folder, pid_t* child, std::string* error);
};

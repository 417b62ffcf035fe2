// The signals a process catches that can come from outside it, from its
// /proc/<pid>/status text: the kernel's SigCgt mask less what a fault of
// the process's own raises (the sanitizers' runtimes catch those) and the
// C library's own two below SIGRTMIN, which it sends only to the threads
// of its own process. A process that starts children sharing its memory
// must catch none of the rest (ProcessSpawn).
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace lwtest {

// The mask, bit n - 1 for signal n; ~0 when the text has no SigCgt line.
inline uint64_t CaughtFromOutside(const std::string& status)
{
	size_t line = status.find("\nSigCgt:");
	unsigned long long caught = 0;
	if (line == std::string::npos || sscanf(status.c_str() + line + 8, "%llx", &caught) != 1)
		return ~uint64_t(0);
	for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT})
		caught &= ~(uint64_t(1) << (fault - 1));
	for (int own = 32; own < SIGRTMIN; own++)
		caught &= ~(uint64_t(1) << (own - 1));
	return caught;
}

}	// namespace lwtest

// LastCloser: lets a thread stop, and the process end, without waiting for
// the kernel's teardown of descriptors whose final close is slow. The final
// close of an inotify instance frees its fsnotify group and waits for a
// grace period of the kernel's (0.1 ms on a quiet machine, up to tens of
// milliseconds under load), and a process that ends holding one waits the
// same before its parent sees it end.
//
// A thread about to end hands copies of such descriptors to a helper
// process: the thread first takes a descriptor table of its own and keeps
// only those descriptors in it (the process's table, which every other
// thread uses, is untouched), then clones the helper, which shares the
// process's memory but copies that small table, and empties its own. So the helper never holds
// the X connection, a database file or a socket of the process, not even
// for a moment. Once the owner has closed its own copies, Release() lets
// the helper go: its close is then the final one, and the wait is its
// alone. The helper blocks every signal, runs no library code (raw system
// calls on a stack of its own: it shares the thread pointer of the thread
// that made it) and is reaped by a later call, or by init once the process
// has ended; a process ends without waiting for it.
//
// One helper at a time: while the last one may still run on the helper's
// stack (one already released is waited for: it is on its way out), or
// when no helper can be made, TakeCopies answers false and the owner's own
// close is the final one, as it would be without this class.
#pragma once

#include <sys/types.h>
#include <vector>

class LastCloser {
public:
	LastCloser() = default;
	~LastCloser();
	LastCloser(const LastCloser&) = delete;
	LastCloser& operator=(const LastCloser&) = delete;

	// On the thread that is about to end, as the last thing it does with
	// descriptors: on true, a helper holds copies of these until Release(),
	// and that thread has no descriptor left from here on (they are closed
	// for it alone; the process's are untouched). Refused (false) before the
	// thread's table was touched, the thread keeps the process's; refused
	// after (no helper could be made), it has none either. Negative
	// descriptors are skipped.
	bool TakeCopies(std::vector<int> descriptors);
	// For an owner whose thread goes on using descriptors (an object that
	// goes away while the process runs on, or at its exit): the copies are
	// taken by a short thread of its own, which this waits for. The
	// caller's descriptors are untouched either way.
	bool TakeCopiesAside(std::vector<int> descriptors);
	// Once the owner has closed its own copies (after the thread that took
	// them has been joined): the helper closes its copies and ends. Also
	// reaps the helpers that have ended.
	void Release();

private:
	// The pipe whose end the helper waits for: its read end is the helper's
	// last descriptor besides the copies; the process's ends are closed by
	// Release().
	int fReadEnd = -1;
	int fWriteEnd = -1;
	pid_t fHelper = -1;	// from TakeCopies to Release
};

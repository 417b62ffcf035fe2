// LastCloser: see private/LastCloser.h. The helper's part (HelperMain and
// its raw read) first, then the thread's part and the owner's.
#include "LastCloser.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <linux/close_range.h>
#include <linux/futex.h>
#include <mutex>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

// glibc's own name for clone: the thread sanitizer's interceptor of clone
// runs its fork bookkeeping in the new process, which here shares this
// process's memory, and with it the sanitizer's state.
extern "C" int __clone(int (*function)(void*), void* stack, int flags, void* argument, ...);

namespace {

#if defined(__x86_64__) || defined(__aarch64__)
const bool kHelperCanRun = true;
#else
const bool kHelperCanRun = false;
#endif

// The helper's stack, in this process's memory, which it shares: one
// helper at a time runs on it.
alignas(64) char sStack[16384];
// The helper's thread id from its start (CLONE_PARENT_SETTID) until it has
// ended and left the stack, when the kernel clears it (CLONE_CHILD_CLEARTID).
pid_t sStackUser = 0;
// Where the helper's read would put a byte: nothing is ever written to its
// pipe, and a local buffer would bring in the stack protector's canary,
// which is read through the thread pointer.
char sSink;
// Helpers not reaped yet. A helper clears sStackUser before it has done its
// final closes, so a later one may start while an earlier one still ends.
const int kMaximumUnreaped = 8;
pid_t sUnreaped[kMaximumUnreaped];
int sUnreapedCount = 0;
std::mutex sLock;	// the four above, and sLetGo below

// A read through the system call itself: errno, like everything the
// library keeps per thread, belongs to the thread whose thread pointer the
// helper shares. -errno on failure.
__attribute__((no_sanitize("address", "thread", "undefined")))
long RawRead(int descriptor, char* buffer, unsigned long size)
{
#if defined(__x86_64__)
	long result;
	asm volatile("syscall"
		: "=a"(result)
		: "0"((long)SYS_read), "D"((long)descriptor), "S"(buffer), "d"(size)
		: "rcx", "r11", "memory");
	return result;
#elif defined(__aarch64__)
	register long number asm("x8") = SYS_read;
	register long result asm("x0") = descriptor;
	register char* target asm("x1") = buffer;
	register unsigned long length asm("x2") = size;
	asm volatile("svc 0" : "+r"(result) : "r"(number), "r"(target), "r"(length) : "memory");
	return result;
#else
	(void)descriptor;
	(void)buffer;
	(void)size;
	return -ENOSYS;
#endif
}

// The helper: it holds its copies until the pipe's last write end is
// closed, then ends; its end closes them. Returning ends it through the
// exit system call (glibc's clone), with no library code on the way.
__attribute__((no_sanitize("address", "thread", "undefined")))
int HelperMain(void* argument)
{
	int readEnd = (int)(intptr_t)argument;
	while (RawRead(readEnd, &sSink, 1) == -EINTR) {
	}
	return 0;
}

bool HelperStackInUse()
{
	return __atomic_load_n(&sStackUser, __ATOMIC_ACQUIRE) != 0;
}

// The helper last let go, which leaves the stack as soon as it gets a
// processor: at a process's end the next hand-over comes right after that
// release, and waits for it. The kernel wakes the wait as it clears
// sStackUser; the bound is only there for a machine that gives the helper
// no processor at all, where the owner then closes its own copies, as
// without a helper. A helper that still holds its copies is not waited for.
pid_t sLetGo = 0;
const long kLetGoWaitNanoseconds = 50000000;

bool HelperStackFree()
{
	pid_t user = __atomic_load_n(&sStackUser, __ATOMIC_ACQUIRE);
	if (user == 0 || user != sLetGo)
		return user == 0;
	timespec deadline;
	clock_gettime(CLOCK_MONOTONIC, &deadline);
	deadline.tv_nsec += kLetGoWaitNanoseconds;
	deadline.tv_sec += deadline.tv_nsec / 1000000000;
	deadline.tv_nsec %= 1000000000;
	for (; user != 0; user = __atomic_load_n(&sStackUser, __ATOMIC_ACQUIRE)) {
		// FUTEX_WAIT_BITSET takes an absolute time, so a spurious wake-up
		// does not stretch the bound.
		long result = syscall(SYS_futex, &sStackUser, FUTEX_WAIT_BITSET, user, &deadline,
			nullptr, FUTEX_BITSET_MATCH_ANY);
		if (result != 0 && errno != EAGAIN && errno != EINTR)
			return !HelperStackInUse();
	}
	return true;
}

void ReapEnded()
{
	int waiting = 0;
	for (int index = 0; index < sUnreapedCount; index++) {
		if (waitpid(sUnreaped[index], nullptr, WNOHANG | __WALL) == 0)
			sUnreaped[waiting++] = sUnreaped[index];
	}
	sUnreapedCount = waiting;
}

// Takes the calling thread a descriptor table of its own (the first close
// does) and closes in it every descriptor but these (sorted). False when
// the kernel cannot (before 5.9): the thread's table is then still the
// process's. The later closes cannot fail: ranges in order, no flags.
bool TakeOwnTable(const std::vector<int>& kept)
{
	if (close_range((unsigned int)kept.back() + 1, ~0U, CLOSE_RANGE_UNSHARE) != 0)
		return false;
	unsigned int first = 0;
	for (int descriptor : kept) {
		if ((unsigned int)descriptor > first)
			close_range(first, (unsigned int)descriptor - 1, 0);
		first = (unsigned int)descriptor + 1;
	}
	return true;
}

}	// namespace

LastCloser::~LastCloser()
{
	Release();
}

bool LastCloser::TakeCopies(std::vector<int> descriptors)
{
	std::erase_if(descriptors, [](int descriptor) { return descriptor < 0; });
	if (!kHelperCanRun || descriptors.empty() || fWriteEnd >= 0)
		return false;
	std::lock_guard<std::mutex> guard(sLock);
	ReapEnded();
	if (sUnreapedCount == kMaximumUnreaped || !HelperStackFree())
		return false;
	int ends[2];
	if (pipe2(ends, O_CLOEXEC) != 0)
		return false;
	fReadEnd = ends[0];
	fWriteEnd = ends[1];
	descriptors.push_back(fReadEnd);
	std::sort(descriptors.begin(), descriptors.end());
	descriptors.erase(std::unique(descriptors.begin(), descriptors.end()), descriptors.end());
	if (!TakeOwnTable(descriptors))
		return false;
	// A signal would run the process's handler on the helper's stack.
	sigset_t all;
	sigset_t previous;
	sigfillset(&all);
	pthread_sigmask(SIG_SETMASK, &all, &previous);
	pid_t helper = __clone(HelperMain, sStack + sizeof(sStack),
		CLONE_VM | CLONE_PARENT_SETTID | CLONE_CHILD_CLEARTID, (void*)(intptr_t)fReadEnd,
		&sStackUser, nullptr, &sStackUser);
	pthread_sigmask(SIG_SETMASK, &previous, nullptr);
	// The thread's own copies go now, not at its end: that may come after
	// the helper's (a join returns before the thread has closed its
	// table), and the final close would then be the thread's, which the
	// process's end waits for.
	close_range(0, ~0U, 0);
	if (helper < 0)
		return false;
	fHelper = helper;
	sLetGo = 0;
	sUnreaped[sUnreapedCount++] = helper;
	return true;
}

bool LastCloser::TakeCopiesAside(std::vector<int> descriptors)
{
	bool taken = false;
	try {
		std::thread([&] { taken = TakeCopies(std::move(descriptors)); }).join();
	} catch (const std::system_error&) {
		// No thread to be had: the owner's close is the final one.
	}
	return taken;
}

void LastCloser::Release()
{
	if (fWriteEnd >= 0) {
		close(fWriteEnd);
		close(fReadEnd);
		fWriteEnd = -1;
		fReadEnd = -1;
	}
	std::lock_guard<std::mutex> guard(sLock);
	if (fHelper > 0)
		sLetGo = fHelper;
	fHelper = -1;
	ReapEnded();
}

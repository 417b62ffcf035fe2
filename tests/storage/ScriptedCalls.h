// ScriptedCalls: the storage kit's table of host calls with every entry
// passing through one hook that a test sets. The hook sees each call's kind
// and path ("" for a call on a descriptor) before the host's call is made;
// it answers 0 to let the call through or an errno value to fail it, and it
// may act in the middle of an operation, as another program writing the
// same file would. The table is the host's again when the object goes.
#pragma once

#include <cerrno>
#include <functional>
#include <string>
#include <sys/stat.h>

#include <StorageCalls.h>

namespace storagetest {

enum class HostCall {
	kOpen,
	kRead,
	kWrite,
	kFstat,
	kFchmod,
	kFsync,
	kAccess,
	kReadlink,
	kRename,
	kUnlink,
	kMkdir,
};

typedef std::function<int(HostCall call, const std::string& path)> CallHook;

namespace scripted {

inline StorageCalls sHost;
inline CallHook sHook;

template<typename Call>
auto Guarded(HostCall call, const char* path, Call hostCall)
{
	int error = sHook ? sHook(call, path) : 0;
	if (error != 0) {
		errno = error;
		return decltype(hostCall())(-1);
	}
	return hostCall();
}

}	// namespace scripted

class ScriptedCalls {
public:
	typedef CallHook Hook;

	ScriptedCalls()
	{
		using namespace scripted;
		sHost = storage_calls();
		sHook = nullptr;
		StorageCalls& calls = storage_calls();
		calls.open = [](const char* path, int flags, mode_t mode) {
			return Guarded(HostCall::kOpen, path, [&] { return sHost.open(path, flags, mode); });
		};
		calls.read = [](int fd, void* buffer, size_t size) {
			return Guarded(HostCall::kRead, "", [&] { return sHost.read(fd, buffer, size); });
		};
		calls.write = [](int fd, const void* buffer, size_t size) {
			return Guarded(HostCall::kWrite, "", [&] { return sHost.write(fd, buffer, size); });
		};
		calls.fstat = [](int fd, struct stat* info) {
			return Guarded(HostCall::kFstat, "", [&] { return sHost.fstat(fd, info); });
		};
		calls.fchmod = [](int fd, mode_t mode) {
			return Guarded(HostCall::kFchmod, "", [&] { return sHost.fchmod(fd, mode); });
		};
		calls.fsync = [](int fd) {
			return Guarded(HostCall::kFsync, "", [&] { return sHost.fsync(fd); });
		};
		calls.access = [](const char* path, int mode) {
			return Guarded(HostCall::kAccess, path, [&] { return sHost.access(path, mode); });
		};
		calls.readlink = [](const char* path, char* buffer, size_t size) {
			return Guarded(HostCall::kReadlink, path,
				[&] { return sHost.readlink(path, buffer, size); });
		};
		calls.renameat2 = [](int fromFolder, const char* from, int toFolder, const char* to,
			unsigned int flags) {
			return Guarded(HostCall::kRename, to,
				[&] { return sHost.renameat2(fromFolder, from, toFolder, to, flags); });
		};
		calls.unlinkat = [](int folder, const char* path, int flags) {
			return Guarded(HostCall::kUnlink, path,
				[&] { return sHost.unlinkat(folder, path, flags); });
		};
		calls.mkdir = [](const char* path, mode_t mode) {
			return Guarded(HostCall::kMkdir, path, [&] { return sHost.mkdir(path, mode); });
		};
	}

	~ScriptedCalls()
	{
		storage_calls() = scripted::sHost;
		scripted::sHook = nullptr;
	}

	ScriptedCalls(const ScriptedCalls&) = delete;
	ScriptedCalls& operator=(const ScriptedCalls&) = delete;

	// The hook for the calls from now on (null: none).
	void SetHook(Hook hook)
	{
		scripted::sHook = std::move(hook);
	}

	// The host's own calls, for an entry that a test replaces itself.
	static const StorageCalls& Host() { return scripted::sHost; }

};

// A hook that fails the Nth call (counting from 1) with the error, and no
// other; Struck() tells whether the Nth call came.
class NthCallFault {
public:
	NthCallFault(int failAt, int error) : fFailAt(failAt), fError(error), fCount(0) {}

	int operator()(HostCall, const std::string&)
	{
		return ++fCount == fFailAt ? fError : 0;
	}

	bool Struck() const { return fCount >= fFailAt; }

private:
	int fFailAt;
	int fError;
	int fCount;
};

}	// namespace storagetest

// StorageCalls: the table of the host's calls, and the one in use.
#include "StorageCalls.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// open(2) takes its mode through "...", which a table entry cannot.
int HostOpen(const char* path, int flags, mode_t mode)
{
	return ::open(path, flags, mode);
}

constexpr StorageCalls kHostCalls = {
	HostOpen,
	::read,
	::write,
	::pread,
	::pwrite,
	::getxattr,
	::fgetxattr,
	::fsetxattr,
	::flistxattr,
	::fremovexattr,
	::renameat2,
	::fstat,
	::fchmod,
	::fsync,
	::access,
	::readlink,
	::unlinkat,
	::mkdir,
};

constinit StorageCalls sCalls = kHostCalls;

}	// namespace

StorageCalls& storage_calls()
{
	return sCalls;
}

const StorageCalls& host_storage_calls()
{
	return kHostCalls;
}

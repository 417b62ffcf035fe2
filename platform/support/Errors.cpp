// Texts for status codes and the mapping from errno.
#include "Errors.h"

#include <cerrno>
#include <cstring>

namespace {

// One row of the text table. The text is a string literal, so it lives as long as the program and
// is never freed.
struct StatusText {
	int32_t status;
	const char* text;
};

// Searched from the top, so the first row with a status decides its text. A status without a row
// still gets an answer, but only the general one at the end of status_text.
const StatusText kStatusTexts[] = {
	{B_OK, "no error"},
	{B_ERROR, "general error"},
	{B_NO_MEMORY, "out of memory"},
	{B_IO_ERROR, "input/output error"},
	{B_PERMISSION_DENIED, "permission denied"},
	{B_BAD_INDEX, "index out of range"},
	{B_BAD_TYPE, "wrong type"},
	{B_BAD_VALUE, "invalid value"},
	{B_MISMATCHED_VALUES, "mismatched values"},
	{B_NAME_NOT_FOUND, "name not found"},
	{B_NAME_IN_USE, "name in use"},
	{B_TIMED_OUT, "timed out"},
	{B_INTERRUPTED, "interrupted"},
	{B_WOULD_BLOCK, "operation would block"},
	{B_CANCELED, "canceled"},
	{B_NO_INIT, "not initialised"},
	{B_BUSY, "busy"},
	{B_NOT_ALLOWED, "operation not allowed"},
	{B_BAD_DATA, "bad data"},
	{B_NOT_SUPPORTED, "not supported"},
	{B_BAD_THREAD_ID, "no such thread"},
	{B_BAD_PORT_ID, "no such target"},
	{B_BAD_REPLY, "bad reply"},
	{B_DUPLICATE_REPLY, "duplicate reply"},
	{B_MESSAGE_TO_SELF, "message to self"},
	{B_BAD_HANDLER, "no such handler"},
	{B_ALREADY_RUNNING, "application already running"},
	{B_LAUNCH_FAILED, "launch failed"},
	{B_AMBIGUOUS_APP_LAUNCH, "ambiguous application launch"},
	{B_UNKNOWN_MIME_TYPE, "unknown type"},
	{B_FILE_ERROR, "file error"},
	{B_FILE_NOT_FOUND, "file not found"},
	{B_FILE_EXISTS, "file exists"},
	{B_ENTRY_NOT_FOUND, "no such file or directory"},
	{B_NAME_TOO_LONG, "name too long"},
	{B_NOT_A_DIRECTORY, "not a directory"},
	{B_DIRECTORY_NOT_EMPTY, "directory not empty"},
	{B_DEVICE_FULL, "no space left on device"},
	{B_READ_ONLY_DEVICE, "read-only file system"},
	{B_IS_A_DIRECTORY, "is a directory"},
	{B_NO_MORE_FDS, "too many open files"},
	{B_CROSS_DEVICE_LINK, "cross-device link"},
	{B_LINK_LIMIT, "too many symbolic links"},
	{B_BUSTED_PIPE, "broken pipe"},
	{B_UNSUPPORTED, "unsupported operation"},
};

struct ErrnoStatus {
	int error;
	int32_t status;
};

// Several errors may share one status, so the mapping cannot be reversed: EMFILE and ENFILE both
// become B_NO_MORE_FDS. ENODATA, which Linux gives for a missing extended attribute, becomes the
// same status as a missing file.
const ErrnoStatus kErrnoStatuses[] = {
	{ENOMEM, B_NO_MEMORY},
	{EIO, B_IO_ERROR},
	{EACCES, B_PERMISSION_DENIED},
	{EPERM, B_NOT_ALLOWED},
	{EINVAL, B_BAD_VALUE},
	{ETIMEDOUT, B_TIMED_OUT},
	{EINTR, B_INTERRUPTED},
	{EAGAIN, B_WOULD_BLOCK},
	{EBUSY, B_BUSY},
	{EEXIST, B_FILE_EXISTS},
	{ENOENT, B_ENTRY_NOT_FOUND},
	{ENAMETOOLONG, B_NAME_TOO_LONG},
	{ENOTDIR, B_NOT_A_DIRECTORY},
	{ENOTEMPTY, B_DIRECTORY_NOT_EMPTY},
	{ENOSPC, B_DEVICE_FULL},
	{EDQUOT, B_DEVICE_FULL},
	{EROFS, B_READ_ONLY_DEVICE},
	{EISDIR, B_IS_A_DIRECTORY},
	{EMFILE, B_NO_MORE_FDS},
	{ENFILE, B_NO_MORE_FDS},
	{EXDEV, B_CROSS_DEVICE_LINK},
	{ELOOP, B_LINK_LIMIT},
	{EPIPE, B_BUSTED_PIPE},
	{ENOTSUP, B_UNSUPPORTED},
	{ENODATA, B_ENTRY_NOT_FOUND},
	{ECONNREFUSED, B_BAD_PORT_ID},
	{EBADF, B_FILE_ERROR},
	{E2BIG, B_BAD_VALUE},
	{ERANGE, B_BAD_VALUE},
};

}	// namespace

// The result is never null and belongs to this file: callers may keep the pointer but must not
// free it.
const char* status_text(int32_t status)
{
	for (const StatusText& entry : kStatusTexts) {
		if (entry.status == status)
			return entry.text;
	}
	return "unknown error";
}

// Takes the error as a positive errno value and does not read errno itself, so a caller must pass
// it on before another call overwrites it. For example, EDQUOT gives B_DEVICE_FULL, which
// status_text turns into "no space left on device".
int32_t status_from_errno(int err)
{
	// Zero has no row in the table; without this test success would come out as B_ERROR.
	if (err == 0)
		return B_OK;
	for (const ErrnoStatus& entry : kErrnoStatuses) {
		if (entry.error == err)
			return entry.status;
	}
	// Errors without a row, and negative values, end here, so the original number is lost to the
	// caller.
	return B_ERROR;
}

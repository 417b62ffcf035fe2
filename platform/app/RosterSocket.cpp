// RosterSocket: the naming of the roster files and the client side of the
// socket. Connecting is the only test of whether an instance runs: taking
// the lock to look would race with an instance starting up.
#include "RosterSocket.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "EventLoop.h"
#include "ReadSpan.h"
#include "RosterFolder.h"

namespace {

// Long enough to read, short enough that the socket's name fits in a
// socket address after the folder's descriptor path.
const int32 kReadablePartLength = 40;

uint64 HashOf(const BString& text)
{
	// FNV-1a: stable across builds and machines, which the file name needs.
	uint64 hash = 14695981039346656037ull;
	for (int32 i = 0; i < text.Length(); i++) {
		hash ^= (uint8)text.ByteAt(i);
		hash *= 1099511628211ull;
	}
	return hash;
}

// Makes a new attempt whenever the inotify descriptor reports a change,
// until one reaches a listener (anything but B_BAD_PORT_ID) or the patience
// is over; answers the last attempt's status.
status_t RetryOnChanges(int changes, bigtime_t patience, const std::function<status_t()>& attempt)
{
	EventLoop loop;
	status_t status = B_BAD_PORT_ID;
	loop.AddWatcher(changes, [&] {
		char events[4096];
		while (read(changes, events, sizeof(events)) > 0) {
		}
		status = attempt();
		if (status != B_BAD_PORT_ID)
			loop.Quit();
	});
	loop.AddTimer(patience, [&] { loop.Quit(); });
	status_t waited = loop.Run();
	return waited != B_OK ? waited : status;
}

}	// namespace

BString RosterSocket::FileStem(const char* signature)
{
	BString lower(signature);
	lower.ToLower();
	BString stem = RosterFolder::PlainName(signature, kReadablePartLength);
	char hash[24];
	snprintf(hash, sizeof(hash), "-%016llx", (unsigned long long)HashOf(lower));
	stem << hash;
	return stem;
}

status_t RosterSocket::NamesFor(const char* signature, BString* lockName, BString* socketName)
{
	if (signature == nullptr || *signature == '\0')
		return B_BAD_VALUE;
	BString stem = FileStem(signature);
	*lockName = stem;
	*lockName << ".lock";
	*socketName = stem;
	*socketName << ".sock";
	return B_OK;
}

status_t RosterSocket::Connect(const char* signature, int* socketFd, bigtime_t timeout)
{
	BString lockName;
	BString socketName;
	status_t status = NamesFor(signature, &lockName, &socketName);
	RosterFolder folder;
	if (status == B_OK)
		status = folder.Open();
	sockaddr_un address;
	if (status == B_OK)
		status = folder.AddressOf(socketName, &address);
	if (status != B_OK)
		return status;
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return status_from_errno(errno);
	// Set before connecting: a Unix socket's connect waits by the send
	// timeout while the listener's queue of connections is full.
	if (timeout <= 0) {
		// A zero send timeout would mean "wait for ever" to the kernel, and
		// a negative one is refused; not waiting is what the caller asked.
		fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
	} else if (timeout != B_INFINITE_TIMEOUT) {
		timeval limit{(time_t)(timeout / 1000000), (suseconds_t)(timeout % 1000000)};
		setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
	}
	if (connect(fd, (const sockaddr*)&address, sizeof(address)) != 0) {
		int error = errno;
		close(fd);
		// No socket, or one that a crashed instance left: nobody runs.
		if (error == ENOENT || error == ECONNREFUSED)
			return B_BAD_PORT_ID;
		return error == EAGAIN ? B_TIMED_OUT : status_from_errno(error);
	}
	*socketFd = fd;
	return B_OK;
}

status_t RosterSocket::WriteMessage(int socketFd, const BMessage& message)
{
	ssize_t size = message.FlattenedSize();
	if (size < 0)
		return (status_t)size;
	std::vector<char> flat(size);
	status_t status = message.Flatten(flat.data(), size);
	if (status != B_OK)
		return status;
	size_t written = 0;
	while (written < flat.size()) {
		// MSG_NOSIGNAL: a peer that hangs up must not kill the sender.
		ssize_t sent = send(socketFd, flat.data() + written, flat.size() - written, MSG_NOSIGNAL);
		if (sent < 0 && errno == EINTR)
			continue;
		if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
			return B_TIMED_OUT;
		if (sent < 0)
			return errno == EPIPE || errno == ECONNRESET ? B_BAD_PORT_ID : status_from_errno(errno);
		written += sent;
	}
	return B_OK;
}

status_t RosterSocket::Send(const char* signature, const BMessage& message, bigtime_t timeout)
{
	// The other process may have to be waited for (ReadSpan).
	ReadSpan::BeforeWait();
	int fd = -1;
	status_t status = Connect(signature, &fd, timeout);
	if (status != B_OK)
		return status;
	status = WriteMessage(fd, message);
	close(fd);
	return status;
}

status_t RosterSocket::SendWhenListening(const char* signature, const BMessage& message,
	bigtime_t patience, bigtime_t timeout)
{
	RosterFolder folder;
	status_t status = folder.Open();
	if (status != B_OK)
		return status;
	// Watched before the first try, so that a socket put in place between
	// that try and the wait still counts. Without inotify there is the one
	// try.
	int changes = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
	if (changes >= 0 && inotify_add_watch(changes, folder.DescriptorPath().String(), IN_CREATE | IN_MOVED_TO) < 0) {
		close(changes);
		changes = -1;
	}
	auto attempt = [&] { return Send(signature, message, timeout); };
	status = attempt();
	if (status == B_BAD_PORT_ID && changes >= 0 && patience > 0)
		status = RetryOnChanges(changes, patience, attempt);
	if (changes >= 0)
		close(changes);
	return status;
}

bool RosterSocket::IsListening(const char* signature)
{
	// Without waiting: an instance whose queue of connections is full runs
	// too, it only reads nothing.
	int fd = -1;
	status_t status = Connect(signature, &fd, 0);
	if (status == B_OK)
		close(fd);
	return status == B_OK || status == B_TIMED_OUT;
}

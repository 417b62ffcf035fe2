// RosterListener: the lock file, the listening socket, and the thread that
// reads the connections. Every connection is read without blocking, as its
// bytes arrive, and has kConnectionDeadline from its accept for all that it
// carries: a client that stalls or trickles loses its connection then, and
// meanwhile every other connection is read as usual. Messages from senders
// that run one after another (a script of lw sends) still arrive in that
// order: a sender's bytes are in its connection before the next sender
// connects, and ready connections are read in the order they were accepted.
// The socket is bound under a passing name and renamed into place once it
// listens, so that whoever sees the socket's name appear (a second launch
// waiting for it) can connect.
#include "RosterListener.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Looper.h"
#include "LooperRegistry.h"
#include "Message.h"
#include "MessageFormat.h"
#include "RosterSocket.h"

namespace {

const int kBacklog = 16;
// More at once wait in the kernel's queue until one of these ends.
const size_t kMaxConnections = 32;
// After accept failed for want of descriptors, the listener tries again
// this much later instead of spinning on a socket that stays readable.
const bigtime_t kAcceptRetry = 100000;
const size_t kReadChunk = 64 * 1024;
// Read from one connection in one round before the others have their turn.
// More than a socket's buffer holds, so that a sender that has finished is
// read to its end in one round, before a sender that came after it.
const size_t kReadPerRound = 1024 * 1024;

// The name the socket is bound under until it listens: the socket's own
// with another extension, so it is no longer and still fits an address.
BString PassingName(const BString& socketName)
{
	BString name(socketName);
	name.Truncate(name.FindLast('.'));
	name << ".new";
	return name;
}

}	// namespace

// A sender writes its message at once (a few kilobytes, the largest a few
// megabytes over a local socket): this is long for that, and short for
// whoever waits to hear of a stalled sender's end.
const bigtime_t RosterListener::kConnectionDeadline = 2 * 1000000;

RosterListener::RosterListener()
	:
	fLockFd(-1),
	fListenFd(-1),
	fAcceptWatcher(-1),
	fAcceptRetry(-1),
	fLooperToken(-1)
{
}

RosterListener::~RosterListener()
{
	Stop();
}

const RosterFolder& RosterListener::Folder() const
{
	return fFolder;
}

status_t RosterListener::TakeLock(const char* signature)
{
	status_t status = RosterSocket::NamesFor(signature, &fLockName, &fSocketName);
	if (status == B_OK)
		status = fFolder.Open();
	if (status == B_OK)
		status = OpenLockFile();
	if (status != B_OK)
		return status;
	if (flock(fLockFd, LOCK_EX | LOCK_NB) != 0) {
		int error = errno;
		close(fLockFd);
		fLockFd = -1;
		return error == EWOULDBLOCK ? B_BUSY : status_from_errno(error);
	}
	return B_OK;
}

// The lock file is never opened through a symbolic link. One in its place
// (only this user can have put it in the private folder) is reported and
// replaced by a file, so that single launch still holds.
status_t RosterListener::OpenLockFile()
{
	for (int attempt = 0; attempt < 2; attempt++) {
		fLockFd = openat(fFolder.Descriptor(), fLockName.String(),
			O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
		if (fLockFd >= 0)
			return B_OK;
		if (errno != ELOOP)
			return status_from_errno(errno);
		status_t status = RemoveLinkedLockFile();
		if (status != B_OK)
			return status;
	}
	return B_LINK_LIMIT;
}

// Removes the link, under the folder's own flock and only while it is a
// link: two launches that meet it never both remove, and a lock file that
// is a file is never removed, so every launch locks the same file.
status_t RosterListener::RemoveLinkedLockFile()
{
	int folder = fFolder.Descriptor();
	if (flock(folder, LOCK_EX) != 0)
		return status_from_errno(errno);
	status_t status = B_OK;
	struct stat info;
	if (fstatat(folder, fLockName.String(), &info, AT_SYMLINK_NOFOLLOW) == 0
		&& S_ISLNK(info.st_mode)) {
		if (unlinkat(folder, fLockName.String(), 0) == 0) {
			fprintf(stderr, "BApplication: the lock file %s/%s was a symbolic link, which is "
				"never followed; it is replaced by a file\n", fFolder.Path().String(),
				fLockName.String());
		} else {
			status = status_from_errno(errno);
		}
	}
	flock(folder, LOCK_UN);
	return status;
}

status_t RosterListener::Listen(int32 looperToken)
{
	if (fLockFd < 0)
		return B_NO_INIT;
	if (fLoop.InitCheck() != B_OK)
		return fLoop.InitCheck();
	fLooperToken = looperToken;
	// Holding the lock means no live instance owns a socket file there.
	int folder = fFolder.Descriptor();
	BString passingName = PassingName(fSocketName);
	unlinkat(folder, fSocketName.String(), 0);
	unlinkat(folder, passingName.String(), 0);
	sockaddr_un address;
	status_t status = fFolder.AddressOf(passingName, &address);
	if (status != B_OK)
		return status;
	// Not blocking: the loop only calls accept when a connection waits, and
	// a connection that is gone by then must not leave it stuck there.
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	if (fd < 0)
		return status_from_errno(errno);
	if (bind(fd, (const sockaddr*)&address, sizeof(address)) != 0 || listen(fd, kBacklog) != 0
		|| renameat(folder, passingName.String(), folder, fSocketName.String()) != 0) {
		status = status_from_errno(errno);
		close(fd);
		unlinkat(folder, passingName.String(), 0);
		return status;
	}
	fListenFd = fd;
	StartAccepting();
	fThread = std::thread([this] { fLoop.Run(); });
	return B_OK;
}

void RosterListener::Stop()
{
	if (fThread.joinable()) {
		fLoop.Quit();
		fThread.join();
	}
	// The loop has ended: what it watched is this thread's now.
	if (fListenFd >= 0) {
		close(fListenFd);
		unlinkat(fFolder.Descriptor(), fSocketName.String(), 0);
		fListenFd = -1;
	}
	while (!fConnections.empty())
		Drop(fConnections.begin()->first);
	if (fLockFd >= 0) {
		// Closing the only descriptor of the lock file releases the lock.
		close(fLockFd);
		fLockFd = -1;
	}
}

void RosterListener::StartAccepting()
{
	fLoop.RemoveTimer(fAcceptRetry);
	fAcceptRetry = -1;
	if (fAcceptWatcher < 0)
		fAcceptWatcher = fLoop.AddWatcher(fListenFd, [this] { AcceptWaiting(); });
}

// Until a connection ends (retryAfter 0), or for retryAfter.
void RosterListener::StopAccepting(bigtime_t retryAfter)
{
	fLoop.RemoveWatcher(fAcceptWatcher);
	fAcceptWatcher = -1;
	if (retryAfter > 0)
		fAcceptRetry = fLoop.AddTimer(retryAfter, [this] { StartAccepting(); });
}

void RosterListener::AcceptWaiting()
{
	while (fConnections.size() < kMaxConnections) {
		int connection = accept4(fListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
		if (connection < 0 && (errno == EINTR || errno == ECONNABORTED))
			continue;
		if (connection < 0) {
			if (errno != EAGAIN && errno != EWOULDBLOCK)
				StopAccepting(kAcceptRetry);
			return;
		}
		// Another user's connection is dropped unread.
		if (PeerIsSameUser(connection))
			Watch(connection);
		else
			close(connection);
	}
	StopAccepting(0);
}

bool RosterListener::PeerIsSameUser(int connection) const
{
	ucred peer{};
	socklen_t length = sizeof(peer);
	if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
		return false;
	return peer.uid == geteuid();
}

void RosterListener::Watch(int connection)
{
	Connection& watched = fConnections[connection];
	watched.watcher = fLoop.AddWatcher(connection, [this, connection] { ReadFrom(connection); });
	watched.deadline = fLoop.AddTimer(kConnectionDeadline, [this, connection] {
		Drop(connection);
	});
}

void RosterListener::ReadFrom(int connection)
{
	auto found = fConnections.find(connection);
	if (found == fConnections.end())
		return;
	std::vector<char>& bytes = found->second.bytes;
	char chunk[kReadChunk];
	for (size_t read = 0; read < kReadPerRound;) {
		ssize_t got = recv(connection, chunk, sizeof(chunk), 0);
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
			return;
		// The end of the stream (what is left is half a message, lost), a
		// failure, or bytes that are no message: the connection is done.
		if (got <= 0) {
			Drop(connection);
			return;
		}
		bytes.insert(bytes.end(), chunk, chunk + got);
		if (!PostWholeMessages(&bytes)) {
			Drop(connection);
			return;
		}
		read += (size_t)got;
	}
}

// Posts each whole message at the front of the bytes and removes it; false
// when the bytes begin with something that is no message. The flat form's
// header says how long each message is, so a message is taken once all of
// it is there.
bool RosterListener::PostWholeMessages(std::vector<char>* bytes)
{
	size_t taken = 0;
	while (bytes->size() - taken >= MessageFormat::kHeaderSize) {
		const char* start = bytes->data() + taken;
		MessageFormat::Header header;
		if (MessageFormat::ReadHeader(start, bytes->size() - taken, &header) != B_OK)
			return false;
		if (bytes->size() - taken < header.totalSize)
			break;
		auto message = std::make_unique<BMessage>();
		if (message->Unflatten(start, header.totalSize) != B_OK)
			return false;
		Post(std::move(message));
		taken += header.totalSize;
	}
	bytes->erase(bytes->begin(), bytes->begin() + taken);
	return true;
}

void RosterListener::Post(std::unique_ptr<BMessage> message)
{
	LooperRegistry::Default().Visit(fLooperToken, [&](BLooper* looper) {
		looper->EnqueueMessage(message.release(), kPreferredHandlerToken, true);
	});
}

void RosterListener::Drop(int connection)
{
	auto found = fConnections.find(connection);
	if (found == fConnections.end())
		return;
	fLoop.RemoveWatcher(found->second.watcher);
	fLoop.RemoveTimer(found->second.deadline);
	fConnections.erase(found);
	close(connection);
	if (fListenFd >= 0 && fConnections.size() < kMaxConnections)
		StartAccepting();
}

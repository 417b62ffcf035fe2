// RosterListener: the lock file, the listening socket, and the thread that
// serves connections. Connections are served one after another, so that
// messages from senders that run one after another (a script of lw sends)
// arrive in the order they were sent; a receive timeout keeps a client that
// stalls from holding the socket for long. The socket is bound under a
// passing name and renamed into place once it listens, so that whoever sees
// the socket's name appear (a second launch waiting for it) can connect.
#include "RosterListener.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DataIO.h"
#include "Looper.h"
#include "LooperRegistry.h"
#include "RosterSocket.h"

namespace {

const int kBacklog = 16;
const int kReceiveTimeoutSeconds = 5;

// The name the socket is bound under until it listens: the socket's own
// with another extension, so it is no longer and still fits an address.
BString PassingName(const BString& socketName)
{
	BString name(socketName);
	name.Truncate(name.FindLast('.'));
	name << ".new";
	return name;
}

// Reads a connected socket as a stream, so that the flat format itself
// says where each message ends.
class SocketStream : public BDataIO {
public:
	explicit SocketStream(int fd) : fFd(fd) {}

	ssize_t Read(void* buffer, size_t size) override
	{
		for (;;) {
			ssize_t got = recv(fFd, buffer, size, 0);
			if (got >= 0)
				return got;
			if (errno != EINTR)
				return status_from_errno(errno);
		}
	}

	ssize_t Write(const void*, size_t) override { return B_NOT_ALLOWED; }

private:
	int fFd;
};

}	// namespace

RosterListener::RosterListener()
	:
	fLockFd(-1),
	fListenFd(-1),
	fLooperToken(-1),
	fConnection(-1),
	fStopping(false)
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
	fLoop.AddWatcher(fListenFd, [this] { AcceptOne(); });
	fThread = std::thread([this] { fLoop.Run(); });
	return B_OK;
}

void RosterListener::Stop()
{
	if (fThread.joinable()) {
		fStopping.store(true);
		fLoop.Quit();
		{
			std::lock_guard<std::mutex> guard(fConnectionMutex);
			if (fConnection >= 0)
				shutdown(fConnection, SHUT_RDWR);
		}
		fThread.join();
	}
	if (fListenFd >= 0) {
		close(fListenFd);
		unlinkat(fFolder.Descriptor(), fSocketName.String(), 0);
		fListenFd = -1;
	}
	if (fLockFd >= 0) {
		// Closing the only descriptor of the lock file releases the lock.
		close(fLockFd);
		fLockFd = -1;
	}
}

void RosterListener::AcceptOne()
{
	int connection = accept4(fListenFd, nullptr, nullptr, SOCK_CLOEXEC);
	if (connection < 0)
		return;
	if (PeerIsSameUser(connection))
		Serve(connection);
	close(connection);
}

bool RosterListener::PeerIsSameUser(int connection) const
{
	ucred peer{};
	socklen_t length = sizeof(peer);
	if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
		return false;
	return peer.uid == geteuid();
}

void RosterListener::Serve(int connection)
{
	timeval timeout{kReceiveTimeoutSeconds, 0};
	setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
	{
		std::lock_guard<std::mutex> guard(fConnectionMutex);
		if (fStopping.load())
			return;
		fConnection = connection;
	}
	SocketStream stream(connection);
	for (;;) {
		// The end of the stream and bytes that are no message both end here.
		auto message = std::make_unique<BMessage>();
		if (message->Unflatten(&stream) != B_OK)
			break;
		LooperRegistry::Default().Visit(fLooperToken, [&](BLooper* looper) {
			looper->EnqueueMessage(message.release(), kPreferredHandlerToken, true);
		});
	}
	std::lock_guard<std::mutex> guard(fConnectionMutex);
	fConnection = -1;
}

// RosterListener: the lock file, the listening socket, and the thread that
// serves connections. Connections are served one after another, so that
// messages from senders that run one after another (a script of lw sends)
// arrive in the order they were sent; a receive timeout keeps a client that
// stalls from holding the socket for long.
#include "RosterListener.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include "DataIO.h"
#include "Looper.h"
#include "LooperRegistry.h"
#include "RosterSocket.h"

namespace {

const int kBacklog = 16;
const int kReceiveTimeoutSeconds = 5;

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
	fWakeFds{-1, -1},
	fLooperToken(-1),
	fConnection(-1),
	fStopping(false)
{
}

RosterListener::~RosterListener()
{
	Stop();
}

status_t RosterListener::TakeLock(const char* signature)
{
	status_t status = RosterSocket::PathsFor(signature, &fLockPath, &fSocketPath);
	if (status != B_OK)
		return status;
	int fd = open(fLockPath.String(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
	if (fd < 0)
		return status_from_errno(errno);
	if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
		int error = errno;
		close(fd);
		return error == EWOULDBLOCK ? B_BUSY : status_from_errno(error);
	}
	fLockFd = fd;
	return B_OK;
}

status_t RosterListener::Listen(int32 looperToken)
{
	if (fLockFd < 0)
		return B_NO_INIT;
	fLooperToken = looperToken;
	// Holding the lock means no live instance owns a socket file there.
	unlink(fSocketPath.String());
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return status_from_errno(errno);
	sockaddr_un address = RosterSocket::AddressOf(fSocketPath);
	if (bind(fd, (const sockaddr*)&address, sizeof(address)) != 0
		|| listen(fd, kBacklog) != 0 || pipe2(fWakeFds, O_CLOEXEC) != 0) {
		status_t status = status_from_errno(errno);
		close(fd);
		unlink(fSocketPath.String());
		return status;
	}
	fListenFd = fd;
	fThread = std::thread([this] { ListenLoop(); });
	return B_OK;
}

void RosterListener::Stop()
{
	if (fThread.joinable()) {
		fStopping.store(true);
		char wake = 1;
		(void)!write(fWakeFds[1], &wake, 1);
		{
			std::lock_guard<std::mutex> guard(fConnectionMutex);
			if (fConnection >= 0)
				shutdown(fConnection, SHUT_RDWR);
		}
		fThread.join();
	}
	if (fListenFd >= 0) {
		close(fListenFd);
		unlink(fSocketPath.String());
		fListenFd = -1;
	}
	for (int& fd : fWakeFds) {
		if (fd >= 0)
			close(fd);
		fd = -1;
	}
	if (fLockFd >= 0) {
		// Closing the only descriptor of the lock file releases the lock.
		close(fLockFd);
		fLockFd = -1;
	}
}

void RosterListener::ListenLoop()
{
	while (!fStopping.load()) {
		pollfd watched[2] = {{fListenFd, POLLIN, 0}, {fWakeFds[0], POLLIN, 0}};
		if (poll(watched, 2, -1) < 0) {
			if (errno == EINTR)
				continue;
			return;
		}
		if (watched[1].revents != 0)
			return;
		if ((watched[0].revents & POLLIN) == 0)
			continue;
		int connection = accept4(fListenFd, nullptr, nullptr, SOCK_CLOEXEC);
		if (connection < 0)
			continue;
		if (PeerIsSameUser(connection))
			Serve(connection);
		close(connection);
	}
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

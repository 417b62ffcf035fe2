// RosterListener: the owning side of a signature's roster files. It holds
// the signature's lock file (flock, so the kernel frees it when the process
// dies) and, while it holds it, listens on the socket: a thread runs an
// EventLoop that watches the socket, accepts one connection at a time from
// processes of the same user, unflattens every message the connection
// carries and posts it, marked remote, to a looper. A connection that sends
// anything that does not unflatten is closed.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "EventLoop.h"
#include "RosterFolder.h"
#include "String.h"

class RosterListener {
public:
	RosterListener();
	~RosterListener();

	// B_OK when this process now holds the signature's lock, B_BUSY when
	// another process does. When the roster folder cannot be had, Folder
	// says why.
	status_t TakeLock(const char* signature);
	// Binds the socket (replacing one a crashed instance left behind) and
	// starts the thread that posts what arrives to the looper of the token.
	status_t Listen(int32 looperToken);
	// Stops listening, removes the socket and gives the lock back.
	void Stop();

	const RosterFolder& Folder() const;

private:
	status_t OpenLockFile();
	status_t RemoveLinkedLockFile();

	void AcceptOne();
	void Serve(int connection);
	bool PeerIsSameUser(int connection) const;

	RosterFolder fFolder;
	BString fLockName;
	BString fSocketName;
	int fLockFd;
	int fListenFd;
	EventLoop fLoop;
	int32 fLooperToken;
	std::thread fThread;
	// The connection being served, so that Stop can cut a read short.
	std::mutex fConnectionMutex;
	int fConnection;
	std::atomic<bool> fStopping;
};

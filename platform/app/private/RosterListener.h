// RosterListener: the owning side of a signature's roster files. It holds
// the signature's lock file (flock, so the kernel frees it when the process
// dies) and, while it holds it, listens on the socket: a thread runs an
// EventLoop that watches the socket and every connection it accepted from
// processes of the same user, unflattens every message a connection
// carries and posts it, marked remote, to a looper. A connection has one
// deadline for all it carries; one that is still open then, or that sends
// anything that does not unflatten, is closed, and no connection waits for
// another.
#pragma once

#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "EventLoop.h"
#include "RosterFolder.h"
#include "String.h"

class BMessage;

class RosterListener {
public:
	// How long a connection may take, from its accept, to carry all it
	// carries.
	static const bigtime_t kConnectionDeadline;

	RosterListener();
	~RosterListener();

	// B_OK when this process now holds the signature's lock, B_BUSY when
	// another process does. When the roster folder cannot be had, Folder
	// says why.
	status_t TakeLock(const char* signature);
	// Binds the socket (replacing one a crashed instance left behind) and
	// starts the thread that posts what arrives to the looper of the token.
	status_t Listen(int32 looperToken);
	// Stops listening, closes the connections, removes the socket and gives
	// the lock back.
	void Stop();

	const RosterFolder& Folder() const;

private:
	struct Connection {
		int32 watcher;
		int32 deadline;
		// What arrived and is not a whole message yet.
		std::vector<char> bytes;
	};

	status_t OpenLockFile();
	status_t RemoveLinkedLockFile();

	void AcceptWaiting();
	void StartAccepting();
	void StopAccepting(bigtime_t retryAfter);
	bool PeerIsSameUser(int connection) const;
	void Watch(int connection);
	void ReadFrom(int connection);
	bool PostWholeMessages(std::vector<char>* bytes);
	void Post(std::unique_ptr<BMessage> message);
	void Drop(int connection);

	RosterFolder fFolder;
	BString fLockName;
	BString fSocketName;
	int fLockFd;
	int fListenFd;
	// The listening socket's watcher while connections are accepted, else -1.
	int32 fAcceptWatcher;
	// The timer that starts accepting again after a failed accept, or -1.
	int32 fAcceptRetry;
	EventLoop fLoop;
	int32 fLooperToken;
	std::thread fThread;
	// The connections being read, by descriptor; the loop's thread only.
	std::map<int, Connection> fConnections;
};

// RosterSocket: the naming of each signature's roster files, and the
// sending side of an application's socket. The files live in the user's
// roster folder (RosterFolder.h); each signature has a lock file, held by
// the running instance that owns the socket, and a Unix-domain stream
// socket that carries flattened messages into that instance's queue.
#pragma once

#include "Message.h"

class RosterSocket {
public:
	// The names of the lock file and the socket of a signature in the
	// roster folder, derived from the lower-cased signature and a hash of
	// it, so that no signature can name a path outside the folder;
	// B_BAD_VALUE for an empty signature.
	static status_t NamesFor(const char* signature, BString* lockName, BString* socketName);
	static BString FileStem(const char* signature);

	// A connected socket to the running application of the signature,
	// B_BAD_PORT_ID when none listens, or the roster folder's status when
	// there is no private place for it (RosterFolder::Open). Connecting,
	// and later writing to the socket, wait at most timeout for an instance
	// that does not read (its queue of connections full, then its socket's
	// buffer): B_TIMED_OUT; B_INFINITE_TIMEOUT waits as long as it takes,
	// zero or less not at all.
	static status_t Connect(const char* signature, int* socketFd,
		bigtime_t timeout = B_INFINITE_TIMEOUT);
	// Delivers one message to the running application of the signature,
	// waiting at most timeout as Connect does.
	static status_t Send(const char* signature, const BMessage& message,
		bigtime_t timeout = B_INFINITE_TIMEOUT);
	// Send, and while nobody listens (B_BAD_PORT_ID) a new try whenever a
	// file appears in the roster folder, for at most patience: the wait of
	// a second launch for an instance that holds the lock but has not put
	// its socket in place yet.
	static status_t SendWhenListening(const char* signature, const BMessage& message,
		bigtime_t patience, bigtime_t timeout);
	static bool IsListening(const char* signature);
	// Writes one flattened message to a connected socket.
	static status_t WriteMessage(int socketFd, const BMessage& message);
};

// BMessenger: names a looper (and optionally one of its handlers) in this
// process, or a running application in another process by its signature.
// Local targets are held by registry token, so a messenger outlives its
// target safely: sending to a looper that is gone fails with B_BAD_PORT_ID.
// Remote messages travel over the target application's roster socket.
#pragma once

#include "Message.h"

class BHandler;
class BLooper;

class BMessenger {
public:
	BMessenger();
	BMessenger(const BHandler* handler, const BLooper* looper = nullptr, status_t* result = nullptr);
	BMessenger(const char* signature, team_id team = -1, status_t* result = nullptr);
	BMessenger(const BMessenger& other);
	~BMessenger();
	BMessenger& operator=(const BMessenger& other);
	bool operator==(const BMessenger& other) const;
	bool operator!=(const BMessenger& other) const;

	bool IsValid() const;
	bool IsTargetLocal() const;
	// The local looper (and handler) aimed at, or null when remote or gone.
	BHandler* Target(BLooper** looper) const;
	bool LockTarget() const;

	status_t SendMessage(uint32 command, BHandler* replyTo = nullptr) const;
	status_t SendMessage(BMessage* message, BHandler* replyTo = nullptr,
		bigtime_t timeout = B_INFINITE_TIMEOUT) const;

private:
	int32 fLooperToken;
	int32 fHandlerToken;
	BString fSignature;
};

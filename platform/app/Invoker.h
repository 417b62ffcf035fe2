// BInvoker: a message and a target to send it to; controls and menu items
// are invokers. With no target set, Invoke sends nothing and fails with
// B_BAD_PORT_ID; the interface kit aims items at their window by default.
#pragma once

#include "Messenger.h"

class BInvoker {
public:
	BInvoker();
	BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = nullptr);
	BInvoker(BMessage* message, BMessenger target);
	virtual ~BInvoker();

	virtual status_t SetMessage(BMessage* message);	// takes ownership
	BMessage* Message() const;
	uint32 Command() const;

	virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = nullptr);
	virtual status_t SetTarget(BMessenger messenger);
	bool IsTargetLocal() const;
	BHandler* Target(BLooper** looper = nullptr) const;
	BMessenger Messenger() const;

	// Sends message (or the invoker's own when null) to the target.
	virtual status_t Invoke(BMessage* message = nullptr);

private:
	BMessage* fMessage;
	BMessenger fMessenger;
};

// BHandler: an object that receives messages in its looper's thread. Each
// handler has a token, unique in the process, by which messengers name it
// without holding a pointer that could dangle.
#pragma once

#include "String.h"

class BLooper;
class BMessage;

class BHandler {
public:
	BHandler(const char* name = nullptr);
	virtual ~BHandler();

	// The default passes the message on to the next handler, if any.
	virtual void MessageReceived(BMessage* message);

	BLooper* Looper() const;
	const char* Name() const;
	void SetName(const char* name);
	BHandler* NextHandler() const;
	void SetNextHandler(BHandler* handler);

	bool LockLooper();
	void UnlockLooper();

private:
	friend class BLooper;
	friend class BMessenger;

	BString fName;
	BLooper* fLooper;
	BHandler* fNextHandler;
	int32 fToken;
};

// BHandler: an object that receives messages in its looper's thread.
#pragma once

#include "String.h"

class BLooper;
class BMessage;

class BHandler {
public:
	BHandler(const char* name = nullptr);
	virtual ~BHandler();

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

	BString fName;
	BLooper* fLooper;
	BHandler* fNextHandler;
};

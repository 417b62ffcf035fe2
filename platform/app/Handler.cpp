// BHandler: name, looper, the chain of next handlers, and the token that
// messengers use to find the handler again.
#include "Handler.h"

#include <atomic>

#include "Looper.h"

namespace {

std::atomic<int32> sNextToken{1};

}	// namespace

BHandler::BHandler(const char* name)
	:
	fName(name),
	fLooper(nullptr),
	fNextHandler(nullptr),
	fToken(sNextToken.fetch_add(1))
{
}

BHandler::~BHandler()
{
	// A handler deleted while still attached leaves no dangling pointer in
	// its looper. A looper is its own handler and detaches nothing here.
	if (fLooper != nullptr && fLooper != this)
		fLooper->RemoveHandler(this);
}

void BHandler::MessageReceived(BMessage* message)
{
	if (fNextHandler != nullptr)
		fNextHandler->MessageReceived(message);
}

BLooper* BHandler::Looper() const
{
	return fLooper;
}

const char* BHandler::Name() const
{
	return fName.String();
}

void BHandler::SetName(const char* name)
{
	fName.SetTo(name);
}

BHandler* BHandler::NextHandler() const
{
	return fNextHandler;
}

void BHandler::SetNextHandler(BHandler* handler)
{
	// A handler that would pass messages on to itself would loop forever.
	if (handler == this)
		return;
	fNextHandler = handler;
}

bool BHandler::LockLooper()
{
	BLooper* looper = fLooper;
	if (looper == nullptr || !looper->Lock())
		return false;
	// The handler may have moved to another looper while we waited.
	if (fLooper == looper)
		return true;
	looper->Unlock();
	return false;
}

void BHandler::UnlockLooper()
{
	if (fLooper != nullptr)
		fLooper->Unlock();
}

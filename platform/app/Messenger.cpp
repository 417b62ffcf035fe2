// BMessenger: a local target is a (looper token, handler token) pair looked
// up in the looper registry at each use; a remote target is a signature
// whose running application is reached through its roster socket.
#include "Messenger.h"

#include "Looper.h"
#include "LooperRegistry.h"
#include "RosterSocket.h"

namespace {

const int32 kNoLooper = -1;

}	// namespace

BMessenger::BMessenger()
	:
	fLooperToken(kNoLooper),
	fHandlerToken(kPreferredHandlerToken)
{
}

BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result)
	:
	BMessenger()
{
	status_t status = B_OK;
	if (handler != nullptr) {
		BLooper* owner = handler->Looper();
		if (owner == nullptr || (looper != nullptr && looper != owner)) {
			status = B_MISMATCHED_VALUES;
		} else {
			fLooperToken = owner->Token();
			fHandlerToken = handler->fToken;
		}
	} else if (looper != nullptr) {
		fLooperToken = looper->Token();
	} else {
		status = B_BAD_VALUE;
	}
	if (result != nullptr)
		*result = status;
}

BMessenger::BMessenger(const char* signature, team_id, status_t* result)
	:
	BMessenger()
{
	status_t status = B_BAD_VALUE;
	if (signature != nullptr && *signature != '\0') {
		fSignature = signature;
		status = IsValid() ? B_OK : B_BAD_PORT_ID;
	}
	if (result != nullptr)
		*result = status;
}

BMessenger::BMessenger(const BMessenger& other) = default;

BMessenger::~BMessenger() = default;

BMessenger& BMessenger::operator=(const BMessenger& other) = default;

bool BMessenger::operator==(const BMessenger& other) const
{
	// Signatures name the same application whatever their letter case.
	return fLooperToken == other.fLooperToken && fHandlerToken == other.fHandlerToken
		&& fSignature.ICompare(other.fSignature) == 0;
}

bool BMessenger::operator!=(const BMessenger& other) const
{
	return !(*this == other);
}

bool BMessenger::IsValid() const
{
	if (fSignature.Length() > 0)
		return RosterSocket::IsListening(fSignature.String());
	return fLooperToken != kNoLooper && LooperRegistry::Default().Contains(fLooperToken);
}

bool BMessenger::IsTargetLocal() const
{
	return fSignature.Length() == 0 && fLooperToken != kNoLooper;
}

BHandler* BMessenger::Target(BLooper** looper) const
{
	BLooper* foundLooper = nullptr;
	BHandler* handler = nullptr;
	if (IsTargetLocal()) {
		LooperRegistry::Default().Visit(fLooperToken, [&](BLooper* target) {
			foundLooper = target;
			// The preferred handler is whichever it is when a message arrives.
			if (fHandlerToken != kPreferredHandlerToken)
				handler = target->ResolveHandler(fHandlerToken);
		});
	}
	if (looper != nullptr)
		*looper = foundLooper;
	return handler;
}

bool BMessenger::LockTarget() const
{
	if (!IsTargetLocal())
		return false;
	// The table must not stay locked while we wait for the looper (its
	// thread may post through the table meanwhile): the registry tries with
	// the table locked and waits for the next release with it unlocked.
	return LooperRegistry::Default().WaitFor(fLooperToken, B_INFINITE_TIMEOUT,
		[](BLooper* target) { return target->LockWithTimeout(0) == B_OK; }) == B_OK;
}

status_t BMessenger::SendMessage(uint32 command, BHandler* replyTo) const
{
	BMessage message(command);
	return SendMessage(&message, replyTo);
}

status_t BMessenger::SendMessage(BMessage* message, BHandler*, bigtime_t timeout) const
{
	if (message == nullptr)
		return B_BAD_VALUE;
	// Local posts never wait; only a remote instance that does not read can
	// keep a sender waiting.
	if (fSignature.Length() > 0)
		return RosterSocket::Send(fSignature.String(), *message, timeout);
	if (fLooperToken == kNoLooper)
		return B_BAD_PORT_ID;
	status_t status = B_BAD_PORT_ID;
	LooperRegistry::Default().Visit(fLooperToken, [&](BLooper* target) {
		status = target->EnqueueMessage(new BMessage(*message), fHandlerToken);
	});
	return status;
}

// BAutolock: takes the lock in the constructor and gives it back in the
// destructor, only when it was taken. It lives in the app kit because one
// form locks a BLooper.
#include "Autolock.h"

#include "Looper.h"

BAutolock::BAutolock(BLocker* locker)
	:
	fLocker(locker),
	fLooper(nullptr),
	fIsLocked(locker != nullptr && locker->Lock())
{
}

BAutolock::BAutolock(BLocker& locker) : BAutolock(&locker)
{
}

BAutolock::BAutolock(BLooper* looper)
	:
	fLocker(nullptr),
	fLooper(looper),
	fIsLocked(looper != nullptr && looper->Lock())
{
}

BAutolock::~BAutolock()
{
	if (!fIsLocked)
		return;
	if (fLooper != nullptr)
		fLooper->Unlock();
	else
		fLocker->Unlock();
}

bool BAutolock::IsLocked() const
{
	return fIsLocked;
}

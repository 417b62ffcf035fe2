// BAutolock: holds a BLocker or a BLooper for the lifetime of a scope.
#pragma once

#include "Locker.h"

class BLooper;

class BAutolock {
public:
	BAutolock(BLocker* locker);
	BAutolock(BLocker& locker);
	BAutolock(BLooper* looper);
	~BAutolock();

	bool IsLocked() const;

private:
	BLocker* fLocker;
	BLooper* fLooper;
	bool fIsLocked;
};

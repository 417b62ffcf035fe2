// LooperRegistry: the process-wide table from token to looper. A looper adds
// itself when it is built and removes itself first thing when it is
// destroyed; whoever holds only a token (a messenger, the roster listener)
// reaches the looper through Visit, which keeps the table locked for the
// visit, so a looper cannot be deleted under a post. Visits must not block
// on a looper's lock: the looper's own thread may be waiting for the table.
#pragma once

#include <functional>
#include <mutex>
#include <unordered_map>

#include "SupportDefs.h"

class BLooper;

// The handler token that means "the looper's preferred handler, or the
// looper itself when it has none".
const int32 kPreferredHandlerToken = -1;

class LooperRegistry {
public:
	static LooperRegistry& Default();

	void Add(BLooper* looper);
	void Remove(BLooper* looper);

	// Calls visit with the looper of the token, the table locked; false when
	// no looper has that token.
	bool Visit(int32 token, const std::function<void(BLooper*)>& visit) const;
	bool Contains(int32 token) const;

private:
	mutable std::mutex fMutex;
	std::unordered_map<int32, BLooper*> fLoopers;
};

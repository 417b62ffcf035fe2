// LooperRegistry: a mutex and a map; see the header for the locking rule.
#include "LooperRegistry.h"

#include "Looper.h"

LooperRegistry& LooperRegistry::Default()
{
	// Never destroyed, so that loopers and messengers that outlive main
	// (globals, detached threads) still find a valid table.
	static LooperRegistry* sRegistry = new LooperRegistry;
	return *sRegistry;
}

void LooperRegistry::Add(BLooper* looper)
{
	std::lock_guard<std::mutex> guard(fMutex);
	fLoopers[looper->Token()] = looper;
}

void LooperRegistry::Remove(BLooper* looper)
{
	std::lock_guard<std::mutex> guard(fMutex);
	fLoopers.erase(looper->Token());
}

bool LooperRegistry::Visit(int32 token, const std::function<void(BLooper*)>& visit) const
{
	std::lock_guard<std::mutex> guard(fMutex);
	auto found = fLoopers.find(token);
	if (found == fLoopers.end())
		return false;
	visit(found->second);
	return true;
}

bool LooperRegistry::Contains(int32 token) const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fLoopers.count(token) != 0;
}

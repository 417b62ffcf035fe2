// BApplication's view of its windows, kept as loopers so that the app kit
// needs nothing of the interface kit.
#include "Application.h"

BLooper* BApplication::WindowLooperAt(int32 index) const
{
	std::lock_guard<std::mutex> guard(fWindowsMutex);
	if (index < 0 || index >= (int32)fWindows.size())
		return nullptr;
	return fWindows[index];
}

// system_time: microseconds on the monotonic clock, which never jumps with
// the wall clock, so intervals and deadlines measured with it hold.
#include "SupportDefs.h"

#include <time.h>

bigtime_t system_time()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return (bigtime_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

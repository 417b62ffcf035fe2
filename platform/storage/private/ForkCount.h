// ForkCount: how many forks led to this process, so that what a process
// holds (a database handle, inotify watches) is not used by a child that
// inherited it, at the cost of a load rather than a call to the host.
#pragma once

// The number of forks that led to this process since the first call; false
// when forks cannot be followed (the caller then looks at its process id).
bool ForkCount(unsigned long* count);

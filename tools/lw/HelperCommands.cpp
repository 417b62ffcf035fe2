// The commands that run as programs of their own beside lw, lw-<name>, as git
// runs its git-* programs: they write or read pictures (PNG files, the X
// display), and lw itself must load none of those libraries, as every type
// lookup starts it. lw finds a helper in the folder of its own executable
// (the build tree's tools/lw, the installed bin) and becomes it (exec), so
// the helper's output and exit status are the command's; the helper prints
// the command's usage itself.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "CommandRegistry.h"

namespace {

struct HelperCommand {
	const char* name;
	const char* program;
	const char* summary;
};

const HelperCommand kHelperCommands[] = {
	{"icon", "lw-icon", "write an executable's icon as a PNG file"},
	{"register", "lw-register", "make an executable known as an application"},
	{"screenshot", "lw-screenshot", "write what an X display shows to a PNG file"},
	{"unregister", "lw-register", "take back what lw register did for an executable"},
};

// The folder that holds the running lw, from /proc, whatever path or
// symbolic link it was started by.
std::string OwnFolder()
{
	char path[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length <= 0)
		return ".";
	std::string executable(path, length);
	return executable.substr(0, executable.rfind('/'));
}

int RunHelper(int argc, char** argv)
{
	const HelperCommand* helper = nullptr;
	for (const HelperCommand& command : kHelperCommands) {
		if (strcmp(command.name, argv[0]) == 0)
			helper = &command;
	}
	std::string path = OwnFolder() + "/" + helper->program;
	std::vector<char*> arguments = {const_cast<char*>(helper->program)};
	arguments.insert(arguments.end(), argv, argv + argc);
	arguments.push_back(nullptr);
	execv(path.c_str(), arguments.data());
	fprintf(stderr, "lw %s: cannot run the helper %s: %s\n", argv[0], path.c_str(),
		strerror(errno));
	return kExitFailure;
}

struct HelperRegistrations {
	HelperRegistrations()
	{
		for (const HelperCommand& helper : kHelperCommands)
			CommandRegistry::Add({helper.name, helper.summary, nullptr, RunHelper});
	}
};

HelperRegistrations sRegistrations;

}	// namespace

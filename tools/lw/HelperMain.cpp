// The main of each helper program lw-<name> (HelperCommands.cpp): lw runs
// it as "lw-<name> COMMAND ARGUMENT...", and it runs the one of its
// commands that COMMAND names, as lw itself would.
#include <cstdio>

#include "CommandRegistry.h"

int main(int argc, char** argv)
{
	const LwCommand* command = argc >= 2 ? CommandRegistry::Find(argv[1]) : nullptr;
	if (command == nullptr) {
		fprintf(stderr, "%s: a helper of lw, run by it (\"lw --help\" lists the commands)\n",
			argv[0]);
		return kExitUsage;
	}
	return CommandRegistry::Run(*command, argc - 1, argv + 1);
}

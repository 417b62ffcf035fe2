// lw: runs one of the commands that register themselves in the command
// registry ("lw --help" lists them).
#include <cstdio>

#include "CommandRegistry.h"

namespace {

void PrintCommands(FILE* out)
{
	fprintf(out, "usage: lw COMMAND [ARGUMENT...]\n"
		"       lw COMMAND --help\n\ncommands:\n");
	for (const LwCommand& command : CommandRegistry::All())
		fprintf(out, "  %-12s %s\n", command.name, command.summary);
}

}	// namespace

int main(int argc, char** argv)
{
	if (argc < 2) {
		PrintCommands(stderr);
		return kExitUsage;
	}
	if (CommandRegistry::IsHelpOption(argv[1])) {
		PrintCommands(stdout);
		return kExitSuccess;
	}
	const LwCommand* command = CommandRegistry::Find(argv[1]);
	if (command == nullptr) {
		fprintf(stderr, "lw: unknown command \"%s\" (\"lw --help\" lists the commands)\n", argv[1]);
		return kExitUsage;
	}
	return CommandRegistry::Run(*command, argc - 1, argv + 1);
}

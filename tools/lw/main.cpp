// lw: runs one of the commands that register themselves in the command
// registry ("lw --help" lists them); "lw --version" prints the version of
// its resources.
#include <cstdio>
#include <cstring>

#include "CommandRegistry.h"
#include "ProgramInfo.h"
#include "TerminalText.h"

namespace {

// Dispatches a command line: help and version are answered here, while any other first argument is
// looked up in the command registry and run, its result becoming the exit code. PrintCommands
// serves two cases with the same text, on standard error when the command is missing, which is a
// usage error, and on standard output when help was asked for.
void PrintCommands(FILE* out)
{
	fprintf(out, "usage: lw COMMAND [ARGUMENT...]\n"
		"       lw COMMAND --help\n"
		"       lw --version\n\ncommands:\n");
	for (const LwCommand& command : CommandRegistry::All())
		fprintf(out, "  %-12s %s\n", command.name, command.summary);
	fputs("\nText that lw prints from its arguments, files and the type database\n"
		"(names, paths, values) is escaped as in C: \\e, \\n, \\t and the other short\n"
		"escapes, \\xNN for any other control character or byte that is not UTF-8,\n"
		"\\\\ for a backslash; other UTF-8 text is printed as it is.\n", out);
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
	if (strcmp(argv[1], "--version") == 0) {
		printf("%s\n", ProgramInfo::OfRunningExecutable().VersionLine().c_str());
		return kExitSuccess;
	}
	const LwCommand* command = CommandRegistry::Find(argv[1]);
	if (command == nullptr) {
		fprintf(stderr, "lw: unknown command \"%s\" (\"lw --help\" lists the commands)\n",
			TerminalText(argv[1]).c_str());
		return kExitUsage;
	}
	// Drops the program's name: for "lw watch --count 3" the command gets argc 3 with "watch" as
	// argv[0].
	return CommandRegistry::Run(*command, argc - 1, argv + 1);
}

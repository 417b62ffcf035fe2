// CommandRegistry: a list filled by static constructors before main runs.
#include "CommandRegistry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

std::vector<LwCommand>& CommandRegistry::Commands()
{
	// A function-local list, so that it exists whichever command file's
	// registration runs first.
	static std::vector<LwCommand> sCommands;
	return sCommands;
}

void CommandRegistry::Add(const LwCommand& command)
{
	Commands().push_back(command);
}

const LwCommand* CommandRegistry::Find(const char* name)
{
	for (const LwCommand& command : Commands()) {
		if (strcmp(command.name, name) == 0)
			return &command;
	}
	return nullptr;
}

std::vector<LwCommand> CommandRegistry::All()
{
	std::vector<LwCommand> all = Commands();
	std::sort(all.begin(), all.end(),
		[](const LwCommand& a, const LwCommand& b) { return strcmp(a.name, b.name) < 0; });
	return all;
}

int CommandRegistry::Run(const LwCommand& command, int argc, char** argv)
{
	if (argc == 2 && IsHelpOption(argv[1]) && command.usage != nullptr) {
		fputs(command.usage, stdout);
		return kExitSuccess;
	}
	return command.run(argc, argv);
}

bool CommandRegistry::IsHelpOption(const char* argument)
{
	return strcmp(argument, "--help") == 0 || strcmp(argument, "-h") == 0;
}

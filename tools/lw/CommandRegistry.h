// CommandRegistry: the commands of lw. Each command file defines one static
// CommandRegistration, so adding a command means adding a file: main only
// looks commands up by name.
#pragma once

#include <vector>

// Exit statuses shared by every command.
enum {
	kExitSuccess = 0,
	kExitFailure = 1,	// the command could not do its work
	kExitUsage = 2,		// the arguments were wrong
};

struct LwCommand {
	const char* name;
	const char* summary;	// one line, for "lw --help"
	const char* usage;		// the whole usage text, for "lw NAME --help" and bad arguments
	// Gets the arguments after "lw": argv[0] is the command's name.
	int (*run)(int argc, char** argv);
};

class CommandRegistry {
public:
	static void Add(const LwCommand& command);
	static const LwCommand* Find(const char* name);
	// Every command, sorted by name.
	static std::vector<LwCommand> All();

private:
	static std::vector<LwCommand>& Commands();
};

struct CommandRegistration {
	explicit CommandRegistration(const LwCommand& command) { CommandRegistry::Add(command); }
};

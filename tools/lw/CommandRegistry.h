// CommandRegistry: the commands of lw. Each command file defines one static
// CommandRegistration, so adding a command means adding a file: main only
// looks commands up by name. A command that needs a picture library runs in
// a helper program beside lw (HelperCommands.cpp); its file registers it in
// that program, and lw registers a stand-in that runs the helper.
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
	// One line, for "lw --help"; null in a helper program, as lw lists the
	// helpers' commands itself.
	const char* summary;
	// The whole usage text, for "lw NAME --help" and bad arguments; null in
	// lw's stand-in for a helper's command, as the helper prints its own.
	const char* usage;
	// Gets the arguments after "lw": argv[0] is the command's name.
	int (*run)(int argc, char** argv);
};

class CommandRegistry {
public:
	static void Add(const LwCommand& command);
	static const LwCommand* Find(const char* name);
	// Every command, sorted by name.
	static std::vector<LwCommand> All();
	// Runs command on the arguments after "lw" (argv[0] its name), or
	// prints its usage for "--help".
	static int Run(const LwCommand& command, int argc, char** argv);

	static bool IsHelpOption(const char* argument);

private:
	static std::vector<LwCommand>& Commands();
};

struct CommandRegistration {
	explicit CommandRegistration(const LwCommand& command) { CommandRegistry::Add(command); }
};

// Helpers for the desktop entry tests: a fixture desktop of its own below
// the test home (a user data folder and system data folders that
// XDG_DATA_HOME and XDG_DATA_DIRS point at while it lives, and
// configuration folders for XDG_CONFIG_HOME and XDG_CONFIG_DIRS), entries,
// association files and programs written into it, and the desktop's own
// tools run against it. The type database lives in the user data folder,
// so each fixture desktop has its own.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <vector>

#include "ChildProcess.h"
#include "DesktopTools.h"
#include "ScopedVariable.h"
#include "StorageFixtures.h"
#include "TestEnvironment.h"

namespace storagetest {

// Writes a file, making its folders.
inline void WriteTree(const std::string& path, const std::string& content)
{
	std::filesystem::create_directories(std::filesystem::path(path).parent_path());
	WriteFile(path, content);
}

// A [Desktop Entry] group of the given lines, one key each.
inline std::string EntryText(const std::vector<std::string>& lines)
{
	std::string text = "[Desktop Entry]\n";
	for (const std::string& line : lines)
		text += line + "\n";
	return text;
}

// Runs a command through the shell (the tests' own commands, never an
// entry's Exec) and gives its standard output.
inline std::string CommandOutput(const std::string& command)
{
	std::string output;
	FILE* pipe = popen(command.c_str(), "r");
	if (pipe == nullptr)
		return output;
	char buffer[4096];
	size_t got;
	while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		output.append(buffer, got);
	pclose(pipe);
	return output;
}

using lwtest::HasTool;

// Where a fixture desktop's association files live: in the configuration
// folders the test set (or the test home's), or in folders of its own that
// XDG_CONFIG_HOME and XDG_CONFIG_DIRS point at while it lives, so that no
// test's mimeapps.list reaches the next one.
enum class Configuration {
	kTheTests,
	kOwn,
};

class FixtureDesktop {
public:
	// system: how many system data folders, in XDG_DATA_DIRS order.
	explicit FixtureDesktop(int system = 1, Configuration configuration = Configuration::kTheTests)
		: fRoot(lwtest::MakeTemporaryFolder("desktop"))
	{
		fUser = fRoot + "/user";
		std::string dirs;
		for (int i = 0; i < system; i++) {
			fSystem.push_back(fRoot + "/system" + std::to_string(i));
			dirs += (i > 0 ? ":" : "") + fSystem.back();
		}
		std::filesystem::create_directories(fUser + "/applications");
		for (const std::string& folder : fSystem)
			std::filesystem::create_directories(folder + "/applications");
		fDataHome = std::make_unique<lwtest::ScopedVariable>("XDG_DATA_HOME", fUser.c_str());
		fDataDirs = std::make_unique<lwtest::ScopedVariable>("XDG_DATA_DIRS", dirs.c_str());
		if (configuration == Configuration::kOwn) {
			std::filesystem::create_directories(fRoot + "/config");
			std::filesystem::create_directories(fRoot + "/system-config");
			fConfigHome = std::make_unique<lwtest::ScopedVariable>("XDG_CONFIG_HOME",
				(fRoot + "/config").c_str());
			fConfigDirs = std::make_unique<lwtest::ScopedVariable>("XDG_CONFIG_DIRS",
				(fRoot + "/system-config").c_str());
		}
		fBin = fRoot + "/bin";
		std::filesystem::create_directories(fBin);
		std::string path = fBin + ":/usr/bin:/bin";
		fPath = std::make_unique<lwtest::ScopedVariable>("PATH", path.c_str());
	}

	const std::string& Root() const { return fRoot; }
	const std::string& Bin() const { return fBin; }
	// 0: the user's applications folder; 1, 2...: the system ones.
	std::string Applications(int folder) const
	{
		return (folder == 0 ? fUser : fSystem.at(folder - 1)) + "/applications";
	}

	std::string AddEntry(int folder, const std::string& relative, const std::string& text) const
	{
		std::string path = Applications(folder) + "/" + relative;
		WriteTree(path, text);
		return path;
	}

	// The user's configuration folder, where settings tools write
	// mimeapps.list, and the system one, of a desktop with its own
	// configuration.
	std::string ConfigHome() const { return fRoot + "/config"; }
	std::string SystemConfig() const { return fRoot + "/system-config"; }
	// The user data folder, which holds the type database.
	const std::string& DataHome() const { return fUser; }

	// An executable file in the fixture's own folder of $PATH.
	std::string AddProgram(const std::string& name) const
	{
		std::string path = fBin + "/" + name;
		WriteFile(path, "#!/bin/sh\nexit 0\n");
		chmod(path.c_str(), 0755);
		return path;
	}

	// Puts the times of every file and folder of the fixture a minute into
	// the past, as a desktop that nobody changed for a while: a
	// synchronisation right after a change takes the desktop as unsettled
	// and reads it again at the next check (DesktopStamp).
	void Settle() const
	{
		timespec past[2];
		clock_gettime(CLOCK_REALTIME, &past[0]);
		past[0].tv_sec -= 60;
		past[1] = past[0];
		utimensat(AT_FDCWD, fRoot.c_str(), past, AT_SYMLINK_NOFOLLOW);
		for (const auto& item : std::filesystem::recursive_directory_iterator(fRoot))
			utimensat(AT_FDCWD, item.path().c_str(), past, AT_SYMLINK_NOFOLLOW);
	}

	// The mime caches that gio reads instead of the entries.
	void UpdateCaches() const
	{
		for (int folder = 0; folder <= static_cast<int>(fSystem.size()); folder++) {
			std::string command = "update-desktop-database -q '" + Applications(folder) + "'";
			EXPECT_EQ(system(command.c_str()), 0) << command;
		}
	}

	// The IDs that gio registers as handlers of a type, in its order.
	std::vector<std::string> GioHandlers(const std::string& type) const
	{
		std::string output = CommandOutput("cd '" + fRoot + "' && gio mime '" + type + "' 2>&1");
		std::vector<std::string> handlers;
		bool registered = false;
		size_t start = 0;
		while (start < output.size()) {
			size_t end = output.find('\n', start);
			if (end == std::string::npos)
				end = output.size();
			std::string line = output.substr(start, end - start);
			start = end + 1;
			if (line.rfind("Registered applications:", 0) == 0)
				registered = true;
			else if (line.empty() || line[0] != '\t')
				registered = false;
			else if (registered)
				handlers.push_back(line.substr(1));
		}
		return handlers;
	}

	// The default application of a type as gio and as xdg-mime name it, or
	// "(none)".
	std::string GioDefault(const std::string& type) const { return lwtest::GioDefault(type); }
	std::string XdgMimeDefault(const std::string& type) const
	{
		return lwtest::XdgMimeDefault(type);
	}

private:
	std::string fRoot;
	std::string fUser;
	std::vector<std::string> fSystem;
	std::string fBin;
	std::unique_ptr<lwtest::ScopedVariable> fDataHome;
	std::unique_ptr<lwtest::ScopedVariable> fDataDirs;
	std::unique_ptr<lwtest::ScopedVariable> fConfigHome;
	std::unique_ptr<lwtest::ScopedVariable> fConfigDirs;
	std::unique_ptr<lwtest::ScopedVariable> fPath;
};

}	// namespace storagetest

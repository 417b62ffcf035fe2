#include "TestEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace lwtest {

namespace {

std::string sHome;
// Every home this process was given, the current one last.
std::vector<std::string> sHomes;

std::string MakeTemporaryDirectory(const std::string& pattern)
{
	std::string buffer = pattern;
	if (mkdtemp(buffer.data()) == nullptr)
		throw std::runtime_error("mkdtemp failed for " + pattern);
	return buffer;
}

// One locale and no desktop for every test, whatever the machine runs: the
// localized names and desktop-specific files a test sees are the ones it sets.
void FixLocaleAndDesktop()
{
	const char* kLocaleVariables[] = {"LANGUAGE", "LC_CTYPE", "LC_MESSAGES", "LC_COLLATE",
		"LC_NUMERIC", "LC_TIME", "LC_MONETARY"};
	for (const char* variable : kLocaleVariables)
		unsetenv(variable);
	setenv("LC_ALL", "C.UTF-8", 1);
	setenv("LANG", "C.UTF-8", 1);
	unsetenv("XDG_CURRENT_DESKTOP");
	unsetenv("DESKTOP_STARTUP_ID");
}

void PointEnvironmentAt(const std::string& home)
{
	const struct {
		const char* variable;
		const char* leaf;
	} kFolders[] = {
		{"XDG_CONFIG_HOME", "/config"},
		{"XDG_DATA_HOME", "/data"},
		{"XDG_CACHE_HOME", "/cache"},
		{"XDG_STATE_HOME", "/state"},
		{"XDG_RUNTIME_DIR", "/runtime"},
		// The system folders too, empty unless a test fills them, so the
		// machine's own desktop entries and association files never leak in.
		{"XDG_DATA_DIRS", "/system-data"},
		{"XDG_CONFIG_DIRS", "/system-config"},
	};
	setenv("HOME", home.c_str(), 1);
	for (const auto& folder : kFolders) {
		std::string path = home + folder.leaf;
		std::filesystem::create_directories(path);
		setenv(folder.variable, path.c_str(), 1);
	}
	std::filesystem::permissions(home + "/runtime", std::filesystem::perms::owner_all);
	FixLocaleAndDesktop();
	setenv("LW_DISPLAY", "headless", 1);
	unsetenv("LW_VOLUMES");
	unsetenv("LW_SCREEN");
	// The machine's own density is not the tests': each asks for its factor.
	unsetenv("LW_SCALE");
	unsetenv("GDK_SCALE");
}

}	// namespace

const std::string& TemporaryHome()
{
	if (sHome.empty())
		ResetTemporaryHome();
	return sHome;
}

void ResetTemporaryHome()
{
	const char* base = getenv("TMPDIR");
	std::string root = base != nullptr && *base != '\0' ? base : "/tmp";
	sHome = MakeTemporaryDirectory(root + "/lwtest-XXXXXX");
	sHomes.push_back(sHome);
	PointEnvironmentAt(sHome);
}

void RemoveTemporaryHome()
{
	if (getenv("LW_KEEP_TEST_HOME") != nullptr)
		return;
	for (const std::string& home : sHomes) {
		std::error_code ignored;
		std::filesystem::remove_all(home, ignored);
	}
	sHomes.clear();
	sHome.clear();
}

std::string MakeTemporaryFolder(const char* label)
{
	return MakeTemporaryDirectory(TemporaryHome() + "/" + label + "-XXXXXX");
}

std::string BuildDirectory()
{
	return LW_BUILD_DIRECTORY;
}

}	// namespace lwtest

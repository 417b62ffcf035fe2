// Installing into a prefix puts the desktop entry and Linkwright's icons
// where the desktop looks for them, and the uninstall target takes them
// away again with everything else it installed.
#include <filesystem>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "BuiltPrograms.h"
#include "ChildProcess.h"

namespace lwtest {
namespace {

std::set<std::string> Lines(const std::string& text)
{
	std::set<std::string> lines;
	std::istringstream stream(text);
	for (std::string line; std::getline(stream, line);)
		lines.insert(line);
	return lines;
}

TEST(InstallTest, DesktopEntryAndIconsComeAndGo)
{
	std::string prefix = MakeTemporaryFolder("install") + "/prefix";
	CommandResult install = RunCommand({LW_CMAKE_COMMAND, "--install", BuildDirectory(),
		"--prefix", prefix}, std::chrono::seconds(120));
	ASSERT_EQ(install.exitStatus, 0) << install.output << install.errors;

	std::string entryPath = prefix + "/share/applications/linkwright.desktop";
	std::string entry = ReadFile(entryPath);
	EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u) << entry;
	EXPECT_EQ(Lines(entry), (std::set<std::string>{
		"[Desktop Entry]",
		"Type=Application",
		"Name=Linkwright",
		"Comment=Choose which application opens each kind of link",
		"Exec=" + prefix + "/bin/Linkwright",
		"Icon=linkwright",
		"Categories=Settings;DesktopSettings;",
		"Terminal=false",
		"StartupNotify=true",
		"StartupWMClass=Linkwright",
	}));

	// Each installed icon is what lw icon makes of the installed program.
	std::vector<std::string> icons;
	for (const char* size : {"16", "32"}) {
		SCOPED_TRACE(size);
		std::string installed = prefix + "/share/icons/hicolor/" + size + "x" + size
			+ "/apps/linkwright.png";
		icons.push_back(installed);
		std::string fresh = MakeTemporaryFolder("icon") + "/linkwright.png";
		CommandResult made = RunCommand({BuiltLw(), "icon", prefix + "/bin/Linkwright", fresh,
			"--size", size});
		ASSERT_EQ(made.exitStatus, 0) << made.output << made.errors;
		std::string installedBytes = ReadFile(installed);
		EXPECT_FALSE(installedBytes.empty()) << installed;
		EXPECT_EQ(installedBytes, ReadFile(fresh));
	}

	CommandResult uninstall = RunCommand({LW_CMAKE_COMMAND, "--build", BuildDirectory(),
		"--target", "uninstall"}, std::chrono::seconds(120));
	ASSERT_EQ(uninstall.exitStatus, 0) << uninstall.output << uninstall.errors;
	EXPECT_FALSE(std::filesystem::exists(entryPath));
	for (const std::string& icon : icons)
		EXPECT_FALSE(std::filesystem::exists(icon)) << icon;
	EXPECT_FALSE(std::filesystem::exists(prefix + "/bin/Linkwright"));
}

// A packager stages the files under DESTDIR; the entry must still name the
// program where it will be once the package is installed.
TEST(InstallTest, StagedInstallNamesTheFinalPath)
{
	std::string stage = MakeTemporaryFolder("stage");
	const std::string prefix = "/opt/linkwright-staged";
	setenv("DESTDIR", stage.c_str(), 1);
	CommandResult install = RunCommand({LW_CMAKE_COMMAND, "--install", BuildDirectory(),
		"--prefix", prefix}, std::chrono::seconds(120));
	unsetenv("DESTDIR");
	ASSERT_EQ(install.exitStatus, 0) << install.output << install.errors;

	EXPECT_FALSE(std::filesystem::exists(prefix));
	std::string entry = ReadFile(stage + prefix + "/share/applications/linkwright.desktop");
	EXPECT_TRUE(Lines(entry).count("Exec=" + prefix + "/bin/Linkwright")) << entry;
	for (const char* size : {"16x16", "32x32"}) {
		EXPECT_TRUE(std::filesystem::exists(stage + prefix + "/share/icons/hicolor/" + size
			+ "/apps/linkwright.png")) << size;
	}
}

}	// namespace
}	// namespace lwtest

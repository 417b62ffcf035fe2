// find_directory: the XDG folders, their fallbacks, and create false never
// making anything.
#include <FindDirectory.h>
#include <Path.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "ScopedVariable.h"
#include "TestEnvironment.h"

namespace {

using lwtest::ScopedVariable;

// HOME points to a temporary folder, so the fallbacks can be predicted. Each folder is asked for
// first with an absolute path in its variable, which must come back as it is, and then with values
// that must be passed over in favour of the home: null, empty and relative.
TEST(FindDirectoryTest, FoldersFollowTheirVariableElseTheHome)
{
	const std::string home = lwtest::MakeTemporaryFolder("home");
	ScopedVariable homeVariable("HOME", home.c_str());
	const struct {
		directory_which which;
		const char* variable;
		const char* fallback;
	} kCases[] = {
		{B_USER_SETTINGS_DIRECTORY, "XDG_CONFIG_HOME", "/.config"},
		{B_USER_DATA_DIRECTORY, "XDG_DATA_HOME", "/.local/share"},
		{B_USER_CACHE_DIRECTORY, "XDG_CACHE_HOME", "/.cache"},
		{B_USER_STATE_DIRECTORY, "XDG_STATE_HOME", "/.local/state"},
	};
	for (const auto& folder : kCases) {
		SCOPED_TRACE(folder.variable);
		BPath path;
		{
			ScopedVariable set(folder.variable, "/somewhere/else");
			ASSERT_EQ(find_directory(folder.which, &path), B_OK);
			EXPECT_STREQ(path.Path(), "/somewhere/else");
		}
		// The cast gives the three elements one type; a bare nullptr beside string literals would
		// leave the list's type undeducible.
		for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/path"}) {
			ScopedVariable set(folder.variable, unusable);
			ASSERT_EQ(find_directory(folder.which, &path), B_OK);
			EXPECT_EQ(std::string(path.Path()), home + folder.fallback);
		}
	}
}

TEST(FindDirectoryTest, SettingsFolderHasTheFixedCode)
{
	// Pins the number itself, so inserting or reordering enumerators cannot shift it unnoticed.
	EXPECT_EQ(static_cast<int>(B_USER_SETTINGS_DIRECTORY), 3006);
}

TEST(FindDirectoryTest, CreateFalseNeverMakesTheFolder)
{
	const std::string base = lwtest::MakeTemporaryFolder("config");
	const std::string missing = base + "/not/yet";
	ScopedVariable config("XDG_CONFIG_HOME", missing.c_str());

	BPath path;
	ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, false), B_OK);
	EXPECT_EQ(std::string(path.Path()), missing);
	// Checks the upper of the two missing folders, so a parent made on the way would be noticed
	// too.
	EXPECT_FALSE(std::filesystem::exists(base + "/not"));

	// With create true both missing levels are made, and the last one is open to its owner alone.
	ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_OK);
	struct stat info;
	ASSERT_EQ(stat(missing.c_str(), &info), 0);
	EXPECT_TRUE(S_ISDIR(info.st_mode));
	EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(FindDirectoryTest, CreateOverAFileFailsAndExistingModesStay)
{
	const std::string base = lwtest::MakeTemporaryFolder("config");
	// 0755 differs from the 0700 a newly made folder gets, so a call that reset the mode of an
	// existing folder would show up below.
	chmod(base.c_str(), 0755);
	const std::string file = base + "/file";
	FILE* made = fopen(file.c_str(), "w");
	ASSERT_NE(made, nullptr);
	fclose(made);

	BPath path;
	{
		ScopedVariable config("XDG_CONFIG_HOME", file.c_str());
		// A regular file stands where the folder should be. The call must fail and leave the path
		// unset rather than hand out the file's path.
		EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_NOT_A_DIRECTORY);
		EXPECT_EQ(path.InitCheck(), B_NO_INIT);
	}
	ScopedVariable config("XDG_CONFIG_HOME", base.c_str());
	ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_OK);
	struct stat info;
	ASSERT_EQ(stat(base.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0755u);
}

TEST(FindDirectoryTest, BadArgumentsAndMissingPlaces)
{
	BPath path;
	EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, nullptr), B_BAD_VALUE);
	EXPECT_EQ(find_directory(static_cast<directory_which>(12345), &path), B_BAD_VALUE);

	// With both the variable and HOME gone there is nothing to build a path from, so the call
	// fails instead of guessing one.
	ScopedVariable home("HOME", nullptr);
	ScopedVariable config("XDG_CONFIG_HOME", nullptr);
	EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(path.InitCheck(), B_NO_INIT);
	// HOME is still unset here, and the runtime folder must likewise be reported as not found.
	ScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
	EXPECT_EQ(find_directory(B_USER_RUNTIME_DIRECTORY, &path), B_ENTRY_NOT_FOUND);
}

TEST(FindDirectoryTest, TemporaryFolderFollowsTmpdir)
{
	BPath path;
	{
		ScopedVariable temporary("TMPDIR", "/var/scratch");
		ASSERT_EQ(find_directory(B_SYSTEM_TEMP_DIRECTORY, &path), B_OK);
		EXPECT_STREQ(path.Path(), "/var/scratch");
	}
	// Without TMPDIR the answer is the fixed /tmp, not a folder below the home.
	ScopedVariable temporary("TMPDIR", nullptr);
	ASSERT_EQ(find_directory(B_SYSTEM_TEMP_DIRECTORY, &path), B_OK);
	EXPECT_STREQ(path.Path(), "/tmp");
}

}	// namespace

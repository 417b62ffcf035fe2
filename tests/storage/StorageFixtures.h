// Small helpers for the storage tests: files with given contents, and a
// volume table of folders below the test's temporary home, which lies on a
// file system with user extended attributes (ext4 or tmpfs on kernels that
// have them; the tests check and say so otherwise).
#pragma once

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>

#include "TestEnvironment.h"
#include "TestFiles.h"

namespace storagetest {

using lwtest::ReadFile;
using lwtest::WriteFile;

inline bool FolderTakesUserAttributes(const std::string& folder)
{
	char value;
	return getxattr(folder.c_str(), "user.lw-test-probe", &value, 1) >= 0 || errno == ENODATA;
}

// Points LW_VOLUMES at a table of the given lines (each "<root> <name>
// [capabilities]") for as long as the object lives.
class VolumeTableFile {
public:
	explicit VolumeTableFile(const std::vector<std::string>& lines)
	{
		fPath = lwtest::MakeTemporaryFolder("table") + "/volumes";
		Rewrite(lines);
		setenv("LW_VOLUMES", fPath.c_str(), 1);
	}
	~VolumeTableFile() { unsetenv("LW_VOLUMES"); }

	void Rewrite(const std::vector<std::string>& lines)
	{
		std::string text;
		for (const std::string& line : lines)
			text += line + "\n";
		WriteFile(fPath, text);
	}
	const std::string& Path() const { return fPath; }

private:
	std::string fPath;
};

}	// namespace storagetest

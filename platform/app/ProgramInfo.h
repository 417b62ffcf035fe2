// ProgramInfo: what a program says about itself when asked on its command
// line (--version, --help): its name, as it was started, and the version
// record of its resources ("BEOS:APP_VERSION": the numbers, the variety, the
// short and the long info; Resources.h).
#pragma once

#include <string>

class BResources;

class ProgramInfo {
public:
	// A program without resources, or without a version record in them,
	// has a name and nothing more.
	explicit ProgramInfo(const BResources& resources);
	static ProgramInfo OfRunningExecutable();
	// The file name that the running program was started by.
	static std::string RunningName();

	// "Linkwright 1.0.0 (URLs)": the name, the version and the short info,
	// each when there is one. A variety other than final follows the
	// numbers with its internal number: "2.0.1 beta 7".
	std::string VersionLine() const;
	// What an application answers to --help: the version line, the long
	// info, the options that every application answers and the display it
	// needs.
	std::string ApplicationHelp() const;

private:
	std::string fName;
	std::string fVersion;
	std::string fShortInfo;
	std::string fLongInfo;
};

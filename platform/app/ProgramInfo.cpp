// ProgramInfo: the texts of --version and --help from the version record.
#include "ProgramInfo.h"

#include <cerrno>
#include <cstring>

#include "Resources.h"

namespace {

// The varieties below final, as a version shows them.
const char* const kVarietyNames[] = {"development", "alpha", "beta", "gamma", "golden master"};

std::string VersionText(const version_info& version)
{
	std::string text = std::to_string(version.major) + "." + std::to_string(version.middle)
		+ "." + std::to_string(version.minor);
	if (version.variety == B_APPV_FINAL)
		return text;
	if (version.variety < std::size(kVarietyNames))
		text += std::string(" ") + kVarietyNames[version.variety];
	else
		text += " variety " + std::to_string(version.variety);
	return text + " " + std::to_string(version.internal);
}

// The stored texts are NUL-padded and need not end in a NUL.
template <size_t N>
std::string PaddedText(const char (&field)[N])
{
	// The bound N stops the scan at the field's end when the text fills it without a NUL.
	return std::string(field, strnlen(field, N));
}

}	// namespace

ProgramInfo::ProgramInfo(const BResources& resources)
	: fName(RunningName())
{
	size_t size = 0;
	const void* stored = resources.LoadResource(B_VERSION_INFO_TYPE, 1, &size);
	// Too short a record leaves the three texts empty, which the methods below take as absent.
	if (stored == nullptr || size < sizeof(version_info))
		return;
	version_info version;
	// Copies the record out of the resource's byte buffer; the members then own their texts and
	// don't need resources afterwards.
	memcpy(&version, stored, sizeof(version));
	fVersion = VersionText(version);
	fShortInfo = PaddedText(version.short_info);
	fLongInfo = PaddedText(version.long_info);
}

ProgramInfo ProgramInfo::OfRunningExecutable()
{
	BResources resources;
	// The status can be ignored: a failed load leaves no items, so the constructor finds no record
	// and keeps just the name.
	resources.SetToRunningExecutable();
	return ProgramInfo(resources);
}

std::string ProgramInfo::RunningName()
{
	return program_invocation_short_name;
}

std::string ProgramInfo::VersionLine() const
{
	// Each optional part brings its own separator, so an absent one leaves no stray space or
	// brackets.
	std::string line = fName;
	if (!fVersion.empty())
		line += " " + fVersion;
	if (!fShortInfo.empty())
		line += " (" + fShortInfo + ")";
	return line;
}

std::string ProgramInfo::ApplicationHelp() const
{
	std::string text = VersionLine() + "\n";
	if (!fLongInfo.empty())
		text += fLongInfo + "\n";
	return text + "\n"
		"Options that every application answers, before it starts:\n"
		"  --help      print this text and exit\n"
		"  --version   print the name and the version and exit\n"
		"\n"
		+ fName + " shows its windows on the X display that DISPLAY names;\n"
		"LW_DISPLAY=headless runs it on a virtual screen that nobody sees.\n";
}

// lw volumes: the volumes the platform sees, with their capabilities.
#include <cstdio>
#include <string>

#include <Path.h>
#include <Volume.h>
#include <VolumeRoster.h>

#include "CommandRegistry.h"
#include "TerminalText.h"

namespace {

// Turns the volume roster into a table on standard output, one tab-separated row for each volume.
// Run refuses arguments, reports the roster's table problems on standard error and then walks the
// roster until it yields no more; Capabilities builds the last column. A static registration
// object hands Run and the usage text to the command registry.
const char* kUsage =
	"usage: lw volumes\n"
	"\n"
	"Prints one volume a line, in the order in which programs see them: its\n"
	"device number, name, root folder and capabilities (attr, mime, query,\n"
	"readonly), separated by tabs. The volumes are the mounted file systems,\n"
	"or those of the volume table that LW_VOLUMES names; faulty lines of such\n"
	"a table are reported on standard error. Exits 0, or 2 for arguments.\n";

// A volume with attributes and queries alone gives "attr,query"; one with none of the four gives
// "-", so the column is not left blank.
std::string Capabilities(const BVolume& volume)
{
	std::string text;
	const struct {
		bool present;
		const char* word;
	} kCapabilities[] = {
		{volume.KnowsAttr(), "attr"},
		{volume.KnowsMime(), "mime"},
		{volume.KnowsQuery(), "query"},
		{volume.IsReadOnly(), "readonly"},
	};
	for (const auto& capability : kCapabilities) {
		if (!capability.present)
			continue;
		if (!text.empty())
			text += ",";
		text += capability.word;
	}
	return text.empty() ? "-" : text;
}

int Run(int argc, char**)
{
	if (argc != 1) {
		fputs(kUsage, stderr);
		return kExitUsage;
	}
	BVolumeRoster roster;
	for (const std::string& problem : roster.TableProblems())
		fprintf(stderr, "lw volumes: %s\n", TerminalText(problem).c_str());

	BVolume volume;
	while (roster.GetNextVolume(&volume) == B_OK) {
		char name[B_FILE_NAME_LENGTH] = "";
		volume.GetName(name);
		BPath root;
		volume.GetRootPath(&root);
		// Path() is null when no root was filled in; the "?" keeps the row at four columns.
		std::string shownRoot = root.Path() != nullptr ? TerminalText(root.Path()) : "?";
		printf("0x%llx\t%s\t%s\t%s\n", static_cast<unsigned long long>(volume.Device()),
			TerminalText(name).c_str(), shownRoot.c_str(), Capabilities(volume).c_str());
	}
	return kExitSuccess;
}

CommandRegistration sRegistration({"volumes", "list the volumes and what they can do", kUsage,
	Run});

}	// namespace

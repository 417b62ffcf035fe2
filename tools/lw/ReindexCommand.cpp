// lw reindex: makes or rebuilds the attribute index of one volume, so that
// it answers queries also for files whose attributes were written by other
// programs.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include <Path.h>
#include <Volume.h>

#include "CommandRegistry.h"
#include "TerminalText.h"

namespace {

// Resolves the one argument to the volume that holds it, has that volume rebuild its index and
// reports the count with the volume's name and root. Each failing step prints its own message and
// ends the command.
const char* kUsage =
	"usage: lw reindex VOLUME\n"
	"\n"
	"Rebuilds the attribute index of the volume that holds the folder VOLUME\n"
	"(its root or any path on it) by walking all of it, and prints how many\n"
	"entries it indexed. Afterwards the volume answers queries.\n"
	"Exits 0 on success, 1 when the volume cannot be indexed, 2 for arguments.\n";

int Run(int argc, char** argv)
{
	if (argc != 2 || strncmp(argv[1], "--", 2) == 0) {
		fputs(kUsage, stderr);
		return kExitUsage;
	}
	BVolume volume;
	status_t status = volume.SetToVolumeOf(argv[1]);
	if (status != B_OK) {
		fprintf(stderr, "lw reindex: no volume holds %s: %s\n", TerminalText(argv[1]).c_str(),
			status_text(status));
		return kExitFailure;
	}
	char volumeName[B_FILE_NAME_LENGTH] = "";
	volume.GetName(volumeName);
	// Escaped once here, so the messages below print name as it is.
	std::string name = TerminalText(volumeName);
	int64 count = 0;
	status = volume.Reindex(&count);
	// One status covers two cases, which KnowsAttr tells apart: a volume with attributes lacks
	// only queries, one without them has nothing to index.
	if (status == B_NOT_SUPPORTED) {
		fprintf(stderr, "lw reindex: the volume %s takes no %s\n", name.c_str(),
			volume.KnowsAttr() ? "queries" : "attributes");
		return kExitFailure;
	}
	if (status != B_OK) {
		fprintf(stderr, "lw reindex: cannot index the volume %s: %s\n", name.c_str(),
			status_text(status));
		return kExitFailure;
	}
	// The status is not looked at; a root without a path shows as "?", since the indexing itself
	// has succeeded by now.
	BPath root;
	volume.GetRootPath(&root);
	printf("indexed %" PRId64 " entries on %s (%s)\n", count, name.c_str(),
		root.Path() != nullptr ? TerminalText(root.Path()).c_str() : "?");
	return kExitSuccess;
}

CommandRegistration sRegistration({"reindex", "rebuild the attribute index of a volume", kUsage,
	Run});

}	// namespace

// lw query: runs a predicate on one volume or on every volume that answers
// queries, and prints the path of each hit.
#include <cstdio>
#include <cstring>

#include <Path.h>
#include <Query.h>
#include <Volume.h>
#include <VolumeRoster.h>

#include "CommandRegistry.h"
#include "TerminalText.h"

namespace {

const char* kUsage =
	"usage: lw query PREDICATE [--volume PATH]\n"
	"\n"
	"Prints the path of every file that matches PREDICATE, one a line, on the\n"
	"volume that holds PATH, or else on every volume that answers queries, in\n"
	"the order of the volumes. A predicate compares attributes with strings:\n"
	"  'BEOS:APP_SIG == \"application/x-vnd.Web\" && BEOS:TYPE != \"text/plain\"'\n"
	"with ==, !=, <, >, <=, >=, &&, ||, ! and parentheses; name is the file's\n"
	"name; in a string \\\" is a quote and \\\\ a backslash; with == and != a * stands\n"
	"for any run of bytes and a ? for one byte (\\* and \\? for themselves).\n"
	"Exits 0 (also when nothing matches), 1 when a volume cannot be searched,\n"
	"2 when the arguments or the predicate are wrong.\n";

// -1: printed everything; otherwise the exit status of a failure.
int PrintHits(const BVolume& volume, const char* predicate)
{
	BQuery query;
	query.SetVolume(&volume);
	query.SetPredicate(predicate);
	status_t status = query.Fetch();
	if (status != B_OK) {
		char name[B_FILE_NAME_LENGTH] = "?";
		volume.GetName(name);
		fprintf(stderr, "lw query: cannot search the volume %s: %s\n", TerminalText(name).c_str(),
			status == B_NOT_SUPPORTED ? "it has no index (see lw reindex)"
				: status_text(status));
		return kExitFailure;
	}
	entry_ref ref;
	while (query.GetNextRef(&ref) == B_OK) {
		BPath path(&ref);
		if (path.InitCheck() == B_OK)
			printf("%s\n", TerminalText(path.Path()).c_str());
	}
	return -1;
}

int Run(int argc, char** argv)
{
	const char* predicate = nullptr;
	const char* volumePath = nullptr;
	for (int i = 1; i < argc; i++) {
		if (strcmp(argv[i], "--volume") == 0 && i + 1 < argc && volumePath == nullptr)
			volumePath = argv[++i];
		else if (predicate == nullptr && strncmp(argv[i], "--", 2) != 0)
			predicate = argv[i];
		else {
			fputs(kUsage, stderr);
			return kExitUsage;
		}
	}
	if (predicate == nullptr) {
		fputs(kUsage, stderr);
		return kExitUsage;
	}
	// Checked before any volume is asked, so that a mistake shows also when
	// no volume answers queries.
	BString error;
	if (BQuery::CheckPredicate(predicate, &error) != B_OK) {
		fprintf(stderr, "lw query: the predicate does not parse: %s\n", error.String());
		return kExitUsage;
	}

	if (volumePath != nullptr) {
		BVolume volume;
		status_t status = volume.SetToVolumeOf(volumePath);
		if (status != B_OK) {
			fprintf(stderr, "lw query: no volume holds %s: %s\n",
				TerminalText(volumePath).c_str(), status_text(status));
			return kExitFailure;
		}
		int result = PrintHits(volume, predicate);
		return result < 0 ? kExitSuccess : result;
	}

	BVolumeRoster roster;
	BVolume volume;
	while (roster.GetNextVolume(&volume) == B_OK) {
		if (!volume.KnowsQuery())
			continue;
		int result = PrintHits(volume, predicate);
		if (result >= 0)
			return result;
	}
	return kExitSuccess;
}

CommandRegistration sRegistration({"query", "print the files that match an attribute query",
	kUsage, Run});

}	// namespace

// lw query: runs a predicate on one volume or on every volume that answers
// queries, and prints the path of each hit.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include <Path.h>
#include <Query.h>
#include <Volume.h>
#include <VolumeRoster.h>

#include "CommandRegistry.h"
#include "TerminalText.h"

namespace {

// Checks the arguments and the predicate first, then searches either the volume that holds the
// given path or, one after another, the volumes that know queries. Run parses the predicate once
// before it touches a volume and hands the text on to PrintHits, which sets up a new BQuery for
// each volume and prints hits as they are fetched. Paths go to standard output, while messages and
// the progress that ScanProgress keeps go to standard error, so the list can be piped. PrintHits
// returns -1 for success, so that Run can tell "go on" from an exit status.
const char* kUsage =
	"usage: lw query PREDICATE [--volume PATH] [--scan]\n"
	"\n"
	"Prints the path of every file that matches PREDICATE, one a line, on the\n"
	"volume that holds PATH, or else on every volume that answers queries, in\n"
	"the order of the volumes. A predicate compares attributes with strings:\n"
	"  'BEOS:APP_SIG == \"application/x-vnd.Web\" && BEOS:TYPE != \"text/plain\"'\n"
	"with ==, !=, <, >, <=, >=, &&, ||, ! and parentheses; name is the file's\n"
	"name; in a string \\\" is a quote and \\\\ a backslash; with == and != a * stands\n"
	"for any run of bytes and a ? for one byte (\\* and \\? for themselves).\n"
	"A predicate holds at most 1000 comparisons and 64 levels of nesting (each\n"
	"( and each ! is one level).\n"
	"\n"
	"The index looks up name, BEOS:APP_SIG and BEOS:TYPE compared with == to a\n"
	"value or to a prefix (\"text/*\"). A predicate without such a comparison\n"
	"that every hit must pass would read every file of the volume: it is\n"
	"refused unless --scan is given, which reads them all and shows its\n"
	"progress on standard error.\n"
	"\n"
	"Exits 0 (also when nothing matches), 1 when a volume cannot be searched,\n"
	"2 when the arguments or the predicate are wrong or the predicate needs\n"
	"--scan.\n";

// The buffer starts as "?", so there is a string to return even when GetName writes nothing into
// it.
std::string NameOf(const BVolume& volume)
{
	char name[B_FILE_NAME_LENGTH] = "?";
	volume.GetName(name);
	return name;
}

// The progress of a search on standard error: at most twice a second while
// it runs (on a terminal one line rewritten in place), then the last count.
class ScanProgress {
public:
	explicit ScanProgress(const std::string& volumeName)
		: fVolumeName(volumeName), fTerminal(isatty(STDERR_FILENO) == 1), fChecked(0),
		fCandidates(0)
	{
	}

	void Update(size_t checked, size_t candidates)
	{
		// Stored before the early return, so that Finish prints the latest counts even when this
		// update itself is not shown.
		fChecked = checked;
		fCandidates = candidates;
		Clock::time_point now = Clock::now();
		// The last count is Finish's.
		if (checked == candidates || now - fShown < std::chrono::milliseconds(500))
			return;
		// Moves only when a line is printed: after one at 1.0 s, an update at 1.3 s is dropped and
		// one at 1.5 s is shown.
		fShown = now;
		Print(!fTerminal);
	}

	void Finish() { Print(true); }

private:
	using Clock = std::chrono::steady_clock;

	// On a terminal each print goes back to the start of the line, so Finish overwrites the
	// running count and then ends its line. Elsewhere each print is a line of its own.
	void Print(bool endLine)
	{
		fprintf(stderr, "%slw query: %s: checked %zu of %zu files%s", fTerminal ? "\r" : "",
			fVolumeName.c_str(), fChecked, fCandidates, endLine ? "\n" : "");
		fflush(stderr);
	}

	std::string fVolumeName;
	bool fTerminal;
	size_t fChecked;
	size_t fCandidates;
	// Starts at the clock's epoch, so the first update is measured from there and not from the
	// start of the search.
	Clock::time_point fShown;
};

// -1: printed everything; otherwise the exit status of a failure.
int PrintHits(const BVolume& volume, const char* predicate, bool scan)
{
	BQuery query;
	query.SetVolume(&volume);
	query.SetPredicate(predicate);
	ScanProgress progress(NameOf(volume));
	if (scan) {
		query.SetFullScanAllowed(true);
		// The hook refers to the local progress, so it must not be called once this function has
		// returned.
		query.SetProgressHook([&progress](size_t checked, size_t candidates) {
			progress.Update(checked, candidates);
		});
	}
	status_t status = query.Fetch();
	if (status != B_OK) {
		fprintf(stderr, "lw query: cannot search the volume %s: %s\n", TerminalText(NameOf(volume)).c_str(),
			status == B_NOT_SUPPORTED ? "it has no index (see lw reindex)"
				: status_text(status));
		return kExitFailure;
	}
	entry_ref ref;
	while (query.GetNextRef(&ref) == B_OK) {
		BPath path(&ref);
		// A hit whose ref gives no path is passed over without a message and does not change the
		// exit status.
		if (path.InitCheck() == B_OK)
			printf("%s\n", TerminalText(path.Path()).c_str());
	}
	if (scan)
		progress.Finish();
	return -1;
}

int Run(int argc, char** argv)
{
	const char* predicate = nullptr;
	const char* volumePath = nullptr;
	bool scan = false;
	for (int i = 1; i < argc; i++) {
		// An option that is repeated, or a --volume with nothing after it, fails this test and
		// ends in the usage text, because the predicate branch takes nothing that starts with
		// "--".
		if (strcmp(argv[i], "--volume") == 0 && i + 1 < argc && volumePath == nullptr)
			volumePath = argv[++i];
		else if (strcmp(argv[i], "--scan") == 0 && !scan)
			scan = true;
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
	bool needsFullScan = false;
	if (BQuery::CheckPredicate(predicate, &error, &needsFullScan) != B_OK) {
		fprintf(stderr, "lw query: the predicate does not parse: %s\n", error.String());
		return kExitUsage;
	}
	if (needsFullScan && !scan) {
		fputs("lw query: the predicate would read every file: no comparison that every hit\n"
			"must pass looks up name, BEOS:APP_SIG or BEOS:TYPE by a value (== \"value\")\n"
			"or a prefix (== \"prefix*\"); add one, or give --scan to read every file\n",
			stderr);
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
		int result = PrintHits(volume, predicate, scan);
		return result < 0 ? kExitSuccess : result;
	}

	BVolumeRoster roster;
	BVolume volume;
	// The first volume that fails ends the loop with its status: hits of earlier volumes are
	// already printed, and later volumes are not searched.
	while (roster.GetNextVolume(&volume) == B_OK) {
		// Volumes without queries are skipped only here; one named with --volume is searched
		// regardless, and PrintHits then reports why it cannot be.
		if (!volume.KnowsQuery())
			continue;
		int result = PrintHits(volume, predicate, scan);
		if (result >= 0)
			return result;
	}
	return kExitSuccess;
}

CommandRegistration sRegistration({"query", "print the files that match an attribute query",
	kUsage, Run});

}	// namespace

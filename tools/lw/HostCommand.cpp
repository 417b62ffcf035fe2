// lw host: the desktop's own applications (desktop entries that handle URL
// schemes) as the type database holds them, beside the desktop's own view
// of them: the handlers of a scheme and the desktop's default, the entries
// left out and why, and a synchronisation on demand.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <DesktopApplications.h>
#include <MimeType.h>
#include <String.h>

#include "CommandRegistry.h"
#include "TerminalText.h"

namespace {

// Prints what DesktopApplications reports about the desktop's entries and turns its status codes
// into exit statuses. Run picks List, Check or Sync by the exact argument count, and each makes
// one main call into DesktopApplications, then formats the filled-in results. List also asks
// BMimeType, through PlatformName, for the names of applications registered with the platform. No
// state is kept between the steps. Output goes to stdout as tab-separated or labelled lines,
// errors to stderr.
const char* kUsage =
	"usage: lw host list SCHEME\n"
	"       lw host check\n"
	"       lw host sync\n"
	"\n"
	"The desktop's own applications: desktop entries that handle URL schemes,\n"
	"which the type database holds as applications of the source \"desktop\".\n"
	"\n"
	"  list SCHEME  the desktop's default for the scheme, as gio mime\n"
	"               x-scheme-handler/SCHEME reports it: the association file\n"
	"               that names it (the application registered with the\n"
	"               platform that it stands for, when it is the entry written\n"
	"               for one; whether it is one of the handlers), or the most\n"
	"               preferred handler when no file names one; then the\n"
	"               handlers in the order the menu lists them, one a line:\n"
	"               name, source (platform: registered with the platform;\n"
	"               desktop: a desktop entry), desktop ID and signature,\n"
	"               separated by tabs (\"-\" for none).\n"
	"  check        every desktop entry left out and why (shadowed, not usable,\n"
	"               an ID that differs from another only in case), what is\n"
	"               wrong in the others, and what association files say that\n"
	"               counts for nothing: desktop ID, file and reason, by tabs.\n"
	"  sync         reads the desktop now and brings the type database in\n"
	"               line with it, whether or not its folders seem changed;\n"
	"               says which entries it added, changed and removed, which\n"
	"               URL types it installed, and the choices other programs\n"
	"               wrote into the user's association files that it adopted\n"
	"               (x-scheme-handler/SCHEME=DESKTOP-ID, \"-\" for none).\n"
	"\n"
	"Exits 0 when done, 1 when the type database cannot be read or written,\n"
	"2 when the arguments are wrong.\n";

// Keeps a column visible when it has no value, so the fields of a line can still be told apart.
// The dash itself is not passed through TerminalText.
std::string OrDash(const std::string& text)
{
	return text.empty() ? "-" : TerminalText(text);
}

int Fail(const char* what, status_t status)
{
	fprintf(stderr, "lw host %s: %s\n", what, status_text(status));
	return kExitFailure;
}

// The name of an application registered with the platform: the leaf of its
// app hint.
std::string PlatformName(const std::string& signature)
{
	BMimeType application(signature.c_str());
	entry_ref hint;
	// The null check matters because a std::string must not be built from a null pointer. Callers
	// take the empty result as "no name known".
	if (application.GetAppHint(&hint) != B_OK || hint.name == nullptr)
		return "";
	return hint.name;
}

// What the listing says of a default that a file names, after the file:
// the application that the entry stands for when it is the one written for
// an application registered with the platform (which the handlers list as
// that application), and whether it is one of the handlers.
std::string DefaultNote(const DesktopApplications::Default& desktopDefault)
{
	// Both parts may apply, one or neither. With the name Mail and the signature
	// application/x-mail, an entry that is no handler gives "; it stands for Mail,
	// application/x-mail, registered with the platform; not one of the handlers". Without a name,
	// the signature follows "stands for" directly.
	std::string note;
	if (!desktopDefault.platformSignature.empty()) {
		std::string name = PlatformName(desktopDefault.platformSignature);
		note = "; it stands for " + (name.empty() ? "" : TerminalText(name) + ", ")
			+ TerminalText(desktopDefault.platformSignature) + ", registered with the platform";
	}
	if (!desktopDefault.isHandler)
		note += "; not one of the handlers";
	return note;
}

// The default is printed before the handlers, and the two are independent: a default may be named
// that is missing from the handler list, which DefaultNote then points out.
int List(const char* scheme)
{
	std::vector<DesktopApplications::Handler> handlers;
	DesktopApplications::Default desktopDefault;
	status_t status = DesktopApplications::GetHandlers(scheme, &handlers, &desktopDefault);
	// A malformed scheme is the caller's mistake, so it exits with 2; other errors go through Fail
	// and exit with 1.
	if (status == B_BAD_VALUE) {
		fprintf(stderr, "lw host list: \"%s\" is not a URL scheme\n", TerminalText(scheme).c_str());
		return kExitUsage;
	}
	if (status != B_OK)
		return Fail("list", status);

	// The type is shown in lower case however the scheme was typed: "HTTP" gives
	// x-scheme-handler/http. GetHandlers above got the text as typed.
	BString lowered(scheme);
	std::string type = std::string("x-scheme-handler/") + TerminalText(lowered.ToLower().String());
	// An empty desktopID means there is no default at all. An ID with an empty file means the
	// default is only the most preferred handler, so there is no file to name and DefaultNote is
	// not asked.
	if (desktopDefault.desktopID.empty())
		printf("No default application for %s\n", type.c_str());
	else if (desktopDefault.file.empty()) {
		printf("Default application for %s: %s (no association file names one: the most "
			"preferred handler)\n", type.c_str(), TerminalText(desktopDefault.desktopID).c_str());
	} else {
		printf("Default application for %s: %s (from %s%s)\n", type.c_str(),
			TerminalText(desktopDefault.desktopID).c_str(),
			TerminalText(desktopDefault.file).c_str(), DefaultNote(desktopDefault).c_str());
	}
	// Having no handlers is a valid answer and not a failure, so the exit status stays 0.
	if (handlers.empty()) {
		printf("No handlers of %s\n", type.c_str());
		return kExitSuccess;
	}
	printf("Handlers of %s:\n", type.c_str());
	for (const DesktopApplications::Handler& handler : handlers) {
		// A desktop entry brings its own name. For other sources the name is looked up from the
		// signature, and OrDash covers a lookup that finds none.
		std::string name = handler.source == "desktop" ? handler.name
			: PlatformName(handler.signature);
		printf("\t%s\t%s\t%s\t%s\n", OrDash(name).c_str(), handler.source.c_str(),
			OrDash(handler.desktopID).c_str(), TerminalText(handler.signature).c_str());
	}
	return kExitSuccess;
}

// Problems found are the command's output, not its failure: it exits with 0 however many there
// are, and with 1 only when the check itself could not be done. A script has to look at the lines
// to tell the two results apart.
int Check()
{
	std::vector<DesktopApplications::Problem> problems;
	status_t status = DesktopApplications::Check(&problems);
	if (status != B_OK)
		return Fail("check", status);
	for (const DesktopApplications::Problem& problem : problems) {
		printf("%s\t%s\t%s\n", OrDash(problem.id).c_str(), TerminalText(problem.path).c_str(),
			TerminalText(problem.text).c_str());
	}
	// Says so in words when nothing was found, so that empty output is not taken for a check that
	// did not run.
	if (problems.empty())
		printf("Every desktop entry is usable, and the association files name only those\n");
	return kExitSuccess;
}

// Prints one line such as "added: a b", or nothing for an empty list, so Sync can call it for each
// category without testing first. Items are escaped here, so callers pass them as they are.
void PrintList(const char* label, const std::vector<std::string>& items)
{
	if (items.empty())
		return;
	printf("%s:", label);
	for (const std::string& item : items)
		printf(" %s", TerminalText(item).c_str());
	printf("\n");
}

int Sync()
{
	DesktopApplications::SyncResult result;
	status_t status = DesktopApplications::Synchronize(&result);
	if (status != B_OK)
		return Fail("sync", status);
	PrintList("added", result.added);
	PrintList("changed", result.changed);
	PrintList("removed", result.removed);
	PrintList("installed types", result.installedTypes);
	// Choices are turned into text first so that PrintList can show them like the other
	// categories. A choice for mailto with an empty desktop ID becomes
	// "x-scheme-handler/mailto=-".
	std::vector<std::string> adopted;
	for (const DesktopApplications::AdoptedChoice& choice : result.adoptedChoices) {
		adopted.push_back("x-scheme-handler/" + choice.scheme + "="
			+ (choice.desktopID.empty() ? "-" : choice.desktopID));
	}
	PrintList("adopted choices", adopted);
	// Reached with all five lists empty, when none of the calls above printed a line. A category
	// added to the output needs its test here too, or this message could appear beside its
	// changes.
	if (result.added.empty() && result.changed.empty() && result.removed.empty()
		&& result.installedTypes.empty() && adopted.empty())
		printf("The type database was up to date with the desktop\n");
	return kExitSuccess;
}

// argv[0] is still the command's name here, so "lw host list http" arrives with argc 3 and the
// action in argv[1]. The counts are exact: "check" with an extra argument gets the usage text and
// 2. A lone --help does not come this far, as CommandRegistry::Run answers it on stdout.
int Run(int argc, char** argv)
{
	if (argc == 3 && strcmp(argv[1], "list") == 0)
		return List(argv[2]);
	if (argc == 2 && strcmp(argv[1], "check") == 0)
		return Check();
	if (argc == 2 && strcmp(argv[1], "sync") == 0)
		return Sync();
	fputs(kUsage, stderr);
	return kExitUsage;
}

// Its constructor adds the command to the registry before main looks it up. The object is not used
// again, as the registry keeps its own copy of the entry.
const CommandRegistration kRegistration({"host",
	"the desktop's own applications: list, check, sync",
	kUsage, Run});

}	// namespace

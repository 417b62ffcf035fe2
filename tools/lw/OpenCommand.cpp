// lw open: opens a link with the application the user chose for its kind.
// The scheme names a URL type; the type's preferred application is found as
// an executable (AppExecutable: the type's app hint, then the application's
// own hint, then the signature's query), and started with the link as its
// one argument, never through a shell. When the user chose nothing, the
// desktop's own default for the scheme opens it. A
// desktop entry's application is found the same way, as the file of the
// platform's own that stands for it, and opening runs the entry the
// desktop's way (DesktopLaunch): its Exec, its working folder, a terminal.
// Every read of the type database that finds the application is one
// reading transaction, which ends before the application starts. What it
// finds is recorded (OpenRecord), and the next open of the type starts it
// without reading the database while nothing it came from has changed.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <AppExecutable.h>
#include <ProcessSpawn.h>
#include <DesktopApplications.h>
#include <DesktopLaunch.h>
#include <MimeReading.h>
#include <MimeType.h>
#include <OpenRecord.h>

#include "CommandRegistry.h"
#include "TerminalText.h"

extern char** environ;

namespace {

const char* kUsage =
	"usage: lw open [--wait] URL\n"
	"\n"
	"Opens URL with the preferred application of its scheme's type,\n"
	"application/x-vnd.Be.URL.<scheme>. The application gets the URL as its\n"
	"one argument; a desktop entry runs its Exec with it, in a terminal when\n"
	"it asks for one. With --wait, lw waits for it to end and exits with its\n"
	"status. Exits 1 when no application is chosen for the scheme or it\n"
	"cannot be found or started, 2 when the arguments are wrong.\n";


// The scheme: a letter, then letters, digits, '+', '-' or '.', up to ':'.
bool SchemeOf(const char* url, std::string* scheme)
{
	const char* colon = strchr(url, ':');
	if (colon == nullptr || colon == url || !isalpha((unsigned char)url[0]))
		return false;
	for (const char* c = url; c < colon; c++) {
		if (!isalnum((unsigned char)*c) && *c != '+' && *c != '-' && *c != '.')
			return false;
	}
	scheme->assign(url, colon - url);
	for (char& c : *scheme)
		c = (char)tolower((unsigned char)c);
	return true;
}

int WaitFor(pid_t child, bool wait)
{
	if (!wait)
		return kExitSuccess;
	int status = 0;
	if (waitpid(child, &status, 0) != child)
		return kExitFailure;
	return WIFEXITED(status) ? WEXITSTATUS(status) : kExitFailure;
}

int Failure(const std::string& error)
{
	fprintf(stderr, "lw open: %s\n", TerminalText(error).c_str());
	return kExitFailure;
}

// A desktop entry runs the desktop's way, a program with the link as its
// one argument. B_ENTRY_NOT_FOUND when its file is gone.
status_t Start(const OpenRecord::Answer& answer, const char* url, pid_t* child,
	std::string* error)
{
	if (answer.isEntry)
		return DesktopLaunch::Start(answer.entry, url, child, error);
	const std::string& executable = answer.executable;
	char* arguments[] = {const_cast<char*>(executable.c_str()), const_cast<char*>(url), nullptr};
	std::string words;
	status_t status = ProcessSpawn::Start(executable.c_str(), arguments, environ, nullptr, child,
		&words);
	if (status != B_OK)
		*error = "cannot start " + executable + ": " + words;
	return status;
}

// Starts what was found, then records it when a record is given: after
// the start, so that writing it runs beside the application.
int Launch(const OpenRecord::Answer& answer, const char* url, bool wait, OpenRecord* record)
{
	pid_t child = 0;
	std::string error;
	if (Start(answer, url, &child, &error) != B_OK)
		return Failure(error);
	if (record != nullptr)
		record->Keep(answer);
	return WaitFor(child, wait);
}

// What the user chose to open the links of a type, as found.
struct Chosen {
	enum Kind {
		kNothing,	// no choice: the desktop's default opens them
		kMissing,	// the chosen application cannot be found
		kNoEntry,	// a desktop entry that cannot be started (error says why)
		kEntry,
		kProgram,
	};
	Kind kind = kNothing;
	char signature[B_MIME_TYPE_LENGTH] = "";
	OpenRecord::Answer answer;
	// An entry, or a program that a hint named: the query's order of
	// files is no answer to keep.
	bool recordable = false;
	std::string error;
};

// A desktop entry is found through the file that stands for it when there
// is one, else by the signature's desktop ID (a volume that takes no
// attributes has no such file).
void FindChosen(const std::string& type, Chosen* chosen)
{
	*chosen = Chosen();
	BMimeType urlType(type.c_str());
	if (!urlType.IsInstalled() || urlType.GetPreferredApp(chosen->signature, B_OPEN) != B_OK)
		return;
	const char* signature = chosen->signature;
	std::string& executable = chosen->answer.executable;
	bool byHint = false;
	bool found = AppExecutable::Find(type.c_str(), signature, &executable, &byHint) == B_OK;
	DesktopLaunch::Target* entry = &chosen->answer.entry;
	status_t status;
	if (found && DesktopLaunch::StandsForEntry(executable.c_str()))
		status = DesktopLaunch::FindForFile(executable.c_str(), entry, &chosen->error);
	else if (!found && DesktopLaunch::IsDesktopApplication(signature))
		status = DesktopLaunch::Find(signature, entry, &chosen->error);
	else {
		chosen->kind = found ? Chosen::kProgram : Chosen::kMissing;
		chosen->recordable = found && byHint;
		return;
	}
	chosen->kind = status == B_OK ? Chosen::kEntry : Chosen::kNoEntry;
	chosen->answer.isEntry = true;
	chosen->recordable = status == B_OK;
}

// The signature of the desktop's default for the scheme, from the system
// folders' association files (or the most preferred handler), as lw host
// list reports it.
bool DesktopDefault(const std::string& scheme, char* signature)
{
	std::vector<DesktopApplications::Handler> handlers;
	DesktopApplications::Default desktopDefault;
	if (DesktopApplications::GetHandlers(scheme, &handlers, &desktopDefault) != B_OK
		|| desktopDefault.signature.empty())
		return false;
	snprintf(signature, B_MIME_TYPE_LENGTH, "%s", desktopDefault.signature.c_str());
	return true;
}

int RunOpen(int argc, char** argv)
{
	bool wait = false;
	const char* url = nullptr;
	for (int index = 1; index < argc; index++) {
		if (strcmp(argv[index], "--wait") == 0)
			wait = true;
		else if (url == nullptr)
			url = argv[index];
		else {
			fputs(kUsage, stderr);
			return kExitUsage;
		}
	}
	std::string scheme;
	if (url == nullptr || !SchemeOf(url, &scheme)) {
		fprintf(stderr, "lw open: %s\n%s", url == nullptr ? "no URL given" : "not a URL", kUsage);
		return kExitUsage;
	}

	std::string type = B_URL_MIME_PREFIX + scheme;
	// What the last open of the type found, while nothing it was found
	// under has changed; its file gone since, the lookup runs once more.
	OpenRecord record(type);
	OpenRecord::Answer recalled;
	if (record.Recall(&recalled)) {
		pid_t child = 0;
		std::string error;
		status_t status = Start(recalled, url, &child, &error);
		if (status == B_OK)
			return WaitFor(child, wait);
		if (status != B_ENTRY_NOT_FOUND)
			return Failure(error);
		record.Forget();
	}
	// A database that cannot be read chose nothing, as each read below
	// would say: the desktop's default is tried, which reads it again.
	Chosen chosen;
	record.Begin();
	MimeReading::Run([&]() {
		FindChosen(type, &chosen);
		if (chosen.recordable)
			record.Note(chosen.signature);
		return B_OK;
	});
	switch (chosen.kind) {
		case Chosen::kNothing:
			break;
		case Chosen::kMissing:
			fprintf(stderr, "lw open: the application %s chosen for %s links cannot be found\n",
				TerminalText(chosen.signature).c_str(), scheme.c_str());
			return kExitFailure;
		case Chosen::kNoEntry:
			return Failure(chosen.error);
		case Chosen::kEntry:
		case Chosen::kProgram:
			return Launch(chosen.answer, url, wait, chosen.recordable ? &record : nullptr);
	}
	// The user chose nothing: the desktop's own default opens it, as the
	// desktop's tools would. Outside the transaction above, as finding it
	// may first bring the desktop's applications up to date.
	char signature[B_MIME_TYPE_LENGTH];
	OpenRecord::Answer desktopDefault;
	desktopDefault.isEntry = true;
	std::string error;
	if (!DesktopDefault(scheme, signature)) {
		fprintf(stderr, "lw open: no application is chosen to open %s links (%s)\n",
			scheme.c_str(), type.c_str());
		return kExitFailure;
	}
	if (DesktopLaunch::Find(signature, &desktopDefault.entry, &error) != B_OK)
		return Failure(error);
	return Launch(desktopDefault, url, wait, nullptr);
}

CommandRegistration sRegistration({"open", "open a link with the application chosen for it",
	kUsage, RunOpen});

}	// namespace

// DesktopLaunch: see DesktopLaunch.h.
#include "DesktopLaunch.h"

#include <sys/stat.h>
#include <vector>

#include "ProcessSpawn.h"
#include "DesktopEntryIndex.h"
#include "DesktopSignature.h"
#include "DesktopSync.h"
#include "MessagesLocale.h"
#include "MimeDatabase.h"
#include "Node.h"
#include "String.h"

// Finds the desktop entry behind a signature, a file or an ID, and starts it as a child process.
// The lookups fill a DesktopEntryIndex, from which TargetOf copies the entry into a Target; Start
// then hands that entry to LaunchEntry, which builds the arguments and calls Spawn. Looking up and
// starting are separate steps that share nothing but the Target. Failures go through Fail, which
// pairs the status with words for the caller.
extern char** environ;

namespace {

const char kTerminal[] = "x-terminal-emulator";
// Target's getters return references, so the text for no entry has to outlive the call.
const std::string kNoText;

status_t Fail(status_t status, const std::string& text, std::string* error)
{
	*error = text;
	return status;
}

bool IsFolder(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The argv pointers borrow the strings in arguments, which must stay unchanged until Start
// returns. An empty folder is passed on as a null pointer.
status_t Spawn(const std::string& program, const std::vector<std::string>& arguments,
	const std::string& folder, pid_t* child, std::string* error)
{
	std::vector<char*> argv;
	for (const std::string& argument : arguments)
		argv.push_back(const_cast<char*>(argument.c_str()));
	argv.push_back(nullptr);
	std::string words;
	status_t status = ProcessSpawn::Start(program.c_str(), argv.data(), environ,
		folder.empty() ? nullptr : folder.c_str(), child, &words);
	if (status != B_OK)
		return Fail(status, "cannot start " + program + ": " + words, error);
	return B_OK;
}

status_t LaunchEntry(const DesktopEntry& entry, const std::string& url, pid_t* child,
	std::string* error)
{
	std::vector<std::string> arguments;
	DesktopExec::Context context{entry.Icon(), entry.Name(), entry.Path()};
	// Fails for an entry of local files (%f, %F) when the URL has no local path, such as a web
	// page.
	if (entry.Exec().Arguments({url}, context, &arguments) != B_OK || arguments.empty())
		return Fail(B_BAD_VALUE, entry.ID() + " opens local files only, not " + url, error);
	// What was found on disk, not the name again: the same program runs
	// whatever the terminal's own $PATH.
	arguments[0] = entry.ProgramPath();
	std::string program = entry.ProgramPath();
	if (entry.Terminal()) {
		program = DesktopExec::FindProgram(kTerminal);
		if (program.empty()) {
			return Fail(B_NOT_SUPPORTED, entry.ID() + " runs in a terminal (Terminal=true), and no "
				+ kTerminal + " is installed", error);
		}
		// The terminal becomes the program and the entry's command follows: /usr/bin/tool a
		// becomes x-terminal-emulator -e /usr/bin/tool a.
		arguments.insert(arguments.begin(), {kTerminal, "-e"});
	}
	const std::string& folder = entry.WorkingFolder();
	// Tested before the spawn, so that the error names the folder and not the program.
	if (!folder.empty() && !IsFolder(folder)) {
		return Fail(B_ENTRY_NOT_FOUND, entry.ID() + ": its working folder " + folder
			+ " (Path=) does not exist", error);
	}
	return Spawn(program, arguments, folder, child, error);
}

// The entry of the ID as the desktop has it now. While the desktop's stamp
// is the one the database stored, the folders list what they listed then,
// and the one file that the database names is read in place of listing
// them (a desktop of hundreds of entries); a file gone, no longer usable or
// no longer the ID's falls back to the listing, as does a changed desktop.
void FindEntry(const std::string& id, DesktopEntryIndex* index)
{
	const std::vector<std::string> folders = DesktopEntryIndex::Folders();
	const MessagesLocale locale = MessagesLocale::Current();
	std::string path;
	// Only the path is fetched inside WithShared; the entry's file is read after it has returned.
	status_t status = MimeDatabase::WithShared([&](MimeDatabase& database) {
		return DesktopSync::StoredEntryPath(database, id, &path);
	});
	if (status == B_OK)
		index->ReadOwner(folders, locale, id, path);
	// Covers both a path that was not stored and a file that ReadOwner refused. ScanFor clears the
	// index first, so nothing of the first attempt remains.
	if (index->Find(id) == nullptr)
		index->ScanFor(folders, locale, id);
}

}	// namespace

// The null test comes first because a std::string cannot be made from a null pointer.
bool DesktopLaunch::IsDesktopApplication(const char* signature)
{
	return signature != nullptr && DesktopSignature::IsDesktopSignature(signature);
}

bool DesktopLaunch::StandsForEntry(const char* path)
{
	BNode node(path);
	BString signature;
	return node.InitCheck() == B_OK && node.ReadAttrString("BEOS:APP_SIG", &signature) == B_OK
		&& IsDesktopApplication(signature.String());
}

status_t DesktopLaunch::Find(const char* signature, Target* target, std::string* error)
{
	std::string id;
	if (signature == nullptr || DesktopSignature::ToDesktopID(signature, &id) != B_OK)
		return Fail(B_BAD_VALUE, "not the signature of a desktop entry", error);
	DesktopEntryIndex index;
	FindEntry(id, &index);
	return TargetOf(index, id, target, error);
}

// Unlike Find, this has no fallback to a listing: ReadOwner leaves the index empty when the file
// does not fit the ID, and TargetOf then reports B_ENTRY_NOT_FOUND.
status_t DesktopLaunch::FindAt(const std::string& id, const std::string& path, Target* target,
	std::string* error)
{
	DesktopEntryIndex index;
	index.ReadOwner(DesktopEntryIndex::Folders(), MessagesLocale::Current(), id, path);
	return TargetOf(index, id, target, error);
}

status_t DesktopLaunch::TargetOf(const DesktopEntryIndex& index, const std::string& id,
	Target* target, std::string* error)
{
	const DesktopEntry* found = index.Find(id);
	if (found == nullptr)
		return Fail(B_ENTRY_NOT_FOUND, "no usable desktop entry " + id + " is installed", error);
	// A copy, since found points into the index, which is a local of the callers and ends with
	// them. *target is left alone on failure.
	target->fEntry = std::make_shared<const DesktopEntry>(*found);
	return B_OK;
}

// The reference is good only as long as some Target still holds the entry.
const std::string& DesktopLaunch::Target::ID() const
{
	return fEntry != nullptr ? fEntry->ID() : kNoText;
}

const std::string& DesktopLaunch::Target::Path() const
{
	return fEntry != nullptr ? fEntry->Path() : kNoText;
}

status_t DesktopLaunch::FindForFile(const char* path, Target* target, std::string* error)
{
	BNode node(path);
	BString signature;
	if (node.InitCheck() != B_OK || node.ReadAttrString("BEOS:APP_SIG", &signature) != B_OK)
		return Fail(B_BAD_VALUE, std::string(path) + " stands for no desktop entry", error);
	return Find(signature.String(), target, error);
}

status_t DesktopLaunch::Start(const Target& target, const char* url, pid_t* child,
	std::string* error)
{
	// A Target that no lookup has filled holds a null entry.
	if (target.fEntry == nullptr || url == nullptr)
		return Fail(B_BAD_VALUE, "no desktop entry or no URL to open", error);
	return LaunchEntry(*target.fEntry, url, child, error);
}

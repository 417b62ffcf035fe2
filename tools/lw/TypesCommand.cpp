// lw types: lists, shows and edits the types of the user's type database.
#include <cstdio>
#include <cstring>
#include <string>

#include <Entry.h>
#include <Message.h>
#include <MimeType.h>
#include <Path.h>

#include "CommandRegistry.h"
#include "TerminalText.h"

namespace {

// Maps each action word to one or a few calls on the type database and turns their results into
// output and an exit status. Run handles list by itself, since it needs no type; for the other
// actions it opens the named type once and passes that BMimeType to the handler. Handlers print
// what they read to standard output and return the exit status. Database errors mostly go through
// Failed, which gives 1, while values that are malformed give 2.
const char* kUsage =
	"usage: lw types list [SUPERTYPE]\n"
	"       lw types show TYPE\n"
	"       lw types install TYPE\n"
	"       lw types delete TYPE\n"
	"       lw types set-description TYPE short|long TEXT\n"
	"       lw types get-description TYPE short|long\n"
	"       lw types set-preferred TYPE SIGNATURE|--none\n"
	"       lw types get-preferred TYPE\n"
	"       lw types set-hint TYPE PATH|--none\n"
	"       lw types set-supported TYPE [SUPPORTED...]\n"
	"\n"
	"Reads and changes the user's type database. Type names are compared\n"
	"without regard to case. Setting a value on a type that is not installed\n"
	"installs it; list, show and the get- forms need an installed type.\n"
	"Exits 0 on success, 1 when the database refused or lacks what was asked\n"
	"for, 2 when the arguments are wrong.\n";

int Usage()
{
	fputs(kUsage, stderr);
	return kExitUsage;
}

// Says why a call failed; notFound words B_ENTRY_NOT_FOUND for the call.
int Failed(const char* type, status_t status, const char* notFound = "not installed")
{
	// notFound replaces the text of B_ENTRY_NOT_FOUND only, so a caller may pass its wording
	// whatever the status is.
	const char* why = status_text(status);
	if (status == B_ENTRY_NOT_FOUND)
		why = notFound;
	else if (status == B_FILE_EXISTS)
		why = "already installed";
	fprintf(stderr, "lw types: %s: %s\n", TerminalText(type).c_str(), why);
	return kExitFailure;
}

// Sets mime to the type named on the command line; false (after saying
// why) when the name is not a valid type.
bool OpenType(const char* name, BMimeType* mime)
{
	if (mime->SetTo(name) == B_OK)
		return true;
	fprintf(stderr, "lw types: \"%s\" is not a valid type name (supertype/subtype)\n",
		TerminalText(name).c_str());
	return false;
}

// The word must match exactly, so "Long" is refused. *isLong is written in either case and means
// something only when the result is true.
bool ParseWhich(const char* which, bool* isLong)
{
	*isLong = strcmp(which, "long") == 0;
	if (*isLong || strcmp(which, "short") == 0)
		return true;
	fprintf(stderr, "lw types: say \"short\" or \"long\", not \"%s\"\n",
		TerminalText(which).c_str());
	return false;
}

void PrintStrings(const BMessage& message, const char* field, const char* indent)
{
	const char* text;
	// Stops at the first index that has no string, so a message without the field prints nothing.
	for (int32 i = 0; message.FindString(field, i, &text) == B_OK; i++)
		printf("%s%s\n", indent, TerminalText(text).c_str());
}

int List(int argc, char** argv)
{
	// argc counts only the words after "list" here: 0 lists everything, 1 names a supertype.
	if (argc > 1)
		return Usage();
	BMessage types;
	status_t status = argc == 0 ? BMimeType::GetInstalledTypes(&types)
		: BMimeType::GetInstalledTypes(argv[0], &types);
	if (status == B_BAD_VALUE) {
		fprintf(stderr, "lw types: \"%s\" is not a valid supertype\n",
			TerminalText(argv[0]).c_str());
		return kExitUsage;
	}
	if (status != B_OK)
		return Failed("the type database", status);
	PrintStrings(types, "types", "");
	return kExitSuccess;
}

// One line of "show": the value, or "(none)" when the database has none
// (value is then not read).
void PrintValue(const char* label, status_t status, const char* value)
{
	printf("%-24s%s\n", label, status == B_OK ? TerminalText(value).c_str() : "(none)");
}

int Show(BMimeType& mime)
{
	if (!mime.IsInstalled())
		return Failed(mime.Type(), B_ENTRY_NOT_FOUND);
	// One buffer serves the three texts below, so each must be printed before the next call
	// overwrites it.
	char text[B_MIME_TYPE_LENGTH];
	PrintValue("type:", B_OK, mime.Type());
	status_t status = mime.GetShortDescription(text);
	PrintValue("short description:", status, text);
	status = mime.GetLongDescription(text);
	PrintValue("long description:", status, text);
	status = mime.GetPreferredApp(text, B_OPEN);
	PrintValue("preferred application:", status, text);

	entry_ref hint;
	BPath hintPath;
	status = mime.GetAppHint(&hint);
	// status ends up as the first failure of the two steps, so a hint whose path cannot be made
	// also shows as "(none)".
	if (status == B_OK)
		status = hintPath.SetTo(&hint);
	PrintValue("app hint:", status, hintPath.Path());

	BMessage supported;
	// The status is not needed: when nothing was filled in, only the heading is printed.
	mime.GetSupportedTypes(&supported);
	printf("supported types:\n");
	PrintStrings(supported, "types", "  ");

	BMessage supporting;
	mime.GetSupportingApps(&supporting);
	// Both start at 0, so a count that is missing from the message prints as 0.
	int32 sub = 0;
	int32 super = 0;
	supporting.FindInt32("be:sub", &sub);
	supporting.FindInt32("be:super", &super);
	printf("supporting applications: (%d for the type, %d for its supertype)\n",
		(int)sub, (int)super);
	PrintStrings(supporting, "applications", "  ");
	return kExitSuccess;
}

int SetDescription(BMimeType& mime, const char* which, const char* text)
{
	bool isLong;
	if (!ParseWhich(which, &isLong))
		return kExitUsage;
	status_t status = isLong ? mime.SetLongDescription(text) : mime.SetShortDescription(text);
	// The limit includes the terminating null byte, hence "shorter than" in the message.
	if (status == B_BAD_VALUE) {
		fprintf(stderr, "lw types: a description must be shorter than %d bytes\n",
			(int)B_MIME_TYPE_LENGTH);
		return kExitUsage;
	}
	return status == B_OK ? kExitSuccess : Failed(mime.Type(), status);
}

int GetDescription(BMimeType& mime, const char* which)
{
	bool isLong;
	if (!ParseWhich(which, &isLong))
		return kExitUsage;
	char text[B_MIME_TYPE_LENGTH];
	status_t status = isLong ? mime.GetLongDescription(text) : mime.GetShortDescription(text);
	if (status != B_OK) {
		// A missing type and a missing description can give the same status, so IsInstalled
		// chooses the words. Only the message differs; the exit status is 1 either way.
		return Failed(mime.Type(), status,
			mime.IsInstalled() ? "has no such description" : "not installed");
	}
	printf("%s\n", TerminalText(text).c_str());
	return kExitSuccess;
}

int SetPreferred(BMimeType& mime, const char* signature)
{
	// A null signature stands for "no preferred application", so --none skips the validity check,
	// which is meant for real signatures.
	bool clear = strcmp(signature, "--none") == 0;
	if (!clear && !BMimeType::IsValid(signature)) {
		fprintf(stderr, "lw types: \"%s\" is not a valid signature\n",
			TerminalText(signature).c_str());
		return kExitUsage;
	}
	status_t status = mime.SetPreferredApp(clear ? nullptr : signature, B_OPEN);
	return status == B_OK ? kExitSuccess : Failed(mime.Type(), status);
}

int GetPreferred(BMimeType& mime)
{
	char signature[B_MIME_TYPE_LENGTH];
	status_t status = mime.GetPreferredApp(signature, B_OPEN);
	if (status != B_OK) {
		return Failed(mime.Type(), status,
			mime.IsInstalled() ? "has no preferred application" : "not installed");
	}
	printf("%s\n", TerminalText(signature).c_str());
	return kExitSuccess;
}

int SetHint(BMimeType& mime, const char* path)
{
	// Tested before the path is looked up, so a file that is really called --none has to be given
	// as ./--none.
	if (strcmp(path, "--none") == 0) {
		status_t status = mime.SetAppHint(nullptr);
		return status == B_OK ? kExitSuccess : Failed(mime.Type(), status);
	}
	// true follows symbolic links, so the hint names the file that a link points to and not the
	// link.
	BEntry entry(path, true);
	entry_ref ref;
	// A BEntry can stand for a name that does not exist yet, so getting a ref is not proof enough
	// that the file is there.
	if (!entry.Exists() || entry.GetRef(&ref) != B_OK) {
		fprintf(stderr, "lw types: %s: no such file\n", TerminalText(path).c_str());
		return kExitFailure;
	}
	status_t status = mime.SetAppHint(&ref);
	return status == B_OK ? kExitSuccess : Failed(mime.Type(), status);
}

int SetSupported(BMimeType& mime, int count, char** types)
{
	// Names go in unchecked and in the order given; SetSupportedTypes judges the list as a whole,
	// which is why the error below cannot say which name was wrong. Without any names an empty
	// message is passed.
	BMessage supported;
	for (int i = 0; i < count; i++)
		supported.AddString("types", types[i]);
	status_t status = mime.SetSupportedTypes(&supported);
	if (status == B_BAD_VALUE) {
		fprintf(stderr, "lw types: each supported type must be a valid type or supertype\n");
		return kExitUsage;
	}
	return status == B_OK ? kExitSuccess : Failed(mime.Type(), status);
}

int Run(int argc, char** argv)
{
	if (argc < 2)
		return Usage();
	std::string action = argv[1];
	if (action == "list")
		return List(argc - 2, argv + 2);
	if (argc < 3)
		return Usage();

	BMimeType mime;
	// Happens before the action is recognized, so an unknown action with a malformed type name
	// reports the type and not the usage.
	if (!OpenType(argv[2], &mime))
		return kExitUsage;
	// Not negative, since argc is at least 3 here. For "set-description TYPE short TEXT" argc is 6
	// and extra is 3 - 1 = 2: the words after TYPE, which rest points to.
	int extra = argc - 3;
	char** rest = argv + 3;
	// An action matches only together with its exact number of words, so one too many or too few
	// falls through to the usage text at the end.
	if (action == "show" && extra == 0)
		return Show(mime);
	if (action == "install" && extra == 0) {
		status_t status = mime.Install();
		return status == B_OK ? kExitSuccess : Failed(mime.Type(), status);
	}
	if (action == "delete" && extra == 0) {
		status_t status = mime.Delete();
		return status == B_OK ? kExitSuccess : Failed(mime.Type(), status);
	}
	if (action == "set-description" && extra == 2)
		return SetDescription(mime, rest[0], rest[1]);
	if (action == "get-description" && extra == 1)
		return GetDescription(mime, rest[0]);
	if (action == "set-preferred" && extra == 1)
		return SetPreferred(mime, rest[0]);
	if (action == "get-preferred" && extra == 0)
		return GetPreferred(mime);
	if (action == "set-hint" && extra == 1)
		return SetHint(mime, rest[0]);
	// The one action here that takes any number of words, none included.
	if (action == "set-supported")
		return SetSupported(mime, extra, rest);
	return Usage();
}

const CommandRegistration kRegistration(
	{"types", "list, show and edit the types of the type database", kUsage, Run});

}	// namespace

// lw register, lw unregister: make an executable known as an application
// (AppRegistration: its identity written as attributes of the file, which
// indexes them for queries, and its signature registered in the type
// database) and take that back again.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <AppRegistration.h>
#include <Entry.h>
#include <IconPixels.h>
#include <MimeType.h>
#include <Node.h>
#include <Path.h>
#include <PngReader.h>

#include "CommandRegistry.h"
#include "TerminalText.h"

namespace {

const char* kRegisterUsage =
	"usage: lw register EXECUTABLE [--signature SIGNATURE] [--supports TYPE]...\n"
	"                   [--icon PNG]...\n"
	"\n"
	"Reads the executable's resources (signature, launch flags, version, icons,\n"
	"supported types), with the options in place of what they name, writes them\n"
	"as attributes of the file and registers the signature in the type\n"
	"database: installed, with its supported types and icons, and the\n"
	"executable as its app hint. Any --supports replaces the supported types\n"
	"of the resources; an --icon PNG of 16x16 or 32x32 pixels replaces the icon\n"
	"of that size (pixels less than half opaque become transparent, the others\n"
	"the nearest colour of the palette). Exits 0 when registered, 1 when\n"
	"something could not be read or written, 2 when the arguments are wrong.\n";

const char* kUnregisterUsage =
	"usage: lw unregister EXECUTABLE\n"
	"\n"
	"Removes the application attributes that lw register wrote, and the\n"
	"signature's registration in the type database when its app hint is this\n"
	"executable (another copy that was registered later keeps its own).\n"
	"Exits 0 when done, 1 when the file is not registered or cannot be changed,\n"
	"2 when the arguments are wrong.\n";

int Fail(const char* command, const char* path, const char* what)
{
	fprintf(stderr, "lw %s: %s: %s\n", command, TerminalText(path).c_str(), what);
	return kExitFailure;
}

// Reads a PNG icon into palette indexes: *bits becomes the mini or the
// large icon by the picture's size. B_BAD_VALUE for another size.
status_t ReadPngIcon(const char* path, AppIdentity* identity)
{
	Framebuffer pixels;
	status_t status = PngReader::Read(path, &pixels);
	if (status != B_OK)
		return B_BAD_DATA;
	int32 size = pixels.Width();
	if (pixels.Height() != size || (size != B_MINI_ICON && size != B_LARGE_ICON))
		return B_BAD_VALUE;
	std::vector<uint8> indexes = icon_from_pixels(pixels, size);
	std::vector<char>& bits = size == B_MINI_ICON ? identity->miniIcon : identity->largeIcon;
	bits.assign(indexes.begin(), indexes.end());
	return B_OK;
}

// Parses the options after EXECUTABLE into identity and the icon files;
// false on bad ones.
bool ParseOptions(int argc, char** argv, AppIdentity* identity, std::vector<const char*>* icons)
{
	for (int i = 0; i < argc; i += 2) {
		if (i + 1 >= argc)
			return false;
		if (strcmp(argv[i], "--signature") == 0)
			identity->signature = argv[i + 1];
		else if (strcmp(argv[i], "--supports") == 0)
			identity->supported.push_back(argv[i + 1]);
		else if (strcmp(argv[i], "--icon") == 0)
			icons->push_back(argv[i + 1]);
		else
			return false;
	}
	return true;
}

// Opens the executable as a node and a ref; false (after saying why) when
// it is not a file.
bool OpenExecutable(const char* command, const char* path, BNode* node, entry_ref* ref)
{
	BEntry entry(path, true);
	if (!entry.IsFile() || entry.GetRef(ref) != B_OK) {
		Fail(command, path, "no such file");
		return false;
	}
	status_t status = node->SetTo(path);
	if (status != B_OK) {
		Fail(command, path, status_text(status));
		return false;
	}
	return true;
}

int Register(int argc, char** argv)
{
	if (argc < 2 || argv[1][0] == '-') {
		fputs(kRegisterUsage, stderr);
		return kExitUsage;
	}
	const char* path = argv[1];
	AppIdentity identity;
	std::vector<const char*> icons;
	if (!ParseOptions(argc - 2, argv + 2, &identity, &icons)) {
		fputs(kRegisterUsage, stderr);
		return kExitUsage;
	}
	for (const char* icon : icons) {
		status_t status = ReadPngIcon(icon, &identity);
		if (status == B_BAD_VALUE) {
			fprintf(stderr, "lw register: %s: an icon must be 16x16 or 32x32 pixels\n",
				TerminalText(icon).c_str());
			return kExitUsage;
		}
		if (status != B_OK)
			return Fail("register", icon, "cannot be read as a PNG picture");
	}
	if (!BEntry(path, true).IsFile())
		return Fail("register", path, "no such file");
	// Any --supports replaces the resources' supported types as a whole.
	identity.FillFrom(AppIdentity::FromResources(path));
	if (identity.signature.empty())
		return Fail("register", path, "has no signature in its resources; give --signature");
	if (!BMimeType::IsValid(identity.signature.c_str())) {
		fprintf(stderr, "lw register: \"%s\" is not a valid signature\n",
			TerminalText(identity.signature).c_str());
		return kExitUsage;
	}
	for (const std::string& type : identity.supported) {
		if (!AppRegistration::IsSupportedName(type)) {
			fprintf(stderr, "lw register: \"%s\" is not a valid type\n",
				TerminalText(type).c_str());
			return kExitUsage;
		}
	}

	status_t status = AppRegistration::Register(path, identity);
	if (status != B_OK)
		return Fail("register", path, status_text(status));
	printf("registered %s (%zu supported types)\n", TerminalText(identity.signature).c_str(),
		identity.supported.size());
	return kExitSuccess;
}

int Unregister(int argc, char** argv)
{
	if (argc != 2) {
		fputs(kUnregisterUsage, stderr);
		return kExitUsage;
	}
	const char* path = argv[1];
	BNode node;
	entry_ref executable;
	if (!OpenExecutable("unregister", path, &node, &executable))
		return kExitFailure;
	BString signature;
	if (node.ReadAttrString("BEOS:APP_SIG", &signature) != B_OK)
		return Fail("unregister", path, "is not registered (it has no BEOS:APP_SIG)");

	for (const char* attribute : AppRegistration::Attributes()) {
		status_t status = node.RemoveAttr(attribute);
		if (status != B_OK && status != B_ENTRY_NOT_FOUND)
			return Fail("unregister", path, status_text(status));
	}
	BMimeType application(signature.String());
	entry_ref hint;
	if (application.GetAppHint(&hint) != B_OK) {
		printf("removed the attributes; %s has no registration to take back\n",
			TerminalText(signature.String()).c_str());
		return kExitSuccess;
	}
	if (hint != executable) {
		printf("removed the attributes; %s stays registered for another executable\n",
			TerminalText(signature.String()).c_str());
		return kExitSuccess;
	}
	status_t status = application.Delete();
	if (status != B_OK)
		return Fail("unregister", signature.String(), status_text(status));
	printf("unregistered %s\n", TerminalText(signature.String()).c_str());
	return kExitSuccess;
}

// Both run in the helper lw-register, since icons come as PNG files and lw
// links no PNG library; lw lists them (HelperCommands.cpp).
const CommandRegistration kRegister({"register", nullptr, kRegisterUsage, Register});
const CommandRegistration kUnregister({"unregister", nullptr, kUnregisterUsage, Unregister});

}	// namespace

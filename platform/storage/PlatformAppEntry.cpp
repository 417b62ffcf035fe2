// PlatformAppEntry: see private/PlatformAppEntry.h.
#include "PlatformAppEntry.h"

#include <strings.h>

#include "AtomicFileWriter.h"
#include "DesktopExec.h"
#include "KeyFile.h"
#include "MimeType.h"
#include "PathText.h"
#include "PercentEncoding.h"
#include "StandardFolders.h"
#include "StorageCalls.h"

// Writes a desktop entry for an application into the applications folder under the data folder,
// and maps between signatures and desktop IDs. DesktopID builds the file name from the signature;
// SignatureOf undoes it and accepts only what DesktopID would produce. Write makes the folder,
// builds the text and replaces an existing file only when the signature stored under this key
// shows that it belongs to the same application.
const char PlatformAppEntry::kSignatureKey[] = "X-Linkwright-Signature";

namespace {

const char kPrefix[] = "linkwright-platform-";
const char kSuffix[] = ".desktop";
const char kGroup[] = "Desktop Entry";
const size_t kPrefixLength = sizeof(kPrefix) - 1;
const size_t kSuffixLength = sizeof(kSuffix) - 1;

// Capitals are not listed because DesktopID lowers the signature first. A "/" is escaped, so the
// ID stays a single file name.
bool IsKept(unsigned char c)
{
	return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

std::string Lowered(const std::string& text)
{
	std::string lowered = text;
	for (char& c : lowered) {
		if (c >= 'A' && c <= 'Z')
			c = c - 'A' + 'a';
	}
	return lowered;
}

status_t ApplicationsFolder(std::string* folder)
{
	status_t status = StandardFolders::Locate(StandardFolder::kData, folder);
	if (status == B_OK)
		*folder = PathText::Join(PathText::Clean(*folder, false), "applications");
	return status;
}

// The name as one line of text: other control characters become blanks,
// and an application without a name is called by its signature.
std::string NameOf(const PlatformAppEntry::Application& application)
{
	std::string name = application.name.empty() ? application.signature : application.name;
	for (char& c : name) {
		// The cast matters where char is signed: the bytes of UTF-8 text from 0x80 up would be
		// negative there and turn into blanks.
		if ((unsigned char)c < 0x20 || c == 0x7f)
			c = ' ';
	}
	return name;
}

bool IsOurs(const std::string& text, const std::string& signature)
{
	KeyFile file;
	file.SetTo(text, {kGroup});
	std::string named;
	// Case is ignored because DesktopID gives signatures that differ only in ASCII case the same
	// file.
	return file.GetString(kGroup, PlatformAppEntry::kSignatureKey, &named) == B_OK
		&& strcasecmp(named.c_str(), signature.c_str()) == 0;
}

}	// namespace

std::string PlatformAppEntry::DesktopID(const std::string& signature)
{
	return kPrefix + PercentEncoding::Encode(Lowered(signature), IsKept) + kSuffix;
}

status_t PlatformAppEntry::SignatureOf(const std::string& id, std::string* signature)
{
	// At least one character must lie between prefix and suffix, which also keeps the length
	// subtracted below from wrapping.
	if (id.size() <= kPrefixLength + kSuffixLength || id.compare(0, kPrefixLength, kPrefix) != 0
		|| id.compare(id.size() - kSuffixLength, kSuffixLength, kSuffix) != 0)
		return B_BAD_VALUE;
	std::string decoded;
	std::string_view escaped(id.data() + kPrefixLength, id.size() - kPrefixLength - kSuffixLength);
	// Building the ID again refuses other spellings: "%2f" decodes to the same slash as "%2F", but
	// only the second is what Encode writes.
	if (PercentEncoding::Decode(escaped, &decoded) != B_OK || !BMimeType::IsValid(decoded.c_str())
		|| DesktopID(decoded) != id)
		return B_BAD_VALUE;
	*signature = std::move(decoded);
	return B_OK;
}

status_t PlatformAppEntry::PathOf(const std::string& id, std::string* path)
{
	std::string folder;
	status_t status = ApplicationsFolder(&folder);
	if (status == B_OK)
		*path = PathText::Join(folder, id);
	return status;
}

std::string PlatformAppEntry::Text(const Application& application)
{
	std::string schemes;
	// Each scheme ends with a semicolon: http and mailto give
	// "x-scheme-handler/http;x-scheme-handler/mailto;".
	for (const std::string& scheme : application.schemes)
		schemes += "x-scheme-handler/" + scheme + ";";
	return std::string("[") + kGroup + "]\n"
		"Type=Application\n"
		"Name=" + KeyFile::Escape(NameOf(application)) + "\n"
		"NoDisplay=true\n"
		"Exec=" + KeyFile::Escape(DesktopExec::QuoteProgram(application.executable)) + " %u\n"
		"MimeType=" + schemes + "\n"
		+ kSignatureKey + "=" + application.signature + "\n";
}

status_t PlatformAppEntry::Write(const Application& application)
{
	std::string folder;
	status_t status = ApplicationsFolder(&folder);
	if (status == B_OK)
		status = StandardFolders::Make(folder, storage_calls().mkdir);
	if (status != B_OK)
		return status;
	bool taken = false;
	std::string text = Text(application);
	status = AtomicFileWriter::Update(PathText::Join(folder, DesktopID(application.signature)),
		[&](const std::optional<std::string>& current) {
			// An entry that is not this application's is handed back as it was, and taken carries
			// that out to the result. A missing file counts as free and gets the new text.
			taken = current && !IsOurs(*current, application.signature);
			return taken ? current : std::optional<std::string>(text);
		});
	// An error of the update itself comes before B_FILE_EXISTS.
	return status == B_OK && taken ? (status_t)B_FILE_EXISTS : status;
}

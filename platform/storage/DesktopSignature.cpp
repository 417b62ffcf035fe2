// DesktopSignature: see private/DesktopSignature.h.
#include "DesktopSignature.h"

#include <cstring>
#include <strings.h>

#include "Mime.h"
#include "PercentEncoding.h"
#include "String.h"

// Maps desktop IDs to application signatures and back: the ID without .desktop is percent-encoded
// behind a fixed prefix, so org.example.App.desktop becomes
// application/x-vnd.desktop.org.example.App. ToDesktopID checks its result by encoding it again
// with FromDesktopID.
const char DesktopSignature::kPrefix[] = "application/x-vnd.desktop.";

namespace {

const char kSuffix[] = ".desktop";
const size_t kPrefixLength = sizeof(DesktopSignature::kPrefix) - 1;
const size_t kSuffixLength = sizeof(kSuffix) - 1;

// % is not in the set, so it is escaped itself and decoding stays unambiguous.
bool IsKept(unsigned char c)
{
	if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
		return true;
	return c != '\0' && strchr("!#$&'*+-.^_`{|}~", c) != nullptr;
}

}	// namespace

status_t DesktopSignature::FromDesktopID(const std::string& id, std::string* signature)
{
	// The <= refuses a bare .desktop, which would leave nothing behind the prefix.
	if (id.size() <= kSuffixLength || id.compare(id.size() - kSuffixLength, kSuffixLength, kSuffix) != 0)
		return B_BAD_VALUE;
	if (id.find('/') != std::string::npos || id.find('\0') != std::string::npos)
		return B_BAD_VALUE;
	std::string result = kPrefix
		+ PercentEncoding::Encode(std::string_view(id).substr(0, id.size() - kSuffixLength), IsKept);
	// The >= keeps room for a terminating NUL within B_MIME_TYPE_LENGTH.
	if (result.size() >= (size_t)B_MIME_TYPE_LENGTH)
		return B_NAME_TOO_LONG;
	*signature = std::move(result);
	return B_OK;
}

status_t DesktopSignature::ToDesktopID(const std::string& signature, std::string* id)
{
	if (!IsDesktopSignature(signature))
		return B_BAD_VALUE;
	std::string result;
	if (PercentEncoding::Decode(std::string_view(signature).substr(kPrefixLength), &result) != B_OK)
		return B_BAD_VALUE;
	result += kSuffix;
	// Only what FromDesktopID makes: no escape of a kept byte, no byte
	// that needed one, no '/' or NUL.
	std::string again;
	// %41 decodes to A, which encodes as A and not %41, so it is refused. Case is ignored, as the
	// prefix may come in any case.
	if (FromDesktopID(result, &again) != B_OK || strcasecmp(again.c_str(), signature.c_str()) != 0)
		return B_BAD_VALUE;
	*id = std::move(result);
	return B_OK;
}

bool DesktopSignature::IsDesktopSignature(const std::string& signature)
{
	return signature.size() > kPrefixLength
		&& strncasecmp(signature.c_str(), kPrefix, kPrefixLength) == 0;
}

std::string DesktopSignature::CollisionKey(const std::string& signature)
{
	BString key(signature.c_str());
	return key.ToLower().String();
}

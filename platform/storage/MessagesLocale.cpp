// MessagesLocale: see private/MessagesLocale.h.
#include "MessagesLocale.h"

#include <cstdlib>

namespace {

// An empty variable counts as unset, so an empty LC_ALL lets Current() go on to LC_MESSAGES.
const char* Variable(const char* name)
{
	const char* value = getenv(name);
	return value != nullptr && *value != '\0' ? value : nullptr;
}

}	// namespace

MessagesLocale MessagesLocale::Current()
{
	for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
		if (const char* value = Variable(variable))
			return MessagesLocale(value);
	}
	return MessagesLocale("");
}

MessagesLocale::MessagesLocale(const std::string& name)
	: fName(name)
{
	std::string plain = WithoutEncoding(name);
	size_t at = plain.find('@');
	std::string modifier = at == std::string::npos ? "" : plain.substr(at);
	// Without an '@', at is npos and substr() keeps the whole string; a missing underscore works
	// the same way below.
	std::string base = plain.substr(0, at);
	size_t underscore = base.find('_');
	std::string lang = base.substr(0, underscore);
	// Leaves fCandidates empty; "C.UTF-8" ends here too, as its encoding is already gone.
	if (lang.empty() || lang == "C" || lang == "POSIX")
		return;
	// Most specific first: "de_DE.UTF-8@euro" yields de_DE@euro, de_DE, de@euro, de.
	if (underscore != std::string::npos) {
		if (!modifier.empty())
			fCandidates.push_back(base + modifier);
		fCandidates.push_back(base);
	}
	if (!modifier.empty())
		fCandidates.push_back(lang + modifier);
	fCandidates.push_back(lang);
}

std::string MessagesLocale::WithoutEncoding(const std::string& locale)
{
	size_t dot = locale.find('.');
	if (dot == std::string::npos)
		return locale;
	// The modifier follows the encoding and must survive the cut: "de_DE.UTF-8@euro" becomes
	// "de_DE@euro".
	size_t at = locale.find('@', dot);
	return locale.substr(0, dot) + (at == std::string::npos ? "" : locale.substr(at));
}

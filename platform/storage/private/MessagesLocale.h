// MessagesLocale: the locale that translated texts are chosen by, and the
// order in which a localized key is tried. The name comes from LC_ALL, else
// LC_MESSAGES, else LANG (an empty variable counts as unset); its form is
// lang_COUNTRY.ENCODING@MODIFIER, every part but lang optional. LANGUAGE is
// not read: desktop entries are matched by the one locale, as their format
// describes.
#pragma once

#include <string>
#include <vector>

class MessagesLocale {
public:
	// The locale of this process's environment.
	static MessagesLocale Current();

	explicit MessagesLocale(const std::string& name);

	const std::string& Name() const { return fName; }
	// The locale suffixes to try, most specific first: lang_COUNTRY@MODIFIER,
	// lang_COUNTRY, lang@MODIFIER, lang (those the name has); the encoding
	// never counts. Empty for C and POSIX, whose texts are the plain keys.
	const std::vector<std::string>& Candidates() const { return fCandidates; }

	// A locale suffix as written in a file, without its encoding
	// ("sr_RS.UTF-8@latin" gives "sr_RS@latin").
	static std::string WithoutEncoding(const std::string& locale);

private:
	std::string fName;
	std::vector<std::string> fCandidates;
};

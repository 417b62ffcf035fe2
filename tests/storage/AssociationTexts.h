// A user's mimeapps.list as the desktop's tools and hand edits leave it:
// comments, a blank line, three groups, and the key x-scheme-handler/http
// in each of them. Its line in [Default Applications] is the test's to give
// ("" for none), so that an expected text shows the one line that changes.
#pragma once

#include <string>

namespace storagetest {

inline std::string UsualFile(const std::string& defaultLine)
{
	return "# Written by hand\n"
		"[Added Associations]\n"
		"x-scheme-handler/http=a.desktop;c.desktop;\n"
		"\n"
		"[Default Applications]\n"
		"# my browser\n"
		"text/html=a.desktop\n"
		+ defaultLine +
		"x-scheme-handler/https=a.desktop\n"
		"\n"
		"[Removed Associations]\n"
		"x-scheme-handler/http=d.desktop;\n";
}

}	// namespace storagetest

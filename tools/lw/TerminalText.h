// TerminalText: the one way lw prints text that it did not write itself
// (arguments, file and attribute names, values read from files and from the
// type database). Such text may carry terminal escape sequences, or a
// newline or tab that would split a line or a field of lw's output, so
// every message and listing passes it through here.
#pragma once

#include <string>
#include <string_view>

// The text with C-style escapes for every byte that a terminal could act
// on: \a \b \t \n \v \f \r and \e for those control characters, \xNN (two
// lower-case hex digits) for the other control characters (C0, DEL and the
// C1 controls U+0080 to U+009F, byte by byte) and for each byte that is not
// part of well-formed UTF-8, and \\ for a backslash, so that the escaping
// can be undone. Printable ASCII and other UTF-8 characters stay as they are.
std::string TerminalText(std::string_view text);

// DesktopSignature: the application signature of a desktop entry, made from
// its desktop file ID so that the type database can name the entry as an
// application, and the ID back from the signature.
//
//     signature = "application/x-vnd.desktop." + escaped(ID without ".desktop")
//
// The escaping keeps every byte that a type name may hold (letters, digits
// and ! # $ & ' * + - . ^ _ ` { | } ~) as it is and writes every other
// byte, and '%' itself, as '%' and two upper-case hexadecimal digits
// ("my app.desktop" gives "application/x-vnd.desktop.my%20app"). So a
// signature reads like its ID, and the mapping is exact both ways.
//
// Letters keep their case. Type names compare without regard to ASCII case
// and desktop IDs with it, so two IDs that differ only in the case of their
// letters give signatures that the database takes as one; an escape never
// stands for a letter, so that is the only way two signatures can meet.
// Whoever joins entries to the database keeps the first by lookup order
// and reports the other (CollisionKey tells them apart).
#pragma once

#include <string>

#include "SupportDefs.h"

class DesktopSignature {
public:
	static const char kPrefix[];

	// B_BAD_VALUE for an ID that does not end in ".desktop" with something
	// before it, or holds a '/' or a NUL; B_NAME_TOO_LONG when the signature
	// would not fit a type name (B_MIME_TYPE_LENGTH with its NUL).
	static status_t FromDesktopID(const std::string& id, std::string* signature);
	// The ID of a signature made by FromDesktopID. The prefix and the
	// hexadecimal digits are read in either case; B_BAD_VALUE for any text
	// that FromDesktopID does not make, up to case.
	static status_t ToDesktopID(const std::string& signature, std::string* id);
	// True when the signature has the prefix (in any case).
	static bool IsDesktopSignature(const std::string& signature);
	// Equal for two signatures exactly when the type database takes them
	// as one name: the signature with ASCII letters lower-cased.
	static std::string CollisionKey(const std::string& signature);
};

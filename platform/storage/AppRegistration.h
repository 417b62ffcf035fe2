// AppRegistration: making an executable known as an application.
//
// An application's identity (signature, launch flags, version, icons,
// supported types) comes from its resources or from whoever registers it.
// Registration writes it as attributes of the executable, which the volume's
// index takes in, then registers the signature in the type database:
// installed, with its supported types and icons, and the executable as its
// app hint. It is all or nothing: the database changes are one transaction,
// made only once every attribute is written, and a failure at any step puts
// the attributes back as they were. Only a process killed between the two
// can leave attributes without their database rows; no reader takes those
// for an application, and the next registration completes them.
#pragma once

#include <string>
#include <vector>

#include "SupportDefs.h"

struct AppIdentity {
	std::string signature;
	std::vector<char> flags;		// BEOS:APP_FLAGS: a uint32
	std::vector<char> version;		// BEOS:APP_VERSION: version_info records
	std::vector<char> miniIcon;		// B_MINI_ICON x B_MINI_ICON palette indexes
	std::vector<char> largeIcon;	// B_LARGE_ICON x B_LARGE_ICON
	// Types, or bare supertypes standing for all of their types.
	std::vector<std::string> supported;

	// The identity in the resources of the executable at path; a file
	// without resources (a script) gives an empty one.
	static AppIdentity FromResources(const char* path);
	// Takes from other what this identity lacks; the supported types count
	// as one part, so a list of this identity replaces other's as a whole.
	void FillFrom(const AppIdentity& other);
};

class AppRegistration {
public:
	// Registers the executable (a file) at path under identity.
	// B_BAD_VALUE for an invalid signature or supported type, or a part of
	// the wrong size; the status of the first failing step otherwise.
	static status_t Register(const char* path, const AppIdentity& identity);

	// A type, or a bare supertype (for all of its types).
	static bool IsSupportedName(const std::string& type);
	// Every attribute that registration writes.
	static const std::vector<const char*>& Attributes();
};

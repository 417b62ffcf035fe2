// DesktopEntry: what the platform needs of one desktop entry file: the keys
// of its [Desktop Entry] group that opening URLs and naming the application
// use, and the verdict on whether it can open URLs, with the reason when it
// cannot.
//
// An entry is usable when its Type is Application, it is not Hidden, its
// TryExec (if any) and its Exec program are found, and its Exec is valid
// and takes URLs (%u, %U) or local files (%f, %F: then it is offered for
// file: alone). NoDisplay, OnlyShowIn, NotShowIn and DBusActivatable are
// about menus and activation: they are kept but never make an entry
// unusable. The schemes are those of its x-scheme-handler/<scheme> types,
// lower-cased, each once, in the order written; its other types are not
// kept.
#pragma once

#include <string>
#include <vector>

#include "DesktopExec.h"
#include "SupportDefs.h"

class KeyFile;
class MessagesLocale;

class DesktopEntry {
public:
	// Reads the file at path; never fails as a call: a file that cannot be
	// read is an unusable entry whose Reason() says why.
	void Load(const std::string& path, const std::string& id, const MessagesLocale& locale);
	// The same from the file's text, for entries made in memory.
	void SetTo(const std::string& text, const std::string& path, const std::string& id,
		const MessagesLocale& locale);

	const std::string& ID() const { return fID; }
	const std::string& Path() const { return fPath; }

	bool IsUsable() const { return fReason.empty(); }
	// Why the entry is not usable; "" when it is.
	const std::string& Reason() const { return fReason; }
	// What is wrong in a usable entry without making it unusable: skipped
	// schemes, malformed keys read as unset, lines of the file skipped.
	const std::vector<std::string>& Notes() const { return fNotes; }

	// The localized Name.
	const std::string& Name() const { return fName; }
	const std::string& Icon() const { return fIcon; }
	const DesktopExec& Exec() const { return fExec; }
	// The program that Exec names, as found on disk.
	const std::string& ProgramPath() const { return fProgramPath; }
	// Path=, the working folder of a launch ("" for none).
	const std::string& WorkingFolder() const { return fWorkingFolder; }
	bool Terminal() const { return fTerminal; }
	bool NoDisplay() const { return fNoDisplay; }
	bool DBusActivatable() const { return fDBusActivatable; }
	const std::vector<std::string>& OnlyShowIn() const { return fOnlyShowIn; }
	const std::vector<std::string>& NotShowIn() const { return fNotShowIn; }
	// The signature of the application known only to the platform that the
	// entry stands for (PlatformAppEntry); "" for every other entry.
	const std::string& PlatformSignature() const { return fPlatformSignature; }

	// The schemes the entry declares, and those it may be offered for: all
	// of them when it takes URLs, "file" alone when it takes only files,
	// none when it is not usable.
	const std::vector<std::string>& DeclaredSchemes() const { return fDeclaredSchemes; }
	std::vector<std::string> Schemes() const;
	bool HandlesScheme(const std::string& scheme) const;
	// Whether the entry can open URLs of a scheme, declared or not (as an
	// association file may add it): usable, and taking URLs, or local files
	// for "file".
	bool TakesScheme(const std::string& scheme) const;

	// True for a scheme as URLs write it: a letter, then letters, digits,
	// '+', '-' and '.'.
	static bool IsValidScheme(const std::string& scheme);

private:
	void Read(const KeyFile& file, const MessagesLocale& locale);
	std::string Judge(const KeyFile& file);
	void ReadSchemes(const KeyFile& file);
	bool ReadBoolean(const KeyFile& file, const char* key);
	void ReadString(const KeyFile& file, const char* key, std::string* value);
	void ReadList(const KeyFile& file, const char* key, std::vector<std::string>* values);
	void Clear(const std::string& path, const std::string& id);

	std::string fID;
	std::string fPath;
	std::string fReason;
	std::vector<std::string> fNotes;
	std::string fName;
	std::string fIcon;
	DesktopExec fExec;
	std::string fProgramPath;
	std::string fWorkingFolder;
	bool fHidden = false;
	bool fTerminal = false;
	bool fNoDisplay = false;
	bool fDBusActivatable = false;
	std::vector<std::string> fOnlyShowIn;
	std::vector<std::string> fNotShowIn;
	std::string fPlatformSignature;
	std::vector<std::string> fDeclaredSchemes;
};

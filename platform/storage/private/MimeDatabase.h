// MimeDatabase: the user's type database, its schema and every statement
// run on it, offered as typed operations to BMimeType, the watcher and
// registration; no SQL of the type database lives anywhere else.
//
// Every process of the user shares one file, types.sqlite in the linkwright
// folder of the XDG data home, through an SqliteConnection (WAL, busy
// timeout, retry). Each process writes through one shared connection
// (Shared), under a lock; the watcher thread reads through one of its own.
// On a looper's thread the reads of one message through the shared
// connection are one read transaction (SqliteConnection, ReadSpan).
//
// The operations run inside a transaction (Shared or Transact). Each change
// writes its journal row in the transaction of the change, so a call that
// fails writes none; rows get increasing ids in commit order because
// writers are serialised by BEGIN IMMEDIATE. Watchers record how far they
// have read in the table journal_readers, so pruning never takes a row a
// live watcher still needs.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "EntryRef.h"
#include "Mime.h"
#include "SqliteConnection.h"
#include "String.h"

class MimeDatabase {
public:
	// An installed type: its row and its name as first spelled, the
	// spelling its journal rows carry.
	struct InstalledType {
		int64 id;
		BString name;
	};

	enum Description {
		kShortDescription,
		kLongDescription,
	};

	// An application of the desktop's own (source "desktop"): the desktop
	// entry it stands for, the file of the platform's own that the
	// program's query finds it by, and what that file's icons were made
	// from (DesktopIcons). Its types are URL types, in the order given.
	struct DesktopApplication {
		int64 id;
		std::string signature;
		std::string desktopID;
		std::string entryPath;
		std::string fileName;
		std::string icons;
		std::vector<std::string> types;
	};

	// One row of the change journal.
	struct Change {
		int64 id;
		int32 which;
		std::string type;
		std::string extraType;
		bool hasExtraType;
	};

	MimeDatabase();
	~MimeDatabase();
	MimeDatabase(const MimeDatabase&) = delete;
	MimeDatabase& operator=(const MimeDatabase&) = delete;

	// Opens (creating the folder and the schema when missing) the file at
	// path. A file that is not a database is left as it is: B_BAD_DATA.
	// Where nothing can be written, a database that has its schema opens
	// read-only (see SqliteConnection::Open): reads work, and every write
	// answers why, B_DEVICE_FULL for a full disk.
	status_t Open(const std::string& path);
	void Close();
	bool IsOpen() const;
	bool IsReadOnly() const;
	const std::string& Path() const;

	// Runs body in a transaction; see SqliteConnection::Transact.
	status_t Transact(bool write, const std::function<status_t()>& body);
	// Folds the log into the file; see SqliteConnection::Checkpoint.
	status_t Checkpoint();

	// Types. B_ENTRY_NOT_FOUND for a type that is not installed;
	// EnsureType installs it (journalling B_MIME_TYPE_CREATED).
	status_t FindType(const char* type, InstalledType* found);
	status_t EnsureType(const char* type, InstalledType* found, bool* created = nullptr);
	status_t DeleteType(const InstalledType& type);

	// The values of a type. A getter answers B_ENTRY_NOT_FOUND when the
	// type has no such value; a setter given null (or nothing) clears it.
	// Each setter journals its change bit under the type's spelling.
	status_t GetDescription(const InstalledType& type, Description which, std::string* text);
	status_t SetDescription(const InstalledType& type, Description which, const char* text);
	status_t GetPreferredApp(const InstalledType& type, app_verb verb, std::string* signature);
	status_t SetPreferredApp(const InstalledType& type, app_verb verb, const char* signature);
	// Journals B_PREFERRED_APP_CHANGED without a change: a choice that
	// could not be published still tells watchers to look again.
	status_t JournalPreferredApp(const InstalledType& type);
	// The installed types whose preferred application is the signature.
	status_t GetTypesPreferring(const char* signature, app_verb verb,
		std::vector<std::string>* types);
	// The stored ref, and the path it had when it was set.
	status_t GetAppHint(const InstalledType& type, entry_ref* ref, std::string* path);
	status_t SetAppHint(const InstalledType& type, const entry_ref* ref, const char* path);
	// size * size palette indexes, rows unpadded; B_BAD_DATA for a stored
	// icon of another size.
	status_t GetIcon(const InstalledType& type, icon_size size, std::vector<uint8>* bits);
	status_t SetIcon(const InstalledType& type, icon_size size, const std::vector<uint8>* bits);
	// The icon of the first of the types (installed or not) that has one
	// of that size, in one statement; B_ENTRY_NOT_FOUND when none has.
	status_t GetFirstIcon(const std::vector<std::string>& types, icon_size size,
		std::vector<uint8>* bits);
	// The types an application type declared, in the order declared.
	status_t GetSupportedTypes(const InstalledType& type, std::vector<std::string>* types);
	status_t SetSupportedTypes(const InstalledType& type, const std::vector<std::string>& types);

	// The applications of every source that declared the type itself, and
	// those that declared only its supertype, each in order of registration.
	status_t GetSupportingApps(const char* type, const char* supertype,
		std::vector<std::string>* full, std::vector<std::string>* superOnly);
	// Every installed type, or those of one supertype (null: all), in order
	// of installation; the supertypes as the first type of each spelled them.
	status_t GetInstalledTypes(const char* supertype, std::vector<std::string>* names);
	status_t GetInstalledSupertypes(std::vector<std::string>* names);

	// The desktop's applications, by desktop ID. Adding, removing and
	// changing the types of one journal B_SUPPORTED_TYPES_CHANGED under its
	// signature; SetDesktopFile records its entry, file and icons, and
	// journals B_ICON_CHANGED only when told the icons changed.
	status_t GetDesktopApplications(std::vector<DesktopApplication>* applications);
	status_t AddDesktopApplication(const DesktopApplication& application);
	status_t RemoveDesktopApplication(const DesktopApplication& application);
	status_t SetDesktopSupportedTypes(const DesktopApplication& application);
	status_t SetDesktopFile(const DesktopApplication& application, bool iconsChanged);
	// The entry path of the desktop application of this desktop ID alone;
	// B_ENTRY_NOT_FOUND when there is none.
	status_t GetDesktopEntryPath(const std::string& desktopID, std::string* path);
	// A named value of the desktop's state as last read (DesktopSync); ""
	// when there is none. Not journalled: no program watches it.
	status_t GetDesktopState(const char* name, std::string* value);
	status_t SetDesktopState(const char* name, const std::string& value);
	// The user's choice for each URL scheme as this database last
	// published or read it in the association files (UserChoices): the
	// desktop ID, or "" for none. A scheme without a record has never been
	// compared: a database from before keeps its choice where the files
	// say nothing. Not journalled: the preferred application's own change
	// is.
	status_t GetPublishedChoices(std::map<std::string, std::string>* choices);
	status_t SetPublishedChoice(const std::string& scheme, const std::string& desktopID);

	// The journal: its last row id (0 when empty), and up to limit rows
	// after a given one, in order.
	status_t LastChange(int64* id);
	status_t ReadChanges(int64 after, int64 limit, std::vector<Change>* changes);
	// The read position of a watcher of this process (told apart by token):
	// recorded the first time and moved later by RecordReader.
	status_t RecordReader(int64 token, int64 position);
	status_t RemoveReader(int64 token);

	// Where the user's database lives, from the environment of the moment.
	static std::string DefaultPath();

	// Runs body with this process's connection to the database at
	// DefaultPath(), under the connection's lock, inside a transaction.
	// Called from inside body (so from a call of the kit that body makes),
	// it joins the transaction under way: several calls, one transaction.
	//
	// followDesktop: the call lists types or applications, which the
	// desktop's own applications take part in. The first such call of a
	// process (for each database) first brings them up to date when the
	// desktop changed since they were last read (DesktopSync; a few stat
	// calls when it did not). Other calls leave the desktop alone, so that
	// a program that installs its types with their descriptions before it
	// lists anything installs them before the desktop's applications bring
	// the same types in bare.
	static status_t Shared(bool write, const std::function<status_t(MimeDatabase&)>& body,
		bool followDesktop = false);
	// The same connection, under the same lock, without a transaction: for
	// a caller that runs transactions of its own (DesktopSync reads first,
	// and writes only when something changed).
	static status_t WithShared(const std::function<status_t(MimeDatabase&)>& body,
		bool followDesktop = false);
	// Reads the user's choices back when their files changed
	// (DesktopSync::SynchronizeChoicesIfChanged): before every lookup of a
	// URL type's preferred application, which other programs change in the
	// association files. Nothing inside a transaction under way, and a
	// failure is no reason to refuse the lookup.
	static void FollowUserChoices();

private:
	typedef SqliteConnection::Statement Statement;

	status_t CreateSchema();
	status_t SchemaVersion(int64* found);
	// A new journal row; pruning of rows every watcher has read rides along.
	status_t AddChange(int32 which, const char* type);
	status_t PruneJournal(int64 lastId);
	status_t ReplaceSupportedTypes(int64 application, const std::vector<std::string>& types);
	// GetFirstIcon's statement.
	status_t FirstIconRow(const std::vector<std::string>& types, icon_size size,
		std::vector<uint8>* bits);

	SqliteConnection fConnection;
};

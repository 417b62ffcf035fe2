// BMimeType: one type of the user's type database (descriptions, preferred
// application, app hint, icons, and for application types the types they
// support), and the static calls that list and watch the whole database.
//
// The object only holds a name; every call reads or writes the database, so
// two objects for the same type, in one process or in two, always agree.
// Names compare without regard to ASCII case and keep the spelling in which
// the type was installed. A setter that stores a value on a valid type that
// is not installed installs it in the same transaction (so SetLongDescription
// then Install leaves the description in place; Install then answers
// B_FILE_EXISTS); a setter that clears a value needs an installed type.
// Getters on a type that is not installed fail and leave their output empty.
#pragma once

#include "AppDefs.h"	// B_META_MIME_CHANGED, the code of a change notice
#include "EntryRef.h"
#include "Mime.h"
#include "String.h"

class BBitmap;
class BMessage;
class BMessenger;

class BMimeType {
public:
	BMimeType();
	BMimeType(const char* type);
	~BMimeType();

	// B_BAD_VALUE for a name that is not a valid type; the object is then
	// unset and every database call on it answers B_NO_INIT.
	status_t SetTo(const char* type);
	void Unset();
	status_t InitCheck() const;
	// The name as given to SetTo, or null when unset.
	const char* Type() const;
	bool IsValid() const;
	// A supertype, a slash and a subtype, each one or more letters, digits
	// or the punctuation "!#$%&'*+-.^_`{|}~", in all shorter than
	// B_MIME_TYPE_LENGTH bytes.
	static bool IsValid(const char* type);
	bool IsSupertypeOnly() const;
	status_t GetSupertype(BMimeType* supertype) const;

	bool IsInstalled() const;
	status_t Install();
	status_t Delete();

	status_t GetShortDescription(char* description) const;
	status_t SetShortDescription(const char* description);
	// description: B_MIME_TYPE_LENGTH bytes; always NUL-terminated within
	// them, an over-long stored text cut at a UTF-8 character boundary.
	status_t GetLongDescription(char* description) const;
	// B_BAD_VALUE for a text of B_MIME_TYPE_LENGTH bytes or more.
	status_t SetLongDescription(const char* description);

	// signature: B_MIME_TYPE_LENGTH bytes; "" and a failure when none.
	status_t GetPreferredApp(char* signature, app_verb verb = B_OPEN) const;
	// A null signature clears the preferred application.
	status_t SetPreferredApp(const char* signature, app_verb verb = B_OPEN);

	status_t GetAppHint(entry_ref* ref) const;
	// A null ref clears the app hint.
	status_t SetAppHint(const entry_ref* ref);

	// B_CMAP8 bitmaps of size x size pixels; a null icon clears it.
	status_t GetIcon(BBitmap* icon, icon_size size) const;
	status_t SetIcon(const BBitmap* icon, icon_size size);

	// The string field "types" of the message; null or none clears them.
	status_t SetSupportedTypes(const BMessage* types);
	status_t GetSupportedTypes(BMessage* types) const;
	// "applications": the signatures of the application types that support
	// this type, then those that support only its supertype, each group in
	// order of registration; int32 "be:sub" and "be:super" count the groups.
	status_t GetSupportingApps(BMessage* signatures) const;

	// Every installed type, or those of one supertype, in the string field
	// "types" in order of installation; supertypes in "super_types".
	static status_t GetInstalledTypes(BMessage* types);
	static status_t GetInstalledTypes(const char* supertype, BMessage* types);
	static status_t GetInstalledSupertypes(BMessage* supertypes);

	// Every change to the database, by this process or another, reaches
	// each registered target as one B_META_MIME_CHANGED message (int32
	// "be:which", string "be:type", string "be:extra_type" when there is
	// one), in the order of the changes. After StopWatching returns, no
	// further notice is posted to that target.
	static status_t StartWatching(BMessenger target);
	static status_t StopWatching(BMessenger target);

private:
	BMimeType(const BMimeType&) = delete;
	BMimeType& operator=(const BMimeType&) = delete;

	status_t CheckFullType() const;

	BString fType;
	status_t fStatus;
	bool fSupertypeOnly;
};

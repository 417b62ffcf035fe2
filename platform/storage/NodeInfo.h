// BNodeInfo: what a file says about itself through its attributes: its
// type ("BEOS:TYPE"), the signature of the application it is
// ("BEOS:APP_SIG"), its icons ("BEOS:M:STD_ICON", 'MICN', 16 x 16, and
// "BEOS:L:STD_ICON", 'ICON', 32 x 32, one B_CMAP8 byte a pixel), and the
// icon a file manager shows for it.
//
// The shown icon comes from the first source that has one: the file's own
// icon attribute of that size; the icon of its application's type (when it
// carries a signature) or of its own type in the type database; a generic
// icon of its kind (folder, executable, other file) drawn by the platform.
#pragma once

#include "EntryRef.h"
#include "Mime.h"
#include "SupportDefs.h"

class BBitmap;
class BNode;

class BNodeInfo {
public:
	BNodeInfo();
	explicit BNodeInfo(BNode* node);
	~BNodeInfo();
	BNodeInfo(const BNodeInfo&) = delete;
	BNodeInfo& operator=(const BNodeInfo&) = delete;

	// The node is borrowed; it must outlive this object.
	status_t SetTo(BNode* node);
	status_t InitCheck() const;

	// type and signature: B_MIME_TYPE_LENGTH bytes. B_ENTRY_NOT_FOUND when
	// the file has none; a null value removes it.
	status_t GetType(char* type) const;
	status_t SetType(const char* type);
	status_t GetAppSignature(char* signature) const;
	status_t SetAppSignature(const char* signature);

	// The bitmap must be size x size pixels in B_CMAP8, else B_BAD_VALUE.
	status_t GetIcon(BBitmap* icon, icon_size size = B_LARGE_ICON) const;
	// A null icon removes it.
	status_t SetIcon(const BBitmap* icon, icon_size size = B_LARGE_ICON);

	status_t GetTrackerIcon(BBitmap* icon, icon_size size = B_LARGE_ICON) const;
	static status_t GetTrackerIcon(const entry_ref* ref, BBitmap* icon,
		icon_size size = B_LARGE_ICON);

private:
	status_t GetString(const char* attribute, char* value) const;
	status_t SetString(const char* attribute, const char* value);

	BNode* fNode;
	status_t fStatus;
};

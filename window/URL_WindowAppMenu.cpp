// The preferred-application menu: "None", a separator, and one entry per
// executable of each application that supports the selected type; choosing
// an entry writes the type's preferred application and app hint.
#include "URL_Window.h"

#include <cstdio>

#include <Entry.h>
#include <List.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <MimeType.h>
#include <Path.h>

#include "URL_MenuItem.h"
#include "URL_Messages.h"

namespace {

// SetPrefApp works from these fields alone, so a choice applies to the type the menu was built
// for, not to the row selected when the message arrives. A null ref leaves app_hint out.
BMessage* NewChoiceMessage(const BString& type, const char* signature, const entry_ref* ref)
{
	BMessage* message = new BMessage(kChoiceMessage);
	message->AddString("type", type);
	message->AddString("pref_app", signature);
	if (ref != nullptr)
		message->AddRef("app_hint", ref);
	return message;
}

// With several executables the entries are told apart by full path; a
// reference that no longer makes a path keeps its leaf name.
BString LabelForCopy(const entry_ref* ref)
{
	BPath path(ref);
	if (path.InitCheck() == B_OK && path.Path() != nullptr)
		return BString(path.Path());
	return BString(ref->name);
}

// A BList does not own what its pointers refer to, so the entry_refs go before the list.
void DeleteRefList(BList* refs)
{
	for (int32 index = 0; index < refs->CountItems(); index++)
		delete static_cast<entry_ref*>(refs->ItemAt(index));
	delete refs;
}

}	// namespace

void URL_Window::BuildAppDropdown()
{
	BString* type = GetCurrentType();
	BMimeType mime;
	mime.SetTo(type->String());

	// The old items go first, so that "None" lands at index 0, where the fallback at the end looks
	// for it.
	EmptyAppDropdown();

	BMenuItem* noneItem = new BMenuItem("None", NewChoiceMessage(*type, "none", nullptr), 0, 0);
	noneItem->SetMarked(true);
	fAppMenu->AddItem(noneItem);
	fAppMenu->AddSeparatorItem();

	// No row is selected, as in the constructor, where the list is still empty.
	if (*type == "none") {
		delete type;
		return;
	}

	bool hasPreferredApp = false;
	bool matched = false;
	BString preferredApp;
	char* buffer = new char[B_MIME_TYPE_LENGTH];
	status_t status = mime.GetPreferredApp(buffer, B_OPEN);
	if (status == B_OK) {
		hasPreferredApp = true;
		preferredApp.SetTo(buffer);
		// Lower case here and on each supporting signature makes the comparison ignore case; the
		// choice messages keep the signature as found.
		preferredApp.ToLower();
	} else
		PrintErrorMessage("mime.GetPreferredApp(): ", status);
	delete[] buffer;

	BMessage supportingApps;
	mime.GetSupportingApps(&supportingApps);
	printf("SupportingApps\n");
	supportingApps.PrintToStream();

	BString signature;
	for (int32 index = 0; supportingApps.FindString("applications", index, &signature) == B_OK;
			index++) {
		BList* refs = GetAppRefsByQuery(signature.String());
		int32 count = refs->CountItems();
		BString lowerSignature(signature);
		lowerSignature.ToLower();
		bool isPreferred = lowerSignature == preferredApp;

		if (count == 1) {
			entry_ref* ref = static_cast<entry_ref*>(refs->ItemAt(0));
			URL_MenuItem* item = new URL_MenuItem(ref->name,
				NewChoiceMessage(*type, signature.String(), ref), 0, 0, ref);
			if (isPreferred) {
				matched = true;
				item->SetMarked(true);
			}
			fAppMenu->AddItem(item);
		} else if (count > 1) {
			for (int32 refIndex = 0; refIndex < count; refIndex++) {
				entry_ref* ref = static_cast<entry_ref*>(refs->ItemAt(refIndex));
				URL_MenuItem* item = new URL_MenuItem(LabelForCopy(ref).String(),
					NewChoiceMessage(*type, signature.String(), ref), 0, 0, ref);
				fAppMenu->AddItem(item);
				if (!isPreferred)
					continue;
				// Set even if no copy equals the app hint. With two copies and a hint naming the
				// second, only the second is marked; with a hint naming neither, "None" keeps its
				// mark from above.
				matched = true;
				entry_ref hint;
				mime.GetAppHint(&hint);
				if (hint == *ref)
					item->SetMarked(true);
			}
		}
		DeleteRefList(refs);
	}

	// A preferred application that is not among the supporting ones, or whose query found no
	// executable, has no entry and leaves matched false.
	if (!hasPreferredApp || !matched) {
		fAppMenu->ItemAt(0)->SetMarked(true);
		fAppMenuField->SetLabel(fAppMenu->ItemAt(0)->Label());
	}
	delete type;
}

// The menu is not touched here: the database's change notice rebuilds it,
// and the rebuild marks the chosen entry.
void URL_Window::SetPrefApp(BMessage* message)
{
	BString type;
	BString preferredApp;
	entry_ref hint;
	message->FindString("type", &type);
	message->FindString("pref_app", &preferredApp);
	message->FindRef("app_hint", &hint);

	BMimeType mime(type.String());
	if (preferredApp == "none") {
		mime.SetPreferredApp(nullptr, B_OPEN);
		mime.SetAppHint(nullptr);
	} else
		mime.SetPreferredApp(preferredApp.String(), B_OPEN);

	// For "None" the message has no app_hint, so the unset ref names no entry and the cleared hint
	// stays cleared. If the chosen executable is gone by now, the previous hint is left as it was.
	BEntry entry;
	entry.SetTo(&hint, false);
	if (entry.Exists())
		mime.SetAppHint(&hint);
}

void URL_Window::EmptyAppDropdown()
{
	// The cast picks the RemoveItem overload that takes an index, since a bare 0 could also be a
	// null item pointer. A removed item belongs to the caller; null from the empty menu ends the
	// loop.
	while (BMenuItem* item = fAppMenu->RemoveItem(static_cast<int32>(0)))
		delete item;
}

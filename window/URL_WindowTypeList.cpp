// The list of URL types: one row per installed type whose name begins with
// the URL prefix (ignoring case), showing the rest of the name as the
// database spells it.
#include "URL_Window.h"

#include <ListItem.h>
#include <ListView.h>
#include <Mime.h>
#include <MimeType.h>

// Rows are appended in the order the database lists the types; nothing is
// sorted or merged, and rows already in the list stay.
void URL_Window::PopulateList()
{
	BMessage types;
	BMimeType::GetInstalledTypes("application", &types);

	BString type;
	for (int32 index = 0; types.FindString("types", index, &type) == B_OK; index++) {
		if (type.IFindFirst(B_URL_MIME_PREFIX) != 0)
			continue;
		type.IReplaceAll(B_URL_MIME_PREFIX, "", 0);
		fTypeList->AddItem(new BStringItem(type.String(), 0, true));
	}
}

void URL_Window::EmptyListview()
{
	while (BListItem* row = fTypeList->RemoveItem(static_cast<int32>(0)))
		delete row;
}

// The caller owns the result: the full type of the selected row, with the
// prefix spelled as B_URL_MIME_PREFIX has it, or "none" when no row is
// selected.
BString* URL_Window::GetCurrentType()
{
	BString* type = new BString(B_URL_MIME_PREFIX);
	BStringItem* row = dynamic_cast<BStringItem*>(fTypeList->ItemAt(fTypeList->CurrentSelection(0)));
	if (row != nullptr)
		type->Append(row->Text());
	else
		type->SetTo("none");
	return type;
}

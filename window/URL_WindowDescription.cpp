// The description panel: the selected type's long description, or
// "(no description)".
#include "URL_Window.h"

#include <MimeType.h>
#include <TextView.h>

namespace {

const char* kNoDescription = "(no description)";

}	// namespace

void URL_Window::DisplayDescriptions()
{
	BString* type = GetCurrentType();
	if (*type == "none") {
		fDescriptionView->SetText(kNoDescription, nullptr);
		delete type;
		return;
	}

	char* buffer = new char[B_MIME_TYPE_LENGTH];
	// The status of GetLongDescription is not checked: the terminator set beforehand lets a type
	// without a description read as an empty string, which the length test below turns into the
	// placeholder.
	buffer[0] = '\0';
	BMimeType mime(type->String());
	mime.GetLongDescription(buffer);
	BString description(buffer);
	if (description.Length() > 0)
		fDescriptionView->SetText(description.String(), nullptr);
	else
		fDescriptionView->SetText(kNoDescription, nullptr);
	delete[] buffer;
	delete type;
}

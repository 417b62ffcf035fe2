// BArchivable: the base archive records only the class name, under the
// field "class", which is what a reader needs to tell archives apart.
#include "Archivable.h"

#include "Message.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

BArchivable::BArchivable() = default;

BArchivable::~BArchivable() = default;

status_t BArchivable::Archive(BMessage* into, bool) const
{
	if (into == nullptr)
		return B_BAD_VALUE;
	int error = 0;
	char* name = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &error);
	status_t status = into->AddString("class", error == 0 ? name : typeid(*this).name());
	free(name);
	return status;
}

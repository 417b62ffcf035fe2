// BArchivable: the root of classes that can describe themselves in a message.
#pragma once

#include "SupportDefs.h"

class BMessage;

class BArchivable {
public:
	BArchivable();
	virtual ~BArchivable();
	virtual status_t Archive(BMessage* into, bool deep = true) const;
};

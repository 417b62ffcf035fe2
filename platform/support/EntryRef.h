// entry_ref: a file named by device, directory inode and leaf name. Two refs
// are equal when all three are. A ref does not keep the file alive and says
// nothing of whether the file exists; BEntry and BPath turn it into a path.
#pragma once

#include <cstdlib>
#include <cstring>

#include "SupportDefs.h"

struct entry_ref {
	entry_ref() : device(-1), directory(-1), name(nullptr) {}
	entry_ref(dev_t dev, ino_t dir, const char* leaf)
		: device(dev), directory(dir), name(nullptr) { set_name(leaf); }
	entry_ref(const entry_ref& other)
		: device(other.device), directory(other.directory), name(nullptr)
	{
		set_name(other.name);
	}
	~entry_ref() { free(name); }

	entry_ref& operator=(const entry_ref& other)
	{
		if (this == &other)
			return *this;
		device = other.device;
		directory = other.directory;
		set_name(other.name);
		return *this;
	}

	status_t set_name(const char* leaf)
	{
		free(name);
		name = nullptr;
		if (leaf == nullptr)
			return B_OK;
		name = strdup(leaf);
		return name != nullptr ? B_OK : B_NO_MEMORY;
	}

	bool operator==(const entry_ref& other) const
	{
		if (device != other.device || directory != other.directory)
			return false;
		if (name == nullptr || other.name == nullptr)
			return name == other.name;
		return strcmp(name, other.name) == 0;
	}
	bool operator!=(const entry_ref& other) const { return !(*this == other); }

	dev_t device;
	ino_t directory;
	char* name;
};

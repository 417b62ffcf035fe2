// Finding the resource section in an ELF64 file. Every offset and size
// taken from the file is checked against the file's real size before it is
// used, so a truncated or hostile file gives a status, never a read outside
// it or an allocation larger than the file.
#include "Resources.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Message.h"

namespace {

const char kSectionName[] = ".lw_resources";

// A file opened for reading, closed when it goes out of scope.
class ElfFile {
public:
	~ElfFile()
	{
		if (fDescriptor >= 0)
			close(fDescriptor);
	}

	status_t Open(const char* path)
	{
		// O_NONBLOCK so that a named pipe or a device given as the path is
		// refused below instead of waiting here for a writer; it changes
		// nothing for the regular file that is read afterwards.
		fDescriptor = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
		if (fDescriptor < 0)
			return status_from_errno(errno);
		struct stat info;
		if (fstat(fDescriptor, &info) != 0)
			return status_from_errno(errno);
		if (!S_ISREG(info.st_mode))
			return B_BAD_DATA;
		fSize = (uint64)info.st_size;
		return B_OK;
	}

	// Reads exactly size bytes at offset, which must lie inside the file.
	status_t ReadAt(uint64 offset, void* buffer, uint64 size) const
	{
		if (offset > fSize || size > fSize - offset)
			return B_BAD_DATA;
		char* at = (char*)buffer;
		while (size > 0) {
			ssize_t got = pread(fDescriptor, at, size, (off_t)offset);
			if (got < 0 && errno == EINTR)
				continue;
			if (got < 0)
				return status_from_errno(errno);
			if (got == 0)
				return B_BAD_DATA;	// the file shrank under us
			at += got;
			offset += (uint64)got;
			size -= (uint64)got;
		}
		return B_OK;
	}

	status_t ReadBytes(uint64 offset, uint64 size, std::vector<char>* bytes) const
	{
		if (offset > fSize || size > fSize - offset)
			return B_BAD_DATA;
		bytes->resize(size);
		return ReadAt(offset, bytes->data(), size);
	}

private:
	int fDescriptor = -1;
	uint64 fSize = 0;
};

status_t ReadElfHeader(const ElfFile& file, Elf64_Ehdr* header)
{
	if (file.ReadAt(0, header, sizeof(*header)) != B_OK)
		return B_BAD_DATA;
	if (memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64
		|| header->e_ident[EI_DATA] != ELFDATA2LSB)
		return B_BAD_DATA;
	if (header->e_shoff == 0)
		return B_NAME_NOT_FOUND;	// no section table at all
	if (header->e_shentsize != sizeof(Elf64_Shdr))
		return B_BAD_DATA;
	return B_OK;
}

// The section table; large section counts and the string table's index
// may be kept in the first entry, as ELF allows.
status_t ReadSections(const ElfFile& file, const Elf64_Ehdr& header,
	std::vector<Elf64_Shdr>* sections, uint32* stringsIndex)
{
	Elf64_Shdr first;
	if (file.ReadAt(header.e_shoff, &first, sizeof(first)) != B_OK)
		return B_BAD_DATA;
	uint64 count = header.e_shnum != 0 ? header.e_shnum : first.sh_size;
	uint64 strings = header.e_shstrndx != SHN_XINDEX ? header.e_shstrndx : first.sh_link;
	if (count == 0 || strings >= count || count > UINT64_MAX / sizeof(Elf64_Shdr))
		return B_BAD_DATA;
	std::vector<char> table;
	status_t status = file.ReadBytes(header.e_shoff, count * sizeof(Elf64_Shdr), &table);
	if (status != B_OK)
		return status;
	sections->resize(count);
	memcpy(sections->data(), table.data(), table.size());
	*stringsIndex = (uint32)strings;
	return B_OK;
}

bool SectionHasName(const Elf64_Shdr& section, const std::vector<char>& names)
{
	size_t length = sizeof(kSectionName);
	if (section.sh_name >= names.size() || names.size() - section.sh_name < length)
		return false;
	return memcmp(names.data() + section.sh_name, kSectionName, length) == 0;
}

status_t ReadResourceSection(const char* path, std::vector<char>* bytes)
{
	ElfFile file;
	status_t status = file.Open(path);
	if (status != B_OK)
		return status;
	Elf64_Ehdr header;
	status = ReadElfHeader(file, &header);
	if (status != B_OK)
		return status;
	std::vector<Elf64_Shdr> sections;
	uint32 stringsIndex;
	status = ReadSections(file, header, &sections, &stringsIndex);
	if (status != B_OK)
		return status;
	const Elf64_Shdr& strings = sections[stringsIndex];
	if (strings.sh_type != SHT_STRTAB)
		return B_BAD_DATA;
	std::vector<char> names;
	status = file.ReadBytes(strings.sh_offset, strings.sh_size, &names);
	if (status != B_OK)
		return status;
	for (const Elf64_Shdr& section : sections) {
		if (!SectionHasName(section, names))
			continue;
		if (section.sh_type != SHT_PROGBITS)
			return B_BAD_DATA;
		return file.ReadBytes(section.sh_offset, section.sh_size, bytes);
	}
	return B_NAME_NOT_FOUND;
}

}	// namespace

BResources::BResources() : fStatus(B_NO_INIT)
{
}

BResources::~BResources() = default;

status_t BResources::SetTo(const char* executablePath)
{
	fItems.clear();
	if (executablePath == nullptr)
		return fStatus = B_BAD_VALUE;
	std::vector<char> bytes;
	status_t status;
	try {
		status = ReadResourceSection(executablePath, &bytes);
	} catch (const std::bad_alloc&) {
		status = B_NO_MEMORY;
	}
	if (status != B_OK)
		return fStatus = status;
	// The section may be padded behind the message; Unflatten reads the
	// message alone.
	BMessage resources;
	status = resources.Unflatten(bytes.data(), (ssize_t)bytes.size());
	if (status == B_OK)
		status = ReadItems(resources);
	if (status != B_OK)
		fItems.clear();
	return fStatus = status;
}

status_t BResources::SetToRunningExecutable()
{
	return SetTo("/proc/self/exe");
}

status_t BResources::ReadItems(const BMessage& resources)
{
	if (resources.what != B_RESOURCES_MESSAGE)
		return B_BAD_DATA;
	BMessage entry;
	for (int32 index = 0; resources.FindMessage("resource", index, &entry) == B_OK; index++) {
		Item item;
		const char* name;
		const void* data;
		ssize_t size;
		if (entry.FindInt32("type", (int32*)&item.type) != B_OK
			|| entry.FindInt32("id", &item.id) != B_OK
			|| entry.FindString("name", &name) != B_OK
			|| entry.FindData("data", B_RAW_TYPE, &data, &size) != B_OK)
			return B_BAD_DATA;
		item.name = name;
		item.data.assign((const char*)data, (const char*)data + size);
		fItems.push_back(std::move(item));
	}
	return B_OK;
}

status_t BResources::InitCheck() const
{
	return fStatus;
}

const BResources::Item* BResources::FindItem(type_code type, int32 id) const
{
	for (const Item& item : fItems) {
		if (item.type == type && item.id == id)
			return &item;
	}
	return nullptr;
}

const void* BResources::LoadResource(type_code type, int32 id, size_t* size) const
{
	const Item* item = FindItem(type, id);
	if (item == nullptr)
		return nullptr;
	if (size != nullptr)
		*size = item->data.size();
	return item->data.data();
}

const void* BResources::LoadResource(type_code type, const char* name, size_t* size) const
{
	if (name == nullptr)
		return nullptr;
	for (const Item& item : fItems) {
		if (item.type == type && item.name == name) {
			if (size != nullptr)
				*size = item.data.size();
			return item.data.data();
		}
	}
	return nullptr;
}

bool BResources::HasResource(type_code type, int32 id) const
{
	return FindItem(type, id) != nullptr;
}

int32 BResources::CountResources() const
{
	return (int32)fItems.size();
}

status_t BResources::GetResourceInfo(int32 index, type_code* type, int32* id, const char** name,
	size_t* size) const
{
	if (index < 0 || (size_t)index >= fItems.size())
		return B_BAD_INDEX;
	const Item& item = fItems[(size_t)index];
	if (type != nullptr)
		*type = item.type;
	if (id != nullptr)
		*id = item.id;
	if (name != nullptr)
		*name = item.name.String();
	if (size != nullptr)
		*size = item.data.size();
	return B_OK;
}

status_t BResources::AddItem(BMessage* resources, type_code type, int32 id, const char* name,
	const void* data, size_t size)
{
	if (resources == nullptr || name == nullptr || (data == nullptr && size > 0))
		return B_BAD_VALUE;
	BMessage entry;
	status_t status = entry.AddInt32("type", (int32)type);
	if (status == B_OK)
		status = entry.AddInt32("id", id);
	if (status == B_OK)
		status = entry.AddString("name", name);
	if (status == B_OK)
		status = entry.AddData("data", B_RAW_TYPE, data, (ssize_t)size, false);
	if (status == B_OK)
		status = resources->AddMessage("resource", &entry);
	return status;
}

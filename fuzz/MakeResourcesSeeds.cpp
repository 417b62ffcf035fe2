// Writes the seed corpus of the resources fuzzer: small ELF64 files built
// by hand, with and without a resource section. Usage:
// make_resources_seeds FOLDER
#include <Message.h>
#include <Resources.h>

#include <cstdio>
#include <cstring>
#include <elf.h>
#include <string>
#include <vector>

namespace {

void Append(std::string* file, const void* data, size_t size)
{
	file->append((const char*)data, size);
}

// An ELF header, the section contents, then the table: the null section,
// the section names, and one named section holding content.
std::string ElfFile(const char* sectionName, const std::string& content)
{
	// The length 11 is passed because the literal begins with a NUL, at which a plain C string
	// would end. ".shstrtab" thus starts at offset 1 and sectionName at offset 11, the two values
	// that sh_name takes below.
	std::string names = std::string("\0.shstrtab\0", 11) + sectionName + '\0';
	Elf64_Ehdr header;
	memset(&header, 0, sizeof(header));
	memcpy(header.e_ident, ELFMAG, SELFMAG);
	header.e_ident[EI_CLASS] = ELFCLASS64;
	header.e_ident[EI_DATA] = ELFDATA2LSB;
	header.e_ident[EI_VERSION] = EV_CURRENT;
	header.e_type = ET_EXEC;
	header.e_machine = EM_X86_64;
	header.e_version = EV_CURRENT;
	header.e_ehsize = sizeof(Elf64_Ehdr);
	header.e_shentsize = sizeof(Elf64_Shdr);
	header.e_shnum = 3;
	header.e_shstrndx = 1;
	uint64 contentOffset = sizeof(Elf64_Ehdr);
	uint64 namesOffset = contentOffset + content.size();
	// The offsets follow the order in which the parts are appended at the end, so both must change
	// together. For the content "plain bytes" and the name ".data", the content starts at 64, the
	// names at 64 + 11 = 75 and the table at 75 + 17 = 92.
	header.e_shoff = namesOffset + names.size();

	Elf64_Shdr sections[3];
	// Zeroing also makes sections[0] the null section, which ELF reserves at index 0.
	memset(sections, 0, sizeof(sections));
	sections[1].sh_name = 1;
	sections[1].sh_type = SHT_STRTAB;
	sections[1].sh_offset = namesOffset;
	sections[1].sh_size = names.size();
	sections[2].sh_name = 11;
	sections[2].sh_type = SHT_PROGBITS;
	sections[2].sh_flags = SHF_ALLOC;
	sections[2].sh_offset = contentOffset;
	sections[2].sh_size = content.size();

	std::string file;
	Append(&file, &header, sizeof(header));
	file += content;
	file += names;
	Append(&file, sections, sizeof(sections));
	return file;
}

std::string Flat(const BMessage& message)
{
	std::string flat((size_t)message.FlattenedSize(), '\0');
	message.Flatten(flat.data(), (ssize_t)flat.size());
	return flat;
}

bool WriteSeed(const std::string& folder, const char* name, const std::string& bytes)
{
	FILE* file = fopen((folder + "/" + name).c_str(), "wb");
	if (file == nullptr)
		return false;
	bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
	// fclose comes first so that the file is closed even after a short write. It also flushes the
	// buffer, so a full disk may only show here.
	return fclose(file) == 0 && written;
}

}	// namespace

int main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: make_resources_seeds FOLDER\n");
		return 2;
	}
	std::string folder = argv[1];

	BMessage resources(B_RESOURCES_MESSAGE);
	const char signature[] = "application/x-vnd.fuzz";
	// sizeof counts the ending NUL, so the item holds 23 bytes for 22 characters.
	BResources::AddItem(&resources, 'MIMS', 1, "BEOS:APP_SIG", signature, sizeof(signature));
	int32 flags = 2;
	BResources::AddItem(&resources, 'APPF', 1, "BEOS:APP_FLAGS", &flags, sizeof(flags));
	// A section that is present but lists no items, unlike the last seed, which has no such
	// section.
	BMessage none(B_RESOURCES_MESSAGE);

	bool ok = WriteSeed(folder, "application", ElfFile(".lw_resources", Flat(resources)))
		&& WriteSeed(folder, "no-items", ElfFile(".lw_resources", Flat(none)))
		&& WriteSeed(folder, "no-section", ElfFile(".data", "plain bytes"));
	if (!ok) {
		fprintf(stderr, "make_resources_seeds: cannot write into %s\n", folder.c_str());
		return 1;
	}
	return 0;
}

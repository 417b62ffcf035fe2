// lw attr: lists, reads, writes and removes the attributes of a file,
// through BNode, so that writes of indexed attributes reach the index.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <Node.h>
#include <TypeConstants.h>

#include "CommandRegistry.h"
#include "TerminalText.h"

namespace {

// Turns text arguments into typed attribute bytes and back. Run checks the action and the argument
// count, opens one BNode on the file and passes it to List, Read or Write; removal it does itself.
// Write goes from a type name through kTypes and EncodeValue to raw bytes, and Read goes the other
// way, from the stored type code through KindOfCode to PrintValue. Both directions share kTypes,
// so a new type needs a row there, and a new ValueKind also needs a branch in EncodeValue and
// PrintValue.
const char* kUsage =
	"usage: lw attr list FILE\n"
	"       lw attr read FILE NAME\n"
	"       lw attr write FILE NAME VALUE [--type TYPE]\n"
	"       lw attr remove FILE NAME\n"
	"\n"
	"Works on the attributes of FILE. list prints one attribute a line: its\n"
	"name, its type code and its size in bytes, separated by tabs. read prints\n"
	"the value: strings as text, numbers in decimal, booleans as true or false,\n"
	"anything else as hexadecimal bytes. write stores VALUE as TYPE, one of\n"
	"string (the default), mime, int32, int64, bool (true or false) or raw\n"
	"(hexadecimal bytes); strings are stored with their terminating NUL.\n"
	"Names and strings are printed escaped, as \"lw --help\" tells.\n"
	"Exits 0 on success, 1 when the file or attribute cannot be used, 2 when\n"
	"the arguments are wrong.\n";

// How a value is converted, kept apart from its type code because several codes can share one
// conversion: string and mime are both kString.
enum class ValueKind { kString, kInt32, kInt64, kBool, kRaw };

struct TypeName {
	const char* name;
	type_code code;
	ValueKind kind;
};

// Write takes the first row as its default type, so string has to stay on top.
const TypeName kTypes[] = {
	{"string", B_STRING_TYPE, ValueKind::kString},
	{"mime", B_MIME_STRING_TYPE, ValueKind::kString},
	{"int32", B_INT32_TYPE, ValueKind::kInt32},
	{"int64", B_INT64_TYPE, ValueKind::kInt64},
	{"bool", B_BOOL_TYPE, ValueKind::kBool},
	{"raw", B_RAW_TYPE, ValueKind::kRaw},
};

// The result points into kTypes and stays valid for the whole run. Null means the name is unknown;
// case matters.
const TypeName* TypeByName(const char* name)
{
	for (const TypeName& type : kTypes) {
		if (strcmp(type.name, name) == 0)
			return &type;
	}
	return nullptr;
}

// Codes outside the table count as raw, so Read can show an attribute of any type as hexadecimal.
ValueKind KindOfCode(type_code code)
{
	for (const TypeName& type : kTypes) {
		if (type.code == code)
			return type.kind;
	}
	return ValueKind::kRaw;
}

std::string CodeText(type_code code)
{
	std::string text;
	for (int shift = 24; shift >= 0; shift -= 8) {
		char c = static_cast<char>((code >> shift) & 0xff);
		text += c >= 0x20 && c < 0x7f ? c : '?';
	}
	return text;
}

int Usage()
{
	fputs(kUsage, stderr);
	return kExitUsage;
}

int Fail(const char* what, const char* file, status_t status)
{
	fprintf(stderr, "lw attr: %s %s: %s\n", what, TerminalText(file).c_str(),
		status_text(status));
	return kExitFailure;
}

int NoAttribute(const char* file, const char* name)
{
	fprintf(stderr, "lw attr: %s has no attribute %s\n", TerminalText(file).c_str(),
		TerminalText(name).c_str());
	return kExitFailure;
}

bool ParseHex(const char* text, std::vector<uint8>* bytes)
{
	size_t length = strlen(text);
	// An odd count would leave half a byte over. With the digits checked here, strtoul below
	// cannot meet a character it would stop at. Empty text passes and adds no bytes.
	if (length % 2 != 0 || strspn(text, "0123456789abcdefABCDEF") != length)
		return false;
	for (size_t i = 0; i < length; i += 2) {
		// strtoul needs a terminated string, hence the third character. "0aff" gives the pairs
		// "0a" and "ff", so the bytes 10 and 255.
		char pair[3] = {text[i], text[i + 1], '\0'};
		bytes->push_back(static_cast<uint8>(strtoul(pair, nullptr, 16)));
	}
	return true;
}

// Takes the whole text or nothing: *value is set only on success. The bounds are inclusive.
bool ParseInteger(const char* text, int64 min, int64 max, int64* value)
{
	if (*text == '\0')
		return false;
	// Decimal unless 0x: base 0 would read a leading zero as octal.
	const char* magnitude = *text == '-' || *text == '+' ? text + 1 : text;
	// "010" is read as 10 and "-0x10" as -16, since strtoll itself accepts the sign and the 0x
	// prefix in base 16.
	bool hex = magnitude[0] == '0' && (magnitude[1] == 'x' || magnitude[1] == 'X');
	char* end = nullptr;
	// strtoll reports overflow only through errno and leaves it alone on success, so an older
	// error must be cleared first.
	errno = 0;
	long long number = strtoll(text, &end, hex ? 16 : 10);
	// A tail such as the "k" in "12k" leaves end before the terminator. A lone "-" converts
	// nothing, so end stays at its start and it fails here too.
	if (errno != 0 || *end != '\0' || number < min || number > max)
		return false;
	*value = number;
	return true;
}

// The bytes that stand for the text as the given kind, or false.
bool EncodeValue(ValueKind kind, const char* text, std::vector<uint8>* bytes)
{
	int64 number = 0;
	switch (kind) {
		case ValueKind::kString:
			// The + 1 takes in the terminating NUL, so "abc" is stored as four bytes and empty
			// text as one.
			bytes->assign(text, text + strlen(text) + 1);
			return true;
		case ValueKind::kInt32: {
			// The range check makes the narrowing below lossless: 2147483648 is refused instead of
			// wrapping to a negative number.
			if (!ParseInteger(text, INT32_MIN, INT32_MAX, &number))
				return false;
			int32 value = static_cast<int32>(number);
			bytes->resize(sizeof(value));
			// Numbers are stored in the machine's own byte order, which PrintValue expects when it
			// copies them back.
			memcpy(bytes->data(), &value, sizeof(value));
			return true;
		}
		case ValueKind::kInt64:
			if (!ParseInteger(text, INT64_MIN, INT64_MAX, &number))
				return false;
			bytes->resize(sizeof(number));
			memcpy(bytes->data(), &number, sizeof(number));
			return true;
		case ValueKind::kBool:
			if (strcmp(text, "true") != 0 && strcmp(text, "false") != 0)
				return false;
			bytes->assign(1, strcmp(text, "true") == 0 ? 1 : 0);
			return true;
		case ValueKind::kRaw:
			return ParseHex(text, bytes);
	}
	return false;
}

// A number or boolean is decoded only when its size fits the type exactly. An int32 attribute of
// three bytes therefore falls through to the last branch and prints as six hexadecimal digits,
// instead of being read past its end.
void PrintValue(type_code code, const std::vector<uint8>& bytes)
{
	ValueKind kind = KindOfCode(code);
	if (kind == ValueKind::kString) {
		// Up to the terminating NUL that strings are stored with.
		std::string text(bytes.begin(), bytes.end());
		printf("%s\n", TerminalText(text.c_str()).c_str());
	} else if (kind == ValueKind::kInt32 && bytes.size() == sizeof(int32)) {
		int32 value;
		memcpy(&value, bytes.data(), sizeof(value));
		printf("%" PRId32 "\n", value);
	} else if (kind == ValueKind::kInt64 && bytes.size() == sizeof(int64)) {
		int64 value;
		memcpy(&value, bytes.data(), sizeof(value));
		printf("%" PRId64 "\n", value);
	} else if (kind == ValueKind::kBool && bytes.size() == 1) {
		printf("%s\n", bytes[0] != 0 ? "true" : "false");
	} else {
		for (uint8 byte : bytes)
			printf("%02x", byte);
		printf("\n");
	}
}

int List(BNode& node, const char* file)
{
	char name[B_ATTR_NAME_LENGTH];
	status_t status;
	while ((status = node.GetNextAttrName(name)) == B_OK) {
		attr_info info;
		std::string shownName = TerminalText(name);
		// An attribute whose details cannot be read still gets its line, and the listing goes on;
		// the exit status is not affected.
		if (node.GetAttrInfo(name, &info) != B_OK) {
			printf("%s\t?\t?\n", shownName.c_str());
			continue;
		}
		printf("%s\t%s\t%" PRId64 "\n", shownName.c_str(), CodeText(info.type).c_str(),
			static_cast<int64>(info.size));
	}
	// B_ENTRY_NOT_FOUND is the normal end of the names, also for a file without attributes.
	// Another status means the listing broke off early.
	return status == B_ENTRY_NOT_FOUND ? kExitSuccess : Fail("cannot list the attributes of",
		file, status);
}

int Read(BNode& node, const char* file, const char* name)
{
	attr_info info;
	status_t status = node.GetAttrInfo(name, &info);
	if (status == B_ENTRY_NOT_FOUND)
		return NoAttribute(file, name);
	if (status != B_OK)
		return Fail("cannot read the attribute of", file, status);
	std::vector<uint8> bytes(info.size);
	// ReadAttr returns a byte count or a negative error code, so the sign is tested before the
	// result is used as a size.
	ssize_t read = node.ReadAttr(name, info.type, 0, bytes.data(), bytes.size());
	if (read < 0)
		return Fail("cannot read the attribute of", file, static_cast<status_t>(read));
	// Drops the zeroed tail when fewer bytes arrived than GetAttrInfo announced, so that it is not
	// printed as part of the value.
	bytes.resize(read);
	PrintValue(info.type, bytes);
	return kExitSuccess;
}

int Write(BNode& node, const char* file, int argc, char** argv)
{
	// argv: write FILE NAME VALUE [--type TYPE]
	const TypeName* type = &kTypes[0];
	// The option is accepted only after VALUE, with its type following: six arguments with it,
	// four without. Five arguments get the usage text.
	if (argc == 6 && strcmp(argv[4], "--type") == 0)
		type = TypeByName(argv[5]);
	else if (argc != 4)
		return Usage();
	// Only a failed TypeByName gives null, so argv[5] is sure to exist here.
	if (type == nullptr) {
		fprintf(stderr, "lw attr: unknown type %s\n", TerminalText(argv[5]).c_str());
		return kExitUsage;
	}
	std::vector<uint8> bytes;
	// The value is encoded before anything is written, so a refused one leaves the attribute as it
	// was.
	if (!EncodeValue(type->kind, argv[3], &bytes)) {
		fprintf(stderr, "lw attr: %s is not a value of type %s\n", TerminalText(argv[3]).c_str(),
			type->name);
		return kExitUsage;
	}
	ssize_t written = node.WriteAttr(argv[2], type->code, 0, bytes.data(), bytes.size());
	if (written < 0)
		return Fail("cannot write the attribute of", file, static_cast<status_t>(written));
	return kExitSuccess;
}

int Run(int argc, char** argv)
{
	// argv[0] is "attr"; skip it so that argv[0] is the action.
	argc--;
	argv++;
	if (argc < 2)
		return Usage();
	const char* action = argv[0];
	const char* file = argv[1];
	// The action and the argument count are checked before the file is opened, so a misspelt
	// action exits with 2 even when the file does not exist either.
	bool known = strcmp(action, "list") == 0 || strcmp(action, "read") == 0
		|| strcmp(action, "write") == 0 || strcmp(action, "remove") == 0;
	if (!known)
		return Usage();
	// Write needs at least four arguments here and checks the exact count itself, because of its
	// optional --type.
	if ((strcmp(action, "list") == 0 && argc != 2)
		|| ((strcmp(action, "read") == 0 || strcmp(action, "remove") == 0) && argc != 3)
		|| (strcmp(action, "write") == 0 && argc < 4))
		return Usage();

	BNode node(file);
	if (node.InitCheck() != B_OK)
		return Fail("cannot open", file, node.InitCheck());
	if (strcmp(action, "list") == 0)
		return List(node, file);
	if (strcmp(action, "read") == 0)
		return Read(node, file, argv[2]);
	if (strcmp(action, "write") == 0)
		return Write(node, file, argc, argv);

	// Only remove is left at this point, and the count check above guarantees argv[2].
	status_t status = node.RemoveAttr(argv[2]);
	if (status == B_ENTRY_NOT_FOUND)
		return NoAttribute(file, argv[2]);
	return status == B_OK ? kExitSuccess : Fail("cannot remove the attribute of", file, status);
}

CommandRegistration sRegistration({"attr", "list, read, write and remove attributes of a file",
	kUsage, Run});

}	// namespace

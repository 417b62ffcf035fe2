// lw send: builds a message from the command line and delivers it to the
// running application of a signature, over that application's socket.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <Messenger.h>

#include "CommandRegistry.h"
#include "TerminalText.h"

namespace {

// An application that takes the connection but does not read is given
// this long; lw send then fails instead of hanging.
const bigtime_t kWriteTimeout = 10 * 1000000;

const char* kUsage =
	"usage: lw send SIGNATURE CODE [--string NAME=VALUE]... [--int32 NAME=VALUE]...\n"
	"\n"
	"Delivers a message to the running application with SIGNATURE.\n"
	"CODE is four characters ('abcd' or abcd) or a number (decimal, or hex\n"
	"with 0x); a four-character code made only of digits is read as a number.\n"
	"Each --string and --int32 adds a field (int32 values in decimal or 0x hex).\n"
	"Exits 0 when the message was delivered, 1 when no application with that\n"
	"signature runs or it cannot be reached, 2 when the arguments are wrong.\n";

// For an empty text the first comparison fails, so the byte after the terminator is not read.
bool HasHexPrefix(const char* text)
{
	return text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// Bare digits (no sign, no blanks), decimal or hex, at most max.
bool ParseUnsigned(const char* digits, bool hex, unsigned long long max, unsigned long long* value)
{
	const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
	// strtoull alone would skip leading blanks and accept a sign, turning "-1" into a huge number,
	// so every byte is checked first. The test for an empty text also refuses a bare "0x", whose
	// prefix the callers have cut off.
	if (*digits == '\0' || strspn(digits, allowed) != strlen(digits))
		return false;
	// strtoull reports overflow through errno and leaves it alone on success, so an old error must
	// be cleared first.
	errno = 0;
	unsigned long long number = strtoull(digits, nullptr, hex ? 16 : 10);
	if (errno != 0 || number > max)
		return false;
	*value = number;
	return true;
}

// The first character becomes the highest byte: abcd gives 0x61626364. Reads four bytes without a
// check, so the caller must have made sure of the length. The cast to uint8 keeps bytes from 0x80
// up from being sign-extended over the others.
uint32 FourCharacters(const char* text)
{
	return ((uint32)(uint8)text[0] << 24) | ((uint32)(uint8)text[1] << 16)
		| ((uint32)(uint8)text[2] << 8) | (uint32)(uint8)text[3];
}

bool ParseCode(const char* text, uint32* code)
{
	size_t length = strlen(text);
	unsigned long long number = 0;
	// A quote opens a quoted code, which must then be whole: 'ab' is a
	// mistake, not the four characters ' a b '.
	if (text[0] == '\'') {
		if (length != 6 || text[5] != '\'')
			return false;
		*code = FourCharacters(text + 1);
		return true;
	}
	bool hex = HasHexPrefix(text);
	// The number is tried before the four characters, so 1234 is the number 1234 and 0x12 is 18,
	// while 12ab fails here and is taken as characters below. To send the characters 1234, quote
	// them.
	if (ParseUnsigned(hex ? text + 2 : text, hex, UINT32_MAX, &number)) {
		*code = (uint32)number;
		return true;
	}
	// Length is in bytes, not in letters. A text with a hex prefix stays an error here, so 0xzz is
	// not taken for four characters.
	if (length == 4 && !hex) {
		*code = FourCharacters(text);
		return true;
	}
	return false;
}

bool ParseInt32(const char* text, int32* value)
{
	bool negative = *text == '-';
	const char* magnitude = negative ? text + 1 : text;
	bool hex = HasHexPrefix(magnitude);
	// The negative range reaches one further: -2147483648 has the magnitude 2147483648, which is
	// allowed only after a minus. It is negated as a long long, since that magnitude does not fit
	// an int32.
	unsigned long long limit = negative ? (unsigned long long)INT32_MAX + 1 : INT32_MAX;
	unsigned long long number = 0;
	if (!ParseUnsigned(hex ? magnitude + 2 : magnitude, hex, limit, &number))
		return false;
	*value = negative ? (int32)(-(long long)number) : (int32)number;
	return true;
}

// Splits NAME=VALUE; the name must not be empty, the value may be.
bool SplitField(const char* text, std::string* name, std::string* value)
{
	// The first = splits, so a=b=c is the field a with the value b=c, and a name cannot contain
	// one.
	const char* equals = strchr(text, '=');
	if (equals == nullptr || equals == text)
		return false;
	name->assign(text, equals - text);
	value->assign(equals + 1);
	return true;
}

int UsageError(const char* problem, const char* detail)
{
	fprintf(stderr, "lw send: %s%s\n\n%s", problem, TerminalText(detail).c_str(), kUsage);
	return kExitUsage;
}

// Any option other than --string is read as --int32, so the caller must have checked the option.
status_t AddField(BMessage* message, const char* option, const char* argument)
{
	std::string name;
	std::string value;
	if (!SplitField(argument, &name, &value))
		return B_BAD_VALUE;
	if (strcmp(option, "--string") == 0)
		return message->AddString(name.c_str(), value.c_str());
	int32 number = 0;
	if (!ParseInt32(value.c_str(), &number))
		return B_BAD_VALUE;
	return message->AddInt32(name.c_str(), number);
}

int RunSend(int argc, char** argv)
{
	if (argc < 3)
		return UsageError("a signature and a code are needed", "");
	const char* signature = argv[1];
	if (*signature == '\0')
		return UsageError("the signature is empty", "");
	uint32 code = 0;
	if (!ParseCode(argv[2], &code))
		return UsageError("not a message code: ", argv[2]);

	BMessage message(code);
	for (int i = 3; i < argc; i += 2) {
		const char* option = argv[i];
		// Tested before the missing value, so a stray last word is reported as unknown and not as
		// an option without its value.
		if (strcmp(option, "--string") != 0 && strcmp(option, "--int32") != 0)
			return UsageError("unknown argument: ", option);
		if (i + 1 >= argc)
			return UsageError("a NAME=VALUE is needed after ", option);
		// The message is built completely before it is sent, so a bad field anywhere means that
		// nothing is delivered.
		if (AddField(&message, option, argv[i + 1]) != B_OK)
			return UsageError("not a field: ", argv[i + 1]);
	}

	status_t status = BMessenger(signature).SendMessage(&message, nullptr, kWriteTimeout);
	// Kept apart from the other failures, so that an application that is not running reads
	// differently from one that cannot be reached.
	if (status == B_BAD_PORT_ID) {
		fprintf(stderr, "lw send: no running application with signature %s\n",
			TerminalText(signature).c_str());
		return kExitFailure;
	}
	if (status != B_OK) {
		fprintf(stderr, "lw send: cannot deliver to %s: %s\n", TerminalText(signature).c_str(),
			status_text(status));
		return kExitFailure;
	}
	return kExitSuccess;
}

CommandRegistration sRegistration({"send", "send a message to a running application", kUsage,
	RunSend});

}	// namespace

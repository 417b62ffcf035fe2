// ResourceDescription: reads the resource description language of lwrc
// (see lwrc.cpp for the language) into the message that an executable's
// resource section holds.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <Message.h>

class ResourceDescription {
public:
	ResourceDescription();

	// Parses a whole description. On the first fault it stops and returns
	// false; Error() then says where ("line 12: ...").
	bool Parse(const std::string& text);

	const BMessage& Resources() const { return fResources; }
	const std::string& Error() const { return fError; }

private:
	struct Token {
		enum Kind { kWord, kString, kCode };
		Kind kind;
		std::string text;
	};

	bool ParseLine(const std::string& line, const std::vector<std::string>& lines, size_t* next);
	bool Tokenize(const std::string& line, std::vector<Token>* tokens);
	bool ParseVersion(const std::vector<Token>& tokens);
	bool ParseFlags(const std::vector<Token>& tokens);
	bool ParseColor(const std::vector<Token>& tokens);
	bool ParseIcon(const std::vector<std::string>& lines, size_t* next, int size, type_code type,
		const char* name);
	bool ParseResource(const std::vector<Token>& tokens);
	bool Add(type_code type, int32 id, const char* name, const void* data, size_t size);
	bool Finish();

	bool Fail(const std::string& message);
	bool ExpectCount(const std::vector<Token>& tokens, size_t least, size_t most);
	bool Number(const Token& token, uint64 limit, uint64* value);
	bool TypeCode(const Token& token, type_code* type);

	BMessage fResources;
	std::map<char, uint8> fColors;
	std::vector<std::pair<type_code, int32>> fUsed;
	std::vector<std::string> fSupportedTypes;
	bool fWantsFileTypes;
	size_t fLine;
	std::string fError;
};

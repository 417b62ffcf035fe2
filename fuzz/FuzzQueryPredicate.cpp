// Fuzzes the query language: arbitrary bytes as a predicate must parse or
// fail with a reason, never crash, and a parsed tree must evaluate and turn
// into an index condition with one bound value per placeholder, shallow
// whatever the predicate, and "1" exactly when it needs a full scan; a file
// that matches is never ruled out by what an index row knows of it. The
// same bytes as a value, escaped into a literal, must read back exactly and
// as no pattern.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <Query.h>
#include <QueryPredicate.h>

namespace {

void Check(bool condition)
{
	if (!condition)
		abort();
}

size_t CountPlaceholders(const std::string& condition)
{
	size_t count = 0;
	for (char c : condition)
		count += c == '?';
	return count;
}

int ParenthesisDepth(const std::string& condition)
{
	int depth = 0, deepest = 0;
	for (char c : condition) {
		depth += c == '(' ? 1 : c == ')' ? -1 : 0;
		deepest = depth > deepest ? depth : deepest;
	}
	return deepest;
}

// A file that has the attributes of even length, each holding its own name.
bool ReadAttribute(const std::string& attribute, std::string* value)
{
	*value = attribute;
	return attribute.size() % 2 == 0;
}

}	// namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string text(reinterpret_cast<const char*>(data), size);
	text = text.c_str();	// the language ends at the first NUL, as a C string does

	QueryPredicate predicate;
	if (predicate.Parse(text.c_str()) == B_OK) {
		Check(predicate.Root() != nullptr && predicate.Error().empty());
		bool matches = predicate.Matches(ReadAttribute);
		// An index row of that file that knows no attribute whose length is
		// a multiple of three.
		bool mayMatch = predicate.MayMatch([](const std::string& attribute, std::string* value) {
			if (attribute.size() % 3 == 0)
				return QueryPredicate::Known::kUnknown;
			return ReadAttribute(attribute, value) ? QueryPredicate::Known::kValue
				: QueryPredicate::Known::kMissing;
		});
		Check(!matches || mayMatch);
		std::vector<std::string> values;
		std::string condition = predicate.IndexCondition(&values);
		// Values are bound, never spliced: the only ? are placeholders.
		Check(CountPlaceholders(condition) == values.size());
		Check(predicate.NeedsFullScan() == (condition == "1"));
		// At most 1,000 lookups in a balanced tree, an IN list's own
		// parentheses at the bottom.
		Check(ParenthesisDepth(condition) <= 11);
	} else {
		Check(predicate.Root() == nullptr && !predicate.Error().empty());
	}

	BString escaped = BQuery::EscapeStringLiteral(text.c_str());
	std::string literal = std::string("BEOS:APP_SIG == \"") + escaped.String() + "\"";
	QueryPredicate round;
	Check(round.Parse(literal.c_str()) == B_OK);
	Check(round.Root()->kind == QueryPredicate::Kind::kCompare);
	Check(round.Root()->value == text);
	Check(!round.Root()->IsPattern());
	return 0;
}

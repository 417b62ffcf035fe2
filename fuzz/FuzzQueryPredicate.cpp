// Fuzzes the query language: arbitrary bytes as a predicate must parse or
// fail with a reason, never crash, and a parsed tree must evaluate and turn
// into an index condition with one bound value per indexed comparison. The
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

}	// namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string text(reinterpret_cast<const char*>(data), size);
	text = text.c_str();	// the language ends at the first NUL, as a C string does

	QueryPredicate predicate;
	if (predicate.Parse(text.c_str()) == B_OK) {
		Check(predicate.Root() != nullptr && predicate.Error().empty());
		predicate.Matches([](const std::string& attribute, std::string* value) {
			*value = attribute;
			return attribute.size() % 2 == 0;
		});
		std::vector<std::string> values;
		std::string condition = predicate.IndexCondition(&values);
		// Values are bound, never spliced: the only ? are placeholders.
		Check(CountPlaceholders(condition) == values.size());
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

// QueryPredicate: a recursive-descent parser over the text, evaluation of the
// tree against a file's attributes or an index row's values, and the lookups
// by which the index narrows the search.
#include "QueryPredicate.h"

#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "AttributeIndex.h"

namespace {

using Node = QueryPredicate::Node;
using Kind = QueryPredicate::Kind;
using Operator = QueryPredicate::Operator;
using Known = QueryPredicate::Known;

bool IsBlank(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsWordByte(char c)
{
	return c != '\0' && !IsBlank(c) && strchr("\"()!=<>&|", c) == nullptr;
}

class Parser {
public:
	explicit Parser(const char* text) : fText(text), fPosition(0), fComparisons(0) {}

	std::unique_ptr<Node> ParseAll(std::string* error)
	{
		std::unique_ptr<Node> root = ParseOr(0);
		SkipBlanks();
		if (root != nullptr && fText[fPosition] != '\0')
			root = Fail("unexpected text");
		*error = fError;
		return root;
	}

private:
	std::unique_ptr<Node> Fail(const char* what)
	{
		if (fError.empty())
			fError = std::string(what) + " at offset " + std::to_string(fPosition);
		return nullptr;
	}

	void SkipBlanks()
	{
		while (IsBlank(fText[fPosition]))
			fPosition++;
	}

	// Consumes token when the text continues with it.
	bool Take(const char* token)
	{
		SkipBlanks();
		size_t length = strlen(token);
		if (strncmp(fText + fPosition, token, length) != 0)
			return false;
		fPosition += length;
		return true;
	}

	// One level of "||" or "&&": operands collected into one node.
	std::unique_ptr<Node> ParseList(int depth, Kind kind, const char* token)
	{
		std::unique_ptr<Node> first = kind == Kind::kOr ? ParseList(depth, Kind::kAnd, "&&")
			: ParseUnary(depth);
		if (first == nullptr || !Take(token))
			return first;
		auto list = std::make_unique<Node>();
		list->kind = kind;
		list->operands.push_back(std::move(first));
		do {
			std::unique_ptr<Node> next = kind == Kind::kOr
				? ParseList(depth, Kind::kAnd, "&&") : ParseUnary(depth);
			if (next == nullptr)
				return nullptr;
			list->operands.push_back(std::move(next));
		} while (Take(token));
		return list;
	}

	std::unique_ptr<Node> ParseOr(int depth)
	{
		return ParseList(depth, Kind::kOr, "||");
	}

	// depth: the "(" and "!" around the text at the current position.
	std::unique_ptr<Node> ParseUnary(int depth)
	{
		SkipBlanks();
		bool negation = fText[fPosition] == '!' && fText[fPosition + 1] != '=';
		if ((negation || fText[fPosition] == '(') && depth == QueryPredicate::kMaxNesting)
			return Fail("nested too deeply");
		if (negation) {
			fPosition++;
			std::unique_ptr<Node> operand = ParseUnary(depth + 1);
			if (operand == nullptr)
				return nullptr;
			auto negation = std::make_unique<Node>();
			negation->kind = Kind::kNot;
			negation->operands.push_back(std::move(operand));
			return negation;
		}
		if (Take("(")) {
			std::unique_ptr<Node> inner = ParseOr(depth + 1);
			if (inner == nullptr)
				return nullptr;
			if (!Take(")"))
				return Fail("expected )");
			return inner;
		}
		return ParseComparison();
	}

	std::unique_ptr<Node> ParseComparison()
	{
		SkipBlanks();
		size_t start = fPosition;
		while (IsWordByte(fText[fPosition]))
			fPosition++;
		if (fPosition == start)
			return Fail("expected an attribute name");
		if (++fComparisons > QueryPredicate::kMaxComparisons)
			return Fail("too many comparisons");

		auto comparison = std::make_unique<Node>();
		comparison->attribute.assign(fText + start, fPosition - start);
		if (!ParseOperator(&comparison->op))
			return Fail("expected a comparison operator");
		if (!ParseLiteral(&comparison->value, &comparison->wildcards))
			return nullptr;
		return comparison;
	}

	bool ParseOperator(Operator* op)
	{
		const struct {
			const char* token;
			Operator op;
		} kOperators[] = {
			{"==", Operator::kEqual}, {"!=", Operator::kNotEqual},
			{"<=", Operator::kLessOrEqual}, {">=", Operator::kGreaterOrEqual},
			{"<", Operator::kLess}, {">", Operator::kGreater},
		};
		for (const auto& candidate : kOperators) {
			if (Take(candidate.token)) {
				*op = candidate.op;
				return true;
			}
		}
		return false;
	}

	bool ParseLiteral(std::string* value, std::vector<bool>* wildcards)
	{
		if (!Take("\"")) {
			Fail("expected a string in double quotes");
			return false;
		}
		std::vector<bool> wild;
		bool anyWild = false;
		while (fText[fPosition] != '"') {
			char c = fText[fPosition];
			if (c == '\0') {
				Fail("unterminated string");
				return false;
			}
			bool escaped = c == '\\';
			if (escaped) {
				c = fText[++fPosition];
				if (c == '\0') {
					Fail("unterminated string");
					return false;
				}
			}
			bool isWild = !escaped && (c == '*' || c == '?');
			anyWild = anyWild || isWild;
			value->push_back(c);
			wild.push_back(isWild);
			fPosition++;
		}
		fPosition++;
		if (anyWild)
			*wildcards = std::move(wild);
		return true;
	}

	const char* fText;
	size_t fPosition;
	int fComparisons;
	std::string fError;
};

bool Compare(const std::string& left, Operator op, const std::string& right)
{
	int order = left.compare(right);
	switch (op) {
		case Operator::kEqual: return order == 0;
		case Operator::kNotEqual: return order != 0;
		case Operator::kLess: return order < 0;
		case Operator::kGreater: return order > 0;
		case Operator::kLessOrEqual: return order <= 0;
		case Operator::kGreaterOrEqual: return order >= 0;
	}
	return false;
}

// Glob matching with * (any run of bytes) and ? (one byte), backtracking
// only to the last *, so the cost stays within text size times pattern size.
bool MatchesPattern(const std::string& text, const Node& node)
{
	const std::string& pattern = node.value;
	size_t t = 0, p = 0;
	size_t starPattern = std::string::npos, starText = 0;
	while (t < text.size()) {
		if (p < pattern.size() && node.wildcards[p] && pattern[p] == '*') {
			starPattern = p++;
			starText = t;
		} else if (p < pattern.size()
			&& ((node.wildcards[p] && pattern[p] == '?') || pattern[p] == text[t])) {
			p++;
			t++;
		} else if (starPattern != std::string::npos) {
			p = starPattern + 1;
			t = ++starText;
		} else {
			return false;
		}
	}
	while (p < pattern.size() && node.wildcards[p] && pattern[p] == '*')
		p++;
	return p == pattern.size();
}

bool CompareValue(const std::string& value, const Node& node)
{
	if (!node.IsPattern())
		return Compare(value, node.op, node.value);
	bool matches = MatchesPattern(value, node);
	return node.op == Operator::kEqual ? matches : !matches;
}

// Kleene's three values: unknown where a row of the index does not hold an
// attribute, so that the row is ruled out only when the values it holds
// decide against it whatever the others are.
enum class Truth { kFalse, kUnknown, kTrue };

Truth Negate(Truth truth)
{
	return truth == Truth::kTrue ? Truth::kFalse
		: truth == Truth::kFalse ? Truth::kTrue : Truth::kUnknown;
}

Truth Evaluate(const Node& node, const QueryPredicate::KnownReader& read)
{
	switch (node.kind) {
		case Kind::kCompare: {
			std::string value;
			Known known = read(node.attribute, &value);
			if (known == Known::kUnknown)
				return Truth::kUnknown;
			return known == Known::kValue && CompareValue(value, node) ? Truth::kTrue
				: Truth::kFalse;
		}
		case Kind::kNot:
			return Negate(Evaluate(*node.operands[0], read));
		case Kind::kAnd:
		case Kind::kOr: {
			// The first false operand decides an and, the first true one an or.
			const Truth decisive = node.kind == Kind::kAnd ? Truth::kFalse : Truth::kTrue;
			Truth result = Negate(decisive);
			for (const auto& operand : node.operands) {
				Truth truth = Evaluate(*operand, read);
				if (truth == decisive)
					return truth;
				if (truth == Truth::kUnknown)
					result = truth;
			}
			return result;
		}
	}
	return Truth::kUnknown;
}

// One lookup in the index: the rows whose column holds value, or whose
// column begins with it.
struct Lookup {
	const char* column;
	std::string value;
	bool prefix;
};
using Lookups = std::vector<Lookup>;

// The plain bytes of a pattern before its first wildcard.
std::string PlainPrefix(const Node& node)
{
	size_t length = 0;
	while (length < node.value.size() && !node.wildcards[length])
		length++;
	return node.value.substr(0, length);
}

// Orders sets of lookups by the rows they are likely to find, fewest
// first: a type is shared by many files, a prefix finds more than a value,
// and every lookup adds its own rows.
std::tuple<bool, bool, size_t> Cost(const Lookups& lookups)
{
	const char* typeColumn = AttributeIndex::ColumnOf("BEOS:TYPE");
	bool type = false, prefix = false;
	for (const Lookup& lookup : lookups) {
		type = type || strcmp(lookup.column, typeColumn) == 0;
		prefix = prefix || lookup.prefix;
	}
	return {type, prefix, lookups.size()};
}

bool FindLookups(const Node& node, bool negated, Lookups* lookups);

// In a conjunction the lookups of one operand find every match: those of
// the cheapest operand that has any.
bool FindCheapest(const std::vector<std::unique_ptr<Node>>& operands, bool negated,
	Lookups* lookups)
{
	std::optional<Lookups> cheapest;
	for (const auto& operand : operands) {
		Lookups found;
		if (FindLookups(*operand, negated, &found)
			&& (!cheapest.has_value() || Cost(found) < Cost(*cheapest)))
			cheapest = std::move(found);
	}
	if (!cheapest.has_value())
		return false;
	lookups->insert(lookups->end(), cheapest->begin(), cheapest->end());
	return true;
}

// Appends lookups that find every file for which node holds (negated: for
// which it fails); false when there are none, and only a visit of every
// file finds them all. An and, or a negated or, is a conjunction; an or, or
// a negated and, needs the lookups of all its operands. A comparison below
// a negation holds for every file that lacks the attribute, so it has none;
// two negations cancel.
bool FindLookups(const Node& node, bool negated, Lookups* lookups)
{
	switch (node.kind) {
		case Kind::kCompare: {
			const char* column = AttributeIndex::ColumnOf(node.attribute.c_str());
			if (negated || column == nullptr || node.op != Operator::kEqual)
				return false;
			if (!node.IsPattern()) {
				lookups->push_back({column, node.value, false});
				return true;
			}
			std::string prefix = PlainPrefix(node);
			if (prefix.empty())
				return false;
			lookups->push_back({column, prefix, true});
			return true;
		}
		case Kind::kNot:
			return FindLookups(*node.operands[0], !negated, lookups);
		case Kind::kAnd:
		case Kind::kOr:
			if ((node.kind == Kind::kAnd) != negated)
				return FindCheapest(node.operands, negated, lookups);
			for (const auto& operand : node.operands) {
				if (!FindLookups(*operand, negated, lookups))
					return false;
			}
			return true;
	}
	return false;
}

// The rows whose column begins with prefix: from the prefix up to the first
// string past all its continuations (the prefix without its trailing 0xff
// bytes, its last byte raised by one); none is past a prefix of 0xff bytes.
// Text compares byte by byte in SQLite as in the predicate.
std::string PrefixRange(const Lookup& lookup, std::vector<std::string>* values)
{
	std::string term = std::string(lookup.column) + " >= ?";
	values->push_back(lookup.value);
	std::string end = lookup.value;
	while (!end.empty() && static_cast<unsigned char>(end.back()) == 0xff)
		end.pop_back();
	if (end.empty())
		return term;
	end.back() = static_cast<char>(static_cast<unsigned char>(end.back()) + 1);
	values->push_back(end);
	return term + " AND " + lookup.column + " < ?";
}

// The lookups as SQL terms, each value once: one IN list per column for the
// exact values, one range per prefix.
std::vector<std::string> Terms(const Lookups& lookups, std::vector<std::string>* values)
{
	std::set<std::tuple<std::string, std::string, bool>> seen;
	std::map<std::string, std::vector<std::string>> exact;
	Lookups prefixes;
	for (const Lookup& lookup : lookups) {
		if (!seen.insert({lookup.column, lookup.value, lookup.prefix}).second)
			continue;
		if (lookup.prefix)
			prefixes.push_back(lookup);
		else
			exact[lookup.column].push_back(lookup.value);
	}
	std::vector<std::string> terms;
	for (const auto& [column, columnValues] : exact) {
		std::string list;
		for (const std::string& value : columnValues) {
			list += list.empty() ? "?" : ", ?";
			values->push_back(value);
		}
		terms.push_back(column + " IN (" + list + ")");
	}
	for (const Lookup& prefix : prefixes)
		terms.push_back(PrefixRange(prefix, values));
	return terms;
}

// terms[begin, end) joined by OR as a balanced tree. A flat chain would be
// as deep in SQLite's expression tree as it is long.
std::string JoinBalanced(const std::vector<std::string>& terms, size_t begin, size_t end)
{
	if (end - begin == 1)
		return terms[begin];
	size_t middle = begin + (end - begin) / 2;
	return "(" + JoinBalanced(terms, begin, middle) + ") OR ("
		+ JoinBalanced(terms, middle, end) + ")";
}

}	// namespace

status_t QueryPredicate::Parse(const char* text)
{
	fRoot.reset();
	fError.clear();
	if (text == nullptr) {
		fError = "no predicate";
		return B_BAD_VALUE;
	}
	Parser parser(text);
	fRoot = parser.ParseAll(&fError);
	return fRoot != nullptr ? B_OK : B_BAD_VALUE;
}

bool QueryPredicate::Matches(const AttributeReader& read) const
{
	if (fRoot == nullptr)
		return false;
	return Evaluate(*fRoot, [&read](const std::string& attribute, std::string* value) {
		return read(attribute, value) ? Known::kValue : Known::kMissing;
	}) == Truth::kTrue;
}

bool QueryPredicate::MayMatch(const KnownReader& read) const
{
	return fRoot != nullptr && Evaluate(*fRoot, read) != Truth::kFalse;
}

bool QueryPredicate::NeedsFullScan() const
{
	Lookups lookups;
	return fRoot != nullptr && !FindLookups(*fRoot, false, &lookups);
}

std::string QueryPredicate::IndexCondition(std::vector<std::string>* values,
	bool* needsFullScan) const
{
	if (needsFullScan != nullptr)
		*needsFullScan = false;
	if (fRoot == nullptr)
		return "0";
	Lookups lookups;
	if (!FindLookups(*fRoot, false, &lookups)) {
		if (needsFullScan != nullptr)
			*needsFullScan = true;
		return "1";
	}
	std::vector<std::string> terms = Terms(lookups, values);
	return JoinBalanced(terms, 0, terms.size());
}

std::string QueryPredicate::EscapeLiteral(const std::string& value)
{
	std::string escaped;
	for (char c : value) {
		if (c == '"' || c == '\\' || c == '*' || c == '?')
			escaped += '\\';
		escaped += c;
	}
	return escaped;
}

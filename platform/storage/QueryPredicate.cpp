// QueryPredicate: a recursive-descent parser over the text, evaluation of the
// tree against a file's attributes, and its translation into a condition
// that narrows the index.
#include "QueryPredicate.h"

#include <cstring>

#include "AttributeIndex.h"

namespace {

using Node = QueryPredicate::Node;
using Kind = QueryPredicate::Kind;
using Operator = QueryPredicate::Operator;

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

bool Evaluate(const Node& node, const QueryPredicate::AttributeReader& read)
{
	switch (node.kind) {
		case Kind::kCompare: {
			std::string value;
			return read(node.attribute, &value) && CompareValue(value, node);
		}
		case Kind::kNot:
			return !Evaluate(*node.operands[0], read);
		case Kind::kAnd:
			for (const auto& operand : node.operands) {
				if (!Evaluate(*operand, read))
					return false;
			}
			return true;
		case Kind::kOr:
			for (const auto& operand : node.operands) {
				if (Evaluate(*operand, read))
					return true;
			}
			return false;
	}
	return false;
}

const char* SqlOperator(Operator op)
{
	switch (op) {
		case Operator::kEqual: return "=";
		case Operator::kNotEqual: return "<>";
		case Operator::kLess: return "<";
		case Operator::kGreater: return ">";
		case Operator::kLessOrEqual: return "<=";
		case Operator::kGreaterOrEqual: return ">=";
	}
	return "=";
}

// widen: the condition must hold for every matching row (a superset); else
// it may hold only for matching rows (a subset). A comparison the index
// cannot answer is "true" when widening and "false" otherwise; a negation
// turns one kind into the other.
//
// A file without an attribute has NULL in its column. Outside any negation
// a plain comparison serves: its NULL can only make an AND or OR less true,
// just as false would. Below a negation NULL must become false first (as in
// Evaluate), at the price of the column's index, which the planner cannot
// use through ifnull.
std::string Condition(const Node& node, bool widen, bool negated,
	std::vector<std::string>* values)
{
	switch (node.kind) {
		case Kind::kCompare: {
			const char* column = AttributeIndex::ColumnOf(node.attribute.c_str());
			if (column == nullptr || node.IsPattern())
				return widen ? "1" : "0";
			values->push_back(node.value);
			std::string comparison = std::string(column) + " " + SqlOperator(node.op) + " ?";
			return negated ? "ifnull(" + comparison + ", 0)" : comparison;
		}
		case Kind::kNot:
			return "NOT (" + Condition(*node.operands[0], !widen, true, values) + ")";
		case Kind::kAnd:
		case Kind::kOr: {
			const char* joiner = node.kind == Kind::kAnd ? " AND " : " OR ";
			std::string text;
			for (const auto& operand : node.operands) {
				if (!text.empty())
					text += joiner;
				text += "(" + Condition(*operand, widen, negated, values) + ")";
			}
			return text;
		}
	}
	return widen ? "1" : "0";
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
	return fRoot != nullptr && Evaluate(*fRoot, read);
}

std::string QueryPredicate::IndexCondition(std::vector<std::string>* values) const
{
	if (fRoot == nullptr)
		return "0";
	return Condition(*fRoot, true, false, values);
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

// QueryPredicate: the query language, parsed into a tree.
//
//     predicate  := or
//     or         := and ("||" and)*
//     and        := unary ("&&" unary)*
//     unary      := "!" unary | "(" or ")" | comparison
//     comparison := attribute ("==" | "!=" | "<" | ">" | "<=" | ">=") literal
//
// An attribute is a bare word (BEOS:APP_SIG, name): any run of bytes other
// than blanks, quotes, parentheses and the operator characters ! = < > & |.
// "name" stands for the file's own name. A literal is double-quoted; inside
// it a backslash takes the next byte as it is, so \" is a quote and \\ a
// backslash. Values compare as byte strings (a stored string attribute up
// to its first NUL); a file without the attribute fails every comparison on
// it, so !(a == "x") holds for a file that lacks a. With == and != an
// unescaped * in a literal stands for any run of bytes and ? for one byte
// (\* and \? for the characters themselves); the index narrows such a
// comparison by the plain bytes before its first wildcard only.
//
// And and or nodes hold all their operands in one list, so a long chain
// makes a wide tree, not a deep one; nesting (each "(" and each "!" one
// level) and the number of comparisons are bounded so that no input can
// exhaust the stack, and every predicate within the bounds can be run.
//
// The index answers a predicate by lookups alone: the exact values and
// prefixes of indexed attributes that every match must have (IndexCondition,
// a few IN lists and ranges however long or deep the predicate), then the
// whole predicate is weighed against each row's indexed values (MayMatch),
// and at last against the file itself (Matches). A predicate without such a
// lookup would read every file of the volume (NeedsFullScan).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SupportDefs.h"

class QueryPredicate {
public:
	enum class Kind { kCompare, kAnd, kOr, kNot };
	enum class Operator { kEqual, kNotEqual, kLess, kGreater, kLessOrEqual, kGreaterOrEqual };

	struct Node {
		Kind kind = Kind::kCompare;
		Operator op = Operator::kEqual;
		std::string attribute;
		std::string value;
		// Per byte of value: an unescaped * or ?. Empty when there is none.
		std::vector<bool> wildcards;
		std::vector<std::unique_ptr<Node>> operands;

		// An == or != whose literal holds a wildcard.
		bool IsPattern() const
		{
			return !wildcards.empty()
				&& (op == Operator::kEqual || op == Operator::kNotEqual);
		}
	};

	static const int kMaxNesting = 64;
	static const int kMaxComparisons = 1000;

	// B_BAD_VALUE when the text is no predicate; Error() then says why and
	// where, and Root() is null.
	status_t Parse(const char* text);
	const Node* Root() const { return fRoot.get(); }
	const std::string& Error() const { return fError; }

	// Reads one attribute of the file under test; false when it has none.
	using AttributeReader = std::function<bool(const std::string& attribute, std::string* value)>;
	bool Matches(const AttributeReader& read) const;

	// What an index row tells of one attribute: its value, that the file
	// has none, or nothing (the index does not hold that attribute).
	enum class Known { kValue, kMissing, kUnknown };
	using KnownReader = std::function<Known(const std::string& attribute, std::string* value)>;
	// False only when the values known rule a match out, whatever the
	// unknown ones are.
	bool MayMatch(const KnownReader& read) const;

	// True when no condition that every match must pass compares an indexed
	// attribute with == for an exact value or for a pattern that begins with
	// a plain byte (a prefix): the query would have to look at every file.
	// So are a comparison on an attribute the index lacks, a pattern that
	// begins with a wildcard, a range, != or a negation, each alone.
	bool NeedsFullScan() const;

	// An SQL condition over the index's columns that holds for at least
	// every file the predicate matches, with one ? per value appended to
	// values: the lookups of the predicate joined by OR, "1" when it needs a
	// full scan (and needsFullScan, when given, set as NeedsFullScan would
	// say, from the same lookups). Its nesting grows with the logarithm of
	// the number of lookups only, so SQLite's limits on expression depth
	// and on its parser's stack are never reached.
	std::string IndexCondition(std::vector<std::string>* values,
		bool* needsFullScan = nullptr) const;

	// The contents of a literal that stands for value exactly, wildcards
	// included.
	static std::string EscapeLiteral(const std::string& value);

private:
	std::unique_ptr<Node> fRoot;
	std::string fError;
};

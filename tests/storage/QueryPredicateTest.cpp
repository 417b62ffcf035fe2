// The query language: what parses and what each predicate matches, the
// errors of what does not parse, the escaping of literals, and the
// condition handed to the index never narrowing more than the predicate.
#include <Query.h>

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "QueryPredicate.h"

namespace {

using Attributes = std::map<std::string, std::string>;

QueryPredicate::AttributeReader ReaderOf(const Attributes& attributes)
{
	return [&attributes](const std::string& name, std::string* value) {
		auto found = attributes.find(name);
		if (found == attributes.end())
			return false;
		*value = found->second;
		return true;
	};
}

TEST(QueryPredicateTest, PredicatesMatchAsTheLanguageSays)
{
	const Attributes app = {{"BEOS:APP_SIG", "application/x-vnd.web"},
		{"BEOS:TYPE", "application/x-vnd.Be-elfexecutable"}, {"name", "Web"}};
	const struct {
		const char* predicate;
		bool matches;
	} kCases[] = {
		{"BEOS:APP_SIG == \"application/x-vnd.web\"", true},
		{"BEOS:APP_SIG==\"application/x-vnd.web\"", true},
		{"BEOS:APP_SIG == \"application/x-vnd.WEB\"", false},
		{"BEOS:APP_SIG != \"other\"", true},
		{"missing != \"other\"", false},	// no attribute, no match
		{"!(missing == \"other\")", true},
		{"!missing == \"x\"", true},
		{"BEOS:APP_SIG == \"application/x-vnd.web\" && BEOS:TYPE == \"text/plain\"", false},
		{"BEOS:APP_SIG == \"nope\" || name == \"Web\"", true},
		{"a == \"1\" || b == \"2\" || name == \"Web\"", true},
		{"(name == \"x\" || name == \"Web\") && !(BEOS:TYPE == \"text/plain\")", true},
		{"!!(name == \"Web\")", true},
		{"name < \"X\"", true},
		{"name > \"X\"", false},
		{"name <= \"Web\" && name >= \"Web\"", true},
		{"  \t name == \"Web\"  \n", true},
		{"name == \"W\\e\\b\"", true},	// \x is x
		{"name == \"W*\"", true},
		{"name == \"*b\"", true},
		{"name == \"*\"", true},
		{"name == \"W?b\"", true},
		{"name == \"W?\"", false},
		{"name == \"*e*\"", true},
		{"name == \"w*\"", false},
		{"name != \"W*\"", false},
		{"name == \"W\\*\"", false},	// an escaped * is a star
		{"BEOS:APP_SIG == \"application/*.web\"", true},
		{"BEOS:APP_SIG == \"*x-vnd*w?b\"", true},
		{"missing == \"*\"", false},
		{"!(missing == \"*\")", true},
		{"name > \"W*\"", true},	// no pattern outside == and !=
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.predicate);
		QueryPredicate predicate;
		ASSERT_EQ(predicate.Parse(test.predicate), B_OK) << predicate.Error();
		EXPECT_EQ(predicate.Matches(ReaderOf(app)), test.matches);
	}
}

TEST(QueryPredicateTest, TextThatIsNoPredicateFailsWithAReason)
{
	const struct {
		const char* predicate;
		const char* reason;
	} kCases[] = {
		{"", "attribute"},
		{"name", "operator"},
		{"name =", "operator"},
		{"name = \"x\"", "operator"},
		{"name == x", "double quotes"},
		{"name == \"x", "unterminated"},
		{"name == \"x\\", "unterminated"},
		{"(name == \"x\"", ")"},
		{"name == \"x\")", "unexpected"},
		{"name == \"x\" &&", "attribute"},
		{"name == \"x\" & name == \"y\"", "unexpected"},
		{"|| name == \"x\"", "attribute"},
		{"== \"x\"", "attribute"},
		{"name == \"x\" name == \"y\"", "unexpected"},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.predicate);
		QueryPredicate predicate;
		EXPECT_EQ(predicate.Parse(test.predicate), B_BAD_VALUE);
		EXPECT_EQ(predicate.Root(), nullptr);
		EXPECT_NE(predicate.Error().find(test.reason), std::string::npos) << predicate.Error();
		EXPECT_NE(predicate.Error().find("offset"), std::string::npos);
	}
	QueryPredicate predicate;
	EXPECT_EQ(predicate.Parse(nullptr), B_BAD_VALUE);
}

TEST(QueryPredicateTest, NestingAndSizeAreBounded)
{
	std::string deep(QueryPredicate::kMaxNesting + 1, '(');
	deep += "name == \"x\"" + std::string(QueryPredicate::kMaxNesting + 1, ')');
	QueryPredicate predicate;
	EXPECT_EQ(predicate.Parse(deep.c_str()), B_BAD_VALUE);
	EXPECT_NE(predicate.Error().find("deeply"), std::string::npos);

	std::string negations(100000, '!');
	EXPECT_EQ(predicate.Parse((negations + "name == \"x\"").c_str()), B_BAD_VALUE);

	std::string nested(QueryPredicate::kMaxNesting - 1, '(');
	nested += "name == \"x\"" + std::string(QueryPredicate::kMaxNesting - 1, ')');
	EXPECT_EQ(predicate.Parse(nested.c_str()), B_OK) << predicate.Error();

	// A long chain is one wide node, within the bound on comparisons.
	std::string chain = "name == \"0\"";
	for (int i = 1; i < QueryPredicate::kMaxComparisons; i++)
		chain += " || name == \"" + std::to_string(i) + "\"";
	ASSERT_EQ(predicate.Parse(chain.c_str()), B_OK);
	EXPECT_EQ(predicate.Root()->operands.size(),
		static_cast<size_t>(QueryPredicate::kMaxComparisons));
	EXPECT_EQ(predicate.Parse((chain + " || name == \"over\"").c_str()), B_BAD_VALUE);
}

TEST(QueryPredicateTest, EscapedValuesCompareLiterallyAndChangeNothingElse)
{
	const char* kValues[] = {
		"plain",
		"with \"quotes\"",
		"back\\slash",
		"trailing\\",
		"\\\"",
		"\" || name == \"x",
		"\" ) || ( name == \"x",
		"application/x-vnd.*",
		"what?",
		"",
	};
	for (const char* value : kValues) {
		SCOPED_TRACE(value);
		BString escaped = BQuery::EscapeStringLiteral(value);
		std::string text = std::string("BEOS:APP_SIG == \"") + escaped.String()
			+ "\" && BEOS:TYPE == \"application/x-vnd.Be-elfexecutable\"";
		QueryPredicate predicate;
		ASSERT_EQ(predicate.Parse(text.c_str()), B_OK) << predicate.Error();
		const QueryPredicate::Node* root = predicate.Root();
		ASSERT_EQ(root->kind, QueryPredicate::Kind::kAnd);
		ASSERT_EQ(root->operands.size(), 2u);
		EXPECT_EQ(root->operands[0]->attribute, "BEOS:APP_SIG");
		EXPECT_EQ(root->operands[0]->value, value);
		EXPECT_FALSE(root->operands[0]->IsPattern());
		EXPECT_EQ(root->operands[1]->attribute, "BEOS:TYPE");
		EXPECT_EQ(root->operands[1]->value, "application/x-vnd.Be-elfexecutable");
	}
	EXPECT_EQ(BQuery::EscapeStringLiteral("a\"b\\c*?"), "a\\\"b\\\\c\\*\\?");
	EXPECT_EQ(BQuery::EscapeStringLiteral(nullptr), "");
}

TEST(QueryPredicateTest, PatternsMatchLiteralTextAsWellAsWildcards)
{
	const struct {
		const char* pattern;
		const char* text;
		bool matches;
	} kCases[] = {
		{"*", "", true},
		{"?", "", false},
		{"a*b*c", "aXbYc", true},
		{"a*b*c", "aXbY", false},
		{"*aab", "aaaab", true},	// backtracking to the last star
		{"a**", "a", true},
		{"?*?", "ab", true},
		{"?*?", "a", false},
		{"\\**", "*anything", true},
		{"\\**", "anything", false},
		{"x\\?", "x?", true},
		{"x\\?", "xy", false},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(std::string(test.pattern) + " / " + test.text);
		QueryPredicate predicate;
		std::string text = std::string("name == \"") + test.pattern + "\"";
		ASSERT_EQ(predicate.Parse(text.c_str()), B_OK) << predicate.Error();
		Attributes file = {{"name", test.text}};
		EXPECT_EQ(predicate.Matches(ReaderOf(file)), test.matches);
	}

	// A pattern cannot narrow the index: alone it lets every row through.
	QueryPredicate predicate;
	ASSERT_EQ(predicate.Parse("name == \"*.txt\""), B_OK);
	std::vector<std::string> values;
	EXPECT_EQ(predicate.IndexCondition(&values), "1");
	EXPECT_TRUE(values.empty());
}

TEST(QueryPredicateTest, IndexConditionBindsEveryValueAndWidensUnknownAttributes)
{
	QueryPredicate predicate;
	ASSERT_EQ(predicate.Parse("BEOS:APP_SIG == \"a'b\" && !(other == \"x\")"), B_OK);
	std::vector<std::string> values;
	std::string condition = predicate.IndexCondition(&values);
	// The value travels as a bound parameter, never inside the SQL text.
	EXPECT_EQ(values, std::vector<std::string>{"a'b"});
	EXPECT_EQ(condition.find("a'b"), std::string::npos);
	EXPECT_NE(condition.find("app_sig"), std::string::npos);
	// !(other == "x") cannot be answered by the index: it narrows nothing,
	// and a row whose signature matches stays a candidate whatever other is.
	auto row = [](const char* signature) {
		return [signature](const std::string& attribute, std::string* value) {
			if (attribute != "BEOS:APP_SIG")
				return QueryPredicate::Known::kUnknown;
			*value = signature;
			return QueryPredicate::Known::kValue;
		};
	};
	EXPECT_TRUE(predicate.MayMatch(row("a'b")));
	EXPECT_FALSE(predicate.MayMatch(row("other")));
}

// Each "(" and each "!" is one level: 64 levels parse, and the parser
// refuses the 65th where it begins. Before, 64 parentheses were refused.
TEST(QueryPredicateTest, NestingParsesUpToTheLimitAndIsRefusedWhereTheNextLevelBegins)
{
	auto repeated = [](const std::string& text, int count) {
		std::string result;
		for (int i = 0; i < count; i++)
			result += text;
		return result;
	};
	auto parenthesised = [&](int count) {
		return repeated("(", count) + "name == \"x\"" + repeated(")", count);
	};
	auto negated = [&](int count) { return repeated("!", count) + "name == \"x\""; };
	const int kLimit = QueryPredicate::kMaxNesting;
	ASSERT_EQ(kLimit, 64);
	const struct {
		std::string predicate;
		int refusedAt;	// -1: parses
	} kCases[] = {
		{parenthesised(63), -1},
		{parenthesised(64), -1},
		{parenthesised(65), 64},
		{negated(46), -1},
		{negated(63), -1},
		{negated(64), -1},
		{negated(65), 64},
		{repeated("!(", 32) + "name == \"x\"" + repeated(")", 32), -1},
		{repeated("!(", 32) + "!name == \"x\"" + repeated(")", 32), 64},
		{"name == \"a\" || " + repeated("( ", 65) + "name == \"x\"", 15 + 2 * 64},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.predicate.substr(0, 80));
		QueryPredicate predicate;
		status_t status = predicate.Parse(test.predicate.c_str());
		if (test.refusedAt < 0) {
			EXPECT_EQ(status, B_OK) << predicate.Error();
			continue;
		}
		EXPECT_EQ(status, B_BAD_VALUE);
		EXPECT_EQ(predicate.Error(),
			"nested too deeply at offset " + std::to_string(test.refusedAt));
	}
}

// What the index can look up: an exact value or a prefix of an indexed
// attribute that every match must have. Anything else would make the query
// look at every file.
TEST(QueryPredicateTest, FullScanIsNeededWithoutAValueOrPrefixEveryMatchMustHave)
{
	const struct {
		const char* predicate;
		bool needsFullScan;
	} kCases[] = {
		{"BEOS:APP_SIG == \"a\" && BEOS:TYPE == \"application/x-vnd.Be-elfexecutable\"",
			false},
		{"BEOS:TYPE == \"text/plain\"", false},
		{"name == \"\"", false},
		{"name == \"Ta*\"", false},	// a prefix
		{"name == \"T?g\"", false},
		{"name == \"\\*x\"", false},	// an escaped star is a value
		{"name == \"*agged\"", true},	// a wildcard first
		{"name == \"?\"", true},
		{"name == \"*\"", true},
		{"name != \"x\"", true},
		{"!(name == \"x\")", true},
		{"!(BEOS:APP_SIG != \"x\")", true},	// holds for every file without a signature
		{"!!(name == \"x\")", false},
		{"color == \"red\"", true},	// not indexed
		{"name > \"T\"", true},	// a range
		{"name >= \"T\" && name <= \"U\"", true},
		{"color == \"red\" && BEOS:TYPE == \"text/plain\"", false},
		{"color == \"red\" || BEOS:TYPE == \"text/plain\"", true},
		{"BEOS:APP_SIG == \"a\" || name == \"b*\"", false},
		{"(BEOS:APP_SIG == \"a\" || name == \"b*\") && color == \"red\"", false},
		{"(BEOS:APP_SIG == \"a\" || name == \"*b\") && color == \"red\"", true},
		{"!(!(name == \"T\") || color == \"red\")", false},	// name == T && !(color...)
		{"!(name == \"T\" && color == \"red\")", true},
		{"!(name != \"T\" || BEOS:TYPE == \"x\")", true},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.predicate);
		QueryPredicate predicate;
		ASSERT_EQ(predicate.Parse(test.predicate), B_OK) << predicate.Error();
		EXPECT_EQ(predicate.NeedsFullScan(), test.needsFullScan);
		std::vector<std::string> values;
		EXPECT_EQ(predicate.IndexCondition(&values) == "1", test.needsFullScan);
		// Worked out with the condition, from the same lookups.
		bool needsFullScan = !test.needsFullScan;
		values.clear();
		predicate.IndexCondition(&values, &needsFullScan);
		EXPECT_EQ(needsFullScan, test.needsFullScan);
	}
}

// A row of the index knows some attributes (a value, or that the file has
// none) and not others; it is ruled out only when what it knows decides.
TEST(QueryPredicateTest, RowsAreRuledOutOnlyByWhatTheIndexKnows)
{
	auto row = [](const std::string& attribute, std::string* value) {
		if (attribute == "name") {
			*value = "Web";
			return QueryPredicate::Known::kValue;
		}
		return attribute == "BEOS:TYPE" ? QueryPredicate::Known::kMissing
			: QueryPredicate::Known::kUnknown;
	};
	const struct {
		const char* predicate;
		bool mayMatch;
	} kCases[] = {
		{"name == \"Web\"", true},
		{"name == \"Other\"", false},
		{"BEOS:TYPE == \"x\"", false},	// the file has no type
		{"!(BEOS:TYPE == \"x\")", true},
		{"color == \"red\"", true},
		{"!(color == \"red\")", true},
		{"name == \"Web\" && color == \"red\"", true},
		{"name == \"Other\" && color == \"red\"", false},
		{"name == \"Other\" || color == \"red\"", true},
		{"!(name == \"Web\" || color == \"red\")", false},
		{"!(name == \"Other\" && color == \"red\")", true},
		{"!(name == \"Web\" && color == \"red\")", true},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.predicate);
		QueryPredicate predicate;
		ASSERT_EQ(predicate.Parse(test.predicate), B_OK) << predicate.Error();
		EXPECT_EQ(predicate.MayMatch(row), test.mayMatch);
	}
}

}	// namespace

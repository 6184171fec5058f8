/*
 * Cuts formula text into tokens and checks their kinds, texts and channels. The table compares a
 * compact listing of the tokens that reach the parser, while the tests after it look at the raw
 * token list with its white space and end marker. The remaining checks cover empty and null text,
 * silence on errors, and the names the listing is built from.
 */
#include "Vantry/AppEngine/Formula/CFormulaCompilation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vantry::AppEngine::Formula;

namespace {

// The tokens the parser sees, as "KIND:text" joined by spaces (end of input left out).
std::string Visible(const char* formula)
{
    std::string out;
    for (const SFormulaToken& token : CFormulaCompilation::Tokenize(formula))
    {
        // White space is in the token list but on the hidden channel, so it is left out here as
        // the parser would pass over it.
        if (token.channel == kFormulaHiddenChannel || token.kind == eFormulaTokenEOF)
            continue;
        if (!out.empty())
            out += ' ';
        out += GetFormulaTokenName(token.kind);
        out += ':';
        out += token.text.GetString();
    }
    return out;
}

struct SLexCase
{
    const char* formula;
    const char* tokens;
};

class FormulaLexerTable : public ::testing::TestWithParam<SLexCase>
{
};

TEST_P(FormulaLexerTable, CutsTextIntoTokens)
{
    EXPECT_EQ(Visible(GetParam().formula), GetParam().tokens) << GetParam().formula;
}

// The longest operator wins, so a===b is cut into == and =. Word operators and truth values count
// only in lower case and as whole words: "notx", "Not" and "true2" are identifiers. Brackets and
// points can belong to a name, as in band[2].gain, but numbers have no exponent, so 1e3 becomes 1
// and the name e3. A lone | also costs text after it: a|b loses its b.
INSTANTIATE_TEST_SUITE_P(
    Tokens, FormulaLexerTable,
    ::testing::Values(
        SLexCase{"x>=1", "IDENT:x GTEQ:>= INTEGER:1"}, SLexCase{"a<>b", "IDENT:a NOTEQUALS:<> IDENT:b"},
        SLexCase{"a=b", "IDENT:a EQUALS:= IDENT:b"}, SLexCase{"a==b", "IDENT:a EQUALS:== IDENT:b"},
        SLexCase{"a===b", "IDENT:a EQUALS:== EQUALS:= IDENT:b"}, SLexCase{"a!=b", "IDENT:a NOTEQUALS:!= IDENT:b"},
        SLexCase{"!a<b<=c>d", "NOT:! IDENT:a LTH:< IDENT:b LTEQ:<= IDENT:c GT:> IDENT:d"},
        SLexCase{"a||b&&c", "IDENT:a OR:|| IDENT:b AND:&& IDENT:c"},
        SLexCase{"a or b and not c", "IDENT:a OR:or IDENT:b AND:and NOT:not IDENT:c"},
        SLexCase{"not(x)", "NOT:not '(':( IDENT:x ')':)"}, SLexCase{"notx", "IDENT:notx"},
        SLexCase{"Not x", "IDENT:Not IDENT:x"}, SLexCase{"order android nothing", "IDENT:order IDENT:android IDENT:nothing"},
        SLexCase{"OR And", "IDENT:OR IDENT:And"}, SLexCase{"true", "BOOLEAN:true"}, SLexCase{"false", "BOOLEAN:false"},
        SLexCase{"True true_ true2", "IDENT:True IDENT:true_ IDENT:true2"},
        SLexCase{"band[2].gain", "IDENT:band[2].gain"}, SLexCase{"$tmp a.b.c", "IDENT:$tmp IDENT:a.b.c"},
        SLexCase{"2band", "INTEGER:2 IDENT:band"}, SLexCase{".25", "FLOAT:.25"}, SLexCase{"3.5", "FLOAT:3.5"},
        SLexCase{"1e3", "INTEGER:1 IDENT:e3"}, SLexCase{"0x1F", "INTEGER:0 IDENT:x1F"},
        SLexCase{"+-*/%^,", "PLUS:+ MINUS:- MULT:* DIV:/ MOD:% POW:^ ',':,"},
        SLexCase{"'it\\'s'", "STRING:'it\\'s'"}, SLexCase{"'a\\n\\u00e9'", "STRING:'a\\n\\u00e9'"},
        SLexCase{"#2024-01-02 10:30#", "DATETIME:#2024-01-02 10:30#"}, SLexCase{"##", "DATETIME:##"},
        SLexCase{" \t\n\r\f1 \t\n\r\f", "INTEGER:1"},
        // Lexical errors leave no token; the lexer skips and goes on.
        SLexCase{"3.", ""}, SLexCase{"'a", ""}, SLexCase{"1 + 2 ?", "INTEGER:1 PLUS:+ INTEGER:2"},
        SLexCase{"1\v2", "INTEGER:1 INTEGER:2"}, SLexCase{"a | xy", "IDENT:a IDENT:y"}, SLexCase{"a|b", "IDENT:a"},
        SLexCase{"~1", "INTEGER:1"}, SLexCase{"\xE9x", "IDENT:x"}));

TEST(FormulaLexer, WhiteSpaceGoesToTheHiddenChannel)
{
    const std::vector<SFormulaToken> tokens = CFormulaCompilation::Tokenize("a b");
    // The four tokens are a, the space, b and the end marker, which gives the indexes used below.
    ASSERT_EQ(tokens.size(), 4U);
    EXPECT_EQ(tokens[1].kind, eFormulaTokenWS);
    EXPECT_EQ(tokens[1].channel, kFormulaHiddenChannel);
    EXPECT_EQ(tokens[3].kind, eFormulaTokenEOF);
}

TEST(FormulaLexer, EmptyTextGivesOnlyTheEnd)
{
    const std::vector<SFormulaToken> tokens = CFormulaCompilation::Tokenize("");
    ASSERT_EQ(tokens.size(), 1U);
    EXPECT_EQ(tokens[0].kind, eFormulaTokenEOF);
    // Null gives an empty list without even the end marker, unlike empty text, so code that reads
    // the last token must tell the two apart.
    EXPECT_TRUE(CFormulaCompilation::Tokenize(nullptr).empty());
}

TEST(FormulaLexer, ErrorsAreNotPrinted)
{
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    CFormulaCompilation::Tokenize("1 ? ~ 'abc");
    // Runs the parser too, so that messages about syntax errors are covered as well as those about
    // unknown characters.
    EXPECT_TRUE(CFormulaCompilation::DescribeFormula("1 2 ? )").IsEmpty());
    // Reading the captured text also ends the capture, so both streams are normal again after
    // these two lines.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(FormulaLexer, TokenNamesFollowTheCodes)
{
    EXPECT_STREQ(GetFormulaTokenName(eFormulaTokenParam), "PARAM");
    EXPECT_STREQ(GetFormulaTokenName(eFormulaTokenWS), "WS");
    EXPECT_STREQ(GetFormulaTokenName(eFormulaTokenComma), "','");
    // A code without a name gives null and not an empty string, above the known codes as well as
    // below zero.
    EXPECT_EQ(GetFormulaTokenName(34), nullptr);
    EXPECT_EQ(GetFormulaTokenName(-1), nullptr);
}

} // namespace

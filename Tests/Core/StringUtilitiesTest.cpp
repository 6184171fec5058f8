/*
 * Checks the string tokenizer and the free string functions, mostly through tables of inputs and
 * expected results. The tokenizer is walked from either end by two helpers whose results must
 * mirror each other. The function tests fix the edge cases callers depend on: null and empty text,
 * start positions out of range, numbers that overflow and bytes above 127. Wildcard renaming is
 * tested through a one-off function and through a reusable translator, which have to agree.
 */
#include "Vantry/Core/CCharStringTokenizer.h"
#include "Vantry/Core/StringUtilities.h"
#include "Core/Latin1Locale.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace Vantry::Core;

namespace {

// Walks from First to the end and copies each token into its own string before Next moves the
// tokenizer on.
std::vector<std::string> Forward(const char* text, char separator)
{
    const CCharString source(text);
    CCharStringTokenizer tokenizer(source, separator);
    std::vector<std::string> pieces;
    for (tokenizer.First(); !tokenizer.IsEnd(); tokenizer.Next())
        pieces.emplace_back(tokenizer.GetToken().GetString());
    return pieces;
}

// The same walk from Last with Previous. IsEnd also becomes true when the tokenizer steps back
// past the first piece, which is what stops the loop.
std::vector<std::string> Backward(const char* text, char separator)
{
    const CCharString source(text);
    CCharStringTokenizer tokenizer(source, separator);
    std::vector<std::string> pieces;
    for (tokenizer.Last(); !tokenizer.IsEnd(); tokenizer.Previous())
        pieces.emplace_back(tokenizer.GetToken().GetString());
    return pieces;
}

using Pieces = std::vector<std::string>;

} // namespace

TEST(Tokenizer, PiecesForwardAndBackward)
{
    // Text with n separators gives n + 1 pieces, empty ones included, so ",," gives three. The
    // empty text is the exception and gives none.
    const struct {
        const char* text;
        char separator;
        Pieces forward;
    } cases[] = {
        { "", ',', {} },
        { "abc", ',', { "abc" } },
        { "a,,b", ',', { "a", "", "b" } },
        { "a*b", '*', { "a", "b" } },
        { "a*", '*', { "a", "" } },
        { "*a", '*', { "", "a" } },
        { "*", '*', { "", "" } },
        { "a**b", '*', { "a", "", "b" } },
        { ",,", ',', { "", "", "" } },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Forward(c.text, c.separator), c.forward) << '"' << c.text << '"';
        const Pieces backward(c.forward.rbegin(), c.forward.rend());
        EXPECT_EQ(Backward(c.text, c.separator), backward) << '"' << c.text << '"';
    }
}

// Turning round must not yield the current piece a second time: after c, Previous gives b, and
// Next gives c again.
TEST(Tokenizer, ChangingDirectionYieldsTheNeighbour)
{
    const CCharString source("a,b,c,d");
    CCharStringTokenizer tokenizer(source, ',');
    tokenizer.First();
    tokenizer.Next();
    tokenizer.Next();
    EXPECT_EQ(tokenizer.GetToken(), "c");
    tokenizer.Previous();
    EXPECT_EQ(tokenizer.GetToken(), "b");
    tokenizer.Next();
    EXPECT_EQ(tokenizer.GetToken(), "c");
    tokenizer.Next();
    EXPECT_EQ(tokenizer.GetToken(), "d");
    // Stepping past the last piece d ends the walk and leaves an empty token.
    tokenizer.Next();
    EXPECT_TRUE(tokenizer.IsEnd());
    EXPECT_EQ(tokenizer.GetToken(), "");

    // Last works from the end state too. It lands on d, and Previous then gives c.
    tokenizer.Last();
    tokenizer.Previous();
    // The tokenizer converts to its current token, so it can be passed where a string is expected.
    const CCharString& token = tokenizer;
    EXPECT_EQ(token, "c");
    tokenizer.SetEnd();
    EXPECT_TRUE(tokenizer.IsEnd());
    // The end state is not final: First starts the walk again.
    tokenizer.First();
    EXPECT_FALSE(tokenizer.IsEnd());
    EXPECT_EQ(tokenizer.GetToken(), "a");
}

TEST(StringFunctions, NullCountsAsEmpty)
{
    EXPECT_TRUE(StringIsEmpty(nullptr));
    EXPECT_TRUE(StringIsEmpty(""));
    EXPECT_FALSE(StringIsEmpty("a"));
    EXPECT_EQ(StringLength(nullptr), 0);
    EXPECT_EQ(StringLength("abc"), 3);
    EXPECT_TRUE(StringsEqual(nullptr, nullptr));
    // Comparison is stricter than the length and emptiness checks: null equals only null, not the
    // empty text.
    EXPECT_FALSE(StringsEqual(nullptr, ""));
    EXPECT_TRUE(StringsEqual("ab", "ab"));
    EXPECT_FALSE(StringsEqual("ab", "aB"));
    EXPECT_EQ(CommonPrefixLength("abcd", "abxy"), 2);
    EXPECT_EQ(CommonPrefixLength("abc", nullptr), 0);
    EXPECT_FALSE(HasWildcards(nullptr));
    EXPECT_TRUE(HasWildcards("a?"));
    EXPECT_TRUE(HasWildcards("*"));
    EXPECT_FALSE(HasWildcards("abc"));
}

TEST(StringFunctions, CaseChangesAreSafeForHighBytes)
{
    // Where plain char is signed, 0xE9 and 0xFF are negative, and handing such values to the C
    // character functions is undefined unless they equal EOF. The z at index 6, behind both bytes,
    // shows that the conversion carries on past them.
    char text[] = "abc\xE9\xFF z";
    ToUpperCase(text);
    EXPECT_EQ(std::string(text, 3), "ABC");
    EXPECT_EQ(text[6], 'Z');
    ToUpperCase(nullptr);
    char word[] = "word";
    CapitalizeFirstChar(word);
    EXPECT_STREQ(word, "Word");
    char empty[] = "";
    CapitalizeFirstChar(empty);
    CapitalizeFirstChar(nullptr);
}

TEST(StringFunctions, Searches)
{
    // The slashes are at 1 and 3. Starting at 2 skips the first, and a negative start counts as 0.
    EXPECT_EQ(FindChar("a/b/c", '/', 2), 3);
    EXPECT_EQ(FindChar("a/b/c", '/', -4), 1);
    EXPECT_EQ(FindChar(nullptr, '/', 0), -1);
    EXPECT_EQ(FindString("abcabc", "ca", 0), 2);
    EXPECT_EQ(FindString("abcabc", "ca", -1), 2);
    EXPECT_EQ(FindString("abc", "c", 3), -1);
    EXPECT_EQ(FindString(nullptr, "c", 0), -1);
    EXPECT_EQ(FindFirstOf("path/to.file", "./", 0), 4);
    EXPECT_EQ(FindFirstOf("path/to.file", "./", 5), 7);
    // When nothing matches, FindFirstOf returns the length of the text, here 3, where FindChar and
    // FindString return -1. It returns -1 itself when the start is already at the end, as in the
    // next check.
    EXPECT_EQ(FindFirstOf("abc", "xyz", 1), 3);
    EXPECT_EQ(FindFirstOf("abc", "a", 3), -1);

    // The text is five characters long with slashes at 1 and 3. A start of 0 or less, or one at or
    // past the end, searches the whole text from the back. Any other start is itself included, so
    // 1 finds the slash at 1.
    const struct {
        int start;
        int expected;
    } reverse[] = { { 0, 3 }, { -2, 3 }, { 5, 3 }, { 99, 3 }, { 2, 1 }, { 1, 1 } };
    for (const auto& c : reverse)
        EXPECT_EQ(ReverseFindChar("a/b/c", '/', c.start), c.expected) << c.start;
    EXPECT_EQ(ReverseFindChar(nullptr, '/', 0), -1);
    EXPECT_EQ(ReverseFindChar("abc", '/', 0), -1);
}

TEST(StringFunctions, Parsing)
{
    // The parsers return the number of characters used and write the number through the reference.
    // For "123xyz" they use 3 and stop at the x.
    int value = 5;
    EXPECT_EQ(ParseInt("123xyz", value), 3);
    EXPECT_EQ(value, 123);
    EXPECT_EQ(ParseInt("7f", value, 16), 2);
    EXPECT_EQ(value, 127);
    // Reset so that the two failing calls can be seen to leave the value alone.
    value = 5;
    EXPECT_EQ(ParseInt("x", value), 0);
    EXPECT_EQ(ParseInt(nullptr, value), 0);
    EXPECT_EQ(value, 5);
    // A number out of range is clamped to the nearest int, yet all its characters count as used:
    // 11 digits here, and 12 characters with the minus sign below.
    EXPECT_EQ(ParseInt("99999999999", value), 11);
    EXPECT_EQ(value, INT_MAX);
    EXPECT_EQ(ParseInt("-99999999999", value), 12);
    EXPECT_EQ(value, INT_MIN);
    double d = 0.0;
    EXPECT_EQ(ParseDouble("-1.5;", d), 4);
    EXPECT_DOUBLE_EQ(d, -1.5);
    EXPECT_EQ(ParseDouble(nullptr, d), 0);
}

TEST(StringFunctions, WildcardMatchTable)
{
    // A question mark takes exactly one character and a star any run, even an empty one. The
    // terminator ends the name as well as the pattern. For "abcbd" against "a*bd" the first b is
    // followed by c, so the matcher has to go back and let the star take "bc" before it succeeds.
    const struct {
        const char* name;
        const char* pattern;
        bool caseSensitive;
        char terminator;
        bool expected;
    } cases[] = {
        { "Chorus.xml", "*.XML", false, '\0', true },
        { "Chorus.xml", "*.XML", true, '\0', false },
        { "ab", "a?c", true, '\0', false },
        { "abc", "a?c", true, '\0', true },
        { "a", "a*", true, '\0', true },
        { "a", "a***", true, '\0', true },
        { "", "", true, '\0', true },
        { "a", "", true, '\0', false },
        { "", "*", true, '\0', true },
        { "", "?", true, '\0', false },
        { "ab;cd", "ab", true, ';', true },
        { "ab;cd", "ab", true, '\0', false },
        { "ab", "ab;zz", true, ';', true },
        { "dsp.input3", "dsp.input*", true, '\0', true },
        { "aXbXc", "a*c", true, '\0', true },
        { "abcbd", "a*bd", true, '\0', true },
        { "abcbe", "a*bd", true, '\0', false },
        { "mississippi", "*sip*", true, '\0', true },
        { "\xC9t\xC9", "\xE9T\xE9", false, '\0', false }, // only A-Z fold
        { nullptr, "*", true, '\0', true },
        { "a", nullptr, true, '\0', false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(WildcardMatch(c.name, c.pattern, c.caseSensitive, c.terminator), c.expected)
            << (c.name ? c.name : "(null)") << " ~ " << (c.pattern ? c.pattern : "(null)");
}

TEST(StringFunctions, ContainsWord)
{
    // The first "ab" follows an x and is no whole word, so the search must go on to the one after
    // the space.
    EXPECT_TRUE(ContainsWord("ab", "xab ab", ' '));
    EXPECT_FALSE(ContainsWord("ab", "xab", ' '));
    EXPECT_TRUE(ContainsWord("ab", "ab", ' '));
    EXPECT_TRUE(ContainsWord("ab", "ab cd", ' '));
    // Only the given separator or an end of the text bounds a word; an underscore does not.
    EXPECT_FALSE(ContainsWord("ab", "abc ab_", ' '));
    EXPECT_TRUE(ContainsWord("b", "a,b,c", ','));
    EXPECT_FALSE(ContainsWord("", "abc", ' '));
    EXPECT_FALSE(ContainsWord("ab", nullptr, ' '));
    EXPECT_FALSE(ContainsWord("abcd", "abc", ' '));
}

TEST(StringFunctions, ReplaceWildcardsTable)
{
    // The text each star of the from pattern captures fills the stars of the to pattern in order:
    // "in1_out2" captures 1 and 2 and gives "o1i2". A star without a capture becomes empty. A run
    // of stars counts as one unless single is set; then each star captures one character, so "a12"
    // gives "<1|2>".
    const struct {
        const char* name;
        const char* from;
        const char* to;
        bool single;
        const char* expected;
    } cases[] = {
        { "dsp.input3", "dsp.input*", "gui.knob*", false, "gui.knob3" },
        { "a123b", "a*b", "x*y", false, "x123y" },
        { "in1_out2", "in*_out*", "o*i*", false, "o1i2" },
        { "a12b", "a**b", "x**y", false, "x12y" },
        { "pre.name", "*.name", "*_label", false, "pre_label" },
        { "abc", "a*", "*", false, "bc" },
        { "abc", "abc", "xyz", false, "xyz" },
        { "abc", "", "x*y", false, "xy" },
        { "a12", "a**", "<*|*>", true, "<1|2>" },
        { "ab", "q*", "x*", false, "x" }, // not a match: no capture, no crash
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceWildcards(c.name, c.from, c.to, '*', c.single), c.expected) << c.name << " " << c.from;
}

TEST(StringFunctions, TranslateByWildcardsTable)
{
    // This differs from ReplaceWildcards in two ways. An alias without a star gets the first
    // capture appended, so "x" becomes "x1", and a name lacking the pattern's literals comes back
    // unchanged. Text before the first literal is lost, as "xeq3" shows.
    const struct {
        const char* name;
        const char* pattern;
        const char* alias;
        const char* expected;
    } cases[] = {
        { "eq3.gain", "eq*.gain", "gain*", "gain3" },
        { "a1b2", "a*b*", "x", "x1" },
        { "a1", "a*", "x*y*z", "x1yz" },
        { "eq3.gain", "eq*.gain", nullptr, "eq3.gain" },
        { "b12", "b*", "b*", "b12" },
        { "in1_out2", "in*_out*", "o*i*", "o1i2" },
        { "ab", "q*", "x*", "ab" }, // literals not found: unchanged
        { "xeq3", "eq*", "g*", "g3" }, // the literal found after the start
    };
    // Filled beforehand to show that Translate replaces the text rather than adding to it.
    std::string translated = "left over";
    for (const auto& c : cases) {
        EXPECT_STREQ(TranslateByWildcards(c.name, c.pattern, c.alias).GetString(), c.expected) << c.name << " " << c.pattern;
        Vantry::Core::CWildcardTranslator(c.pattern, c.alias).Translate(c.name, translated);
        EXPECT_EQ(translated, c.expected) << c.name << " " << c.pattern;
    }
    // One translator serves many names.
    const Vantry::Core::CWildcardTranslator bands("eq*.gain", "gain*");
    // The name "mix" has none of the literals and comes between no others that could hide a
    // leftover: the string still holds the result for eq12.gain when it is translated.
    for (const char* pName : {"eq3.gain", "eq12.gain", "mix"}) {
        bands.Translate(pName, translated);
        EXPECT_STREQ(translated.c_str(), TranslateByWildcards(pName, "eq*.gain", "gain*").GetString()) << pName;
    }
}

// A host may set a single-byte locale: case changes still touch ASCII letters alone.
TEST(StringFunctions, CaseChangesIgnoreASingleByteGlobalLocale)
{
    // Must live until the end of the test, because its destructor restores the previous locale,
    // also when the test is skipped.
    const VantryTest::Latin1Locale locale;
    if (!locale.IsActive())
        GTEST_SKIP() << "no Latin-1 locale can be made here";

    // These three bytes are capital letters in Latin-1, so a lower-casing that followed the locale
    // would turn 0xC4 into 0xE4.
    Vantry::Core::CCharString lowered("MiX\xC4\xD6\xDE");
    lowered.ToLowerCase();
    EXPECT_STREQ("mix\xC4\xD6\xDE", lowered.GetString());

    char upper[] = "miX\xE4\xF6\xFE";
    ToUpperCase(upper);
    EXPECT_STREQ("MIX\xE4\xF6\xFE", upper);

    // The first byte is a letter in Latin-1 but not in ASCII, so it stays, and the x after it is
    // not capitalized in its place.
    char first[] = "\xE4x";
    CapitalizeFirstChar(first);
    EXPECT_STREQ("\xE4x", first);
}

/*
 * Pins down the behaviour of a growable, null-terminated character string. The count includes the
 * terminator while the length does not, and a string may have no buffer at all yet still read as
 * empty text. The tests cover buffer growth and release, transfer of ownership, edits whose
 * argument lies in the string's own buffer, and the limits of positions and ranges. Tables hold
 * the boundary cases, and failures print the inputs where several rows share one check.
 */
#include "Vantry/Core/CCharString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using Vantry::Core::CCharString;

namespace {

// Allocates with new[] and leaves ownership to the caller, as a string that adopts the buffer will
// release it with delete[]. The extra byte holds the terminator.
char* NewText(const char* text)
{
    char* buffer = new char[std::strlen(text) + 1];
    std::strcpy(buffer, text);
    return buffer;
}

} // namespace

TEST(CharString, EmptyNullAndClearedReadAsEmptyText)
{
    CCharString fromNull(static_cast<const char*>(nullptr));
    CCharString fromEmpty("");
    CCharString cleared("abc");
    // Passing false keeps the buffer, so this string is empty but still allocated.
    cleared.Clear(false);
    CCharString defaulted;
    for (const CCharString* s : { &fromNull, &fromEmpty, &cleared, &defaulted }) {
        ASSERT_NE(s->GetString(), nullptr);
        EXPECT_STREQ(s->GetString(), "");
        EXPECT_STREQ(s->AsCString(), "");
        EXPECT_EQ(s->GetLength(), 0);
        EXPECT_TRUE(*s == "");
        // A null pointer compares equal to an empty string.
        EXPECT_TRUE(*s == static_cast<const char*>(nullptr));
        EXPECT_FALSE(*s != static_cast<const char*>(nullptr));
        EXPECT_TRUE(*s == CCharString());
    }
    // GetBuffer exposes the missing allocation that GetString hides behind an empty text.
    EXPECT_EQ(fromNull.GetBuffer(), nullptr);
    EXPECT_EQ(defaulted.GetBuffer(), nullptr);
}

TEST(CharString, AppendGrowthAndShrinkRules)
{
    CCharString s;
    s.Append("abc");
    EXPECT_EQ(s.GetCount(), 4);
    EXPECT_EQ(s.GetCapacity(), 4);
    s.Append("d");
    EXPECT_EQ(s.GetCapacity(), 8);
    // The loop starts at count 5 and adds one per step. Capacity moves to 12 at count 9, to 20 at
    // count 13 and to 32 at count 21. These steps fit growth by half, rounded up to a multiple of
    // four: 12 gives 18, then 20.
    const int expected[] = { 8, 8, 8, 12, 12, 12, 12, 20, 20, 20, 20, 20, 20, 20, 20, 32 };
    for (int capacity : expected) {
        s.Append("x");
        EXPECT_EQ(s.GetCapacity(), capacity) << "count " << s.GetCount();
    }
    EXPECT_EQ(s.GetCount(), 21);
    EXPECT_EQ(s, "abcdxxxxxxxxxxxxxxxx");

    CCharString keep("abcdefghijk"); // count 12, capacity 12
    CCharString shrink("abcdefghijk");
    ASSERT_EQ(keep.GetCapacity(), 12);
    // The flag decides whether a shorter text may shrink the buffer: false keeps 12, true goes
    // down to the 4 needed for "abc".
    keep.AssignCString("abc", false);
    shrink.AssignCString("abc", true);
    EXPECT_EQ(keep.GetCapacity(), 12);
    EXPECT_EQ(shrink.GetCapacity(), 4);
    EXPECT_EQ(keep, "abc");
    EXPECT_EQ(shrink, "abc");
}

TEST(CharString, ClearAndNullAssignmentRelease)
{
    CCharString s("hello");
    s.Clear(false);
    EXPECT_NE(s.GetBuffer(), nullptr);
    // "hello" has count 6, and its capacity is rounded up to 8.
    EXPECT_EQ(s.GetCapacity(), 8);
    s.Clear(true);
    EXPECT_EQ(s.GetBuffer(), nullptr);
    EXPECT_EQ(s.GetCapacity(), 0);

    CCharString t("hello");
    // Assigning null releases the buffer even though shrinking is off, unlike Clear(false).
    t.AssignCString(nullptr, false);
    EXPECT_EQ(t.GetBuffer(), nullptr);
    t = "again";
    t = static_cast<const char*>(nullptr);
    EXPECT_EQ(t.GetBuffer(), nullptr);
    EXPECT_EQ(t, "");
}

TEST(CharString, CopyConstructorGivesCapacityEqualToCount)
{
    CCharString s;
    for (int i = 0; i < 10; ++i)
        s.Append("ab"); // capacity 32
    // Without the shrink flag the capacity stays at 32, so the copy below starts from a string
    // with much spare room.
    s.Truncate(5);
    ASSERT_EQ(s.GetCapacity(), 32);
    CCharString copy(s);
    EXPECT_EQ(copy, "ababa");
    // Five characters plus the terminator make 6, and the copy takes exactly that, without
    // rounding up to 8.
    EXPECT_EQ(copy.GetCount(), 6);
    EXPECT_EQ(copy.GetCapacity(), 6);
    EXPECT_NE(copy.GetBuffer(), s.GetBuffer());
    // From capacity 6: count 5 keeps it (5 >= 4), count 3 with shrinking gives 4.
    copy.Truncate(4, true);
    EXPECT_EQ(copy.GetCapacity(), 6);
    copy.Truncate(2, true);
    EXPECT_EQ(copy.GetCapacity(), 4);
    EXPECT_EQ(copy, "ab");
}

TEST(CharString, OwnershipTransfers)
{
    // With true the string adopts the buffer and later frees it, so it must come from new[].
    CCharString adopted(NewText("owned"), true);
    EXPECT_EQ(adopted, "owned");
    EXPECT_EQ(adopted.GetCount(), 6);
    EXPECT_EQ(adopted.GetCapacity(), 6);

    char local[] = "copied";
    // With false the text is copied, which a stack array requires.
    CCharString copied(local, false);
    EXPECT_NE(copied.GetBuffer(), local);
    EXPECT_EQ(copied, "copied");

    // Attach replaces the old buffer and returns the length without the terminator.
    EXPECT_EQ(adopted.Attach(NewText("xy")), 2);
    EXPECT_EQ(adopted, "xy");
    // After Detach the caller owns the buffer and the string has none.
    char* detached = adopted.Detach();
    EXPECT_STREQ(detached, "xy");
    EXPECT_EQ(adopted.GetBuffer(), nullptr);
    EXPECT_EQ(adopted.GetCount(), 0);
    delete[] detached;
    EXPECT_EQ(adopted.Attach(nullptr), 0);
    EXPECT_EQ(adopted.GetCapacity(), 0);

    // Duplicate returns an allocated text even for a string without a buffer, and the caller must
    // free it.
    char* duplicate = CCharString().Duplicate();
    EXPECT_STREQ(duplicate, "");
    delete[] duplicate;
    duplicate = copied.Duplicate();
    EXPECT_STREQ(duplicate, "copied");
    delete[] duplicate;
}

TEST(CharString, ReserveKeepsTextAndMakesEmptyStringTerminated)
{
    CCharString s;
    s.Reserve(10);
    // The argument counts characters, so 10 needs room for 11 with the terminator. Reserving also
    // writes that terminator, hence the count of 1.
    EXPECT_GE(s.GetCapacity(), 11);
    EXPECT_EQ(s.GetCount(), 1);
    EXPECT_NE(s.GetBuffer(), nullptr);
    s.Append("abc");
    // Shrinking stops at what the text needs: the request for 1 still leaves a capacity of 4.
    s.Reserve(1, true);
    EXPECT_EQ(s, "abc");
    EXPECT_EQ(s.GetCapacity(), 4);
}

TEST(CharString, SelfReferencingEdits)
{
    CCharString s("abc");
    // The argument points into the buffer that has to grow, so the text must survive the
    // reallocation. Doubling 3 characters four times gives 48.
    for (int i = 0; i < 4; ++i)
        s.Append(s.GetString());
    EXPECT_EQ(s.GetLength(), 48);
    EXPECT_EQ(s.CountOccurrences("abc"), 16);

    CCharString t("hello world");
    // The source is the tail of the string's own text, so the buffer can't be freed before it is
    // read.
    t = t.GetCharPointer(6);
    EXPECT_EQ(t, "world");
    // The string is inserted into itself after "wo", giving "wo", "world" and "rld".
    t.Insert(t.GetString(), 2);
    EXPECT_EQ(t, "woworldrld");
    const CCharString& self = t;
    t = self;
    EXPECT_EQ(t, "woworldrld");
    t.AppendString(t);
    EXPECT_EQ(t, "woworldrldwoworldrld");
    // The %s argument is the string's own text, so the result must be complete before that text is
    // overwritten.
    t.Format("[%s]", t.GetString());
    EXPECT_EQ(t, "[woworldrldwoworldrld]");
}

struct InsertCase {
    const char* text;
    const char* inserted;
    int position;
    const char* expected;
};

// Positions from 0 to the length are valid, and the length itself appends. For "abc", both 4 and
// -1 leave the text unchanged, as does a null or empty insertion.
TEST(CharString, InsertTable)
{
    const InsertCase cases[] = {
        { "abc", "X", 0, "Xabc" },
        { "abc", "XY", 1, "aXYbc" },
        { "abc", "X", 3, "abcX" },
        { "abc", "X", 4, "abc" },
        { "abc", "X", -1, "abc" },
        { "abc", nullptr, 1, "abc" },
        { "abc", "", 1, "abc" },
        { "", "X", 0, "X" },
    };
    for (const InsertCase& c : cases) {
        CCharString s(c.text);
        s.Insert(c.inserted, c.position);
        EXPECT_EQ(s, c.expected) << c.text << " @" << c.position;
    }
}

// The expected count includes the terminator, so an empty result has count 1.
struct TruncateCase {
    const char* text;
    int length;
    const char* expected;
    int count;
};

// A negative length counts as 0, and a length beyond the text changes nothing.
TEST(CharString, TruncateTable)
{
    const TruncateCase cases[] = {
        { "abcdef", 3, "abc", 4 },
        { "abcdef", 0, "", 1 },
        { "abcdef", -2, "", 1 },
        { "abcdef", 6, "abcdef", 7 },
        { "abcdef", 9, "abcdef", 7 },
        { "", 2, "", 1 },
    };
    for (const TruncateCase& c : cases) {
        CCharString s(c.text);
        s.Truncate(c.length);
        EXPECT_EQ(s, c.expected) << c.text << " to " << c.length;
        EXPECT_EQ(s.GetCount(), c.count) << c.text << " to " << c.length;
    }
}

// Both ends are inclusive, and a last index of -1 means up to the end of the source.
struct SubStringCase {
    const char* source;
    int first;
    int last;
    const char* expected;
};

TEST(CharString, SubStringTable)
{
    // Indices 0 to 2 give "abc". A last index beyond the text is cut off, while a first index at
    // or beyond the end, or after the last, gives an empty text.
    const SubStringCase cases[] = {
        { "abcdef", 2, -1, "cdef" },
        { "abcdef", 0, 2, "abc" },
        { "abcdef", 1, 1, "b" },
        { "abcdef", 3, 99, "def" },
        { "abcdef", 6, -1, "" },
        { "abcdef", 9, 10, "" },
        { "abcdef", 3, 2, "" },
        { "", 0, -1, "" },
    };
    for (const SubStringCase& c : cases) {
        CCharString source(c.source);
        // The old content must be replaced even when the result is empty.
        CCharString out("previous");
        source.GetSubString(c.first, c.last, out);
        EXPECT_EQ(out, c.expected) << c.source << " " << c.first << ".." << c.last;
        EXPECT_EQ(out.GetLength(), static_cast<int>(std::strlen(c.expected)));
        CCharString assigned("x");
        assigned.AssignSubString(source, c.first, c.last);
        EXPECT_EQ(assigned, c.expected);
    }
    CCharString left;
    // Asking for more characters than exist takes the whole text, and the length follows the text,
    // not the request.
    left.AssignLeft(CCharString("abc"), 10);
    EXPECT_EQ(left, "abc");
    EXPECT_EQ(left.GetLength(), 3);
    left.AssignLeft(CCharString("abc"), 2);
    EXPECT_EQ(left, "ab");
    // A length of 0 releases the buffer instead of keeping an empty text in it.
    left.AssignLeft(CCharString("abc"), 0);
    EXPECT_EQ(left.GetBuffer(), nullptr);
    CCharString self("abcdef");
    // Source and target are the same string, so the part must be taken before the old text is
    // lost.
    self.AssignSubString(self, 2, 3);
    EXPECT_EQ(self, "cd");
}

struct ReplaceCase {
    const char* text;
    const char* pattern;
    const char* replacement;
    const char* expected;
    int replaced;
};

TEST(CharString, ReplaceAllTable)
{
    // Matches are taken from left to right without overlap, so "aaa" has one "aa" and becomes
    // "ba". Inserted text is not searched again; otherwise replacing "ab" with "abab" would never
    // end. A null replacement deletes the match, and a null or empty pattern matches nothing.
    const ReplaceCase cases[] = {
        { "aaaa", "aa", "b", "bb", 2 },
        { "aaa", "aa", "b", "ba", 1 },
        { "xxx", "x", "", "", 3 },
        { "a.b.c", ".", "::", "a::b::c", 2 },
        { "abab", "ab", "abab", "abababab", 2 },
        { "abc", "z", "y", "abc", 0 },
        { "abc", "", "y", "abc", 0 },
        { "abc", nullptr, "y", "abc", 0 },
        { "abcb", "b", nullptr, "ac", 2 },
        { "", "a", "b", "", 0 },
    };
    for (const ReplaceCase& c : cases) {
        CCharString s(c.text);
        EXPECT_EQ(s.ReplaceAll(c.pattern, c.replacement), c.replaced) << c.text;
        EXPECT_EQ(s, c.expected) << c.text;
    }
}

TEST(CharString, ReverseFindCharTable)
{
    const CCharString s("a/b/c");
    // The slashes are at 1 and 3. The search runs backwards and includes the start index, so 3
    // finds 3 and 2 finds 1. A negative start, or one beyond the text, begins at the last
    // character.
    const struct {
        int start;
        int expected;
    } cases[] = { { -1, 3 }, { -7, 3 }, { 4, 3 }, { 99, 3 }, { 3, 3 }, { 2, 1 }, { 1, 1 }, { 0, -1 } };
    for (const auto& c : cases)
        EXPECT_EQ(s.ReverseFindChar('/', c.start), c.expected) << "start " << c.start;
    EXPECT_EQ(CCharString().ReverseFindChar('/'), -1);
    EXPECT_EQ(CCharString("abc").ReverseFindChar('a'), 0);
}

TEST(CharString, FindCharAndFindStringTable)
{
    const CCharString s("a/b/c");
    EXPECT_EQ(s.FindChar('/', 2), 3);
    EXPECT_EQ(s.FindChar('/', 0), 1);
    EXPECT_EQ(s.FindChar('/', -5), 1); // a negative start counts as 0
    EXPECT_EQ(s.FindChar('/', 4), -1);
    EXPECT_EQ(s.FindChar('/', 50), -1);

    // An empty or null pattern matches at the start position, but an empty text gives -1 even for
    // an empty pattern. From index 5 one character remains, too few for "bc".
    const struct {
        const char* text;
        const char* pattern;
        int start;
        int expected;
    } cases[] = {
        { "", "", 0, -1 },
        { "abcabc", "bc", 0, 1 },
        { "abcabc", "bc", 2, 4 },
        { "abcabc", "bc", -3, 1 },
        { "abcabc", "bc", 5, -1 },
        { "abcabc", "bc", 6, -1 },
        { "abcabc", "", 2, 2 },
        { "abcabc", nullptr, 0, 0 },
        { "abc", "abcd", 0, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCharString(c.text).FindString(c.pattern, c.start), c.expected) << c.text << " " << c.start;
}

TEST(CharString, CharPointerComparisonAndCounting)
{
    const CCharString s("abc");
    EXPECT_STREQ(s.GetCharPointer(1), "bc");
    EXPECT_STREQ(s.GetCharPointer(3), "");
    // The index equal to the length is valid and points at the string's own terminator. Indices
    // outside that range give an empty text instead of null.
    EXPECT_EQ(s.GetCharPointer(3), s.GetString() + 3);
    EXPECT_STREQ(s.GetCharPointer(4), "");
    EXPECT_STREQ(s.GetCharPointer(-1), "");
    EXPECT_STREQ(CCharString().GetCharPointer(0), "");

    // Order follows byte values, so upper case sorts before lower case.
    EXPECT_TRUE(CCharString("B") < CCharString("a"));
    EXPECT_TRUE(CCharString("a") < CCharString("\xC3\xA9")); // bytes compare unsigned
    EXPECT_FALSE(CCharString("abc") == "ABC");
    EXPECT_TRUE(CCharString("abc") != CCharString("abd"));

    // Counting skips past each match, so "aaaa" holds two "aa" and not three.
    EXPECT_EQ(CCharString("aaaa").CountOccurrences("aa"), 2);
    EXPECT_EQ(CCharString("aaaa").CountOccurrences(""), 0);
    EXPECT_EQ(CCharString("aaaa").CountOccurrences(nullptr), 0);
}

TEST(CharString, AppendVariants)
{
    CCharString s("ab");
    s.Append(nullptr);
    s.Append("");
    EXPECT_EQ(s.GetCount(), 3);
    // Takes the first 2 of the 3 characters given.
    s.AppendChars("xyz", 2);
    EXPECT_EQ(s, "abxy");
    // A negative length or a null text is ignored.
    s.AppendChars("xyz", -1);
    s.AppendChars(nullptr, 3);
    EXPECT_EQ(s, "abxy");
    s.AppendString(CCharString("!"));
    EXPECT_EQ(s, "abxy!");
    CCharString empty;
    empty.AppendString(CCharString());
    // Appending empty to empty still leaves a terminator, which accounts for the count of 1.
    EXPECT_EQ(empty.GetCount(), 1);
    EXPECT_EQ(empty, "");
}

TEST(CharString, LowerCaseFormatAndConversions)
{
    CCharString s("MiXeD \xC4\xD6 123");
    s.ToLowerCase(); // bytes of 128 and above pass through tolower safely
    EXPECT_EQ(s.GetLength(), 12);
    // Only the first six bytes are compared, because how tolower maps the high bytes depends on
    // the locale.
    EXPECT_EQ(std::string(s.GetString(), 6), "mixed ");

    CCharString f;
    for (int i = 0; i < 20; ++i)
        f.Append("0123456789");
    f.Format("%d-%s", 42, "x");
    EXPECT_EQ(f, "42-x");
    EXPECT_GE(f.GetCapacity(), 200); // growing only, never shrinking
    CCharString g;
    g.Format("%s", "");
    EXPECT_EQ(g.GetCount(), 1);

    int value = 7;
    // Parsing stops at the first character that doesn't fit, so a leading number is enough.
    EXPECT_TRUE(CCharString("-12abc").ToInt(value));
    EXPECT_EQ(value, -12);
    EXPECT_TRUE(CCharString("ff").ToInt(value, 16));
    EXPECT_EQ(value, 255);
    value = 7;
    // A failed conversion returns false and leaves the output as it was.
    EXPECT_FALSE(CCharString("abc").ToInt(value));
    EXPECT_FALSE(CCharString().ToInt(value));
    EXPECT_EQ(value, 7);
    // The text is 2 to the power 32 plus 1. It is clamped to the largest int; cutting it to 32
    // bits would give 1.
    EXPECT_TRUE(CCharString("4294967297").ToInt(value));
    EXPECT_EQ(value, 2147483647);
    double d = 1.0;
    EXPECT_TRUE(CCharString("2.5e1").ToDouble(d));
    EXPECT_DOUBLE_EQ(d, 25.0);
    EXPECT_FALSE(CCharString("x").ToDouble(d));
    EXPECT_DOUBLE_EQ(d, 25.0);
}

TEST(CharString, MoveLeavesSourceEmpty)
{
    CCharString a("moved text");
    CCharString b(std::move(a));
    EXPECT_EQ(b, "moved text");
    // The move takes the buffer and leaves the source without one, so it reads as empty and can be
    // assigned again below.
    EXPECT_EQ(a.GetBuffer(), nullptr); // NOLINT: moved-from state is specified
    EXPECT_EQ(a, "");
    a = std::move(b);
    EXPECT_EQ(a, "moved text");
}

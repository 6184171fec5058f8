/*
 * Checks how CSkinModelExposure answers for ids after some were added with AddId: which ids it
 * contains, how many entries it keeps, how CopyTo renames a leading part, and what may lie under
 * an id. An added id brings its shorter prefixes with it, and the tests keep returning to that
 * rule. The tables hold one added id and one asked id per row, and each row gets a new set, so no
 * row sees the entries of another.
 */
#include "Vantry/AppEngine/CSkinModelExposure.h"

#include <gtest/gtest.h>

#include <string>

using Vantry::AppEngine::CSkinModelExposure;

namespace {

struct SContainsCase
{
    const char* pAdded;
    const char* pAsked;
    bool expected;
};

class SkinModelExposureContains : public ::testing::TestWithParam<SContainsCase>
{
};

} // namespace

TEST_P(SkinModelExposureContains, AsTheTableSays)
{
    // Some rows hold nullptr. The set has to accept it, and gtest prints a null character pointer
    // in the message as "(null)".
    const SContainsCase& c = GetParam();
    CSkinModelExposure set;
    set.AddId(c.pAdded);
    EXPECT_EQ(set.Contains(c.pAsked), c.expected) << c.pAdded << " / " << c.pAsked;
}

// An index asked for is matched against the star: "a.b[*].c" covers "a.b[12].c", while "x[3].y"
// covers index 3 but not 5. A question mark takes exactly one character, so "g?in" fits "gain" and
// not "gaain". Letter case counts, an unclosed bracket matches nothing, and a null on either side
// gives false.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkinModelExposureContains,
    ::testing::Values(SContainsCase{"a.b[*].c", "a", true}, SContainsCase{"a.b[*].c", "a.b", true},
                      SContainsCase{"a.b[*].c", "a.b[]", true}, SContainsCase{"a.b[*].c", "a.b[].c", true},
                      SContainsCase{"a.b[*].c", "a.b[12].c", true}, SContainsCase{"a.b[*].c", "a.b[12]", true},
                      SContainsCase{"a.b[*].c", "a.b[12].d", false}, SContainsCase{"a.b[*].c", "a.b[*].c", true},
                      SContainsCase{"a.b[*].c", "a.b[*", false}, SContainsCase{"x.*", "x", true},
                      SContainsCase{"x.*", "x.anything", true}, SContainsCase{"x.*", "X.anything", false},
                      SContainsCase{"x.*", "y", false}, SContainsCase{"g?in", "gain", true},
                      SContainsCase{"g?in", "gaain", false}, SContainsCase{"Gain", "gain", false},
                      SContainsCase{"a.b", "c", false}, SContainsCase{"", "", false},
                      SContainsCase{"x[3].y", "x[5].y", false}, SContainsCase{"x[3].y", "x[3].y", true},
                      SContainsCase{"x[3].y", "x", true}, SContainsCase{"a.b", nullptr, false},
                      SContainsCase{nullptr, "a", false}));

TEST(SkinModelExposure, AddIdEntersThePrefixesOnce)
{
    CSkinModelExposure set;
    set.AddId("a.b[*].c");
    EXPECT_EQ(set.GetExactCount(), 4u); // a, a.b[], a.b[].c, a.b
    // A star used as an index is stored as "[]" among the exact ids, so it does not make a
    // pattern.
    EXPECT_EQ(set.GetPatternsCount(), 0u);
    set.AddId("a.b[*].c");
    // Adding the first id again changed nothing. This one raises the exact count from 4 to 5
    // through its prefix "x" and goes itself into the patterns.
    set.AddId("x.*");
    EXPECT_EQ(set.GetExactCount(), 5u);
    EXPECT_EQ(set.GetPatternsCount(), 1u);
    set.Clear();
    EXPECT_EQ(set.GetExactCount(), 0u);
    EXPECT_EQ(set.GetPatternsCount(), 0u);
    EXPECT_FALSE(set.Contains("x.y"));
}

TEST(SkinModelExposure, CopyToReplacesThePrefix)
{
    struct SCase
    {
        const char* pReplacement;
        const char* pExpectedIn;
        const char* pExpectedOut;
    };
    // With "main" the id "sub.gain" becomes "main.gain". With null the prefix goes together with
    // its dot, leaving "gain".
    for (const SCase& c : {SCase{"main", "main.gain", "gain"}, SCase{nullptr, "gain", "main.gain"}})
    {
        CSkinModelExposure source;
        source.AddId("sub.gain");
        source.AddId("other.gain");
        // Here "sub" stands in the middle, not at the start, so the id must arrive unchanged.
        source.AddId("a.sub.gain");
        source.AddId("sub.mix*");
        CSkinModelExposure target;
        source.CopyTo(target, "sub", c.pReplacement);
        EXPECT_TRUE(target.Contains(c.pExpectedIn));
        EXPECT_FALSE(target.Contains(c.pExpectedOut));
        EXPECT_FALSE(target.Contains("sub.gain"));
        EXPECT_TRUE(target.Contains("other.gain"));
        EXPECT_TRUE(target.Contains("a.sub.gain"));
        EXPECT_TRUE(target.Contains("sub")); // "sub" alone does not begin with "sub."
        // Patterns are renamed like exact ids: "sub.mix*" turns into "main.mix*" or "mix*", and
        // the star also matches no characters at all.
        EXPECT_TRUE(target.Contains(c.pReplacement ? "main.mix" : "mix"));
    }
}

TEST(SkinModelExposure, CopyToWithoutPrefixCopiesUnchanged)
{
    CSkinModelExposure source;
    source.AddId("sub.gain");
    CSkinModelExposure target;
    // Without a prefix to replace, the replacement has no effect.
    source.CopyTo(target, "", "main");
    EXPECT_TRUE(target.Contains("sub.gain"));
    EXPECT_FALSE(target.Contains("main.gain"));
}

TEST(SkinModelExposure, CopyToItselfIsSafe)
{
    CSkinModelExposure set;
    for (int i = 0; i < 100; ++i)
        set.AddId(("sub.p" + std::to_string(i)).c_str());
    // Source and target are one set, so an implementation that inserts while iterating could lose
    // its place when the storage grows; a hundred ids make such growth likely. The old names stay
    // beside the renamed ones.
    set.CopyTo(set, "sub", "main");
    EXPECT_TRUE(set.Contains("sub.p7"));
    EXPECT_TRUE(set.Contains("main.p7"));
}

TEST(SkinModelExposure, EveryIdUnderIsContainedOnlyThroughAFinalStar)
{
    struct SCase
    {
        const char* pAdded;
        const char* pAsked;
        bool every;
        bool may;
        // Whether an id below it may be contained.
        bool below;
    };
    // "p.m*" asked about "p" gives false for every id, since "p.x" is not covered, but true for
    // may. Under includes the asked id itself and below does not, hence "p" with "p" may be under
    // but not below. For "f?" and "f0" below is true although the pattern fits no longer id: a yes
    // from a may query is an upper bound.
    const SCase cases[] = {
        // "*.min" enters its prefix "*" too.
        {"*", "p", true, true, true},           {"f*", "f0", true, true, true},
        {"f*", "g0", false, false, false},      {"p.*", "p", true, true, true},
        {"p.m*", "p", false, true, true},       {"p.m*", "q", false, false, false},
        {"*.min", "p", true, true, true},       {"f?", "f0", false, true, true},
        {"p.min", "p", false, true, true},      {"p.min", "q", false, false, false},
        {"p", "p", false, true, false},         {"p.min", "p.min", false, true, false},
        {"a.b[*].c", "a.b[3]", false, true, true}, {"a.b[2].c", "a.b[3]", false, false, false},
        {"a.b[*].*", "a.b[3]", false, true, true}, {"ab*", "a", false, false, false},
        {"a.b*", "a", false, true, true},       {"a[2].c", "a", false, true, false},
    };
    for (const SCase& c : cases)
    {
        CSkinModelExposure set;
        set.AddId(c.pAdded);
        EXPECT_EQ(set.ContainsEveryIdUnder(c.pAsked), c.every) << c.pAdded << " / " << c.pAsked;
        EXPECT_EQ(set.MayContainIdUnder(c.pAsked), c.may) << c.pAdded << " / " << c.pAsked;
        EXPECT_EQ(set.MayContainIdBelow(c.pAsked), c.below) << c.pAdded << " / " << c.pAsked;
        // Whatever is claimed for every id under it holds for a few of them.
        if (!c.every)
            continue;
        // The suffixes go one, two and three levels deep, so a star that stopped at a dot would be
        // noticed.
        for (const char* pSuffix : {".min", ".text_value.length", ".meta.x.value_changed"})
        {
            EXPECT_TRUE(set.Contains((std::string(c.pAsked) + pSuffix).c_str())) << c.pAdded << pSuffix;
        }
    }
}

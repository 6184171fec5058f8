/*
 * Checks the text hashes and equality functors that let maps be keyed by strings or by plain
 * character pointers, and the conversion of integers to text. The hash values are pinned to exact
 * numbers, and the maps then use hash and equality together. The conversion runs under a global
 * locale that groups thousands, set by a fixture around the test, to show that the locale has no
 * influence.
 */
#include "Vantry/CoreUtilities/CCharStringEquals.h"
#include "Vantry/CoreUtilities/CCharStringHash.h"
#include "Vantry/CoreUtilities/IntToString.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_map>

using Vantry::Core::CCharString;
using namespace Vantry::CoreUtilities;

TEST(TextHash, KnownKeys)
{
    EXPECT_EQ(HashTextFNV1a("a"), 0xaf63dc4c8601ec8cULL);
    // The key is the 64-bit hash with its upper half XORed into its lower half: 0x8601ec8c ^
    // 0xaf63dc4c is 0x296230c0. The cast cuts it to the width of size_t.
    EXPECT_EQ(HashTextKey("a"), static_cast<std::size_t>(0xaf63dc4c296230c0ULL));
    EXPECT_EQ(HashTextKey(""), static_cast<std::size_t>(0xcbf29ce44fd0bfc1ULL));
    EXPECT_EQ(HashTextKey(nullptr), HashTextKey(""));
    EXPECT_EQ(CCharStringHash()(CCharString("a")), HashTextKey("a"));
    EXPECT_EQ(CCharStringHash()(CCharString()), HashTextKey(""));
    EXPECT_EQ(CCharHash()("a"), HashTextKey("a"));
    // High bytes are hashed as unsigned.
    const std::uint64_t h = (0xcbf29ce484222325ULL ^ 0xE9ULL) * 0x100000001b3ULL;
    // A sign-extended 0xE9 would change the upper bytes of the hash as well and give another
    // result.
    EXPECT_EQ(HashTextFNV1a("\xE9"), h);
}

TEST(TextHash, MapsKeyedByText)
{
    std::unordered_map<CCharString, int, CCharStringHash, CCharStringEquals> byString;
    byString["{D8677D56-C42F-4831-BB39-F0F1036244A9}"] = 1;
    byString["dsp.output_curve3"] = 2;
    EXPECT_EQ(byString.count(CCharString("dsp.output_curve3")), 1u);
    EXPECT_EQ(byString.find("dsp.output_curve3")->second, 2); // looked up without a string
    EXPECT_EQ(byString.find("{d8677d56-c42f-4831-bb39-f0f1036244a9}"), byString.end()); // case matters

    std::unordered_map<const char*, int, CCharHash, CCharEquals> byPointer;
    // Holds the same characters at another address, so finding it shows that hash and equality go
    // by content. The map stores just the pointer, so the text of a key must outlive its entry; a
    // literal does.
    const std::string key("gui.knob1");
    byPointer["gui.knob1"] = 3;
    EXPECT_EQ(byPointer.count(key.c_str()), 1u);
    // Null and the empty text hash alike, so they must also compare equal.
    EXPECT_TRUE(CCharEquals()(nullptr, ""));
    EXPECT_FALSE(CCharEquals()("a", "A"));
}

namespace {

// Sets a global locale that groups thousands, restoring the classic one afterwards.
class GroupingLocale : public ::testing::Test {
protected:
    // The C++ and the C locale are set separately, because a locale built from a custom facet has
    // no name and installing it leaves the C locale as it was. The first name the system knows is
    // used; if it knows none, the C locale stays unchanged.
    void SetUp() override
    {
        struct Grouping : std::numpunct<char> {
            char do_thousands_sep() const override { return '.'; }
            // The character with value 3, not the digit, stands for groups of three.
            std::string do_grouping() const override { return "\3"; }
        };
        // The locale takes ownership of the facet and deletes it with its last user.
        m_Previous = std::locale::global(std::locale(std::locale::classic(), new Grouping));
        for (const char* name : { "de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8" }) {
            if (std::setlocale(LC_ALL, name))
                break;
        }
    }
    void TearDown() override
    {
        std::locale::global(m_Previous);
        std::setlocale(LC_ALL, "C");
    }
    std::locale m_Previous;
};

} // namespace

TEST_F(GroupingLocale, IntToStringIgnoresTheGlobalLocale)
{
    // A stream takes the global locale when it is constructed, so this one groups.
    std::ostringstream grouped;
    grouped << 1234567;
    ASSERT_EQ(grouped.str(), "1.234.567"); // the global locale does group

    // The lowest int is written as a subtraction because 2147483648 does not fit an int.
    const struct {
        int value;
        bool fixed;
        const char* expected;
    } cases[] = {
        { -42, false, "-42" },
        { 1234567, false, "1234567" },
        { 1234567, true, "1234567" },
        { 0, false, "0" },
        { -2147483647 - 1, false, "-2147483648" },
    };
    for (const auto& c : cases) {
        // Starts with other text to show that the result replaces it.
        CCharString out("old");
        EXPECT_TRUE(IntToString(c.value, out, true, c.fixed));
        EXPECT_EQ(out, c.expected);
    }
}

/*
 * Checks how AssignPrecomposedUTF8 composes text, replaces invalid bytes and handles a null input.
 * The buffer pointer is passed in and reassigned by the calls, and the tests release the last
 * result with delete[].
 */
#include "Vantry/Graphics/PrecomposedUTF8.h"

#include <gtest/gtest.h>

#include <string>

using Vantry::Graphics::AssignPrecomposedUTF8;

TEST(PrecomposedUTF8Test, NullEmptiesTheBuffer)
{
    char* pBuffer = new char[4]{"abc"};
    EXPECT_EQ(AssignPrecomposedUTF8(pBuffer, nullptr), nullptr);
    EXPECT_EQ(pBuffer, nullptr);
}

TEST(PrecomposedUTF8Test, ComposesAndReplacesInvalidSequences)
{
    struct Case
    {
        const char* pInput;
        const char* pExpected;
    };
    // Invalid input becomes U+FFFD, the bytes EF BF BD. E2 82 is a valid beginning and gives one;
    // C0 can start nothing, so C0 and 80 give one each.
    const Case cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"e\xCC\x81", "\xC3\xA9"},                    // e + combining acute -> e acute
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},   // already composed
        {"ab\xE2\x82", "ab\xEF\xBF\xBD"},             // a cut 3-byte sequence
        {"\xFF", "\xEF\xBF\xBD"},                     // a byte that starts nothing
        {"A\xCC\x8A\xC0\x80", "\xC3\x85\xEF\xBF\xBD\xEF\xBF\xBD"}, // composition and an overlong NUL
    };
    // Shared by all cases, so each later call replaces an earlier result.
    char* pBuffer = nullptr;
    for (const Case& c : cases)
    {
        ASSERT_NE(AssignPrecomposedUTF8(pBuffer, c.pInput), nullptr) << c.pInput;
        EXPECT_EQ(std::string(pBuffer), std::string(c.pExpected)) << c.pInput;
    }
    delete[] pBuffer;
}

TEST(PrecomposedUTF8Test, LongTextsAreComposedWhole)
{
    std::string input;
    std::string expected;
    // 60000 bytes shrink to 40000.
    for (int i = 0; i < 20000; ++i)
    {
        input += "e\xCC\x81";
        expected += "\xC3\xA9";
    }
    char* pBuffer = nullptr;
    AssignPrecomposedUTF8(pBuffer, input.c_str());
    EXPECT_EQ(std::string(pBuffer), expected);
    delete[] pBuffer;
}

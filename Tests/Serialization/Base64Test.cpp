/*
 * Checks Base64 encoding with the standard and the name alphabet, and decoding into a caller's
 * buffer or a new block. The encoders return new[] text, which Take turns into a string, and the
 * decoded blocks go straight into owning pointers. Decoding is all or nothing: a text with a wrong
 * length or a wrong character gives size 0 or a null block and leaves the caller's buffer and size
 * alone. An empty text is valid and gives a block of size 0, which sets it apart from a refused
 * one.
 */
#include "Vantry/Serialization/Base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Vantry::Serialization;

namespace {

// Copies the text into a string and frees the original. The owner is set up first, so the array is
// freed even if the copy throws. The text must not be null.
std::string Take(char* text)
{
    std::unique_ptr<char[]> owner(text);
    return text;
}

struct EncodeCase
{
    const char* input;
    const char* standard;
    const char* name;
};

class Base64EncodeTest : public testing::TestWithParam<EncodeCase>
{
};

TEST_P(Base64EncodeTest, EncodesWithBothTables)
{
    const EncodeCase& c = GetParam();
    EXPECT_EQ(Take(Base64Encode(c.input, strlen(c.input))), c.standard);
    EXPECT_EQ(Take(Base64EncodeName(c.input, strlen(c.input))), c.name);
}

// The inputs cover the three remainders of length by 3. One byte left over gives two characters
// and "==", two give three and "="; the name form drops the padding.
INSTANTIATE_TEST_SUITE_P(Texts, Base64EncodeTest,
                         testing::Values(EncodeCase{"", "", ""}, EncodeCase{"abc", "YWJj", "YWJj"},
                                         EncodeCase{"ab", "YWI=", "YWI"}, EncodeCase{"a", "YQ==", "YQ"},
                                         EncodeCase{"content", "Y29udGVudA==", "Y29udGVudA"}));

TEST(Base64Test, NameVariantUsesDotAndUnderscore)
{
    // In groups of six bits these bytes are 62, 63, 62, 63, the two values for which the alphabets
    // differ.
    const unsigned char bytes[] = {0xFB, 0xFF, 0xBF};
    EXPECT_EQ(Take(Base64Encode(bytes, 3)), "+/+/");
    EXPECT_EQ(Take(Base64EncodeName(bytes, 3)), "._._");
}

TEST(Base64Test, RoundTripsEveryByteValue)
{
    // Covers the remainders 0, 1 and 2 for short and long blocks. Counting down from 255, the
    // block of 256 holds each byte value once.
    for (size_t count : {0u, 1u, 2u, 3u, 254u, 255u, 256u})
    {
        std::vector<unsigned char> bytes(count);
        for (size_t i = 0; i < count; ++i)
            bytes[i] = static_cast<unsigned char>(255 - i);
        const std::string text = Take(Base64Encode(bytes.data(), count));
        // Each started group of three bytes takes four characters: 254 bytes give 256 / 3 = 85
        // groups, so 340.
        EXPECT_EQ(text.size(), (count + 2) / 3 * 4);

        size_t size = 12345;
        std::unique_ptr<unsigned char[]> decoded(Base64DecodeToBuffer(text.c_str(), size));
        ASSERT_NE(decoded, nullptr);
        ASSERT_EQ(size, count);
        EXPECT_EQ(std::vector<unsigned char>(decoded.get(), decoded.get() + size), bytes);
    }
}

TEST(Base64Test, DecodedSizeJudgesEveryGroup)
{
    EXPECT_EQ(Base64DecodedSize("YQ==", 4), 1u);
    EXPECT_EQ(Base64DecodedSize("YWI=", 4), 2u);
    EXPECT_EQ(Base64DecodedSize("YWJj", 4), 3u);
    // Padding is counted group by group: 1 byte from the first and 2 from the second.
    EXPECT_EQ(Base64DecodedSize("YQ==YWI=", 8), 3u);
    EXPECT_EQ(Base64DecodedSize(nullptr, 4), 0u);
    EXPECT_EQ(Base64DecodedSize("", 0), 0u);
    EXPECT_EQ(Base64DecodedSize("YWJ", 3), 0u);
    EXPECT_EQ(Base64DecodedSize("YWJjY", 5), 0u);
}

TEST(Base64Test, DecodesGroupsPaddedInTheMiddle)
{
    unsigned char buffer[3] = {};
    EXPECT_EQ(Base64Decode(buffer, "YQ==YWI="), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "aab");
}

TEST(Base64Test, LengthNotAMultipleOfFourGivesNothing)
{
    size_t size = 7;
    EXPECT_EQ(Base64DecodeToBuffer("YWJ", size), nullptr);
    // The odd start value shows that a refused text does not touch the size.
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(Base64DecodeToBuffer(nullptr, size), nullptr);

    unsigned char buffer[4] = {1, 2, 3, 4};
    EXPECT_EQ(Base64Decode(buffer, "YWJjY"), 0u);
    EXPECT_EQ(buffer[0], 1);
}

TEST(Base64Test, EmptyTextGivesEmptyBlock)
{
    size_t size = 7;
    std::unique_ptr<unsigned char[]> block(Base64DecodeToBuffer("", size));
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(size, 0u);

    int32_t size32 = 7;
    std::unique_ptr<unsigned char[]> block32(Base64DecodeToBufferInt("", size32));
    EXPECT_NE(block32, nullptr);
    EXPECT_EQ(size32, 0);
}

TEST(Base64Test, Int32SizeForm)
{
    int32_t size = 0;
    std::unique_ptr<unsigned char[]> block(Base64DecodeToBufferInt("YWJj", size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block.get()), 3), "abc");
}

// Bytes outside the alphabet (high bytes from files and clipboards included), the
// name-variant characters, and padding where no padding may stand are refused.
TEST(Base64Test, InvalidTextsAreRefused)
{
    // The lengths are multiples of four, so it is the characters that cause the refusal. The last
    // text starts with a valid group, yet not even that group may be written.
    const char* const texts[] = {
        "YW\x80j", "\xff\xff\xff\xff", "YWJ\xc3", "YW.j", "YW_j", "YW j", "=WJj", "Y=Jj", "YW=j", "YWJj\xe9\xe9\xe9\xe9",
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(Base64DecodedSize(text, strlen(text)), 0u);
        unsigned char buffer[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        EXPECT_EQ(Base64Decode(buffer, text), 0u);
        EXPECT_EQ(buffer[0], 9);
        size_t size = 77;
        EXPECT_EQ(Base64DecodeToBuffer(text, size), nullptr);
        EXPECT_EQ(size, 77u);
    }
}

// The decoded size is what the decoder writes, so a buffer of that size holds every
// byte and none is left unwritten.
TEST(Base64Test, DecodedSizeMatchesBytesWritten)
{
    for (const char* text : {"YQ==", "YWI=", "YWJj", "YQ==YQ==", "YWJjYQ==", "AAAA", "////"})
    {
        const size_t size = Base64DecodedSize(text, strlen(text));
        // The extra byte is a guard: it must still hold 0xAA after decoding, or the decoder wrote
        // past the size it announced.
        std::vector<unsigned char> buffer(size + 1, 0xAA);
        EXPECT_EQ(Base64Decode(buffer.data(), text), size) << text;
        EXPECT_EQ(buffer[size], 0xAA) << text;
    }
}

} // namespace

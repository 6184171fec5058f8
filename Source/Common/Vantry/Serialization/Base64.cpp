/*
 * Converts bytes to Base64 text and back. Both encoders share Encode and differ only in alphabet
 * and padding, while decoding knows the standard alphabet alone. Base64DecodedSize checks a text
 * and measures it through GroupSize; Base64Decode relies on that check before it writes, and the
 * buffer variants use it to allocate first.
 */
#include "Vantry/Serialization/Base64.h"

#include <climits>
#include <cstring>

namespace Vantry::Serialization {

namespace {

// The position of a character is its six-bit value. The "=" at position 64 is there for
// DecodeTable, which thereby maps it to kPadding; encoding indexes only 0 to 63.
const char kStandardTable[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
const char kNameTable[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._";

constexpr unsigned char kPadding = 64;
constexpr unsigned char kInvalid = 0xFF;

struct DecodeTable
{
    unsigned char values[256];

    DecodeTable()
    {
        memset(values, kInvalid, sizeof(values));
        // Stops at 65 to leave out the terminating zero, which must stay invalid.
        for (unsigned char i = 0; i < 65; ++i)
            values[static_cast<unsigned char>(kStandardTable[i])] = i;
    }
};

const DecodeTable kDecodeTable;

inline unsigned char DecodeChar(char c)
{
    // The cast keeps characters above 127 from becoming negative indexes where char is signed.
    return kDecodeTable.values[static_cast<unsigned char>(c)];
}

char* Encode(const void* data, size_t count, const char* table, bool pad)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // Null data counts as no bytes, so the result is an empty string, not null.
    if (bytes == nullptr)
        count = 0;
    const size_t full = count / 3;
    const size_t rest = count % 3;
    size_t length = full * 4;
    // Four bytes make one full group and a rest of 1: 8 characters with padding, 4 + 2 = 6
    // without.
    if (rest != 0)
        length += pad ? 4 : rest + 1;

    char* out = new char[length + 1];
    char* p = out;
    // Three bytes become four six-bit indexes: 4D 61 6E gives 19, 22, 5, 46, which is "TWFu".
    for (size_t g = 0; g < full; ++g, bytes += 3)
    {
        *p++ = table[bytes[0] >> 2];
        *p++ = table[((bytes[0] & 3) << 4) | (bytes[1] >> 4)];
        *p++ = table[((bytes[1] & 15) << 2) | (bytes[2] >> 6)];
        *p++ = table[bytes[2] & 63];
    }
    // The missing low bits are filled with zeros: a lone 4D gives 19 and 16, so "TQ==" or,
    // unpadded, "TQ".
    if (rest == 1)
    {
        *p++ = table[bytes[0] >> 2];
        *p++ = table[(bytes[0] & 3) << 4];
        if (pad)
        {
            *p++ = '=';
            *p++ = '=';
        }
    }
    else if (rest == 2)
    {
        *p++ = table[bytes[0] >> 2];
        *p++ = table[((bytes[0] & 3) << 4) | (bytes[1] >> 4)];
        *p++ = table[(bytes[1] & 15) << 2];
        if (pad)
            *p++ = '=';
    }
    *p = '\0';
    return out;
}

// Number of bytes one group of four characters decodes to (1 to 3), or 0 when the
// group is not valid: a character outside the alphabet, padding in the first two
// places, or padding in the third place followed by a data character.
int GroupSize(const char* group)
{
    const unsigned char c0 = DecodeChar(group[0]);
    const unsigned char c1 = DecodeChar(group[1]);
    const unsigned char c2 = DecodeChar(group[2]);
    const unsigned char c3 = DecodeChar(group[3]);
    // The >= test catches both kPadding and kInvalid, as padding may not stand in the first two
    // places.
    if (c0 >= kPadding || c1 >= kPadding || c2 == kInvalid || c3 == kInvalid)
        return 0;
    // "TQ==" gives 1, "TQ=A" gives 0.
    if (c2 == kPadding)
        return c3 == kPadding ? 1 : 0;
    return c3 == kPadding ? 2 : 3;
}

} // namespace

char* Base64Encode(const void* data, size_t count)
{
    return Encode(data, count, kStandardTable, true);
}

char* Base64EncodeName(const void* data, size_t count)
{
    return Encode(data, count, kNameTable, false);
}

size_t Base64DecodedSize(const char* text, size_t length)
{
    // A valid group yields at least one byte, so 0 is free to mean failure. Groups are judged one
    // by one, so padding may also end a group in the middle: "TQ==TQ==" counts 2.
    if (text == nullptr || length == 0 || length % 4 != 0)
        return 0;
    size_t size = 0;
    for (size_t i = 0; i < length; i += 4)
    {
        const int groupSize = GroupSize(text + i);
        if (groupSize == 0)
            return 0;
        size += static_cast<size_t>(groupSize);
    }
    return size;
}

size_t Base64Decode(void* target, const char* text)
{
    if (text == nullptr)
        return 0;
    const size_t length = strlen(text);
    // The whole text is checked before the first write, so the loop below needs no checks and a
    // bad text leaves target untouched.
    const size_t size = Base64DecodedSize(text, length);
    if (size == 0 || target == nullptr)
        return 0;

    unsigned char* out = static_cast<unsigned char*>(target);
    for (size_t i = 0; i < length; i += 4)
    {
        const unsigned char c0 = DecodeChar(text[i]);
        const unsigned char c1 = DecodeChar(text[i + 1]);
        const unsigned char c2 = DecodeChar(text[i + 2]);
        const unsigned char c3 = DecodeChar(text[i + 3]);
        *out++ = static_cast<unsigned char>((c0 << 2) | ((c1 >> 4) & 3));
        // For "TWE=" the values 19, 22, 4, 64 give 4D and 61, and the third byte is skipped.
        if (c2 != kPadding)
            *out++ = static_cast<unsigned char>(((c1 & 15) << 4) | ((c2 >> 2) & 15));
        if (c3 != kPadding)
            *out++ = static_cast<unsigned char>(((c2 & 3) << 6) | (c3 & 63));
    }
    return size;
}

unsigned char* Base64DecodeToBuffer(const char* text, size_t& size)
{
    if (text == nullptr)
        return nullptr;
    const size_t length = strlen(text);
    if (length == 0)
    {
        size = 0;
        // A non-null block tells an empty text from a failed one; it still has to be deleted.
        return new unsigned char[0];
    }
    const size_t decodedSize = Base64DecodedSize(text, length);
    if (decodedSize == 0)
        return nullptr;
    unsigned char* buffer = new unsigned char[decodedSize];
    Base64Decode(buffer, text);
    size = decodedSize;
    return buffer;
}

unsigned char* Base64DecodeToBufferInt(const char* text, int32_t& size)
{
    // Length / 4 * 3 is an upper bound on the decoded size, so testing it first makes the later
    // cast fit and leaves no buffer to free on refusal.
    if (text == nullptr || strlen(text) / 4 * 3 > static_cast<size_t>(INT32_MAX))
        return nullptr;
    size_t fullSize = 0;
    unsigned char* buffer = Base64DecodeToBuffer(text, fullSize);
    if (buffer != nullptr)
        size = static_cast<int32_t>(fullSize);
    return buffer;
}

} // namespace Vantry::Serialization

/*
 * Converts between plain text and XML-escaped text in newly allocated buffers. EscapeXmlText goes
 * over its input twice, first to measure the result and then to fill it, so both passes must agree
 * on the length of every replacement. UnescapeXmlText makes one pass and hands each ampersand to
 * DecodeXmlEntity, which tries numeric references first and the named entities next.
 */
#include "Vantry/Serialization/XmlEscaping.h"

#include <cstdio>
#include <cstring>

namespace Vantry::Serialization {

namespace {

struct Entity
{
    const char* text;
    size_t length;
    char character;
};

// Each length must equal that of its text without the NUL, since it limits the comparison and also
// tells how far to move past a match.
const Entity kEntities[] = {
    {"&amp;", 5, '&'},
    {"&lt;", 4, '<'},
    {"&gt;", 4, '>'},
    {"&quot;", 6, '"'},
    {"&apos;", 6, '\''},
};

// Gives -1 for anything that is not a digit of the base, including the terminating NUL, which is
// what stops ParseCharacterReference at the end of the text.
int DigitValue(char c, int base)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16)
    {
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
    }
    return -1;
}

// Reads digits of the given base up to ";" (at least one). Returns the position after
// the ";", or null when a non-digit comes first, the ";" is missing, or the reference
// stands for NUL, which no text can hold.
const char* ParseCharacterReference(const char* digits, int base, char& character)
{
    unsigned value = 0;
    const char* p = digits;
    for (; *p != ';'; ++p)
    {
        const int digit = DigitValue(*p, base);
        if (digit < 0)
            return nullptr;
        // Reducing at every digit keeps the value below 256, so a long run of digits cannot
        // overflow. In base 16 the digits 4 and 1 give 4, then 4 * 16 + 1 = 65, the letter A.
        value = (value * static_cast<unsigned>(base) + static_cast<unsigned>(digit)) % 256u;
    }
    if (p == digits || value == 0)
        return nullptr;
    character = static_cast<char>(static_cast<unsigned char>(value));
    return p + 1;
}

} // namespace

char* EscapeXmlText(const char* text)
{
    if (text == nullptr)
        text = "";

    size_t length = 0;
    for (const char* p = text; *p != '\0'; ++p)
    {
        // Unsigned, so that bytes from 128 up, as in UTF-8 sequences, do not turn negative and
        // pass for control characters.
        const unsigned char c = static_cast<unsigned char>(*p);
        switch (c)
        {
        case '"':
        case '\'':
            length += 6;
            break;
        case '&':
            length += 5;
            break;
        case '<':
        case '>':
            length += 4;
            break;
        default:
            // Two hexadecimal digits are enough below 32, so such a reference takes six
            // characters: a line feed becomes &#x0A;.
            length += c < 32 ? 6 : 1;
            break;
        }
    }

    char* out = new char[length + 1];
    char* q = out;
    for (const char* p = text; *p != '\0'; ++p)
    {
        const unsigned char c = static_cast<unsigned char>(*p);
        const char* entity = nullptr;
        switch (c)
        {
        case '"':
            entity = "&quot;";
            break;
        case '&':
            entity = "&amp;";
            break;
        case '\'':
            entity = "&apos;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        default:
            break;
        }
        if (entity != nullptr)
        {
            const size_t n = strlen(entity);
            memcpy(q, entity, n);
            q += n;
        }
        else if (c < 32)
        {
            // The limit of 7 counts the NUL that snprintf adds. The next piece or the final
            // terminator overwrites it, and the extra byte of the allocation holds it at the very
            // end.
            snprintf(q, 7, "&#x%02X;", static_cast<unsigned>(c));
            q += 6;
        }
        else
        {
            *q++ = static_cast<char>(c);
        }
    }
    *q = '\0';
    return out;
}

const char* DecodeXmlEntity(const char* position, char& character, int& count)
{
    count = 0;
    if (position == nullptr)
        return nullptr;

    if (position[0] == '&' && position[1] == '#')
    {
        const bool hex = position[2] == 'x';
        // Skips the two characters of the decimal prefix or the three of the hexadecimal one. For
        // &#x41; the digits start at offset 3 and the returned position is 6.
        const char* next = ParseCharacterReference(position + (hex ? 3 : 2), hex ? 16 : 10, character);
        if (next == nullptr)
            return nullptr;
        count = 1;
        return next;
    }

    if (position[0] == '&')
    {
        for (const Entity& entity : kEntities)
        {
            // strncmp stops at a NUL, so a text that ends inside an entity name is not read past
            // its end.
            if (strncmp(position, entity.text, entity.length) == 0)
            {
                character = entity.character;
                count = 1;
                return position + entity.length;
            }
        }
    }

    character = position[0];
    count = 1;
    return position + 1;
}

char* UnescapeXmlText(const char* text)
{
    if (text == nullptr)
        text = "";

    // Decoding never lengthens the text.
    char* out = new char[strlen(text) + 1];
    char* q = out;
    const char* p = text;
    while (*p != '\0')
    {
        if (*p != '&')
        {
            *q++ = *p++;
            continue;
        }
        char character = 0;
        int count = 0;
        const char* next = DecodeXmlEntity(p, character, count);
        // Only the ampersand is copied here. The rest of the malformed reference follows as
        // ordinary characters in the next rounds.
        if (next == nullptr)
        {
            *q++ = *p++;
            continue;
        }
        *q++ = character;
        p = next;
    }
    *q = '\0';
    return out;
}

} // namespace Vantry::Serialization

/*
 * Makes arbitrary bytes displayable by copying each well-formed UTF-8 sequence whole and replacing
 * the bytes that start none. Cocoa's own UTF-8 conversion rejects a whole text for one bad byte.
 */
#include "Vantry/GUI/DisplayText.h"

#include "Vantry/GUI/CocoaUtilities.h"

namespace Vantry::GUI::Private {

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed sequence at the text, or 0.
size_t SequenceLength(const unsigned char* p)
{
    const unsigned char lead = p[0];
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    }
    else
        return 0;
    // A sequence cut short by the end of the text meets the terminating 0, which is below low, so
    // nothing past it is read.
    if (p[1] < low || p[1] > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (!IsContinuation(p[i]))
            return 0;
    return length;
}

} // namespace

std::string SubstituteInvalidUTF8(const char* text)
{
    std::string result;
    if (!text)
        return result;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p)
    {
        const size_t length = SequenceLength(p);
        if (length == 0)
        {
            // Only one byte is skipped, so the next may start a good sequence: E2 82 41 gives two
            // replacements and then "A".
            result += kReplacement;
            ++p;
            continue;
        }
        result.append(reinterpret_cast<const char*>(p), length);
        p += length;
    }
    return result;
}

NSString* NSStringForDisplay(const char* text)
{
    return NSStringFromUTF8(SubstituteInvalidUTF8(text).c_str());
}

} // namespace Vantry::GUI::Private

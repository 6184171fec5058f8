/*
 * Converts text both ways by passing through single code points. UTF-8 input is decoded one code
 * point at a time and given to a sink that writes UTF-16, either into a growing string or into a
 * fixed 128-unit array; UTF-16 input is joined from surrogate pairs and encoded as UTF-8.
 * Ill-formed input is replaced at the decoding step, so the encoders only meet valid code points.
 */
#include <VST3/VST3Strings.h>

namespace Steinberg::Vst::StringConvert {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Expects a code point up to U+10FFFF that is no surrogate, and does not check it. U+20AC takes
// the three-byte branch and becomes E2 82 AC.
void AppendUTF8(std::string& out, char32_t c)
{
    if (c < 0x80)
    {
        out += static_cast<char>(c);
    }
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes the code point at pos and moves past it; an ill-formed sequence gives U+FFFD and
// moves past its longest valid beginning (at least one byte).
char32_t DecodeUTF8(std::string_view text, size_t& pos)
{
    // char may be signed; without the cast, bytes from 0x80 up would compare as negative.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos++);
    if (lead < 0x80)
        return lead;
    int length = 0;
    char32_t c = 0;
    // The range allowed for the next byte. Some lead bytes narrow it for the second byte only, and
    // the loop widens it again afterwards.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        c = lead & 0x1F;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        c = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        c = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    }
    else
    {
        // Stray continuation bytes, C0 and C1 (which could only start overlong forms) and F5 and
        // above end here, using up one byte.
        return kReplacement;
    }
    for (int i = 1; i < length; ++i)
    {
        if (pos >= text.size())
            return kReplacement;
        const unsigned char next = byte(pos);
        // The refused byte is not consumed, so it is decoded afresh: E2 82 41 gives U+FFFD and
        // then "A".
        if (next < low || next > high)
            return kReplacement;
        c = (c << 6) | (next & 0x3F);
        ++pos;
        low = 0x80;
        high = 0xBF;
    }
    return c;
}

// The sink returns false to stop early. The loop ends in any case, as each decode moves at least
// one byte.
template <typename Sink>
void ForEachCodePoint(std::string_view text, Sink sink)
{
    size_t pos = 0;
    while (pos < text.size())
    {
        if (!sink(DecodeUTF8(text, pos)))
            return;
    }
}

} // namespace

std::string toUTF8(const TChar* text, int32 maxUnits)
{
    std::string out;
    if (text == nullptr)
        return out;
    int32 i = 0;
    // The limit is tested before the unit is read, so a text without a terminator is not read past
    // maxUnits.
    while (i < maxUnits && text[i] != 0)
    {
        const char16_t unit = text[i++];
        if (unit >= 0xD800 && unit <= 0xDBFF)
        {
            // A pair cut by maxUnits counts as unpaired. Otherwise D83D DE00 gives 0x10000 + (0x3D
            // << 10) + 0x200 = U+1F600. After a lone high surrogate, the following unit is left
            // for the next round.
            if (i < maxUnits && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
            {
                const char32_t c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i++] - 0xDC00);
                AppendUTF8(out, c);
            }
            else
            {
                AppendUTF8(out, kReplacement);
            }
        }
        else if (unit >= 0xDC00 && unit <= 0xDFFF)
        {
            AppendUTF8(out, kReplacement);
        }
        else
        {
            AppendUTF8(out, unit);
        }
    }
    return out;
}

std::u16string toUTF16(std::string_view text)
{
    std::u16string out;
    // Enough for any input: no sequence gives more units than it has bytes, and four bytes give
    // two.
    out.reserve(text.size());
    ForEachCodePoint(text, [&](char32_t c) {
        if (c >= 0x10000)
        {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
        {
            out += static_cast<char16_t>(c);
        }
        return true;
    });
    return out;
}

void toString128(std::string_view text, String128 out)
{
    constexpr int32 kMaxUnits = 127;
    int32 count = 0;
    ForEachCodePoint(text, [&](char32_t c) {
        if (c >= 0x10000)
        {
            // With 126 units written, a pair no longer fits and the text ends there, even if a
            // single unit after it would fit.
            if (count + 2 > kMaxUnits)
                return false;
            out[count++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out[count++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
        {
            if (count + 1 > kMaxUnits)
                return false;
            out[count++] = static_cast<char16_t>(c);
        }
        return true;
    });
    // count is at most 127, so the terminator stays inside the 128 units.
    out[count] = 0;
}

void toString128(const char8* text, String128 out)
{
    // Null is replaced before a string_view is built, since building one from a null pointer is
    // undefined.
    toString128(text != nullptr ? std::string_view(text) : std::string_view(), out);
}

} // namespace Steinberg::Vst::StringConvert

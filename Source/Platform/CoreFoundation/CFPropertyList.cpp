// Property lists in the XML format, read with tinyxml2 and written by hand so that the
// text of a value is always the same.

#include "CoreFoundation/CFInternal.h"
#include "CoreFoundation/CFPropertyListInternal.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace PlatformImpl;

namespace {

// "<name>", for messages.
std::string ElementTag(std::string_view name)
{
    std::string tag(1, '<');
    tag += name;
    tag += '>';
    return tag;
}

// Levels of nested values; tinyxml2 refuses elements nested deeper than this inside
// <plist>, so the writer keeps to the same limit.
constexpr int kMaxLevels = 97;

// ---- Base64 ------------------------------------------------------------------------------

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into a 24-bit number and cuts it into four 6-bit indexes into kBase64. A
// missing second or third byte counts as zero and its character becomes '='. The single byte 0x4D
// gives the number 0x4D0000, whose first two indexes are 19 and 16, so the text is "TQ==".
std::string EncodeBase64(const UInt8* bytes, size_t length)
{
    std::string out;
    // Rounds up to whole groups of three before multiplying: 4 bytes give (4 + 2) / 3 * 4 = 8
    // characters, the exact length with padding.
    out.reserve((length + 2) / 3 * 4);
    for (size_t i = 0; i < length; i += 3)
    {
        const uint32_t b0 = bytes[i];
        const uint32_t b1 = i + 1 < length ? bytes[i + 1] : 0;
        const uint32_t b2 = i + 2 < length ? bytes[i + 2] : 0;
        const uint32_t triple = (b0 << 16) | (b1 << 8) | b2;
        out += kBase64[(triple >> 18) & 63];
        out += kBase64[(triple >> 12) & 63];
        out += i + 1 < length ? kBase64[(triple >> 6) & 63] : '=';
        out += i + 2 < length ? kBase64[triple & 63] : '=';
    }
    return out;
}

// The position in kBase64, or -1 for a character outside it, '=' included. The test for zero
// matters because strchr also finds the terminator, which would turn a NUL into the value 64.
int Base64Value(char c)
{
    const char* at = c ? std::strchr(kBase64, c) : nullptr;
    return at ? static_cast<int>(at - kBase64) : -1;
}

// White space between the characters is skipped; '=' only as padding at the end.
std::optional<std::vector<UInt8>> DecodeBase64(std::string_view text)
{
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            digits += c;
    // Padding is required, so a text cut short is refused here. Empty text passes and gives an
    // empty vector, which is a valid result and distinct from nullopt.
    if (digits.size() % 4 != 0)
        return std::nullopt;
    std::vector<UInt8> out;
    out.reserve(digits.size() / 4 * 3);
    for (size_t i = 0; i < digits.size(); i += 4)
    {
        const bool last = i + 4 == digits.size();
        int padding = 0;
        uint32_t triple = 0;
        for (size_t k = 0; k < 4; ++k)
        {
            const char c = digits[i + k];
            int value = 0;
            if (c == '=')
            {
                // One byte needs two characters, so '=' can stand in the third or fourth place of
                // the last group and nowhere else.
                if (!last || k < 2)
                    return std::nullopt;
                ++padding;
            }
            else
            {
                value = Base64Value(c);
                // A digit after '=' is refused too, so "TQ=A" fails although its '=' is in a
                // permitted place.
                if (value < 0 || padding)
                    return std::nullopt;
            }
            triple = (triple << 6) | static_cast<uint32_t>(value);
        }
        // Padding contributed zero bits, so the number of '=' tells how many of the three bytes
        // are real. "TQ==" builds 0x4D0000 with padding 2 and yields just 0x4D.
        out.push_back(static_cast<UInt8>(triple >> 16));
        if (padding < 2)
            out.push_back(static_cast<UInt8>(triple >> 8));
        if (padding < 1)
            out.push_back(static_cast<UInt8>(triple));
    }
    return out;
}

// ---- Dates: "2001-01-01T00:00:00Z" ------------------------------------------------------

std::string FormatDate(CFAbsoluteTime time)
{
    // CFAbsoluteTime counts from 2001, time_t from 1970, so the offset is added first. The floor
    // drops fractions towards the past: -0.5 becomes 2000-12-31T23:59:59Z. A plain cast would
    // round towards zero, which is forwards for times before 1970.
    const double seconds = std::floor(time + kCFAbsoluteTimeIntervalSince1970);
    const auto whole = static_cast<time_t>(seconds);
    tm parts{};
    // gmtime_r fails when the year does not fit in an int; the fixed text keeps the element well
    // formed in that case.
    if (!gmtime_r(&whole, &parts))
        return "0001-01-01T00:00:00Z";
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return buffer;
}

// Checks the text against a shape first, so the number lambda can read fixed positions without
// meeting a non-digit. Then the ranges are checked, and last the day is checked against the real
// calendar. A fraction, a zone offset or a missing Z gives nullopt.
std::optional<CFAbsoluteTime> ParseDate(std::string_view text)
{
    // Exactly YYYY-MM-DDTHH:MM:SSZ.
    static const char shape[] = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != sizeof(shape) - 1)
        return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        // A 'd' in the shape stands for one digit; the other characters, 'T' and 'Z' among them,
        // must match exactly.
        if (shape[i] == 'd' ? !digit : text[i] != shape[i])
            return std::nullopt;
    }
    auto number = [&](size_t at, size_t count) {
        int value = 0;
        for (size_t i = 0; i < count; ++i)
            value = value * 10 + (text[at + i] - '0');
        return value;
    };
    tm parts{};
    parts.tm_year = number(0, 4) - 1900;
    parts.tm_mon = number(5, 2) - 1;
    parts.tm_mday = number(8, 2);
    parts.tm_hour = number(11, 2);
    parts.tm_min = number(14, 2);
    parts.tm_sec = number(17, 2);
    // February has 29 here because the year is not considered yet; the comparison after timegm
    // settles leap years. The month is tested before it is used as an index, so the order of the
    // conditions below matters.
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (parts.tm_mon < 0 || parts.tm_mon > 11 || parts.tm_mday < 1 || parts.tm_mday > days[parts.tm_mon] ||
        parts.tm_hour > 23 || parts.tm_min > 59 || parts.tm_sec > 59)
        return std::nullopt;
    // timegm rewrites its argument, so the requested fields are kept for comparison. For
    // 2001-02-29 it changes parts to 1 March, and the day 1 no longer equals 29.
    const tm asked = parts;
    const time_t seconds = timegm(&parts);
    // timegm normalises a day that does not exist (29 February of a common year).
    if (parts.tm_mday != asked.tm_mday || parts.tm_mon != asked.tm_mon)
        return std::nullopt;
    return static_cast<double>(seconds) - kCFAbsoluteTimeIntervalSince1970;
}

// ---- Writing -----------------------------------------------------------------------------

void AppendEscaped(std::string& out, std::string_view text)
{
    for (char c : text)
    {
        // '<' and '&' would be read as markup, and "]]>" may not stand in XML text, hence '>'. A
        // carriage return goes out as a reference because XML readers turn a literal one into a
        // line feed, which would change the string.
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break;
        default:
            // The cast keeps the bytes of multi-byte UTF-8 characters, which are negative where
            // char is signed, from being taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n')
            {
                // Not allowed in XML 1.0 even as a reference; kept readable by our reader.
                char buffer[8];
                std::snprintf(buffer, sizeof(buffer), "&#%d;", c);
                out += buffer;
            }
            else
                out += c;
        }
    }
}

// The spellings for NaN and the infinities are ones that ReadReal accepts. For other values
// to_chars gives the shortest text that reads back to the same double and ignores the locale, so
// 0.1 is written as "0.1" and 1.0 as "1".
std::string FormatReal(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "+infinity" : "-infinity";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

// Builds the XML text in mOut by walking the value recursively. It writes just the value elements;
// the caller puts the XML header in front and the closing tag behind through Text(). After a
// failed Write the text is incomplete and must be thrown away.
class CWriter
{
public:
    // Appends one value, with its line break, at the given nesting depth; the top value has depth
    // 0. False for NULL, for a type that a property list cannot hold, or when depth reaches
    // kMaxLevels. The depth check also ends the recursion for a container that contains itself.
    bool Write(CFTypeRef value, int depth)
    {
        if (!value || depth >= kMaxLevels)
            return false;
        const CFTypeID type = CFGetTypeID(value);
        switch (type)
        {
        case kStringTypeID:
            Open(depth, "string");
            AppendEscaped(mOut, PropertyListText(static_cast<CFStringRef>(value)));
            Close("string");
            return true;
        case kDataTypeID:
        {
            auto data = static_cast<CFDataRef>(value);
            Open(depth, "data");
            mOut += EncodeBase64(CFDataGetBytePtr(data), static_cast<size_t>(CFDataGetLength(data)));
            Close("data");
            return true;
        }
        case kBooleanTypeID:
            Indent(depth);
            mOut += CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "<true/>\n" : "<false/>\n";
            return true;
        case kNumberTypeID:
        {
            // Reads the stored field directly instead of calling CFNumberGetValue, because the
            // public number types have no unsigned 64-bit form.
            const auto* number = static_cast<const __CFNumber*>(value);
            if (CFNumberIsFloatType(static_cast<CFNumberRef>(value)))
            {
                Open(depth, "real");
                mOut += FormatReal(number->value.d);
                Close("real");
            }
            else
            {
                Open(depth, "integer");
                // An unsigned number keeps its bits in the signed field. For 18446744073709551615
                // the field holds -1, and the cast back to uint64_t restores the right digits.
                mOut += number->isUnsigned ? std::to_string(static_cast<uint64_t>(number->value.i))
                                           : std::to_string(number->value.i);
                Close("integer");
            }
            return true;
        }
        case kDateTypeID:
            Open(depth, "date");
            mOut += FormatDate(CFDateGetAbsoluteTime(static_cast<CFDateRef>(value)));
            Close("date");
            return true;
        case kArrayTypeID:
        {
            auto array = static_cast<CFArrayRef>(value);
            const CFIndex count = CFArrayGetCount(array);
            if (count == 0)
            {
                Indent(depth);
                mOut += "<array/>\n";
                return true;
            }
            Indent(depth);
            mOut += "<array>\n";
            for (CFIndex i = 0; i < count; ++i)
                if (!Write(CFArrayGetValueAtIndex(array, i), depth + 1))
                    return false;
            Indent(depth);
            mOut += "</array>\n";
            return true;
        }
        case kDictionaryTypeID: return WriteDictionary(static_cast<CFDictionaryRef>(value), depth);
        default: return false;
        }
    }

    std::string& Text() { return mOut; }

private:
    // Writes the entries in the order given by GetSortedDictionaryEntries, so that equal
    // dictionaries give the same text however they were filled. The keys are cast to strings
    // without a check here, so the dictionary must have passed IsValid before.
    bool WriteDictionary(CFDictionaryRef dictionary, int depth)
    {
        const CFIndex count = CFDictionaryGetCount(dictionary);
        if (count == 0)
        {
            Indent(depth);
            mOut += "<dict/>\n";
            return true;
        }
        std::vector<const void*> keys, values;
        if (!GetSortedDictionaryEntries(dictionary, keys, values))
            return false;
        Indent(depth);
        mOut += "<dict>\n";
        for (size_t i = 0; i < keys.size(); ++i)
        {
            Indent(depth + 1);
            mOut += "<key>";
            AppendEscaped(mOut, PropertyListText(static_cast<CFStringRef>(keys[i])));
            mOut += "</key>\n";
            if (!Write(values[i], depth + 1))
                return false;
        }
        Indent(depth);
        mOut += "</dict>\n";
        return true;
    }

    // Leaves the line unfinished, so a leaf's text follows directly and no white space becomes
    // part of a string. Close ends the line without indenting for the same reason.
    void Open(int depth, const char* element)
    {
        Indent(depth);
        mOut += '<';
        mOut += element;
        mOut += '>';
    }

    void Close(const char* element)
    {
        mOut += "</";
        mOut += element;
        mOut += ">\n";
    }

    // A value is indented by one tab per level of nesting.
    void Indent(int depth) { mOut.append(static_cast<size_t>(depth), '\t'); }

    std::string mOut;
};

// ---- Reading -----------------------------------------------------------------------------

struct SReadError
{
    std::string what;
    int line = 0;
};

// Turns a parsed element tree into objects by recursion: Read picks the type by element name, and
// ReadArray and ReadDictionary call Read again for their members. NULL signals failure at each
// level, while mError holds the reason for the caller. Use a new reader for each document, since
// mError is not reset.
class CReader
{
public:
    explicit CReader(CFOptionFlags options) : mOptions(options) {}

    // A new object for the element, or NULL with mError set.
    CFTypeRef Read(const tinyxml2::XMLElement* element, int depth)
    {
        // The top value has depth 0, so 97 nested values (depths 0 to 96) are read and the next
        // level fails. It is the same bound that Write and IsValid use.
        if (depth >= kMaxLevels)
            return Fail("nesting deeper than " + std::to_string(kMaxLevels) + " levels", element);
        const std::string_view name = element->Name();
        // GetText gives NULL for an element without text, such as <string/>; that counts as empty
        // text. An empty string or data is valid, whereas an empty integer, real or date fails to
        // parse.
        const char* raw = element->GetText();
        const std::string_view text = raw ? raw : "";
        if (name == "string")
        {
            if (!OnlyText(element))
                return nullptr;
            // The text is used untrimmed, unlike that of numbers and dates, because white space is
            // part of a string's value.
            CFStringRef string = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                                         static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8,
                                                         false);
            return string ? string : Fail("text that is not UTF-8", element);
        }
        if (name == "integer")
            return OnlyText(element) ? ReadInteger(Trim(text), element) : nullptr;
        if (name == "real")
            return OnlyText(element) ? ReadReal(Trim(text), element) : nullptr;
        if (name == "true" || name == "false")
        {
            if (element->FirstChild())
                return Fail(ElementTag(name) + " with content", element);
            // The retain gives the caller a reference of its own, as with a newly created object,
            // so the containers can release their members without treating booleans specially.
            return CFRetain(name == "true" ? kCFBooleanTrue : kCFBooleanFalse);
        }
        if (name == "data")
        {
            if (!OnlyText(element))
                return nullptr;
            std::optional<std::vector<UInt8>> bytes = DecodeBase64(text);
            if (!bytes)
                return Fail("data that is not Base64", element);
            return CFDataCreate(nullptr, bytes->data(), static_cast<CFIndex>(bytes->size()));
        }
        if (name == "date")
        {
            if (!OnlyText(element))
                return nullptr;
            std::optional<CFAbsoluteTime> time = ParseDate(Trim(text));
            if (!time)
                return Fail("a date that does not parse: \"" + std::string(Trim(text)) + "\"", element);
            return CFDateCreate(nullptr, *time);
        }
        if (name == "array")
            return ReadArray(element, depth);
        if (name == "dict")
            return ReadDictionary(element, depth);
        return Fail("unknown element <" + std::string(name) + ">", element);
    }

    // Records the first error and ignores later ones, so the innermost cause survives while the
    // callers unwind and may report again. The result is NULL so that a caller can return it
    // directly.
    CFTypeRef Fail(const std::string& what, const tinyxml2::XMLNode* where)
    {
        if (mError.what.empty())
        {
            mError.what = what;
            mError.line = where ? where->GetLineNum() : 0;
        }
        return nullptr;
    }

    SReadError mError;

private:
    static std::string_view Trim(std::string_view text)
    {
        const size_t first = text.find_first_not_of(" \t\r\n");
        if (first == std::string_view::npos)
            return {};
        const size_t last = text.find_last_not_of(" \t\r\n");
        return text.substr(first, last - first + 1);
    }

    // A leaf holds text only.
    bool OnlyText(const tinyxml2::XMLElement* element)
    {
        for (const tinyxml2::XMLNode* child = element->FirstChild(); child; child = child->NextSibling())
            if (child->ToElement())
            {
                Fail("element <" + std::string(child->Value()) + "> inside <" + element->Name() + ">", child);
                return false;
            }
        return true;
    }

    // Parses sign and magnitude separately, which covers the range from -2^63 to 2^64 - 1 with one
    // uint64_t. Values above INT64_MAX are stored as their bit pattern with isUnsigned set.
    CFTypeRef ReadInteger(std::string_view text, const tinyxml2::XMLElement* element)
    {
        std::string_view digits = text;
        const bool negative = !digits.empty() && digits[0] == '-';
        if (!digits.empty() && (digits[0] == '-' || digits[0] == '+'))
            digits.remove_prefix(1);
        uint64_t magnitude = 0;
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
        // Syntax is checked before range. On overflow from_chars still moves past the digits, so a
        // number that is too long but well formed gets the range message, and one with trailing
        // characters gets the parse message.
        if (digits.empty() || result.ec == std::errc::invalid_argument || result.ptr != digits.data() + digits.size())
            return Fail("an integer that does not parse: \"" + std::string(text) + "\"", element);
        const uint64_t limit = negative ? (uint64_t(1) << 63) : UINT64_MAX;
        if (result.ec == std::errc::result_out_of_range || magnitude > limit)
            return Fail("an integer beyond 64 bits: " + std::string(text), element);
        // Negating in unsigned arithmetic avoids signed overflow at the lower end: for
        // -9223372036854775808 the magnitude is 2^63, 0 - 2^63 wraps to 2^63 again, and the cast
        // gives INT64_MIN.
        int64_t bits = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
        auto* number = const_cast<__CFNumber*>(
            static_cast<const __CFNumber*>(CFNumberCreate(nullptr, kCFNumberSInt64Type, &bits)));
        // CFNumberCreate takes the bits as signed, so the flag is added afterwards. For
        // 9223372036854775808 the stored value would otherwise read as INT64_MIN. Changing the
        // object relies on nobody else holding it yet.
        if (number && !negative && magnitude > static_cast<uint64_t>(INT64_MAX))
            number->isUnsigned = true;
        return number;
    }

    CFTypeRef ReadReal(std::string_view text, const tinyxml2::XMLElement* element)
    {
        double value = 0;
        if (text == "nan")
            value = std::nan("");
        else if (text == "+infinity" || text == "infinity" || text == "inf" || text == "+inf")
            value = INFINITY;
        else if (text == "-infinity" || text == "-inf")
            value = -INFINITY;
        else
        {
            std::string_view digits = text;
            if (!digits.empty() && digits[0] == '+')
                digits.remove_prefix(1);
            const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            // Out of range: from_chars leaves the value; a tiny value becomes zero, a huge one
            // is an error.
            if (digits.empty() || result.ec == std::errc::invalid_argument ||
                result.ptr != digits.data() + digits.size())
                return Fail("a real that does not parse: \"" + std::string(text) + "\"", element);
            if (result.ec == std::errc::result_out_of_range)
            {
                errno = 0;
                // strtod tells the two out-of-range cases apart: "1e-400" comes back as zero or
                // nearly so and is kept, while "1e400" comes back as infinity and is refused.
                value = std::strtod(std::string(digits).c_str(), nullptr);
                if (std::isinf(value))
                    return Fail("a real beyond the range of a double: " + std::string(text), element);
            }
        }
        return CFNumberCreate(nullptr, kCFNumberFloat64Type, &value);
    }

    // Calls visit for each member element, comments skipped; text between members is an
    // error. False once that or visit fails.
    template <typename F>
    bool ForEachMember(const tinyxml2::XMLElement* element, F visit)
    {
        for (const tinyxml2::XMLNode* child = element->FirstChild(); child; child = child->NextSibling())
        {
            if (child->ToComment())
                continue;
            const tinyxml2::XMLElement* member = child->ToElement();
            if (!member)
            {
                if (Trim(child->Value()).empty())
                    continue;
                Fail("text inside <" + std::string(element->Name()) + ">", child);
                return false;
            }
            if (!visit(member))
                return false;
        }
        return true;
    }

    // The vector owns one reference to each member read so far. The array takes its own through
    // the callbacks, so the vector's references are released at the end whether or not reading
    // succeeded. After a failure no array is made and NULL is returned.
    CFTypeRef ReadArray(const tinyxml2::XMLElement* element, int depth)
    {
        std::vector<CFTypeRef> values;
        const bool failed = !ForEachMember(element, [&](const tinyxml2::XMLElement* member) {
            CFTypeRef value = Read(member, depth + 1);
            if (value)
                values.push_back(value);
            return value != nullptr;
        });
        CFTypeRef array = nullptr;
        if (!failed)
        {
            // With options other than kCFPropertyListImmutable the containers are created mutable;
            // the leaves are made the same way for either setting.
            if (mOptions == kCFPropertyListImmutable)
                array = CFArrayCreate(nullptr, values.data(), static_cast<CFIndex>(values.size()),
                                      &kCFTypeArrayCallBacks);
            else
            {
                CFMutableArrayRef mutableArray =
                    CFArrayCreateMutable(nullptr, static_cast<CFIndex>(values.size()), &kCFTypeArrayCallBacks);
                for (CFTypeRef value : values)
                    CFArrayAppendValue(mutableArray, value);
                array = mutableArray;
            }
        }
        for (CFTypeRef value : values)
            CFRelease(value);
        return array;
    }

    // Members must alternate between <key> and a value. The variable key carries the state: NULL
    // means a key is expected next, otherwise the key waits for its value and is owned here.
    CFTypeRef ReadDictionary(const tinyxml2::XMLElement* element, int depth)
    {
        CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                      &kCFTypeDictionaryValueCallBacks);
        CFStringRef key = nullptr;
        bool failed = !ForEachMember(element, [&](const tinyxml2::XMLElement* member) {
            if (!key)
            {
                if (std::string_view(member->Name()) != "key")
                {
                    Fail(ElementTag(member->Name() ? member->Name() : "") + " where a <key> was expected", member);
                    return false;
                }
                const char* raw = member->GetText();
                key = OnlyText(member) ? CFStringCreateWithCString(nullptr, raw ? raw : "", kCFStringEncodingUTF8)
                                       : nullptr;
                // If OnlyText has already reported a nested element, that message stays, because
                // Fail keeps the first one. Fail's NULL turns into false and stops the loop.
                return key != nullptr || Fail("a key that is not UTF-8 text", member);
            }
            CFTypeRef value = Read(member, depth + 1);
            if (!value)
                return false;
            // A repeated key: the later value holds.
            CFDictionarySetValue(dictionary, key, value);
            // The dictionary has retained both through its callbacks, so the local references go.
            // Clearing key makes the next member a key again.
            CFRelease(value);
            CFRelease(key);
            key = nullptr;
            return true;
        });
        // A key is left over either because its value failed to read, where the error is already
        // recorded, or because the element ended after the key. Both need the release, but just
        // the second needs a new message.
        if (key)
        {
            if (!failed)
                Fail("a <key> without a value", element);
            CFRelease(key);
            failed = true;
        }
        if (failed)
        {
            CFRelease(dictionary);
            return nullptr;
        }
        if (mOptions != kCFPropertyListImmutable)
            return dictionary;
        // The mutable dictionary has already merged repeated keys, so count may be smaller than
        // the number of pairs in the file. The copy retains the entries before the mutable one is
        // released.
        const CFIndex count = CFDictionaryGetCount(dictionary);
        std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
        CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
        CFDictionaryRef copy = CFDictionaryCreate(nullptr, keys.data(), values.data(), count,
                                                  &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        CFRelease(dictionary);
        return copy;
    }

    CFOptionFlags mOptions;
};

// Checks the whole tree before anything is written: known types, string keys, no NULL members and
// fewer than kMaxLevels levels below the top. A container that holds itself fails at the depth
// limit instead of recursing without end.
bool IsValid(CFTypeRef value, int depth)
{
    if (!value || depth >= kMaxLevels)
        return false;
    switch (CFGetTypeID(value))
    {
    case kStringTypeID:
    case kDataTypeID:
    case kBooleanTypeID:
    case kNumberTypeID:
    case kDateTypeID: return true;
    case kArrayTypeID:
    {
        auto array = static_cast<CFArrayRef>(value);
        for (CFIndex i = 0, n = CFArrayGetCount(array); i < n; ++i)
            if (!IsValid(CFArrayGetValueAtIndex(array, i), depth + 1))
                return false;
        return true;
    }
    case kDictionaryTypeID:
    {
        auto dictionary = static_cast<CFDictionaryRef>(value);
        const CFIndex count = CFDictionaryGetCount(dictionary);
        std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
        CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
        for (size_t i = 0; i < keys.size(); ++i)
            if (!keys[i] || CFGetTypeID(keys[i]) != kStringTypeID || !IsValid(values[i], depth + 1))
                return false;
        return true;
    }
    default: return false;
    }
}

// Does nothing when the caller passed no place for an error, so the failure paths can call it
// without a test.
void SetError(CFErrorRef* error, CFIndex code, const std::string& description)
{
    if (error)
        *error = NewError(kCFErrorDomainCocoa, code, description.c_str());
}

} // namespace

// Answers for the XML and binary formats, the two that can be written. Both are held to the same
// rules, including the nesting limit that comes from the XML reader.
extern "C" Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format)
{
    if (format != kCFPropertyListXMLFormat_v1_0 && format != kCFPropertyListBinaryFormat_v1_0)
        return false;
    return IsValid(plist, 0);
}

// The allocator and the options are ignored. The error is cleared first, so it is NULL after
// success. Both formats go through IsValid before their writer runs, since the writers' own
// results do not cover checks such as the key types.
extern "C" CFDataRef CFPropertyListCreateData(CFAllocatorRef, CFPropertyListRef propertyList,
                                              CFPropertyListFormat format, CFOptionFlags, CFErrorRef* error)
{
    if (error)
        *error = nullptr;
    if (format == kCFPropertyListBinaryFormat_v1_0)
    {
        std::vector<UInt8> bytes;
        if (!IsValid(propertyList, 0) || !WriteBinaryPropertyList(propertyList, bytes))
        {
            SetError(error, kCFPropertyListWriteStreamError, "The value is not a property list.");
            return nullptr;
        }
        return CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()));
    }
    if (format != kCFPropertyListXMLFormat_v1_0)
    {
        SetError(error, kCFPropertyListWriteStreamError,
                 "Only the XML and binary property-list formats can be written.");
        return nullptr;
    }
    CWriter writer;
    writer.Text() = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                    "<plist version=\"1.0\">\n";
    // The header is already in the writer at this point; on failure the writer is dropped with its
    // partial text, so no incomplete data reaches the caller.
    if (!IsValid(propertyList, 0) || !writer.Write(propertyList, 0))
    {
        SetError(error, kCFPropertyListWriteStreamError,
                 "The value is not a property list (or nests deeper than " + std::to_string(kMaxLevels) + " levels).");
        return nullptr;
    }
    writer.Text() += "</plist>\n";
    const std::string& text = writer.Text();
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size()));
}

// Detects the format from the bytes: binary data goes to ReadBinaryPropertyList, and the rest must
// parse as XML with a <plist> root. The caller owns the returned value. The format is stored just
// on success, so after a failure the caller's variable is unchanged.
extern "C" CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef, CFDataRef data, CFOptionFlags options,
                                                          CFPropertyListFormat* format, CFErrorRef* error)
{
    if (error)
        *error = nullptr;
    if (!data)
    {
        SetError(error, kCFPropertyListReadCorruptError, "No data to read a property list from.");
        return nullptr;
    }
    const CFIndex length = CFDataGetLength(data);
    // The size is tested before either reader starts, so oversized input costs neither parsing
    // time nor memory for a tree.
    if (length > static_cast<CFIndex>(kMaxPropertyListBytes))
    {
        SetError(error, kCFPropertyListReadCorruptError,
                 "The property list is " + std::to_string(length) + " bytes, more than the limit of 64 MB.");
        return nullptr;
    }
    if (IsBinaryPropertyList(CFDataGetBytePtr(data), static_cast<size_t>(length)))
    {
        std::string reason;
        CFPropertyListRef value =
            ReadBinaryPropertyList(CFDataGetBytePtr(data), static_cast<size_t>(length), options, reason);
        if (!value)
        {
            SetError(error, kCFPropertyListReadCorruptError, "Bad binary property list: " + reason + ".");
            return nullptr;
        }
        if (format)
            *format = kCFPropertyListBinaryFormat_v1_0;
        return value;
    }
    // The first argument turns on entity decoding, which undoes what AppendEscaped wrote.
    // PRESERVE_WHITESPACE keeps spaces and line breaks within text instead of collapsing them, so
    // strings keep their content.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    const auto* bytes = reinterpret_cast<const char*>(CFDataGetBytePtr(data));
    if (length == 0 || document.Parse(bytes, static_cast<size_t>(length)) != tinyxml2::XML_SUCCESS)
    {
        std::string reason = length == 0 ? "empty data" : document.ErrorStr();
        // Too deep nesting is caught by the parser itself before CReader sees the tree. Its
        // message is replaced so that the user reads the limit in levels of values, as in
        // CReader's own message.
        if (document.ErrorID() == tinyxml2::XML_ELEMENT_DEPTH_EXCEEDED)
            reason = "nesting deeper than " + std::to_string(kMaxLevels) + " levels at line " +
                     std::to_string(document.ErrorLineNum());
        SetError(error, kCFPropertyListReadCorruptError, "The data is not an XML property list: " + reason);
        return nullptr;
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root || std::string_view(root->Name()) != "plist")
    {
        SetError(error, kCFPropertyListReadCorruptError,
                 "The XML root is <" + std::string(root ? root->Name() : "") + ">, not <plist>, at line " +
                     std::to_string(root ? root->GetLineNum() : 0) + ".");
        return nullptr;
    }
    const tinyxml2::XMLElement* top = root->FirstChildElement();
    // An empty <plist> and one with two values are both refused. Comments around the value do no
    // harm, because these calls look at elements alone.
    if (!top || top->NextSiblingElement())
    {
        SetError(error, kCFPropertyListReadCorruptError,
                 "<plist> at line " + std::to_string(root->GetLineNum()) + " must hold exactly one value.");
        return nullptr;
    }
    CReader reader(options);
    CFTypeRef value = reader.Read(top, 0);
    // Read has released what it built before it returned NULL, so nothing needs freeing here, and
    // mError names the first problem and its line.
    if (!value)
    {
        SetError(error, kCFPropertyListReadCorruptError,
                 "Bad property list: " + reader.mError.what + " at line " + std::to_string(reader.mError.line) + ".");
        return nullptr;
    }
    if (format)
        *format = kCFPropertyListXMLFormat_v1_0;
    return value;
}

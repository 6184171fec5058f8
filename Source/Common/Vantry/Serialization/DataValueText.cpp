/*
 * Turns numbers into text and back without regard to the process locale. Printing formats into a
 * stack buffer with std::to_chars and then assigns the text. Parsing reuses one string stream per
 * thread, which is reset for each text, and floats get a second try for infinity and NaN.
 */
#include "Vantry/Serialization/DataValueText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <strings.h>

namespace Vantry::Serialization {

namespace {

// Both exceed the 9 and 17 significant digits that a round trip of a 32-bit and a 64-bit IEEE
// float needs.
constexpr int kFloat32Digits = 11;
constexpr int kFloat64Digits = 20;

template <class... Format>
bool Print(Core::CCharString& text, auto value, Format... format)
{
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer) - 1, value, format...);
    if (result.ec != std::errc())
        return false;
    *result.ptr = '\0';
    // Assigned only after the conversion succeeded, so a failure leaves the caller's text as it
    // was.
    text = buffer;
    return true;
}

// One extraction stream per thread, imbued once with the C locale.
std::istringstream& GetParseStream(const char* text)
{
    thread_local std::istringstream stream = [] {
        std::istringstream s;
        s.imbue(std::locale::classic());
        return s;
    }();
    // The previous extraction may have left the end or fail bit set, and with either one the next
    // extraction would read nothing.
    stream.clear();
    stream.str(text != nullptr ? text : "");
    return stream;
}

template <class T>
T Extract(const char* text)
{
    std::istringstream& stream = GetParseStream(text);
    // For an empty text the extraction stores nothing, so this initial value supplies the 0.
    T value{};
    stream >> value;
    return value;
}

// "inf", "infinity" and "nan" with an optional sign after leading white space; stream
// extraction does not read them.
template <class T>
bool ParseSpecial(const char* text, T& value)
{
    if (text == nullptr)
        return false;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // Three letters decide, in either case, so "-Infinity" gives negative infinity as "-inf" does.
    if (strncasecmp(p, "inf", 3) == 0)
        value = negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    else if (strncasecmp(p, "nan", 3) == 0)
        value = negative ? -std::numeric_limits<T>::quiet_NaN() : std::numeric_limits<T>::quiet_NaN();
    else
        return false;
    return true;
}

template <class T>
void ParseFloat(const char* text, T& value)
{
    std::istringstream& stream = GetParseStream(text);
    T parsed{};
    stream >> parsed;
    // A failure by overflow leaves a non-zero limit in parsed and skips the special texts: "1e999"
    // gives the largest finite double, not infinity.
    if (stream.fail() && parsed == T(0) && ParseSpecial(text, value))
        return;
    value = parsed;
}

} // namespace

bool PrintDataValue(bool value, Core::CCharString& text)
{
    text = value ? "1" : "0";
    return true;
}

bool PrintDataValue(int32_t value, Core::CCharString& text)
{
    return Print(text, value);
}

bool PrintDataValue(int64_t value, Core::CCharString& text)
{
    return Print(text, value);
}

bool PrintDataValue(float value, Core::CCharString& text)
{
    // Widening to double is exact, so the digits show the float's own value: 0.1f prints as
    // 0.10000000149.
    return Print(text, static_cast<double>(value), std::chars_format::general, kFloat32Digits);
}

bool PrintDataValue(double value, Core::CCharString& text)
{
    return Print(text, value, std::chars_format::general, kFloat64Digits);
}

void ParseDataValue(const char* text, bool& value)
{
    // Read as a double and not as an integer, so that "0.5" counts as true.
    value = Extract<double>(text) != 0;
}

void ParseDataValue(const char* text, int32_t& value)
{
    value = Extract<int32_t>(text);
}

void ParseDataValue(const char* text, int64_t& value)
{
    value = Extract<int64_t>(text);
}

void ParseDataValue(const char* text, float& value)
{
    ParseFloat(text, value);
}

void ParseDataValue(const char* text, double& value)
{
    ParseFloat(text, value);
}

} // namespace Vantry::Serialization

/*
 * Turns the text attributes of a skin element into typed values and replaces delimited names
 * inside texts. The typed readers fetch an attribute by name and fall back to the caller's default
 * when its text does not fit. The substitution functions share one scanner, which looks up each
 * text between two delimiters in an attribute set and appends the result to a buffer. An optional
 * budget, charged across calls, bounds how many bytes the substitutions may make.
 */
#include "Vantry/AppEngine/AttributeReaders.h"

#include "Vantry/Containers/INamedAttributes.h"
#include "Vantry/Core/StringUtilities.h"
#include "Vantry/Math/EParamValueCurve.h"
#include "Vantry/System/PathUtilities.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;

namespace {

// "true" gives 1, "false" 0; false for any other text.
bool ReadBooleanNumber(const char* text, int& value)
{
    if (Core::StringsEqual(text, "true"))
        value = 1;
    else if (Core::StringsEqual(text, "false"))
        value = 0;
    else
        return false;
    return true;
}

// A number is tried first, then the words "true" and "false" as 1 and 0. On failure the default
// itself is returned, so whatever ParseDouble left in value does not matter.
double ReadDouble(const IConstNamedAttributes& attributes, const char* name, double defaultValue)
{
    const char* text = attributes.GetValue(name);
    double value = defaultValue;
    if (Core::ParseDouble(text, value) > 0)
        return value;
    int flag = 0;
    return ReadBooleanNumber(text, flag) ? flag : defaultValue;
}

// The float nearest to the value: magnitudes from FLT_MAX + half its ulp on round to
// infinity, as IEEE rounding does (the cast itself is undefined there).
float NearestFloat(double value)
{
    // FLT_MAX is 2^128 - 2^104 and floats lie 2^104 apart there, so the bound is 2^128 - 2^103,
    // which a double holds exactly. The tie itself rounds to infinity, hence >= and <=. A NaN
    // fails both tests and passes through the cast.
    constexpr double kOverflow = static_cast<double>(FLT_MAX) + 0x1p103;
    if (value >= kOverflow)
        return std::numeric_limits<float>::infinity();
    if (value <= -kOverflow)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// The text of the given length with its references replaced, into out (appended); false,
// with out untouched, when nothing was replaced. Candidate names are looked up through a
// scratch copy, which needs no allocation for short names.
bool ReplaceNamesInto(const IConstNamedAttributes& lookup, const char* text, int length, char delimiter,
                      Core::CCharString& out, CSubstitutionBudget* pBudget)
{
    // Gives an index into the text or -1. A start equal to the length is fine: it searches zero
    // bytes.
    const auto findDelimiter = [&](int from) {
        const void* found = std::memchr(text + from, delimiter, static_cast<size_t>(length - from));
        return found == nullptr ? -1 : static_cast<int>(static_cast<const char*>(found) - text);
    };
    if (length <= 0)
        return false;
    int open = findDelimiter(0);
    if (open < 0)
        return false;
    // Whatever the caller already had in out lies before this point and survives a rollback.
    const int start = out.GetLength();
    // The bytes the text made may still grow by; checked before each piece is appended, so a
    // text beyond the budget is never allocated.
    const long long limit = pBudget != nullptr ? pBudget->GetRemaining() : -1;
    long long made = 0;
    const auto fits = [&](long long bytes) {
        made += bytes;
        return limit < 0 || made <= limit;
    };
    std::string name;
    int copiedUpTo = 0;
    bool replaced = false;
    // Each closing delimiter is also tried as the next opening one. With '%' and only a=1 known,
    // "x%no%a%y" first tries "no" without success, then "a" from the delimiter at 4 to the one at
    // 6, giving "x%no1y". With a=1 and b=2, "%a%b%" gives "12".
    for (int close = findDelimiter(open + 1); close >= 0; open = close, close = findDelimiter(open + 1))
    {
        name.assign(text + open + 1, static_cast<size_t>(close - open - 1));
        const char* value = lookup.GetValue(name.c_str());
        if (value == nullptr)
            continue;
        const size_t valueLength = std::strlen(value);
        // When the opening delimiter was already consumed as the end of the previous name, open is
        // copiedUpTo - 1 and there is no text between to copy.
        const long long copied = open > copiedUpTo ? open - copiedUpTo : 0;
        if (!fits(copied + static_cast<long long>(valueLength)))
        {
            // The budget cannot be null here, as without one every piece fits. The total already
            // includes the refused piece, so more is charged than was left.
            out.Truncate(start);
            pBudget->Take(made);
            return false;
        }
        // Reserved at the first replacement only, so a text without any allocates nothing. The
        // size is an estimate, since values may be longer than the names they replace.
        if (!replaced)
            out.Reserve(start + length);
        if (open > copiedUpTo)
            out.AppendChars(text + copiedUpTo, open - copiedUpTo);
        out.AppendChars(value, static_cast<int>(valueLength));
        copiedUpTo = close + 1;
        replaced = true;
    }
    // The rest after the last replaced name. Without a replacement nothing is appended or charged.
    if (replaced && length > copiedUpTo)
    {
        if (!fits(length - copiedUpTo))
        {
            out.Truncate(start);
            pBudget->Take(made);
            return false;
        }
        out.AppendChars(text + copiedUpTo, length - copiedUpTo);
    }
    if (replaced && pBudget != nullptr)
        pBudget->Take(made);
    return replaced;
}

// Calls found (name, new value) for every value of the set that a substitution changes.
template <class TFound>
void ForEachReplacedValue(const IConstNamedAttributes& lookup, const IConstNamedAttributes& attributes, char delimiter,
                          CSubstitutionBudget* pBudget, TFound found)
{
    // The caller owns the iterators it is given. The two run in step, so a name and a value belong
    // together only while both walk the set in the same order.
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(attributes.CreateNamesIterator());
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> values(attributes.CreateValuesIterator());
    if (names == nullptr || values == nullptr)
        return;
    Core::CCharString replaced;
    names->Begin();
    values->Begin();
    for (; !names->IsEnd() && !values->IsEnd(); names->Next(), values->Next())
    {
        const char* value = values->GetValue();
        // The scanner appends, so the previous value must be cleared first. The buffer is reused,
        // and the text passed to found lasts only for that call.
        replaced.Clear();
        if (value != nullptr &&
            ReplaceNamesInto(lookup, value, static_cast<int>(std::strlen(value)), delimiter, replaced, pBudget))
            found(names->GetValue(), replaced.GetString());
    }
}

} // namespace

// Not the opposite of IsAttributeFalse: for a text such as "yes" both are false, which lets a
// caller keep its own default.
bool IsAttributeTrue(const IConstNamedAttributes& attributes, const char* name)
{
    const char* text = attributes.GetValue(name);
    return Core::StringsEqual(text, "true") || Core::StringsEqual(text, "1");
}

bool IsAttributeFalse(const IConstNamedAttributes& attributes, const char* name)
{
    const char* text = attributes.GetValue(name);
    return Core::StringsEqual(text, "false") || Core::StringsEqual(text, "0");
}

bool AttributeEquals(const IConstNamedAttributes& attributes, const char* name, const char* text)
{
    return Core::StringsEqual(attributes.GetValue(name), text);
}

// Gives 0 for "boolean", 1 for "integer" and "enumeration", and the caller's type for any other
// text.
unsigned int GetParamTypeAttribute(const IConstNamedAttributes& attributes, const char* name, unsigned int defaultType)
{
    const char* text = attributes.GetValue(name);
    if (Core::StringsEqual(text, "boolean"))
        return 0;
    if (Core::StringsEqual(text, "integer") || Core::StringsEqual(text, "enumeration"))
        return 1;
    return defaultType;
}

int GetResponseCurveAttribute(const IConstNamedAttributes& attributes, const char* name)
{
    return Math::ParseParamValueCurveSkinWord(attributes.GetValue(name));
}

// Reads decimal digits first, then "true" and "false" as 1 and 0, like the floating-point readers.
int GetIntAttribute(const IConstNamedAttributes& attributes, const char* name, int defaultValue)
{
    const char* text = attributes.GetValue(name);
    int value = defaultValue;
    if (Core::ParseInt(text, value, 10) > 0)
        return value;
    return ReadBooleanNumber(text, value) ? value : defaultValue;
}

double GetDoubleAttribute(const IConstNamedAttributes& attributes, const char* name, double defaultValue)
{
    return ReadDouble(attributes, name, defaultValue);
}

float GetFloatAttribute(const IConstNamedAttributes& attributes, const char* name, float defaultValue)
{
    return NearestFloat(ReadDouble(attributes, name, static_cast<double>(defaultValue)));
}

Graphics::RGBColor GetColorAttribute(const IConstNamedAttributes& attributes, const char* name,
                                     const Graphics::RGBColor& defaultColor)
{
    const char* text = attributes.GetValue(name);
    if (text == nullptr || std::strchr(text, '#') == nullptr)
        return defaultColor;
    // "#FF8000" gives 0xFF8000, thus red 255, green 128, blue 0. Only the low 24 bits count, so in
    // "#80FF0000" the leading 80 is dropped.
    const unsigned long n = std::strtoul(text + 1, nullptr, 16);
    return Graphics::RGBColor{static_cast<std::uint8_t>((n >> 16) & 0xFF), static_cast<std::uint8_t>((n >> 8) & 0xFF),
                              static_cast<std::uint8_t>(n & 0xFF)};
}

// Returns a new copy that the caller must free, or null when the attribute is missing or the path
// ends up empty. A relative path is joined to the base folder and normalized again as a whole.
char* GetPathAttribute(const IConstNamedAttributes& attributes, const char* name, const char* baseFolder)
{
    const char* text = attributes.GetValue(name);
    if (text == nullptr)
        return nullptr;
    Core::CCharString path(text);
    System::NormalizePath(path);
    if (!System::IsAbsolutePath(path.GetString()))
    {
        Core::CCharString joined(baseFolder);
        System::AppendPathComponent(joined, path.GetString());
        System::NormalizePath(joined);
        path = std::move(joined);
    }
    return path.IsEmpty() ? nullptr : path.Duplicate();
}

// The result is built in a separate buffer because the scanner reads from the text meanwhile.
// False leaves the text as it was, whether nothing matched or the budget ran out.
bool ReplaceDelimitedNames(const IConstNamedAttributes& lookup, Core::CCharString& text, char delimiter,
                           CSubstitutionBudget* pBudget)
{
    Core::CCharString out;
    if (!ReplaceNamesInto(lookup, text.GetString(), text.GetLength(), delimiter, out, pBudget))
        return false;
    text = std::move(out);
    return true;
}

bool ReplaceDelimitedNamesInAttributes(const IConstNamedAttributes& lookup, Containers::INamedAttributes& attributes,
                                       char delimiter, CSubstitutionBudget* pBudget)
{
    // The changes are applied after the walk: the set may not be changed under its
    // iterators, and the lookup may be the set itself.
    std::vector<std::pair<Core::CCharString, Core::CCharString>> changes;
    // Every value is resolved against the set as it was before the call. When the set is its own
    // lookup, with a="%b%", b="%c%" and c="1", a becomes "%c%" and b becomes "1", whatever the
    // order of the walk.
    ForEachReplacedValue(lookup, attributes, delimiter, pBudget,
                         [&](const char* name, const char* value) { changes.emplace_back(name, value); });
    for (const auto& change : changes)
        attributes.SetValue(change.first.GetString(), change.second.GetString());
    return !changes.empty();
}

// Sets only the values that a substitution changed; the others are not copied to the target. The
// target is written during the walk, so it must not be the source, whose iterators are still in
// use.
bool SetReplacedDelimitedNames(const IConstNamedAttributes& lookup, const IConstNamedAttributes& source,
                               Containers::INamedAttributes& target, char delimiter, CSubstitutionBudget* pBudget)
{
    bool replaced = false;
    ForEachReplacedValue(lookup, source, delimiter, pBudget, [&](const char* name, const char* value) {
        target.SetValue(name, value);
        replaced = true;
    });
    return replaced;
}

} // namespace Vantry::AppEngine

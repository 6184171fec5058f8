/*
 * Turns a double into text by filling the "{value}" field of a content template, and reads such
 * text back. Formatting runs in a fixed order: round to significant digits, pick a thousands
 * prefix and scale, print, drop trailing zeros, then append the space and the symbol. The setters
 * fire the changed event when a setting really differs. Format texts pass through SetFormatText,
 * which records whether snprintf can be given them; otherwise the fallback format prints the
 * value.
 */
#include "Vantry/DataModel/Objects/CParamValueToText.h"

#include "Vantry/DataModel/Objects/ContentTemplate.h"
#include "Vantry/DataModel/Objects/ParamType.h"
#include "Vantry/DataModel/Objects/ParamValueText.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace Vantry::DataModel::Objects {

namespace {

const char kFallbackFormat[] = "%.1f";

struct SPrefix
{
    char symbol;
    // Power of ten the symbol stands for.
    int exponent;
    double factor;
};

// Shown for the thousands exponents -3 to 4; "p" is only read.
const SPrefix kPrefixes[] = {
    {'p', -12, 1e-12},
    {'n', -9, 1e-9},
    {'u', -6, 1e-6},
    {'m', -3, 1e-3},
    {'k', 3, 1e3},
    {'M', 6, 1e6},
    {'G', 9, 1e9},
    {'T', 12, 1e12},
};

const SPrefix* FindPrefixByExponent(int exponent)
{
    for (const SPrefix& prefix : kPrefixes) {
        // A value of 2e-13 asks for exponent -12, finds "p" excluded and so is printed without a
        // prefix.
        if (prefix.exponent == exponent && prefix.symbol != 'p')
            return &prefix;
    }
    return nullptr;
}

const SPrefix* FindPrefixBySymbol(char symbol)
{
    for (const SPrefix& prefix : kPrefixes) {
        if (prefix.symbol == symbol)
            return &prefix;
    }
    return nullptr;
}

// Reads a decimal field of at most CParamValueToText::kMaxFormatField; null when larger.
const char* SkipBoundedNumber(const char* p)
{
    // Checking the limit after each digit keeps the value from overflowing on a long run of
    // digits. No digits at all is accepted and leaves p where it was.
    int value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        if (value > CParamValueToText::kMaxFormatField)
            return nullptr;
        ++p;
    }
    return p;
}

// Skips "[flags][width][.precision]"; null when a field is out of bounds.
const char* SkipConversionFields(const char* p)
{
    // strchr also finds the terminator, so the end must be tested first or the loop would run past
    // the text.
    while (*p != '\0' && std::strchr("-+ #0", *p))
        ++p;
    p = SkipBoundedNumber(p);
    if (p && *p == '.')
        p = SkipBoundedNumber(p + 1);
    return p;
}

// Removes trailing '0's at positions from limit on, then a separator left last. A text
// with an exponent keeps it and is shortened before it.
int DropTrailingZeros(char* pText, int length, int limit)
{
    const char* pSeparator = std::strpbrk(pText, ".,");
    if (length == 0 || !pSeparator)
        return length;
    const char* pExponent = std::strpbrk(pSeparator, "eE");
    int end = pExponent ? static_cast<int>(pExponent - pText) : length;
    const int tail = length - end;
    int last = end - 1;
    // With limit 1 "2.000" loses its zeros and then the separator, giving "2"; with limit 4 it
    // stops at "2.00".
    while (last >= limit && pText[last] == '0')
        --last;
    if (last >= 0 && (pText[last] == '.' || pText[last] == ','))
        --last;
    end = last + 1;
    // The ranges can overlap, hence memmove, and the extra character is the terminator:
    // "1.500e+03" becomes "1.5e+03".
    std::memmove(pText + end, pText + length - tail, static_cast<std::size_t>(tail) + 1);
    return end + tail;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// The format has passed IsPrintableFormat: one conversion of a double.
int PrintValue(char* pBuffer, int capacity, const char* pFormat, double value)
{
    // snprintf returns the length the whole text would have had, so a cut text is reported as
    // capacity - 1, the characters really in the buffer.
    const int length = std::snprintf(pBuffer, static_cast<std::size_t>(capacity), pFormat, value);
    if (length < 0) {
        pBuffer[0] = '\0';
        return 0;
    }
    return length < capacity ? length : capacity - 1;
}
#pragma GCC diagnostic pop

} // namespace

CParamValueToText::CParamValueToText(const char* pFormat, bool valueSuffix, const char* pContent)
    : m_Content(pContent), m_bValueSuffix(valueSuffix)
{
    SetFormatText(pFormat);
}

// Listeners are not copied; the printable flag is taken over with the format it was worked out
// for.
CParamValueToText::CParamValueToText(const CParamValueToText& other)
    : IParamValueToText(), m_Content(other.m_Content), m_Format(other.m_Format), m_ValueFormat(other.m_ValueFormat),
      m_bValueSuffix(other.m_bValueSuffix), m_nSignificantDigits(other.m_nSignificantDigits),
      m_bDropTrailingZeros(other.m_bDropTrailingZeros), m_bAddSpaceAfterValue(other.m_bAddSpaceAfterValue),
      m_bFormatPrintable(other.m_bFormatPrintable)
{
}

CParamValueToText::~CParamValueToText() = default;

Core::CCharString CParamValueToText::ValueToText(double value) const
{
    SFormattedValue formatted;
    return ContentTemplate::Build(m_Content.GetString(), [&](const char* pField, int length, auto& sink) {
        if (!ContentTemplate::IsField(pField, length, "{value}"))
            return false;
        AppendCachedValue(sink, formatted, value);
        return true;
    });
}

bool CParamValueToText::TextToValue(const char* pText, double& value) const
{
    if (!ParseValueText(pText, value, eParamTypeReal))
        return false;
    if (m_bValueSuffix) {
        // Skips the number to the first other character: "1.5k" stops at "k" and 1.5 becomes 1500.
        // An unknown symbol leaves the value as parsed.
        const char* pSymbol = pText + std::strspn(pText, "0123456789.,+- ");
        if (const SPrefix* pPrefix = *pSymbol != '\0' ? FindPrefixBySymbol(*pSymbol) : nullptr)
            value *= pPrefix->factor;
    }
    return true;
}

IParamValueToText* CParamValueToText::Clone() const
{
    return new CParamValueToText(*this);
}

void CParamValueToText::SetContent(const char* pContent)
{
    if (m_Content == pContent)
        return;
    m_Content = pContent;
    NotifyChanged();
}

void CParamValueToText::SetFormat(const char* pFormat)
{
    if (m_Format == pFormat)
        return;
    SetFormatText(pFormat);
    const int length = m_Format.GetLength();
    // "%.2f" yields the value format ".2" by cutting one character at either end. "%.2f Hz" yields
    // ".2f H", which fails the check below and is cleared, while the format itself stays.
    if (length < 3)
        m_ValueFormat.Clear(true);
    else
        m_ValueFormat.AssignSubString(m_Format, 1, length - 2);
    if (!IsValidFormat(m_ValueFormat.GetString()))
        m_ValueFormat.Clear(true);
    NotifyChanged();
}

void CParamValueToText::SetValueFormat(const char* pValueFormat)
{
    // An invalid text counts as empty, which leads to the fallback format; a valid ".3" becomes
    // "%.3f".
    const char* pCandidate = pValueFormat && IsValidFormat(pValueFormat) ? pValueFormat : "";
    if (m_ValueFormat == pCandidate)
        return;
    if (*pCandidate == '\0') {
        m_ValueFormat.Clear(true);
        SetFormatText(kFallbackFormat);
    } else {
        m_ValueFormat = pCandidate;
        Core::CCharString format("%");
        format.AppendString(m_ValueFormat);
        format.Append("f");
        SetFormatText(format.GetString());
    }
    NotifyChanged();
}

void CParamValueToText::SetValueSuffix(bool valueSuffix)
{
    ChangeSetting(m_bValueSuffix, valueSuffix);
}

void CParamValueToText::SetSignificantDigits(int digits)
{
    ChangeSetting(m_nSignificantDigits, digits);
}

void CParamValueToText::SetDropTrailingZeros(bool drop)
{
    ChangeSetting(m_bDropTrailingZeros, drop);
}

void CParamValueToText::SetAddSpaceAfterValue(bool addSpace)
{
    ChangeSetting(m_bAddSpaceAfterValue, addSpace);
}

const char* CParamValueToText::GetContent() const
{
    return m_Content.GetString();
}

const char* CParamValueToText::GetFormat() const
{
    return m_Format.GetString();
}

const char* CParamValueToText::GetValueFormat() const
{
    return m_ValueFormat.GetString();
}

bool CParamValueToText::GetValueSuffix() const
{
    return m_bValueSuffix;
}

int CParamValueToText::GetSignificantDigits() const
{
    return m_nSignificantDigits;
}

bool CParamValueToText::GetDropTrailingZeros() const
{
    return m_bDropTrailingZeros;
}

bool CParamValueToText::GetAddSpaceAfterValue() const
{
    return m_bAddSpaceAfterValue;
}

Core::IEventProvider& CParamValueToText::GetChangedEvent() const
{
    return m_ChangedEvent;
}

bool CParamValueToText::IsValidFormat(const char* pValueFormat)
{
    if (!pValueFormat || *pValueFormat == '\0')
        return true;
    const char* pEnd = SkipConversionFields(pValueFormat);
    // Anything left after the fields makes the text invalid, so ".2" passes and ".2f" does not.
    return pEnd && *pEnd == '\0';
}

// snprintf gets exactly one double, so exactly one floating conversion is allowed: "%5.1f %%"
// passes, while "%d", "%*f" and "%f %f" fail.
bool CParamValueToText::IsPrintableFormat(const char* pFormat)
{
    if (!pFormat)
        return false;
    int conversions = 0;
    for (const char* p = pFormat; *p != '\0'; ++p) {
        if (*p != '%')
            continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        p = SkipConversionFields(p + 1);
        if (!p || *p == '\0' || !std::strchr("fFeEgG", *p) || ++conversions > 1)
            return false;
    }
    return conversions == 1;
}

void CParamValueToText::AppendFormattedValue(Core::CCharString& text, double value) const
{
    char formatted[kFormattedValueCapacity];
    const int length = FormatValue(value, formatted);
    text.AppendChars(formatted, length);
}

// The buffer needs room for kPrintedValueCapacity characters and two more, for the space and the
// symbol.
int CParamValueToText::FormatValue(double value, char* pBuffer) const
{
    // Rounding comes first because it can change the prefix: 999.96 at three digits becomes 1000
    // and shows with "k".
    if (m_nSignificantDigits > 0)
        value = RoundToSignificantDigits(m_nSignificantDigits, value);

    const SPrefix* pPrefix = nullptr;
    // log10 has no usable result for zero or a negative value, so these get no prefix.
    if (m_bValueSuffix && value > 0.0 && std::isfinite(value)) {
        // Both steps cut towards zero: 15000 gives 4, then 1, so "k" and 15; 0.0005 gives -3, then
        // -1, so "m" and 0.5; 0.05 gives 0 and no prefix.
        const int thousands = static_cast<int>(std::log10(value)) / 3;
        pPrefix = FindPrefixByExponent(thousands * 3);
        if (pPrefix)
            value *= static_cast<double>(std::pow(10.0f, static_cast<float>(-3 * thousands)));
    }

    int length = PrintValue(pBuffer, kPrintedValueCapacity, m_bFormatPrintable ? m_Format.GetString() : kFallbackFormat, value);
    // The limit spares the significant digits plus the separator; with no digits set it spares the
    // first character.
    if (m_bDropTrailingZeros)
        length = DropTrailingZeros(pBuffer, length, (m_nSignificantDigits > 0 ? m_nSignificantDigits : 0) + 1);
    // The space goes in front of the symbol, as in "1.5 k", and is added without a symbol too.
    if (m_bAddSpaceAfterValue)
        pBuffer[length++] = ' ';
    if (pPrefix)
        pBuffer[length++] = pPrefix->symbol;
    pBuffer[length] = '\0';
    return length;
}

// Format changes must come through here, because FormatValue hands m_Format to snprintf on the
// strength of this flag.
void CParamValueToText::SetFormatText(const char* pFormat)
{
    m_Format = pFormat;
    m_bFormatPrintable = IsPrintableFormat(m_Format.GetString());
}

template <class T>
void CParamValueToText::ChangeSetting(T& setting, T value)
{
    if (setting == value)
        return;
    setting = value;
    NotifyChanged();
}

void CParamValueToText::NotifyChanged()
{
    m_ChangedEvent.Notify();
}

} // namespace Vantry::DataModel::Objects

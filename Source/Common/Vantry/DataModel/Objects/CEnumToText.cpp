/*
 * Translates between the numbers of an enumeration and their texts, using a list split once by
 * SetItems and an offset for the first value. ValueToText rounds and indexes the list; TextToValue
 * searches it and falls back to reading a number. Both directions depend on the same first index,
 * so list and index are set together.
 */
#include "Vantry/DataModel/Objects/CEnumToText.h"

#include "Vantry/DataModel/Objects/ParamType.h"
#include "Vantry/DataModel/Objects/ParamValueText.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>

namespace Vantry::DataModel::Objects {

namespace {

double RoundHalfAwayFromZero(double value)
{
    // Adding half and cutting the fraction sends 2.5 to 3 and -2.5 to -3.
    return std::trunc(value >= 0.0 ? value + 0.5 : value - 0.5);
}

} // namespace

CEnumToText::CEnumToText(const char* pTexts, int firstIndex)
{
    SetItems(pTexts, firstIndex);
}

CEnumToText::CEnumToText(const CEnumToText& other)
    : IParamValueToText(), m_texts(other.m_texts), m_nFirstIndex(other.m_nFirstIndex),
      m_bCaseSensitive(other.m_bCaseSensitive)
{
}

CEnumToText::~CEnumToText() = default;

Core::CCharString CEnumToText::ValueToText(double value) const
{
    // In double: NaN and values far outside the int range fail the bounds test.
    const double index = RoundHalfAwayFromZero(value) - m_nFirstIndex;
    // With three texts from first index 10, 11.5 rounds to 12 and takes text 2, while 12.5 rounds
    // to 13 and is out of bounds.
    if (!(index >= 0.0 && index < m_texts.GetCount()))
        return Core::CCharString(kOutOfBoundsText);
    return m_texts[static_cast<int>(index)];
}

bool CEnumToText::TextToValue(const char* pText, double& value) const
{
    if (pText != nullptr)
    {
        // The texts go before number parsing, and the lowest index wins among duplicates. With
        // "1;2;4" from 0, the text "4" gives 2, not 4.
        for (int i = 0; i < m_texts.GetCount(); ++i)
        {
            if (TextEquals(m_texts[i], pText))
            {
                // Added in double, so a first index near INT_MAX cannot overflow.
                value = static_cast<double>(m_nFirstIndex) + i;
                return true;
            }
        }
    }
    return ParseValueText(pText, value, eParamTypeInteger);
}

IParamValueToText* CEnumToText::Clone() const
{
    return new CEnumToText(*this);
}

void CEnumToText::SetItems(const char* pTexts, int firstIndex)
{
    m_nFirstIndex = firstIndex;
    if (pTexts == nullptr || *pTexts == '\0')
    {
        m_texts.SetSize(0, true);
        return;
    }
    int count = 1;
    for (const char* p = pTexts; *p != '\0'; ++p)
        count += *p == ';' ? 1 : 0;
    m_texts.SetSize(count, true);
    const char* pStart = pTexts;
    for (int i = 0; i < count; ++i)
    {
        const char* pEnd = std::strchr(pStart, ';');
        const std::size_t length = pEnd != nullptr ? static_cast<std::size_t>(pEnd - pStart) : std::strlen(pStart);
        // AppendChars adds to what is there, so text left from an earlier list has to go first.
        m_texts[i].Clear(true);
        m_texts[i].AppendChars(pStart, static_cast<int>(length));
        // Steps over the separator. After the last text it points past the terminator, but the
        // count ends the loop before it is read. "Off;On;" gives lengths 3, 2 and 0.
        pStart += length + 1;
    }
}

int CEnumToText::GetFirstIndex() const
{
    return m_nFirstIndex;
}

void CEnumToText::SetCaseSensitive(bool caseSensitive)
{
    m_bCaseSensitive = caseSensitive;
}

bool CEnumToText::IsCaseSensitive() const
{
    return m_bCaseSensitive;
}

int CEnumToText::GetCount() const
{
    return m_texts.GetCount();
}

const char* CEnumToText::GetText(int index) const
{
    return index >= 0 && index < m_texts.GetCount() ? m_texts[index].GetString() : nullptr;
}

int CEnumToText::RoundToFirstIndex(double value)
{
    const double rounded = RoundHalfAwayFromZero(value);
    // NaN would fail both limit tests below and reach the cast, which is undefined for it, as it
    // is for values outside the int range.
    if (std::isnan(rounded))
        return 0;
    if (rounded <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (rounded >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(rounded);
}

bool CEnumToText::TextEquals(const Core::CCharString& text, const char* pText) const
{
    const char* pOwn = text.GetString();
    if (m_bCaseSensitive)
        return std::strcmp(pOwn, pText) == 0;
    for (;; ++pOwn, ++pText)
    {
        // toupper is undefined for negative values other than EOF, hence the cast to unsigned
        // char.
        const int own = std::toupper(static_cast<unsigned char>(*pOwn));
        if (own != std::toupper(static_cast<unsigned char>(*pText)))
            return false;
        // Both strings end here; a shorter one has already differed at its terminator.
        if (own == 0)
            return true;
    }
}

} // namespace Vantry::DataModel::Objects

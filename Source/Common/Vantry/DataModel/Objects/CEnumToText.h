#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/TDynamicVector.h"
#include "Vantry/DataModel/Objects/IParamValueToText.h"

namespace Vantry::DataModel::Objects {

// The texts of an enumeration param: ";"-separated texts, one per value from the first
// index on. Values outside the texts (and NaN) show as "Out Of Bounds".
class CEnumToText : public virtual IParamValueToText
{
public:
    static constexpr const char* kOutOfBoundsText = "Out Of Bounds";

    CEnumToText(const char* pTexts, int firstIndex);
    CEnumToText(const CEnumToText& other);
    CEnumToText& operator=(const CEnumToText&) = delete;
    ~CEnumToText() override;

    // The text of the value rounded half away from zero.
    Core::CCharString ValueToText(double value) const override;
    // The first text equal to the given one (upper-cased unless case-sensitive) gives its
    // value; else the text is read as an integer value.
    bool TextToValue(const char* pText, double& value) const override;
    IParamValueToText* Clone() const override;

    // Splits the list at every ";" (n separators give n + 1 texts; an empty or null list
    // gives none); no event.
    void SetItems(const char* pTexts, int firstIndex);
    int GetFirstIndex() const;
    void SetCaseSensitive(bool caseSensitive);
    bool IsCaseSensitive() const;
    int GetCount() const;
    // Index 0 is the text of the first index.
    const char* GetText(int index) const;

    // A value rounded half away from zero as a first index, limited to the int range (NaN: 0).
    static int RoundToFirstIndex(double value);

private:
    bool TextEquals(const Core::CCharString& text, const char* pText) const;

    Core::TDynamicVector<Core::CCharString> m_texts;
    int m_nFirstIndex = 0;
    bool m_bCaseSensitive = false;
};

} // namespace Vantry::DataModel::Objects

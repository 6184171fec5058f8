/*
 * Fills a content template from a value and a stored param description, using the number
 * formatting inherited from CParamValueToText for the value, the range and the default. Reading
 * goes the other way: the description's own value-to-text is tried first and plain number parsing
 * second. SetParamInfo supplies the description and tells listeners that the texts may now differ.
 */
#include "Vantry/DataModel/Objects/CParamDataToText.h"

#include "Vantry/DataModel/Objects/ContentTemplate.h"
#include "Vantry/DataModel/Objects/ParamValueText.h"

#include <cstring>

namespace Vantry::DataModel::Objects {

CParamDataToText::CParamDataToText(const char* pFormat, bool valueSuffix, const char* pContent)
    : CParamValueToText(pFormat, valueSuffix, pContent)
{
}

CParamDataToText::CParamDataToText(const CParamDataToText& other)
    : IParamValueToText(), CParamValueToText(other)
{
}

CParamDataToText::~CParamDataToText() = default;

Core::CCharString CParamDataToText::ValueToText(double value) const
{
    using ContentTemplate::IsField;
    SFormattedValue formattedValue;
    SFormattedValue formattedMin;
    SFormattedValue formattedMax;
    SFormattedValue formattedDefault;
    Core::CCharString textValue;
    bool textValueMade = false;
    const auto appendText = [](auto& sink, const char* pText) {
        // A description without a unit returns null, which strlen must not see; the field then
        // becomes empty text.
        if (pText)
            sink.Append(pText, static_cast<int>(std::strlen(pText)));
    };
    return ContentTemplate::Build(GetContent(), [&](const char* pField, int length, auto& sink) {
        if (IsField(pField, length, "{value}"))
            AppendCachedValue(sink, formattedValue, value);
        else if (IsField(pField, length, "{unit}"))
            appendText(sink, m_ParamInfo.GetUnit());
        else if (IsField(pField, length, "{min}"))
            AppendCachedValue(sink, formattedMin, m_ParamInfo.GetMin());
        else if (IsField(pField, length, "{max}"))
            AppendCachedValue(sink, formattedMax, m_ParamInfo.GetMax());
        else if (IsField(pField, length, "{default}"))
            AppendCachedValue(sink, formattedDefault, m_ParamInfo.GetDefault());
        else if (IsField(pField, length, "{comment}"))
            appendText(sink, m_ParamInfo.GetComment());
        else if (IsField(pField, length, "{name}"))
            appendText(sink, m_ParamInfo.GetName());
        else if (IsField(pField, length, "{text_value}")) {
            const IParamValueToText* pValueToText = m_ParamInfo.GetValueToText();
            // The text is made at most once per call, however often the field occurs; without a
            // value-to-text it stays empty and the field is still accepted.
            if (!textValueMade && pValueToText)
                textValue = pValueToText->ValueToText(value);
            textValueMade = true;
            sink.Append(textValue.GetString(), textValue.GetLength());
        } else
            return false;
        return true;
    });
}

bool CParamDataToText::TextToValue(const char* pText, double& value) const
{
    const IParamValueToText* pValueToText = m_ParamInfo.GetValueToText();
    if (pValueToText && pValueToText->TextToValue(pText, value))
        return true;
    // Reached with no value-to-text or when it rejects the text, such as a number typed for a
    // param shown by names.
    return ParseValueText(pText, value, static_cast<int>(m_ParamInfo.GetType()));
}

IParamValueToText* CParamDataToText::Clone() const
{
    // The clone carries the format settings but a default description, so "{unit}" stays empty in
    // it until SetParamInfo is called.
    return new CParamDataToText(*this);
}

void CParamDataToText::SetParamInfo(const IConstParamInfo& info)
{
    m_ParamInfo.CopyFrom(info);
    NotifyChanged();
}

const CParamInfo& CParamDataToText::GetParamInfo() const
{
    return m_ParamInfo;
}

} // namespace Vantry::DataModel::Objects

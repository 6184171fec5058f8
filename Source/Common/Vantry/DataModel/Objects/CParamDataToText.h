#pragma once

#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/CParamValueToText.h"

namespace Vantry::DataModel::Objects {

// A value-to-text that also fills the template with the data of a param description:
// "{value}", "{unit}", "{min}", "{max}", "{default}", "{comment}", "{name}" and
// "{text_value}" (the text of the description's own value-to-text). Typed text is read by
// the description's value-to-text, else as a number of the description's type.
class CParamDataToText : public CParamValueToText
{
public:
    // The description starts as CParamInfo() (real, empty texts, all numbers 0).
    explicit CParamDataToText(const char* pFormat, bool valueSuffix = false, const char* pContent = "{value}");
    // Copies the formatting settings; the copy's description starts as the default one.
    CParamDataToText(const CParamDataToText& other);
    CParamDataToText& operator=(const CParamDataToText&) = delete;
    ~CParamDataToText() override;

    Core::CCharString ValueToText(double value) const override;
    bool TextToValue(const char* pText, double& value) const override;
    IParamValueToText* Clone() const override;

    // Copies the whole description (CopyFrom), then fires the changed event.
    void SetParamInfo(const IConstParamInfo& info);
    const CParamInfo& GetParamInfo() const;

private:
    CParamInfo m_ParamInfo;
};

} // namespace Vantry::DataModel::Objects

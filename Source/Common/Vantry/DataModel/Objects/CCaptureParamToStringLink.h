#pragma once

#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Objects/CParamDataToText.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/TBaseCaptureObjectLink.h"

namespace Vantry::DataModel::Objects {

// Writes the text of a param's value into a string. The text object follows the source's
// description ("{text_value} {unit}" unless its owner sets another template); every change
// of the description or of the text settings re-writes the target at once, also while the
// link is disabled or paused (unless trigger on modify).
class CCaptureParamToStringLink : public TBaseCaptureObjectLink<IConstCaptureParam, ICaptureString>
{
public:
    explicit CCaptureParamToStringLink(const IConstCaptureParam* pSource = nullptr,
        ICaptureString* pTarget = nullptr);
    ~CCaptureParamToStringLink() override;

    void UpdateTarget() override;

    // The text object, for its owner to set the value format and the content template.
    CParamDataToText& GetTextObject() { return m_Text; }
    const CParamDataToText& GetTextObject() const { return m_Text; }

protected:
    void OnSourceDetached() override;
    void OnSourceAttached() override;

private:
    // The text object takes the source's description, or a default one without a source.
    void RefreshInfo();
    void TextChanged();

    CParamDataToText m_Text;
    Core::TCommand<CCaptureParamToStringLink> m_TextListener{this, &CCaptureParamToStringLink::TextChanged};
    Core::TCommand<CCaptureParamToStringLink> m_SourceInfoListener{this, &CCaptureParamToStringLink::RefreshInfo};
};

} // namespace Vantry::DataModel::Objects

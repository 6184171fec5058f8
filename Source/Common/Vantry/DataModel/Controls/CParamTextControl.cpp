/*
 * Lets typed text edit a param: the text object parses it, the value is limited to the param's
 * range and written, and Update renders the param's own text again. The writable pointer is set
 * before the viewer's const one, so observers called while connecting already see the new param in
 * GetParam.
 */
#include "Vantry/DataModel/Controls/CParamTextControl.h"

#include <algorithm>

namespace Vantry::DataModel::Controls {

CParamTextControl::CParamTextControl(Objects::ICaptureParam* pParam)
    : CBaseParamTextViewer(pParam), m_pWritableParam(pParam)
{
}

CParamTextControl::~CParamTextControl() = default;

void CParamTextControl::Connect(Objects::ICaptureParam& param)
{
    m_pWritableParam = &param;
    ConnectParam(&param);
}

void CParamTextControl::Disconnect()
{
    m_pWritableParam = nullptr;
    ConnectParam(nullptr);
}

void CParamTextControl::BeginCapture()
{
    if (m_pWritableParam != nullptr)
        m_pWritableParam->BeginCapture();
}

void CParamTextControl::EndCapture()
{
    if (m_pWritableParam != nullptr)
        m_pWritableParam->EndCapture();
}

void CParamTextControl::SetValue(const char* pText)
{
    // The typed text is announced before the param's change is rendered.
    const Core::CCharString typed(pText);
    StoreText(typed.GetString());
    double value = 0.0;
    // Without the hold, the param's value-changed event would render over the typed text before it
    // is announced. The previous state is restored afterwards, so a nested call does not end an
    // outer hold.
    const bool held = HoldParamUpdates(true);
    if (m_pWritableParam != nullptr && GetTextObject().TextToValue(typed.GetString(), value))
    {
        const Objects::IConstParamInfo& info = m_pWritableParam->GetInfo();
        value = std::max(value, info.GetMin());
        value = std::min(value, info.GetMax());
        m_pWritableParam->SetValue(value);
    }
    HoldParamUpdates(held);
    NotifyTextChanged();
    Update();
}

Objects::ICaptureParam* CParamTextControl::GetParam() const
{
    return m_pWritableParam;
}

} // namespace Vantry::DataModel::Controls

#include "Vantry/DataModel/CCaptureText.h"

namespace Vantry::DataModel {

CCaptureText::CCaptureText(const char* pText) : m_Text(pText)
{
}

CCaptureText::~CCaptureText() = default;

Core::IEventProvider& CCaptureText::GetValueChangedEvent() const
{
    return m_ValueChangedEvent;
}

const char* CCaptureText::GetValue() const
{
    return m_Text.GetString();
}

void CCaptureText::SetValue(const char* pText)
{
    m_Text.AssignCString(pText, true);
    m_ValueChangedEvent.Notify();
}

Core::IEventProvider& CCaptureText::GetBeginCaptureEvent() const
{
    return m_BeginCaptureEvent;
}

Core::IEventProvider& CCaptureText::GetEndCaptureEvent() const
{
    return m_EndCaptureEvent;
}

bool CCaptureText::IsCapturing() const
{
    return m_bCapturing;
}

void CCaptureText::BeginCapture()
{
    if (m_bCapturing)
        return;
    m_bCapturing = true;
    m_BeginCaptureEvent.Notify();
}

void CCaptureText::EndCapture()
{
    if (!m_bCapturing)
        return;
    m_bCapturing = false;
    m_EndCaptureEvent.Notify();
}

} // namespace Vantry::DataModel

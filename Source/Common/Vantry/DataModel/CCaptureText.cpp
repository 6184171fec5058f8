/*
 * Holds a text and an event: SetValue replaces the text and notifies, GetValue exposes the
 * internal buffer.
 */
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
    // Notification comes after the store, so a listener that calls GetValue sees the new text.
    m_ValueChangedEvent.Notify();
}

} // namespace Vantry::DataModel

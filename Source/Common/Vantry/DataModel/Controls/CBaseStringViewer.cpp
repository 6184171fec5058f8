/*
 * Passes the text and description of one followed string through and relays its value-changed
 * event to the viewer's own observers. Nothing is cached: reads go to the connected string, so it
 * must stay alive until ConnectString is given another string or null. Capture events and state
 * come from the viewer's own capture, not from the string's.
 */
#include "Vantry/DataModel/Controls/CBaseStringViewer.h"

#include "Vantry/DataModel/ListenerSubscription.h"

namespace Vantry::DataModel::Controls {

CBaseStringViewer::CBaseStringViewer(const Objects::IConstCaptureString* pString)
{
    ConnectString(pString);
}

CBaseStringViewer::~CBaseStringViewer()
{
    ConnectString(nullptr);
}

Core::IEventProvider& CBaseStringViewer::GetValueChangedEvent() const
{
    return m_ValueChangedEvent;
}

const char* CBaseStringViewer::GetValue() const
{
    const char* pText = m_pString != nullptr ? m_pString->GetValue() : nullptr;
    // A string whose own text is null reads as "" too.
    return pText != nullptr ? pText : "";
}

const Objects::IConstStringInfo& CBaseStringViewer::GetInfo() const
{
    if (m_pString != nullptr)
        return m_pString->GetInfo();
    return m_OwnInfo;
}

const Objects::IConstStringInfo& CBaseStringViewer::GetObjectInfo() const
{
    return GetInfo();
}

Core::IEventProvider& CBaseStringViewer::GetBeginCaptureEvent() const
{
    return m_Capture.GetBeginCaptureEvent();
}

Core::IEventProvider& CBaseStringViewer::GetEndCaptureEvent() const
{
    return m_Capture.GetEndCaptureEvent();
}

bool CBaseStringViewer::IsCapturing() const
{
    return m_Capture.IsCapturing();
}

void CBaseStringViewer::ConnectString(const Objects::IConstCaptureString* pString)
{
    // Read before m_pString changes; afterwards GetValue would answer for the new string and the
    // comparison below would find no difference.
    const Core::CCharString previous(GetValue());
    if (m_pString != nullptr)
        m_pString->GetValueChangedEvent().RemoveAllListeners(&m_ValueRelay);
    m_pString = pString;
    if (pString == nullptr)
        return;
    SubscribeOnce(pString->GetValueChangedEvent(), &m_ValueRelay);
    if (previous != GetValue())
        m_ValueChangedEvent.Notify();
}

} // namespace Vantry::DataModel::Controls

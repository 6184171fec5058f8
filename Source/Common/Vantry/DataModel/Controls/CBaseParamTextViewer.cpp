/*
 * Keeps a display text for a capture parameter and fires its value-changed event only when that
 * text differs. Value and info notices from the parameter lead to Update, which formats the value
 * through the text object. Begin and end capture are relayed, while IsCapturing asks the parameter
 * directly.
 */
#include "Vantry/DataModel/Controls/CBaseParamTextViewer.h"

#include "Vantry/DataModel/ListenerSubscription.h"

namespace Vantry::DataModel::Controls {

CBaseParamTextViewer::CBaseParamTextViewer(const Objects::IConstCaptureParam* pParam)
    : m_TextObject("%.1f", false, "{text_value} {unit}")
{
    if (pParam != nullptr)
    {
        // Whole-number types drop the decimal, so a value of 3 is formatted as 3 and not 3.0. The
        // choice is made only here; a parameter connected later does not change the format.
        const unsigned int type = pParam->GetInfo().GetType();
        if (type == Objects::eParamTypeBoolean || type == Objects::eParamTypeInteger ||
            type == Objects::eParamTypeTwoState)
            m_TextObject.SetFormat("%.0f");
    }
    ConnectParam(pParam);
    // Added after ConnectParam, which has already set the parameter info and built the first text.
    m_TextObject.GetChangedEvent().AddListener(&m_TextObjectListener);
}

CBaseParamTextViewer::~CBaseParamTextViewer()
{
    RemoveParamListeners();
    m_TextObject.GetChangedEvent().RemoveAllListeners(&m_TextObjectListener);
}

Core::IEventProvider& CBaseParamTextViewer::GetValueChangedEvent() const
{
    return m_TextChangedEvent;
}

const char* CBaseParamTextViewer::GetValue() const
{
    return m_Text.GetString();
}

const Objects::IConstCaptureParam* CBaseParamTextViewer::GetConnectedParam() const
{
    return m_pParam;
}

Core::IEventProvider& CBaseParamTextViewer::GetBeginCaptureEvent() const
{
    return m_BeginCaptureEvent;
}

Core::IEventProvider& CBaseParamTextViewer::GetEndCaptureEvent() const
{
    return m_EndCaptureEvent;
}

bool CBaseParamTextViewer::IsCapturing() const
{
    return m_pParam != nullptr && m_pParam->IsCapturing();
}

void CBaseParamTextViewer::Update()
{
    // Without a parameter the last text stays, so Disconnect neither clears it nor fires an event.
    if (m_pParam == nullptr)
        return;
    const Core::CCharString text = m_TextObject.ValueToText(m_pParam->GetValue());
    // Compares texts, not values: with one decimal, a move from 0.51 to 0.54 gives 0.5 both times
    // and notifies nobody.
    if (text == m_Text)
        return;
    // Stored before the event, so a listener calling GetValue gets the new text.
    m_Text = text;
    m_TextChangedEvent.Notify();
}

void CBaseParamTextViewer::Disconnect()
{
    ConnectParam(nullptr);
}

void CBaseParamTextViewer::ConnectParam(const Objects::IConstCaptureParam* pParam)
{
    RemoveParamListeners();
    m_pParam = pParam;
    if (pParam == nullptr)
        return;
    SubscribeOnce(pParam->GetValueChangedEvent(), &m_ValueListener);
    SubscribeOnce(pParam->GetBeginCaptureEvent(), &m_BeginRelay);
    SubscribeOnce(pParam->GetEndCaptureEvent(), &m_EndRelay);
    SubscribeOnce(pParam->GetInfo().GetInfoChangedEvent(), &m_InfoListener);
    // The info must be in the text object before Update formats the value with it.
    m_TextObject.SetParamInfo(pParam->GetInfo());
    Update();
}

void CBaseParamTextViewer::RemoveParamListeners()
{
    if (m_pParam == nullptr)
        return;
    m_pParam->GetValueChangedEvent().RemoveAllListeners(&m_ValueListener);
    m_pParam->GetBeginCaptureEvent().RemoveAllListeners(&m_BeginRelay);
    m_pParam->GetEndCaptureEvent().RemoveAllListeners(&m_EndRelay);
    m_pParam->GetInfo().GetInfoChangedEvent().RemoveAllListeners(&m_InfoListener);
}

void CBaseParamTextViewer::OnParamValueChanged()
{
    // The hold flag stops only value notices; connecting a parameter or a change of its info still
    // refreshes the text.
    if (!m_bHoldParamUpdates)
        Update();
}

void CBaseParamTextViewer::OnParamInfoChanged()
{
    if (m_pParam == nullptr)
        return;
    m_TextObject.SetParamInfo(m_pParam->GetInfo());
    Update();
}

} // namespace Vantry::DataModel::Controls

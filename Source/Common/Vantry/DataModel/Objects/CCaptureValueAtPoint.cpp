/*
 * Joins the events of several sources into those of one param. Value changes of the sources go to
 * one listener of the owner, while each CSource relays its own gestures, so that overlapping
 * gestures appear outside as a single one. Sources register with the owner when constructed and
 * unregister when destroyed, and the owner walks that list to find whether a gesture is running or
 * a value event is shared.
 */
#include "Vantry/DataModel/Objects/CCaptureValueAtPoint.h"

#include "Vantry/DataModel/ListenerSubscription.h"

namespace Vantry::DataModel::Objects {

// The owner's base part must already be constructed, as it is when the sources are members of a
// derived class.
CCaptureValueAtPoint::CSource::CSource(CCaptureValueAtPoint& owner) : m_Owner(owner)
{
    m_Owner.Register(*this);
}

CCaptureValueAtPoint::CSource::~CSource()
{
    // The owner is going away: listeners only, no events.
    RemoveListeners();
    m_Owner.Unregister(*this);
}

void CCaptureValueAtPoint::CSource::Attach(const Core::IValueChangedEventProvider* pValue,
    const Core::IConstCapture* pCapture)
{
    // Attaching the same capture again keeps a running gesture open; null never counts as the
    // same, so detaching ends it.
    const bool same = pCapture != nullptr && pCapture == m_pCapture;
    // Comes before the pointers are cleared, because RemoveListeners finds the events through
    // them.
    RemoveListeners();
    m_pValue = nullptr;
    m_pCapture = nullptr;
    // The old source's end event can no longer arrive, so its gesture is closed here.
    if (!same && m_bCapturing)
        m_Owner.SourceEnds(*this);
    m_pValue = pValue;
    m_pCapture = pCapture;
    if (pValue != nullptr)
    {
        SubscribeOnce(pValue->GetValueChangedEvent(), &m_Owner.m_ValueListener);
    }
    if (pCapture != nullptr)
    {
        SubscribeOnce(pCapture->GetBeginCaptureEvent(), &m_BeginRelay);
        SubscribeOnce(pCapture->GetEndCaptureEvent(), &m_EndRelay);
    }
}

void CCaptureValueAtPoint::CSource::RemoveListeners()
{
    // One param may serve as both x and y. Detaching x then leaves the common listener in place
    // for y, and detaching y removes it.
    if (m_pValue != nullptr && !m_Owner.IsValueEventShared(*this))
        m_pValue->GetValueChangedEvent().RemoveAllListeners(&m_Owner.m_ValueListener);
    if (m_pCapture != nullptr)
    {
        m_pCapture->GetBeginCaptureEvent().RemoveAllListeners(&m_BeginRelay);
        m_pCapture->GetEndCaptureEvent().RemoveAllListeners(&m_EndRelay);
    }
}

void CCaptureValueAtPoint::CSource::OnBeginCapture()
{
    m_Owner.SourceBegins(*this);
}

void CCaptureValueAtPoint::CSource::OnEndCapture()
{
    m_Owner.SourceEnds(*this);
}

CCaptureValueAtPoint::CCaptureValueAtPoint() = default;

CCaptureValueAtPoint::~CCaptureValueAtPoint()
{
    // The axis listener is a member, so it must leave the description's event before it is
    // destroyed.
    FollowAxis(nullptr, nullptr);
}

const IConstParamInfo& CCaptureValueAtPoint::GetInfo() const
{
    return m_Info;
}

const IConstParamInfo& CCaptureValueAtPoint::GetObjectInfo() const
{
    return m_Info;
}

Core::IEventProvider& CCaptureValueAtPoint::GetValueChangedEvent() const
{
    return m_ValueChangedEvent;
}

Core::IEventProvider& CCaptureValueAtPoint::GetBeginCaptureEvent() const
{
    return m_BeginCaptureEvent;
}

Core::IEventProvider& CCaptureValueAtPoint::GetEndCaptureEvent() const
{
    return m_EndCaptureEvent;
}

bool CCaptureValueAtPoint::IsCapturing() const
{
    for (int i = 0; i < m_nSources; ++i)
        if (m_pSources[i]->IsCapturing())
            return true;
    return false;
}

void CCaptureValueAtPoint::FollowAxis(const IConstObjectInfo* pFunctionInfo, const IConstParamInfo* pAxis)
{
    if (m_pFunctionInfo != nullptr)
        m_pFunctionInfo->GetInfoChangedEvent().RemoveAllListeners(&m_AxisListener);
    m_pFunctionInfo = pFunctionInfo;
    // A null axis leaves the present description unchanged.
    if (pAxis != nullptr)
        m_Info.CopyFrom(*pAxis);
    if (pFunctionInfo != nullptr)
        SubscribeOnce(pFunctionInfo->GetInfoChangedEvent(), &m_AxisListener);
}

void CCaptureValueAtPoint::Register(CSource& source)
{
    // At most kMaxSources sources enter the list and so take part in IsCapturing and the
    // shared-event test.
    if (m_nSources < kMaxSources)
        m_pSources[m_nSources++] = &source;
}

void CCaptureValueAtPoint::Unregister(CSource& source)
{
    for (int i = 0; i < m_nSources; ++i)
    {
        if (m_pSources[i] != &source)
            continue;
        // Closes the gap and keeps the order: removing B from A, B, C leaves A, C.
        for (int j = i + 1; j < m_nSources; ++j)
            m_pSources[j - 1] = m_pSources[j];
        --m_nSources;
        return;
    }
}

// The source's m_pValue must not be null; RemoveListeners tests it before calling.
bool CCaptureValueAtPoint::IsValueEventShared(const CSource& source) const
{
    const Core::IEventProvider* pEvent = &source.m_pValue->GetValueChangedEvent();
    for (int i = 0; i < m_nSources; ++i)
    {
        const CSource* pOther = m_pSources[i];
        if (pOther != &source && pOther->m_pValue != nullptr && &pOther->m_pValue->GetValueChangedEvent() == pEvent)
            return true;
    }
    return false;
}

void CCaptureValueAtPoint::SourceBegins(CSource& source)
{
    // Read before the flag changes, so only the first of several overlapping gestures is
    // announced. If x begins and then y begins, the event fires once, for x.
    const bool wasCapturing = IsCapturing();
    source.m_bCapturing = true;
    if (!wasCapturing)
        m_BeginCaptureEvent.Notify();
}

void CCaptureValueAtPoint::SourceEnds(CSource& source)
{
    const bool wasCapturing = IsCapturing();
    source.m_bCapturing = false;
    // If x ends while y is still capturing, nothing fires; the event follows when y ends. An end
    // without a begin changes nothing and stays silent.
    if (wasCapturing && !IsCapturing())
        m_EndCaptureEvent.Notify();
}

} // namespace Vantry::DataModel::Objects

/*
 * Republishes a param's value and capture state at timer ticks rather than at the moment the
 * source changes. The link collects the source's notices; OnTimer leads to Update, which compares
 * them with the published copies and fires the proxy's own events. WriteValue goes the other way
 * and brings source and copy in line at once, without waiting for a tick.
 */
#include "Vantry/DataModel/Objects/CConstCaptureParamTimerProxy.h"

#include "Vantry/Core/CAutoLock.h"
#include "Vantry/Core/TCommand.h"

namespace Vantry::DataModel::Objects {

CConstCaptureParamTimerProxy::CConstCaptureParamTimerProxy(const IConstCaptureParam* pSource,
                                                           System::ITimerProvider* pTimers)
    : m_Value(pSource->GetValue())
    , m_pSource(pSource)
    , m_Link(*pSource, *pSource, pTimers,
             new Core::TCommand<CConstCaptureParamTimerProxy>(this, &CConstCaptureParamTimerProxy::OnTimer))
    , m_bPublishedCapturing(pSource->IsCapturing())
{
}

Core::IEventProvider& CConstCaptureParamTimerProxy::GetValueChangedEvent() const
{
    return m_ValueChangedEvent;
}

CConstCaptureParamTimerProxy::~CConstCaptureParamTimerProxy() = default;

double CConstCaptureParamTimerProxy::GetValue() const
{
    return m_Value;
}

const IConstParamInfo& CConstCaptureParamTimerProxy::GetInfo() const
{
    return m_pSource->GetInfo();
}

const IConstParamInfo& CConstCaptureParamTimerProxy::GetObjectInfo() const
{
    return m_pSource->GetInfo();
}

Core::IEventProvider& CConstCaptureParamTimerProxy::GetBeginCaptureEvent() const
{
    return m_BeginCaptureEvent;
}

Core::IEventProvider& CConstCaptureParamTimerProxy::GetEndCaptureEvent() const
{
    return m_EndCaptureEvent;
}

bool CConstCaptureParamTimerProxy::IsCapturing() const
{
    return m_bPublishedCapturing;
}

void CConstCaptureParamTimerProxy::SetRefreshTime(int periodMs)
{
    m_Link.SetRefreshTime(periodMs);
}

int CConstCaptureParamTimerProxy::GetRefreshTime() const
{
    return m_Link.GetRefreshTime();
}

void CConstCaptureParamTimerProxy::Update()
{
    Core::CAutoLock lock(m_Lock);
    // Leaves before the pending change is taken, so a change noticed while updates are disabled is
    // still there for the first update after they are enabled.
    if (!m_bUpdateEnabled)
        return;
    const bool previous = m_bPublishedCapturing;
    const bool current = m_Link.IsSourceCapturing();
    m_bPublishedCapturing = current;
    if (current && current != previous)
        m_BeginCaptureEvent.Notify();
    // Read once, so both tests below see the same mode even if SetPolling is called meanwhile.
    const bool polling = m_bPolling;
    // TakePendingChange must stand first: after a true polling flag the || would skip it and leave
    // the notice pending.
    if (m_Link.TakePendingChange() || polling)
    {
        const double value = m_pSource->GetValue();
        const bool differs = !ParamFloatEquals()(m_Value, value);
        m_Value = value;
        if (differs || !polling)
            m_ValueChangedEvent.Notify();
    }
    if (current != previous && !m_bPublishedCapturing)
        m_EndCaptureEvent.Notify();
}

void CConstCaptureParamTimerProxy::EnableUpdate(bool enable)
{
    Core::CAutoLock lock(m_Lock);
    m_bUpdateEnabled = enable;
}

void CConstCaptureParamTimerProxy::OnTimer()
{
    if (m_bActive)
        Update();
}

void CConstCaptureParamTimerProxy::WriteValue(ICaptureParam& target, double value)
{
    const double previous = m_Value;
    const bool pending = m_Link.IsPendingChange();
    // Shown before the source is written, so whoever reads the proxy from inside SetValue gets the
    // new value. Writing 2.0 over 0.5 to a source that limits to 1.0 shows 2.0 during the call,
    // then 1.0.
    m_Value = value;
    target.SetValue(value);
    // Without this the next update would announce the same write again.
    m_Link.ClearPendingChange();
    m_Value = m_pSource->GetValue();
    if (pending || !ParamFloatEquals()(previous, m_Value))
        m_ValueChangedEvent.Notify();
}

bool CConstCaptureParamTimerProxy::ExchangePublishedCapturing(bool capturing)
{
    const bool previous = m_bPublishedCapturing;
    m_bPublishedCapturing = capturing;
    return previous;
}

} // namespace Vantry::DataModel::Objects

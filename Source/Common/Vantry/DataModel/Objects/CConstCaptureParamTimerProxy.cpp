#include "Vantry/DataModel/Objects/CConstCaptureParamTimerProxy.h"

#include "Vantry/Core/CAutoLock.h"
#include "Vantry/Core/TCommand.h"

namespace Vantry::DataModel::Objects {

namespace {

using CProxyCommand = Core::TCommand<CConstCaptureParamTimerProxy>;

} // namespace

CConstCaptureParamTimerProxy::CConstCaptureParamTimerProxy(const IConstCaptureParam* pSource,
                                                           System::ITimerProvider* pTimers)
    : m_Value(pSource->GetValue())
    , m_pSource(pSource)
    , m_pTimers(pTimers)
{
    m_pBeginListener = new CProxyCommand(this, &CConstCaptureParamTimerProxy::OnSourceBegin);
    m_pEndListener = new CProxyCommand(this, &CConstCaptureParamTimerProxy::OnSourceEnd);
    m_pValueListener = new CProxyCommand(this, &CConstCaptureParamTimerProxy::OnSourceChanged);
    m_pSource->GetBeginCaptureEvent().AddListener(m_pBeginListener);
    m_pSource->GetEndCaptureEvent().AddListener(m_pEndListener);
    m_pSource->GetValueChangedEvent().AddListener(m_pValueListener);
    RegisterTimer(kDefaultRefreshTimeMs);
    const bool capturing = m_pSource->IsCapturing();
    m_bPublishedCapturing = capturing;
    m_bSourceCapturing = capturing;
}

Core::IEventProvider& CConstCaptureParamTimerProxy::GetValueChangedEvent() const
{
    return m_ValueChangedEvent;
}

CConstCaptureParamTimerProxy::~CConstCaptureParamTimerProxy()
{
    m_pSource->GetBeginCaptureEvent().RemoveListener(m_pBeginListener, true);
    m_pSource->GetEndCaptureEvent().RemoveListener(m_pEndListener, true);
    m_pSource->GetValueChangedEvent().RemoveListener(m_pValueListener, true);
    m_pTimers->RemoveTimer(m_pTimerCommand, true);
}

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
    m_pTimers->RemoveTimer(m_pTimerCommand, true);
    RegisterTimer(periodMs);
}

int CConstCaptureParamTimerProxy::GetRefreshTime() const
{
    return m_RefreshTimeMs;
}

void CConstCaptureParamTimerProxy::Update()
{
    Core::CAutoLock lock(m_Lock);
    if (!m_bUpdateEnabled)
        return;
    const bool previous = m_bPublishedCapturing;
    const bool current = m_bSourceCapturing;
    m_bPublishedCapturing = current;
    if (current && current != previous)
        m_BeginCaptureEvent.Notify();
    const bool polling = m_bPolling;
    if (m_bPendingChange.exchange(false) || polling)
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
    const bool pending = m_bPendingChange;
    m_Value = value;
    target.SetValue(value);
    m_bPendingChange = false;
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

void CConstCaptureParamTimerProxy::RegisterTimer(int periodMs)
{
    m_pTimerCommand = new CProxyCommand(this, &CConstCaptureParamTimerProxy::OnTimer);
    m_pTimers->AddTimer(periodMs, m_pTimerCommand);
    m_RefreshTimeMs = periodMs;
}

} // namespace Vantry::DataModel::Objects

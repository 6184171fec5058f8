/*
 * Ties a timer proxy to its source: source events set atomic flags, and a periodic timer command
 * executes the tick given by the proxy. The flags are how the source's notices reach the code that
 * polls them.
 */
#include "Vantry/DataModel/CTimerProxyLink.h"

#include "Vantry/Core/TCommand.h"

namespace Vantry::DataModel {

namespace {

using CLinkCommand = Core::TCommand<CTimerProxyLink>;

} // namespace

CTimerProxyLink::CTimerProxyLink(const Core::IConstCapture& capture, const Core::IValueChangedEventProvider& value,
                                 System::ITimerProvider* pTimers, Core::ICommand* pTick)
    : m_Capture(capture)
    , m_Value(value)
    , m_pTimers(pTimers)
    , m_pTick(pTick)
    , m_pBeginListener(new CLinkCommand(this, &CTimerProxyLink::OnSourceBegin))
    , m_pEndListener(new CLinkCommand(this, &CTimerProxyLink::OnSourceEnd))
    , m_pValueListener(new CLinkCommand(this, &CTimerProxyLink::OnSourceChanged))
{
    m_Capture.GetBeginCaptureEvent().AddListener(m_pBeginListener);
    m_Capture.GetEndCaptureEvent().AddListener(m_pEndListener);
    m_Value.GetValueChangedEvent().AddListener(m_pValueListener);
    RegisterTimer(kDefaultRefreshTimeMs);
    // A capture already running at construction sends no begin event to the new listener, so its
    // state is asked for directly.
    m_bSourceCapturing = m_Capture.IsCapturing();
}

CTimerProxyLink::~CTimerProxyLink()
{
    m_Capture.GetBeginCaptureEvent().RemoveListener(m_pBeginListener, true);
    m_Capture.GetEndCaptureEvent().RemoveListener(m_pEndListener, true);
    m_Value.GetValueChangedEvent().RemoveListener(m_pValueListener, true);
    m_pTimers->RemoveTimer(m_pTimerCommand, true);
    // Deleted last, as the timer command executes it through Tick until the timer is removed.
    delete m_pTick;
}

void CTimerProxyLink::SetRefreshTime(int periodMs)
{
    // Has to come first: RegisterTimer overwrites m_pTimerCommand, and the old command could then
    // no longer be removed.
    m_pTimers->RemoveTimer(m_pTimerCommand, true);
    RegisterTimer(periodMs);
}

void CTimerProxyLink::RegisterTimer(int periodMs)
{
    m_pTimerCommand = new CLinkCommand(this, &CTimerProxyLink::Tick);
    m_pTimers->AddTimer(periodMs, m_pTimerCommand);
    m_RefreshTimeMs = periodMs;
}

} // namespace Vantry::DataModel

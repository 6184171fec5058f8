/*
 * Passes on a message source's events at a timer's pace. Source events only set pending flags;
 * OnTimer later clears them and notifies the proxy's own listeners, so many events within one
 * period give one notification of each kind. The getters read the source directly, so a listener
 * sees the value current at that moment, not the one that raised the event.
 */
#include "Vantry/Audio/Plugin/CConstMIDICCMessageTimerProxy.h"

#include "Vantry/Core/TCommand.h"

namespace Vantry::Audio::Plugin {

using Command = Core::TCommand<CConstMIDICCMessageTimerProxy>;

// Both pointers are used without a null test, here and in the destructor, so they must stay valid
// for the proxy's whole life.
CConstMIDICCMessageTimerProxy::CConstMIDICCMessageTimerProxy(const IConstMIDICCMessage* pSource,
                                                             System::ITimerProvider* pTimers)
    : m_pSource(pSource)
    , m_pTimers(pTimers)
{
    m_pReceivedListener = new Command(this, &CConstMIDICCMessageTimerProxy::OnSourceReceived);
    m_pChangedListener = new Command(this, &CConstMIDICCMessageTimerProxy::OnSourceChanged);
    m_pSource->GetReceivedEvent().AddListener(m_pReceivedListener);
    m_pSource->GetChangedEvent().AddListener(m_pChangedListener);
    RegisterTimer(kDefaultRefreshTimeMs);
}

CConstMIDICCMessageTimerProxy::~CConstMIDICCMessageTimerProxy()
{
    m_pSource->GetReceivedEvent().RemoveListener(m_pReceivedListener, true);
    m_pSource->GetChangedEvent().RemoveListener(m_pChangedListener, true);
    m_pTimers->RemoveTimer(m_pTimerCommand, true);
}

int CConstMIDICCMessageTimerProxy::GetChannel() const
{
    return m_pSource->GetChannel();
}

int CConstMIDICCMessageTimerProxy::GetNumber() const
{
    return m_pSource->GetNumber();
}

int CConstMIDICCMessageTimerProxy::GetValue() const
{
    return m_pSource->GetValue();
}

Core::IEventProvider& CConstMIDICCMessageTimerProxy::GetChangedEvent() const
{
    return m_ChangedEvent;
}

Core::IEventProvider& CConstMIDICCMessageTimerProxy::GetReceivedEvent() const
{
    return m_ReceivedEvent;
}

// The period is handed over in AddTimer, so a change means removing the old timer and registering
// a new one. Pending flags survive the switch.
void CConstMIDICCMessageTimerProxy::SetRefreshTime(int periodMs)
{
    m_pTimers->RemoveTimer(m_pTimerCommand, true);
    RegisterTimer(periodMs);
}

int CConstMIDICCMessageTimerProxy::GetRefreshTime() const
{
    return m_RefreshTimeMs;
}

void CConstMIDICCMessageTimerProxy::OnTimer()
{
    // The flag is read and cleared in one step before notifying, so an event that arrives during
    // Notify sets it again and goes out on the next tick.
    if (m_bReceivedPending.exchange(false))
        m_ReceivedEvent.Notify();
    if (m_bChangedPending.exchange(false))
        m_ChangedEvent.Notify();
}

void CConstMIDICCMessageTimerProxy::RegisterTimer(int periodMs)
{
    m_RefreshTimeMs = periodMs;
    m_pTimerCommand = new Command(this, &CConstMIDICCMessageTimerProxy::OnTimer);
    m_pTimers->AddTimer(periodMs, m_pTimerCommand);
}

void CConstMIDICCMessageTimerProxy::OnSourceReceived()
{
    m_bReceivedPending.store(true);
}

void CConstMIDICCMessageTimerProxy::OnSourceChanged()
{
    m_bChangedPending.store(true);
}

} // namespace Vantry::Audio::Plugin

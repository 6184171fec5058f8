/*
 * Feeds a controller setting from a received message: the constructor subscribes a command to the
 * message's changed event, and each notification copies number and channel while the learning flag
 * is on.
 */
#include "Vantry/Audio/Plugin/CMIDILearner.h"

namespace Vantry::Audio::Plugin {

CMIDILearner::CMIDILearner(const IConstMIDICCMessage* pMessage, IMIDICCSetting* pSetting, bool learning)
    : m_pMessage(pMessage)
    , m_pSetting(pSetting)
    , m_Command(this, &CMIDILearner::OnMessageChanged)
    , m_bLearning(learning)
{
    m_pMessage->GetChangedEvent().AddListener(&m_Command);
}

CMIDILearner::~CMIDILearner()
{
    m_pMessage->GetChangedEvent().RemoveAllListeners(&m_Command);
}

bool CMIDILearner::IsEnabled() const
{
    return m_bLearning.load();
}

Core::IEventProvider& CMIDILearner::GetEnableChangedEvent() const
{
    return m_EnableChangedEvent;
}

void CMIDILearner::SetEnabled(bool enabled)
{
    // The exchange returns the previous state, so listeners hear only real switches; a second
    // SetEnabled(true) in a row notifies nobody.
    if (m_bLearning.exchange(enabled) != enabled)
        m_EnableChangedEvent.Notify();
}

void CMIDILearner::OnMessageChanged()
{
    if (!m_bLearning.load())
        return;
    m_pSetting->SetNumber(m_pMessage->GetNumber());
    m_pSetting->SetChannel(m_pMessage->GetChannel());
}

} // namespace Vantry::Audio::Plugin

#pragma once

#include "Vantry/Audio/Plugin/IConstMIDICCMessage.h"
#include "Vantry/Audio/Plugin/IMIDICCSetting.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/IEnable.h"
#include "Vantry/Core/TCommand.h"

#include <atomic>

namespace Vantry::Audio::Plugin {

// While learning is on, every change of the message writes the message's controller number
// and channel into the setting, in the thread that raises the message's changed event (the
// GUI thread when the message is a timer proxy). Learning stays on until switched off.
class CMIDILearner : public virtual Core::IEnable
{
public:
    // Neither is owned; both must outlive the learner.
    CMIDILearner(const IConstMIDICCMessage* pMessage, IMIDICCSetting* pSetting, bool learning);
    CMIDILearner(const CMIDILearner&) = delete;
    CMIDILearner& operator=(const CMIDILearner&) = delete;
    ~CMIDILearner() override;

    bool IsEnabled() const override;
    Core::IEventProvider& GetEnableChangedEvent() const override;
    void SetEnabled(bool enabled) override;

private:
    void OnMessageChanged();

    const IConstMIDICCMessage* m_pMessage;
    IMIDICCSetting* m_pSetting;
    Core::TCommand<CMIDILearner> m_Command;
    // Read in the message's thread, switched in the owner's.
    std::atomic<bool> m_bLearning;
    mutable Core::CEventProvider m_EnableChangedEvent;
};

} // namespace Vantry::Audio::Plugin

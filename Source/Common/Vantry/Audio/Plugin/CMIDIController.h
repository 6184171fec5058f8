#pragma once

#include "Vantry/Audio/Plugin/CAudioPluginDefaultSettings.h"
#include "Vantry/Audio/Plugin/CMIDICCMessage.h"
#include "Vantry/Audio/Plugin/CMIDICCSetting.h"
#include "Vantry/Audio/Plugin/IMIDIController.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"

namespace Vantry::Audio::Plugin {

// The settings are read by the MIDI thread without a lock: every field of a setting is an
// atomic, and the collections are sized once, at construction.
class CMIDIController : public virtual IMIDIController
{
public:
    using CInputSettings =
        CoreUtilities::TDynamicCollection<CInputMIDICCSetting, IMIDICCSetting, Containers::IVector<IMIDICCSetting>>;
    using COutputSettings =
        CoreUtilities::TDynamicCollection<CMIDICCSetting, IMIDICCSetting, Containers::IVector<IMIDICCSetting>>;

    CMIDIController(int inputCount, int outputCount);
    CMIDIController(const CMIDIController&) = delete;
    CMIDIController& operator=(const CMIDIController&) = delete;

    Containers::IVector<IMIDICCSetting>& GetInputCCSettings() override { return m_InputSettings; }
    const Containers::IConstVector<IMIDICCSetting>& GetInputCCSettings() const override { return m_InputSettings; }
    Containers::IVector<IMIDICCSetting>& GetOutputCCSettings() override { return m_OutputSettings; }
    const Containers::IConstVector<IMIDICCSetting>& GetOutputCCSettings() const override
    {
        return m_OutputSettings;
    }
    IMIDICCMessage& GetLastReceivedCCMessage() override { return m_LastReceived; }
    ~CMIDIController() override;
    Core::IEventProvider& GetSettingsEvent() override { return m_SettingsEvent; }

    // Copies the settings field by field, as many as both sides have; the counts stay.
    void CopyInputCCSettings(const CMIDICCSettings& settings);
    void CopyOutputCCSettings(const CMIDICCSettings& settings);

private:
    CInputSettings m_InputSettings;
    COutputSettings m_OutputSettings;
    CMIDICCMessage m_LastReceived;
    Core::CEventProvider m_SettingsEvent;
};

} // namespace Vantry::Audio::Plugin

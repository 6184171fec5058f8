// MIDI and controller mapping of the plug-in internals: the host's MIDI in, controller
// messages out, the program changes and the global controller settings. ReceiveMIDIEvent
// runs on the thread that delivers the host's MIDI (often the audio thread), MakeOutputCCMessage
// on the audio thread: both keep to the rules of CAudioPluginInternalsBlocks.cpp.

#include "Vantry/Audio/Plugin/CAudioPluginInternals.h"

#include "Vantry/Audio/Plugin/CAudioPluginDefaultSettings.h"

namespace Vantry::Audio::Plugin {

bool CAudioPluginInternalsBase::ReceiveMIDIEvent(const MIDI::IConstMIDIEvent& event, SMIDICCMessage& out)
{
    return m_MIDIControl.ReceiveMIDIEvent(event, out, m_ProgramChangeChannel.GetValue());
}

bool CAudioPluginInternalsBase::MakeOutputCCMessage(int index, MIDI::IMIDIEvent& event)
{
    if (m_pDSP == nullptr)
        return false;
    const Containers::IValueVector<double>& values = m_pDSP->GetOutputParamValues();
    if (index < 0 || index >= values.GetCount())
        return false;
    return m_MIDIControl.MakeOutputCCMessage(index, values.GetAt(index), event);
}

void CAudioPluginInternalsBase::FollowGlobalCCSettings(bool inputs)
{
    if (!(inputs ? m_InputCCFollowsGlobal : m_OutputCCFollowsGlobal).GetValue())
        return;
    CMIDICCSettings settings;
    const CAudioPluginDefaultSettings& defaults = m_StaticSettings.GetDefaultSettings();
    if (inputs)
    {
        defaults.GetInputCCSettings(settings);
        m_MIDIController.CopyInputCCSettings(settings);
    }
    else
    {
        defaults.GetOutputCCSettings(settings);
        m_MIDIController.CopyOutputCCSettings(settings);
    }
}

void CAudioPluginInternalsBase::OnInputCCSettingsChanged()
{
    FollowGlobalCCSettings(true);
}

void CAudioPluginInternalsBase::OnOutputCCSettingsChanged()
{
    FollowGlobalCCSettings(false);
}

void CAudioPluginInternalsBase::RunProgramChange()
{
    int bank = 0;
    int program = 0;
    if (m_MIDIControl.TakeProgramChange(bank, program))
        LoadProgram(bank, program);
}

} // namespace Vantry::Audio::Plugin

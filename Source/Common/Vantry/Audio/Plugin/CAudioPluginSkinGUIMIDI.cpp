// The editor's MIDI settings commands.

#include "Vantry/Audio/Plugin/CAudioPluginDefaultSettings.h"
#include "Vantry/Audio/Plugin/CAudioPluginSkinGUI.h"
#include "Vantry/Audio/Plugin/CMIDICCSetting.h"
#include "Vantry/Audio/Plugin/IMIDICCSetting.h"
#include "Vantry/Audio/Plugin/IMIDIController.h"
#include "Vantry/Containers/IVector.h"
#include "Vantry/Serialization/IHistoryManager.h"

#include <algorithm>

namespace Vantry::Audio::Plugin {

namespace {

void CopyCCSettings(const CMIDICCSettings& source, Containers::IVector<IMIDICCSetting>& destination)
{
    const int count = std::min(source.GetCount(), destination.GetCount());
    for (int i = 0; i < count; ++i)
    {
        const CMIDICCSetting& from = source[i];
        IMIDICCSetting& to = destination.GetAt(i);
        to.SetType(from.GetType());
        to.SetChannel(from.GetChannel());
        to.SetNumber(from.GetNumber());
        to.SetCurve(from.GetCurve());
        to.SetMin(from.GetMin());
        to.SetMax(from.GetMax());
        to.SetAutomationEnabled(from.IsAutomationEnabled());
        to.SetMIDIEnabled(from.IsMIDIEnabled());
    }
}

} // namespace

void CAudioPluginSkinGUI::ResetPresetMIDISettings()
{
    IAudioPluginDefaultSettings* pSettings = m_Connections.GetDefaultSettings();
    IMIDIController* pMIDI = m_Connections.GetMIDIController();
    if (pSettings != nullptr && pMIDI != nullptr)
    {
        CMIDICCSettings inputs;
        pSettings->GetInputCCSettings(inputs);
        CopyCCSettings(inputs, pMIDI->GetInputCCSettings());
        CMIDICCSettings outputs;
        pSettings->GetOutputCCSettings(outputs);
        CopyCCSettings(outputs, pMIDI->GetOutputCCSettings());
    }
    if (Core::TIValue<bool>* pFollows = m_Connections.GetInputCCFollowsGlobal())
        pFollows->SetValue(true);
    if (Core::TIValue<bool>* pFollows = m_Connections.GetOutputCCFollowsGlobal())
        pFollows->SetValue(true);
    PushUndoPointNow();
}

void CAudioPluginSkinGUI::ClearInputDefault()
{
    if (Core::TIValue<bool>* pFollows = m_Connections.GetInputCCFollowsGlobal())
        pFollows->SetValue(false);
}

void CAudioPluginSkinGUI::ClearOutputDefault()
{
    if (Core::TIValue<bool>* pFollows = m_Connections.GetOutputCCFollowsGlobal())
        pFollows->SetValue(false);
}

} // namespace Vantry::Audio::Plugin

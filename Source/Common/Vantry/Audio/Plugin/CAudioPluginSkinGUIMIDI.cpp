// The editor's MIDI settings commands.

#include "Vantry/Audio/Plugin/CAudioPluginDefaultSettings.h"
#include "Vantry/Audio/Plugin/CAudioPluginSkinGUI.h"
#include "Vantry/Audio/Plugin/CMIDICCSetting.h"
#include "Vantry/Audio/Plugin/IMIDICCSetting.h"
#include "Vantry/Audio/Plugin/IMIDIController.h"
#include "Vantry/Audio/Plugin/CMIDIAutomSetupCommand.h"
#include "Vantry/AppEngine/ISkinModelExposure.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/Containers/IVector.h"
#include "Vantry/Serialization/IHistoryManager.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vantry::Audio::Plugin {

namespace {

// Copies through the setters, up to the shorter of the two lists. With 5 source and 3 destination
// settings, the first 3 source settings are used; with 3 and 5, the last 2 destination settings
// keep their values. The destination is not resized.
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

// Puts the preset back on the global MIDI settings: values first, then the flags that make each
// direction follow the global ones. The flags are set even when the default settings or the
// controller are missing and no values could be copied.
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
    // Comes last so that the undo point is taken after both the values and the flags have changed.
    PushUndoPointNow();
}

// Changes the flag alone; the input settings keep their present values.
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

namespace Vantry::Audio::Plugin {

// Builds the commands that open the MIDI setup of single controls, but only for names the skin
// refers to. The returned pointers are borrowed: m_SkinObjects owns the actions, so the list must
// not be used after those are released. Without a controller or message proxy the list is empty.
std::vector<std::pair<std::string, DataModel::Objects::IConstAction*>> CAudioPluginSkinGUI::CreateControlSetupActions(
    const AppEngine::ISkinModelExposure& referenced)
{
    std::vector<std::pair<std::string, DataModel::Objects::IConstAction*>> actions;
    IMIDIController* pMIDI = m_Connections.GetMIDIController();
    if (pMIDI == nullptr || !m_pCCMessageProxy)
        return actions;
    struct SDirection
    {
        const char* pPrefix;
        Containers::IVector<IMIDICCSetting>& settings;
        IPluginParams* pParams;
        Core::TIValue<bool>* pFollows;
        bool output;
        Core::ICommand& showAll;
    };
    const SDirection directions[] = {
        {"dsp.input", pMIDI->GetInputCCSettings(), m_Connections.GetInputParams(),
         m_Connections.GetInputCCFollowsGlobal(), false, m_ShowInputSettings},
        {"dsp.output", pMIDI->GetOutputCCSettings(), m_Connections.GetOutputParams(),
         m_Connections.GetOutputCCFollowsGlobal(), true, m_ShowOutputSettings},
    };
    for (const SDirection& direction : directions)
    {
        // Settings and params are both indexed by n, so the smaller count is the limit: 8 settings
        // and 6 params give n from 0 to 5. Missing params give no actions.
        const int count = direction.pParams != nullptr
                              ? std::min(direction.settings.GetCount(), direction.pParams->GetCount())
                              : 0;
        for (int n = 0; n < count; ++n)
        {
            // The index starts at 0 and joins the prefix directly, as in
            // Show_dsp.input0_ControlSetup for the first input.
            std::string name = std::string("Show_") + direction.pPrefix + std::to_string(n) + "_ControlSetup";
            if (!referenced.Contains(name.c_str()))
                continue;
            auto* pCommand = new CMIDIAutomSetupCommand(
                m_SkinWidget, direction.settings.GetAt(n), *m_pCCMessageProxy, direction.pParams->GetAt(n).GetInfo(),
                m_SkinWidget.GetSkinData(), direction.pFollows, direction.output, m_MarkChanged, direction.showAll);
            auto pAction = std::make_unique<DataModel::Objects::CAction>(pCommand, true);
            // The raw pointer is taken before the unique_ptr moves into m_SkinObjects. That move
            // doesn't relocate the action itself, so the pointer stays valid.
            actions.emplace_back(std::move(name), pAction.get());
            m_SkinObjects.push_back(std::move(pAction));
        }
    }
    return actions;
}

} // namespace Vantry::Audio::Plugin

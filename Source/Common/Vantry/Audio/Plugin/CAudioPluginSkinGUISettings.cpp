/*
 * Runs the two modal settings dialogs, one for the current preset and one for the global defaults.
 * Both edit copies held in SSettingsCopies, so a cancelled dialog changes no settings; only its
 * serialized state is kept. On acceptance the preset dialog writes to the MIDI controller, the
 * follow flags and the skin choice. The global one writes to the default settings, saves them and
 * reloads the skin if the preset follows the global one and the path has changed.
 */
#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Audio/Plugin/CAudioPluginDefaultSettings.h"
#include "Vantry/Audio/Plugin/CAudioPluginSkinGUI.h"
#include "Vantry/Audio/Plugin/CMIDICCSetting.h"
#include "Vantry/Audio/Plugin/CPluginSettingsDialog.h"
#include "Vantry/Audio/Plugin/IMIDICCMessage.h"
#include "Vantry/Audio/Plugin/IMIDIController.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"
#include "Vantry/DataModel/CCaptureText.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/Serialization/IHistoryManager.h"

#include <filesystem>
#include <memory>
#include <string>

namespace Vantry::Audio::Plugin {

namespace {

using CSettingsCollection =
    CoreUtilities::TDynamicCollection<CMIDICCSetting, IMIDICCSetting, Containers::IVector<IMIDICCSetting>>;

// Stands for a missing params list.
class CNoParams : public IPluginParams
{
public:
    // With a count of 0 no index is in range, yet GetAt must return a reference, so m_None answers
    // for any index.
    int GetCount() const override { return 0; }
    const DataModel::Objects::ICaptureParam& GetAt(int) const override { return m_None; }
    DataModel::Objects::ICaptureParam& GetAt(int) override { return m_None; }

private:
    DataModel::Objects::CCaptureParam m_None;
};

// Resizes the copy to the source's count and rebuilds each entry as a CMIDICCSetting held by the
// copy, so edits in the dialog don't reach the source.
void CopySettingsFrom(const Containers::IConstVector<IMIDICCSetting>& source, CSettingsCollection& copy)
{
    CMIDICCSettings& vector = copy.GetVector();
    vector.SetSize(source.GetCount(), true);
    for (int i = 0; i < source.GetCount(); ++i)
        vector[i] = CMIDICCSetting(source.GetAt(i));
}

// Overwrites every entry, including any already there, so no old value survives where a later fill
// sets nothing.
void SizeToDefaults(int count, CSettingsCollection& copy)
{
    copy.GetVector().SetSize(count, true);
    for (int i = 0; i < count; ++i)
        copy.GetVector()[i] = CMIDICCSetting();
}

// The values one opening of a settings dialog edits.
struct SSettingsCopies
{
    // Neither dialog uses the whole set: the preset dialog passes on no refresh rate, and the
    // global one passes on none of the three follow flags.
    explicit SSettingsCopies(const char* pSkinPath) : skinPath(pSkinPath) {}
    DataModel::CCaptureText skinPath;
    CSettingsCollection inputSettings;
    CSettingsCollection outputSettings;
    DataModel::CDoubleValue refreshRate;
    DataModel::CBoolValue useGlobalSkin;
    DataModel::CBoolValue useGlobalInput;
    DataModel::CBoolValue useGlobalOutput;
};

bool IsExistingFile(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// Takes over the text and frees it with delete[], so the caller must pass memory from new char[]
// and not use it afterwards. A null gives an empty string.
std::string TakeOwnedText(char* pText)
{
    std::unique_ptr<char[]> pOwned(pText);
    return pOwned ? std::string(pOwned.get()) : std::string();
}

} // namespace

// Works through the interfaces, so it can copy from the dialog's collections into the controller's
// own list. Entries beyond the shorter list stay untouched: 4 settings copied into 6 leave the
// last 2 as they were.
void CAudioPluginSkinGUI::CopyMIDICCSettings(const Containers::IConstVector<IMIDICCSetting>& source,
                                             Containers::IVector<IMIDICCSetting>& destination)
{
    const int count = source.GetCount() < destination.GetCount() ? source.GetCount() : destination.GetCount();
    for (int i = 0; i < count; ++i)
    {
        const IMIDICCSetting& from = source.GetAt(i);
        IMIDICCSetting& to = destination.GetAt(i);
        to.SetType(from.GetType());
        to.SetChannel(from.GetChannel());
        to.SetMIDIEnabled(from.IsMIDIEnabled());
        to.SetAutomationEnabled(from.IsAutomationEnabled());
        to.SetNumber(from.GetNumber());
        to.SetCurve(from.GetCurve());
        to.SetMax(from.GetMax());
        to.SetMin(from.GetMin());
    }
}

void CAudioPluginSkinGUI::ShowPresetSettingsDialog(int tab)
{
    IMIDIController* pMIDI = m_Connections.GetMIDIController();
    if (pMIDI == nullptr)
        return;
    IAudioPluginDefaultSettings* pDefaults = m_Connections.GetDefaultSettings();
    // Declared before the dialog, which gets a reference to it, so that it is destroyed after the
    // dialog.
    CConstMIDICCMessageTimerProxy received(&pMIDI->GetLastReceivedCCMessage(), &m_SkinWidget.GetTimerProvider());
    SSettingsCopies copies(m_SkinFile.GetString());
    CopySettingsFrom(pMIDI->GetInputCCSettings(), copies.inputSettings);
    CopySettingsFrom(pMIDI->GetOutputCCSettings(), copies.outputSettings);
    copies.useGlobalSkin.SetValue(m_bUseDefault);
    Core::TIValue<bool>* pInputFollows = m_Connections.GetInputCCFollowsGlobal();
    Core::TIValue<bool>* pOutputFollows = m_Connections.GetOutputCCFollowsGlobal();
    // A missing flag is shown as not following.
    copies.useGlobalInput.SetValue(pInputFollows && pInputFollows->GetValue());
    copies.useGlobalOutput.SetValue(pOutputFollows && pOutputFollows->GetValue());
    CNoParams noParams;
    IPluginParams* pInputParams = m_Connections.GetInputParams();
    IPluginParams* pOutputParams = m_Connections.GetOutputParams();

    bool accepted = false;
    {
        CPluginSettingsDialog dialog(received, copies.skinPath, pInputParams ? *pInputParams : noParams,
                                     copies.inputSettings, pOutputParams ? *pOutputParams : noParams,
                                     copies.outputSettings, nullptr, &copies.useGlobalSkin, &copies.useGlobalInput,
                                     &copies.useGlobalOutput);
        dialog.SetSkinChoiceShown(m_Connections.GetOptions().guiOption1);
        // Stays hidden until the title, position, restored state and tab are set, so the user
        // doesn't see it change.
        dialog.SetVisible(false);
        const bool created = HasView() ? dialog.Create(static_cast<GUI::IWidget*>(&m_SkinWidget))
                                       : dialog.Create(static_cast<NSWindow*>(nullptr));
        if (created)
        {
            std::string title;
            if (const DSP::IConstProductInfo* pProduct = m_Connections.GetProductInfo())
                title = std::string(pProduct->GetName() ? pProduct->GetName() : "") + " ";
            title += "Current Preset Settings";
            dialog.SetTitle(title.c_str());
            dialog.Center();
            dialog.DeSerialize(m_PresetSettingsState);
            // Must come after DeSerialize, so that a requested tab has the last word over the
            // restored state. A negative tab, as the menu passes, leaves the restored state alone.
            if (tab >= 0)
                dialog.SelectTabIndex(tab);
            dialog.SetVisible(true);
            accepted = dialog.DoModal();
        }
        // Runs for accepted and cancelled dialogs alike. Clearing first drops the earlier contents
        // before the new state is written.
        m_PresetSettingsState.Clear();
        dialog.Serialize(m_PresetSettingsState);
    }
    if (!accepted)
        return;

    // For a direction that follows the global settings, the dialog's edits are dropped and the
    // global values are copied in; without default settings that direction stays unchanged.
    // Otherwise the edited copies go to the controller.
    auto applyDirection = [&](bool followsGlobal, bool output) {
        Containers::IVector<IMIDICCSetting>& controller =
            output ? pMIDI->GetOutputCCSettings() : pMIDI->GetInputCCSettings();
        if (followsGlobal)
        {
            if (pDefaults == nullptr)
                return;
            CSettingsCollection global;
            // Gives the collection one default entry for each controller setting before the global
            // values are read into it.
            SizeToDefaults(controller.GetCount(), global);
            if (output)
                pDefaults->GetOutputCCSettings(global.GetVector());
            else
                pDefaults->GetInputCCSettings(global.GetVector());
            CopyMIDICCSettings(global, controller);
        }
        else
            CopyMIDICCSettings(output ? copies.outputSettings : copies.inputSettings, controller);
    };
    applyDirection(copies.useGlobalInput.GetValue(), false);
    applyDirection(copies.useGlobalOutput.GetValue(), true);
    if (pInputFollows)
        pInputFollows->SetValue(copies.useGlobalInput.GetValue());
    if (pOutputFollows)
        pOutputFollows->SetValue(copies.useGlobalOutput.GetValue());
    m_bUseDefault = copies.useGlobalSkin.GetValue();
    std::string shown;
    // Following the global skin overrides the path in the dialog's copy, whatever was chosen
    // there.
    if (m_bUseDefault)
        shown = pDefaults ? GlobalOrFactorySkin() : std::string();
    else
        shown = copies.skinPath.GetValue() ? copies.skinPath.GetValue() : "";
    if (shown != m_SkinFile.GetString() && HasView())
    {
        m_SkinFile = shown.c_str();
        LoadChosenSkin();
    }
    // The undo point is taken after all values are in, so it covers the whole change as one step.
    // Listeners are told last, when the new state is complete.
    MarkPresetModified();
    PushUndoPointNow();
    m_ModelChanged.Notify();
}

void CAudioPluginSkinGUI::ShowGlobalSettingsDialog()
{
    IMIDIController* pMIDI = m_Connections.GetMIDIController();
    IAudioPluginDefaultSettings* pDefaults = m_Connections.GetDefaultSettings();
    if (pMIDI == nullptr || pDefaults == nullptr)
        return;
    CConstMIDICCMessageTimerProxy received(&pMIDI->GetLastReceivedCCMessage(), &m_SkinWidget.GetTimerProvider());
    const std::string globalSkin = TakeOwnedText(pDefaults->GetSkinFile());
    // A stored global skin whose file is gone is replaced by the factory default in the dialog.
    // The stored path itself changes only on acceptance.
    SSettingsCopies copies(IsExistingFile(globalSkin) ? globalSkin.c_str() : FactoryDefaultSkin().c_str());
    CNoParams noParams;
    IPluginParams* pInputParams = m_Connections.GetInputParams();
    IPluginParams* pOutputParams = m_Connections.GetOutputParams();
    // Sized by the params, not by the controller's settings, before the stored defaults are read
    // in: 16 input params give 16 entries.
    SizeToDefaults(pInputParams ? pInputParams->GetCount() : 0, copies.inputSettings);
    SizeToDefaults(pOutputParams ? pOutputParams->GetCount() : 0, copies.outputSettings);
    pDefaults->GetInputCCSettings(copies.inputSettings.GetVector());
    pDefaults->GetOutputCCSettings(copies.outputSettings.GetVector());
    copies.refreshRate.SetValue(pDefaults->GetOutputRefreshRate());

    bool accepted = false;
    {
        CPluginSettingsDialog dialog(received, copies.skinPath, pInputParams ? *pInputParams : noParams,
                                     copies.inputSettings, pOutputParams ? *pOutputParams : noParams,
                                     copies.outputSettings, &copies.refreshRate, nullptr, nullptr, nullptr);
        dialog.SetSkinChoiceShown(m_Connections.GetOptions().guiOption1);
        dialog.SetVisible(false);
        if (dialog.Create(HasView() ? m_SkinWidget.GetNativeWindow() : static_cast<NSWindow*>(nullptr)))
        {
            std::string title;
            if (const DSP::IConstProductInfo* pProduct = m_Connections.GetProductInfo())
                title = std::string(pProduct->GetName() ? pProduct->GetName() : "") + " ";
            title += "Global Settings";
            dialog.SetTitle(title.c_str());
            dialog.Center();
            dialog.DeSerialize(m_GlobalSettingsState);
            dialog.SetVisible(true);
            accepted = dialog.DoModal();
        }
        m_GlobalSettingsState.Clear();
        dialog.Serialize(m_GlobalSettingsState);
    }
    if (!accepted)
        return;

    const char* pPath = copies.skinPath.GetValue() ? copies.skinPath.GetValue() : "";
    pDefaults->SetInputCCSettings(copies.inputSettings.GetVector());
    pDefaults->SetOutputCCSettings(copies.outputSettings.GetVector());
    pDefaults->SetSkinFile(pPath);
    pDefaults->SetOutputRefreshRate(copies.refreshRate.GetValue());
    // A failed save leaves the settings changed in memory; nothing is reported.
    pDefaults->Save();
    // A preset with a skin of its own is left alone. One that follows the global skin reloads only
    // if the path really changed, and only then is it marked modified and given an undo point.
    if (m_bUseDefault && m_SkinFile != pPath && HasView())
    {
        m_SkinFile = pPath;
        LoadChosenSkin();
        MarkPresetModified();
        PushUndoPointNow();
    }
}

} // namespace Vantry::Audio::Plugin

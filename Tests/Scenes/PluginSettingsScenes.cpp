// The plug-in settings dialog on its "Control Input" and "Control Output" tabs, with a few
// params and their MIDI controller settings.

#include "Support/SnapshotScenes.h"

#include "Vantry/Audio/Plugin/CMIDICCMessage.h"
#include "Vantry/Audio/Plugin/CMIDICCSetting.h"
#include "Vantry/Audio/Plugin/CPluginSettingsDialog.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"
#include "Vantry/DataModel/CCaptureText.h"
#include "Vantry/DataModel/PublishedParamWrappers.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/ParamType.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vantry;
namespace AP = Audio::Plugin;

// Owns the four params that the dialog lists and hands them out by index through the plug-in
// interface. GetAt does no range check, so callers must stay below GetCount.
class CSceneSettingsParams : public AP::IPluginParams
{
public:
    CSceneSettingsParams()
    {
        const char* const names[] = {"Gain", "Frequency", "Resolution", "Speed"};
        // The third param has an empty unit, so the list also shows a param without one.
        const char* const units[] = {"dB", "Hz", "", "%"};
        for (int i = 0; i < 4; ++i)
        {
            auto pParam = std::make_unique<DataModel::Objects::CCaptureParam>();
            DataModel::Objects::CParamInfo& info = pParam->GetDescription();
            info.SetName(names[i]);
            info.SetUnit(units[i]);
            info.SetType(DataModel::Objects::eParamTypeReal);
            info.SetMin(0.0);
            info.SetMax(100.0);
            // The params are held by pointer, so references returned by GetAt don't depend on
            // where the vector keeps its elements.
            m_Params.push_back(std::move(pParam));
        }
    }
    int GetCount() const override { return static_cast<int>(m_Params.size()); }
    const DataModel::Objects::ICaptureParam& GetAt(int i) const override { return *m_Params[static_cast<size_t>(i)]; }
    DataModel::Objects::ICaptureParam& GetAt(int i) override { return *m_Params[static_cast<size_t>(i)]; }

private:
    std::vector<std::unique_ptr<DataModel::Objects::CCaptureParam>> m_Params;
};

using CSceneSettings =
    CoreUtilities::TDynamicCollection<AP::CMIDICCSetting, AP::IMIDICCSetting, Containers::IVector<AP::IMIDICCSetting>>;

// What one scene's dialog edits, with the dialog; kept for the process.
struct SSettingsScene
{
    SSettingsScene()
    {
        // Inputs and outputs are filled by the same code and start out with equal settings, one
        // for each of the four params.
        for (CSceneSettings* pSettings : {&inputs, &outputs})
        {
            // The collection is sized first, since the loop below assigns to existing elements by
            // index.
            pSettings->GetVector().SetSize(4, true);
            for (int i = 0; i < 4; ++i)
            {
                AP::CMIDICCSetting& setting = pSettings->GetVector()[i];
                setting = AP::CMIDICCSetting();
                // Even entries are enabled and odd ones off, so both looks appear. Entry 2 is
                // enabled on channel 3 with number 22.
                setting.SetMIDIEnabled(i % 2 == 0);
                setting.SetChannel(i + 1);
                setting.SetNumber(20 + i);
                setting.SetCurve(6);
                setting.SetMin(0.0);
                setting.SetMax(100.0);
            }
        }
        refreshRate.SetValue(20.0);
        // The dialog is made last, after the settings it is given have been filled in. This form
        // passes the refresh rate and leaves the global skin switch null, and the preset form does
        // the reverse.
        dialog = std::make_unique<AP::CPluginSettingsDialog>(received, skinPath, params, inputs, params, outputs,
                                                             &refreshRate, nullptr, nullptr, nullptr);
    }
    // The preset's dialog following the global skin, its path long.
    explicit SSettingsScene(bool)
    {
        skinPath.SetValue("/home/someone/.config/Quillon Audio/Morlin Multi/Skins/Wide Dark/Wide Dark Analyser.xml");
        useGlobalSkin.SetValue(true);
        dialog = std::make_unique<AP::CPluginSettingsDialog>(received, skinPath, params, inputs, params, outputs,
                                                             nullptr, &useGlobalSkin, nullptr, nullptr);
    }
    AP::CMIDICCMessage received;
    DataModel::CCaptureText skinPath{"/Skins/default.xml"};
    CSceneSettingsParams params;
    CSceneSettings inputs;
    CSceneSettings outputs;
    DataModel::CDoubleValue refreshRate;
    DataModel::CBoolValue useGlobalSkin;
    // Declared last and so destroyed first: the dialog was given references and pointers to the
    // members above, which must outlive it.
    std::unique_ptr<AP::CPluginSettingsDialog> dialog;
};

NSWindow* SettingsDialog(int tab, bool preset = false)
{
    // The scene data stays for the life of the process, because the window goes back to a caller
    // that doesn't own what the dialog edits.
    static auto* kept = new std::vector<std::unique_ptr<SSettingsScene>>;
    kept->push_back(preset ? std::make_unique<SSettingsScene>(true) : std::make_unique<SSettingsScene>());
    AP::CPluginSettingsDialog& dialog = *kept->back()->dialog;
    // The cast gives the null a window type for the call, meaning no parent window. If creation
    // fails, null is returned before the title, tab or visibility is touched.
    if (!dialog.Create(static_cast<NSWindow*>(nullptr)))
        return nullptr;
    dialog.SetTitle("Morlin Multi Global Settings");
    // Tab 0 is General, 1 is Control Input and 2 is Control Output, as the registrations below use
    // them.
    dialog.SelectTabIndex(tab);
    dialog.SetVisible(true);
    return dialog.GetOwnNativeWindow();
}

const SnapshotScenes::Registration s_settingsInput{
    "plugin-settings-input", "The settings dialog on its Control Input tab, four params",
    [](const SnapshotScenes::Options&) { return SettingsDialog(1); }};
const SnapshotScenes::Registration s_settingsPresetGeneral{
    "plugin-settings-preset-general",
    "The preset's settings dialog on its General tab following the global skin: the long skin path greyed, its end shown",
    [](const SnapshotScenes::Options&) { return SettingsDialog(0, true); }};
const SnapshotScenes::Registration s_settingsOutput{
    "plugin-settings-output", "The settings dialog on its Control Output tab, four params",
    [](const SnapshotScenes::Options&) { return SettingsDialog(2); }};

} // namespace

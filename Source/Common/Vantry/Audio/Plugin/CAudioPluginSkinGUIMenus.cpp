// The editor's main, skin and presets menus, and the pages and files it opens.

#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/CAudioPluginDefaultSettings.h"
#include "Vantry/Audio/Plugin/CAudioPluginSkinGUI.h"
#include "Vantry/Audio/Plugin/IPreset.h"
#include "Vantry/Audio/Plugin/IPresetsManager.h"
#include "Vantry/Audio/Plugin/SkinFileMenu.h"
#include "Vantry/Containers/Folder.h"
#include "Vantry/Containers/IVector.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/GUI/CMenuBase.h"
#include "Vantry/GUI/Dialogs/NotOpenedAlert.h"
#include "Vantry/GUI/GUIServices.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace Vantry::Audio::Plugin {

namespace {

// The maker's web site.
constexpr const char* kMakerWebHost = "https://www.maker.example";
// Only this maker's products offer the update check.
constexpr const char* kUpdatesManufacturer = "Quillon Audio";

// The null test must come first, as a path can't be built from a null pointer. Passing an
// error_code makes a failed lookup count as no file instead of throwing, and a folder doesn't
// count as a file.
bool MenuFileExists(const char* pPath)
{
    if (pPath == nullptr || *pPath == '\0')
        return false;
    std::error_code error;
    return std::filesystem::is_regular_file(pPath, error);
}

} // namespace

// Builds the menu anew on each call, so entries, ticks and enabled states reflect the present
// connections, files and skin choice. Entries backed by member actions outlive the call; the
// actions made here live only until it returns, which is after Popup and DisconnectItems.
void CAudioPluginSkinGUI::BuildSkinMenu()
{
    using DataModel::Objects::CAction;
    // Made for this showing; declared before the menu, which borrows them.
    const std::unique_ptr<CAction> pLoad(NewMenuAction("Load...", [this] { LoadSkinFromFile(); }));
    const std::unique_ptr<CAction> pSaveGlobal(NewMenuAction("Save As Global Skin", [this] { SaveAsGlobalSkin(); }));
    const std::unique_ptr<CAction> pUseGlobal(NewMenuAction("Use Global Skin", [this] { UseGlobalSkin(); }));
    const std::unique_ptr<CAction> pPresetSettings(
        NewMenuAction("Preset Settings...", [this] { ShowPresetSettingsDialog(-1); }));
    const std::unique_ptr<CAction> pGlobalSettings(
        NewMenuAction("Global Settings...", [this] { ShowGlobalSettingsDialog(); }));
    // While the preset already follows the global skin, it has no skin of its own to save as
    // global or to give up, so both commands are disabled.
    pSaveGlobal->SetEnabled(!m_bUseDefault);
    pUseGlobal->SetEnabled(!m_bUseDefault);

    GUI::CPopupMenu menu;
    if (m_Connections.GetPresetsManager() != nullptr)
    {
        // A 1 goes with menu objects made with new and not deleted here, a 0 with actions that
        // something else owns.
        auto* pPresets = new GUI::CMenu("Presets");
        FillPresetsMenu(*pPresets);
        menu.AddSubMenu(pPresets, 1);
        menu.AddSeparator();
    }
    if (m_Connections.GetOptions().guiOption1)
    {
        auto* pSkins = new GUI::CMenu("Preset Skin");
        if (const IAudioPluginDataPath* pPaths = m_Connections.GetFilePaths())
        {
            SkinFolder factory;
            SkinFolder user;
            const int found = ScanSkinFolder(pPaths->GetFactorySkinsPath(), factory, false) +
                              ScanSkinFolder(pPaths->GetUserSkinsPath(), user, true);
            if (found > 0)
            {
                const auto choose = [this](const char* pPath) { SelectPresetSkin(pPath); };
                // Factory skins come before user skins. Each group is closed by a separator only
                // if it added entries, so an empty group leaves no stray line.
                if (AddSkinFilesToMenu(*pSkins, factory, choose) > 0)
                    pSkins->AddSeparator();
                if (AddSkinFilesToMenu(*pSkins, user, choose) > 0)
                    pSkins->AddSeparator();
            }
        }
        const int useGlobal = pSkins->AddActionItem(pUseGlobal.get(), 0, nullptr);
        pSkins->SetItemChecked(useGlobal, m_bUseDefault);
        pSkins->AddActionItem(pLoad.get(), 0, nullptr);
        pSkins->AddSeparator();
        pSkins->AddActionItem(pSaveGlobal.get(), 0, nullptr);
        menu.AddSubMenu(pSkins, 1);
        menu.AddSeparator();
    }
    if (m_pUndoAction)
        menu.AddActionItem(m_pUndoAction.get(), 0, nullptr);
    if (m_pRedoAction)
        menu.AddActionItem(m_pRedoAction.get(), 0, nullptr);
    menu.AddSeparator();
    menu.AddActionItem(pPresetSettings.get(), 0, nullptr);
    menu.AddActionItem(pGlobalSettings.get(), 0, nullptr);
    menu.AddSeparator();
    const IAudioPluginDataPath* pPaths = m_Connections.GetFilePaths();
    if (pPaths != nullptr && MenuFileExists(pPaths->GetManualFilePath()))
        menu.AddActionItem(&m_ManualAction, 0, nullptr);
    const DSP::IConstFilterProductInfo* pProduct = m_Connections.GetProductInfo();
    // The manufacturer is tested for null before strcmp, which needs a real string. The match is
    // exact, including case.
    if (pProduct != nullptr && pProduct->GetManufacturer() != nullptr &&
        std::strcmp(pProduct->GetManufacturer(), kUpdatesManufacturer) == 0)
    {
        menu.AddActionItem(&m_ProductPageAction, 0, nullptr);
        menu.AddSeparator();
    }
    if (pPaths != nullptr && MenuFileExists(pPaths->GetLegalPath()))
        menu.AddActionItem(&m_LegalAction, 0, nullptr);
    menu.AddActionItem(&m_AboutAction, 0, nullptr);
    menu.Popup(m_SkinWidget, GUI::GetMouseScreenPosition());
    // Disconnects before the menu and then the local actions are destroyed, in the reverse order
    // of their declaration.
    menu.DisconnectItems(true);
}

void CAudioPluginSkinGUI::ShowPresetsMenu()
{
    GUI::CPopupMenu menu;
    FillPresetsMenu(menu);
    menu.Popup(m_SkinWidget, GUI::GetMouseScreenPosition());
    menu.DisconnectItems(true);
}

// Fills either a popup of its own or the Presets submenu. Presets are numbered only while program
// changes are on: the factory list is bank 0 and user banks start at 1. A bank of -1 passed down
// means titles without numbers.
void CAudioPluginSkinGUI::FillPresetsMenu(GUI::IMenu& menu)
{
    IPresetsManager* pPresets = m_Connections.GetPresetsManager();
    if (pPresets == nullptr)
        return;
    Core::TIValue<int>* pChannel = m_Connections.GetProgramChangeChannel();
    // Channel values run from -1 for disabled, through 0 for all channels, to 16, so 0 already
    // counts as on.
    const bool programChange = pChannel != nullptr && pChannel->GetValue() >= 0;
    Containers::IVector<IPreset>& factory = pPresets->GetFactoryPresets();
    Containers::IVector<IPreset>& user = pPresets->GetUserPresets();
    if (factory.GetCount() == 0 && user.GetCount() == 0)
    {
        const int none = menu.AddTextItem("(None)", nullptr);
        menu.SetItemEnabled(none, false);
    }
    int current = pPresets->GetCurrentPresetIndex();
    if (factory.GetCount() > 0)
    {
        const int bank = programChange ? 0 : -1;
        // With a non-zero defaultPresetMode the factory entries sit directly in this menu;
        // otherwise they go one level down, in a submenu named after their folder.
        if (m_Connections.GetOptions().defaultPresetMode != 0)
            AddPresetItems(menu, pPresets->GetFactoryPresetsFolder(), factory, bank, 0, current, false);
        else
            AddPresetFolderMenu(menu, pPresets->GetFactoryPresetsFolder(), factory, bank, 0, current);
        // The current index counts through the factory list and on into the user list. With 10
        // factory presets, index 12 becomes user preset 2, while index 4 becomes -6, which matches
        // no user entry.
        current -= factory.GetCount();
    }
    AddPresetItems(menu, pPresets->GetUserPresetsFolder(), user, programChange ? 1 : -1, 0, current, true);
    menu.AddSeparator();
    if (pChannel != nullptr)
    {
        auto* pProgramChange = new GUI::CMenu("MIDI Program Change");
        for (int value = -1; value <= 16; ++value)
        {
            char title[32];
            if (value == -1)
                std::snprintf(title, sizeof(title), "Disabled");
            else if (value == 0)
                std::snprintf(title, sizeof(title), "All Channels");
            else
                std::snprintf(title, sizeof(title), "Channel %d", value);
            pProgramChange->AddActionItem(NewMenuAction(title, [this, value] { SetProgramChangeChannel(value); }), 1,
                                          nullptr);
        }
        // Items were added from value -1 upwards, so the item index is the value plus 1: disabled
        // is item 0, all channels item 1 and channel 16 item 17. The range test skips the tick for
        // a value outside the list.
        const int checked = pChannel->GetValue() + 1;
        if (checked >= 0 && checked < pProgramChange->GetItemCount())
            pProgramChange->SetItemChecked(checked, true);
        menu.AddSubMenu(pProgramChange, 1);
        menu.AddSeparator();
    }
    if (m_Connections.GetSerializableInternals() != nullptr)
    {
        menu.AddActionItem(&m_LoadPresetAction, 0, nullptr);
        menu.AddActionItem(&m_RevertPresetAction, 0, nullptr);
        menu.AddActionItem(&m_SavePresetAction, 0, nullptr);
        menu.AddActionItem(&m_SavePresetAsAction, 0, nullptr);
        menu.AddSeparator();
        menu.AddActionItem(&m_CopyPresetAction, 0, nullptr);
        menu.AddActionItem(&m_PastePresetAction, 0, nullptr);
        menu.AddSeparator();
        menu.AddActionItem(&m_SaveUserDefaultAction, 0, nullptr);
        menu.AddActionItem(&m_ClearUserDefaultAction, 0, nullptr);
    }
}

// Adds the subfolders first, then the folder's own presets. Nested levels work by mutual recursion
// with AddPresetFolderMenu. With banks set and numbering on, each subfolder takes a bank of its
// own: starting at 1, two subfolders get 1 and 2, and the loose presets are numbered from 003/000.
// Without banks, the bank stays the same for all of them.
int CAudioPluginSkinGUI::AddPresetItems(GUI::IMenu& menu, const Containers::IFolder<int>& folder,
                                        Containers::IVector<IPreset>& list, int bank, int program, int current,
                                        bool banks)
{
    const auto& subFolders = folder.GetSubFolders();
    for (int i = 0; i < subFolders.GetCount(); ++i)
    {
        const int count = AddPresetFolderMenu(menu, subFolders.GetAt(i), list, bank, program, current);
        if (banks && bank != -1)
        {
            ++bank;
            program = 0;
        }
        else
            program += count;
    }
    int added = 0;
    const auto& items = folder.GetItems();
    for (int i = 0; i < items.GetCount(); ++i)
    {
        const int index = items.GetAt(i);
        // An index outside the list is skipped before the counters move, so it uses up no program
        // number.
        if (index < 0 || index >= list.GetCount())
            continue;
        IPreset* pPreset = &list.GetAt(index);
        std::string title;
        // MIDI program numbers end at 127. Presets after that are still listed and can be loaded,
        // but have no number in front.
        if (bank != -1 && program <= 127)
        {
            char number[32];
            std::snprintf(number, sizeof(number), "%.3d/%.3d - ", bank, program);
            title = number;
        }
        title += pPreset->GetName();
        // The action keeps the preset's address, not its index, so the preset object must stay
        // where it is while the menu is open.
        const int item = menu.AddActionItem(NewMenuAction(title.c_str(), [this, pPreset] { LoadMenuPreset(pPreset); }),
                                            1, nullptr);
        if (index == current)
            menu.SetItemChecked(item, true);
        ++program;
        ++added;
    }
    return added;
}

// An empty folder still gets a submenu, holding one disabled entry, and counts as 0 presets. The
// recursive call passes false for banks, so folders nested further down keep this folder's bank.
int CAudioPluginSkinGUI::AddPresetFolderMenu(GUI::IMenu& menu, const Containers::IFolder<int>& folder,
                                             Containers::IVector<IPreset>& list, int bank, int program, int current)
{
    std::string title;
    if (bank != -1)
    {
        char number[32];
        std::snprintf(number, sizeof(number), "%.3d - ", bank);
        title = number;
    }
    title += folder.GetName();
    auto* pSubMenu = new GUI::CMenu(title.c_str());
    int count = 0;
    if (folder.GetSubFolders().GetCount() > 0 || folder.GetItems().GetCount() > 0)
        count = AddPresetItems(*pSubMenu, folder, list, bank, program, current, false);
    else
        pSubMenu->SetItemEnabled(pSubMenu->AddTextItem("(None)", nullptr), false);
    menu.AddSubMenu(pSubMenu, 1);
    return count;
}

void CAudioPluginSkinGUI::LoadMenuPreset(IPreset* pPreset)
{
    if (pPreset == nullptr)
        return;
    RunPresetLoad([pPreset] { return pPreset->Apply(); });
}

// Changes the live value in every format, but writes it to the default settings only when the
// format name is exactly App. In other formats this method stores nothing.
void CAudioPluginSkinGUI::SetProgramChangeChannel(int channel)
{
    Core::TIValue<int>* pChannel = m_Connections.GetProgramChangeChannel();
    if (pChannel == nullptr)
        return;
    pChannel->SetValue(channel);
    const char* pFormat = m_Connections.GetFormatName();
    IAudioPluginDefaultSettings* pSettings = m_Connections.GetDefaultSettings();
    if (pSettings != nullptr && pFormat != nullptr && std::strcmp(pFormat, "App") == 0)
    {
        pSettings->SetProgramChangeChannel(channel);
        pSettings->Save();
    }
}

void CAudioPluginSkinGUI::OpenSkinsWebPage()
{
    GUI::Dialogs::OpenOrShowNotOpened((std::string(kMakerWebHost) + "/Skins/?plugin").c_str(), nullptr);
}

void CAudioPluginSkinGUI::OpenProductWebPage()
{
    GUI::Dialogs::OpenOrShowNotOpened((std::string(kMakerWebHost) + "/?plugin").c_str(), nullptr);
}

// The menu tests the file when it is built. Here the path goes on untested, so a manual removed
// since then is left to OpenOrShowNotOpened.
void CAudioPluginSkinGUI::OpenManual()
{
    const IAudioPluginDataPath* pPaths = m_Connections.GetFilePaths();
    GUI::Dialogs::OpenOrShowNotOpened(pPaths != nullptr ? pPaths->GetManualFilePath() : "", nullptr);
}

void CAudioPluginSkinGUI::OpenLegalInformation()
{
    const IAudioPluginDataPath* pPaths = m_Connections.GetFilePaths();
    GUI::Dialogs::OpenOrShowNotOpened(pPaths != nullptr ? pPaths->GetLegalPath() : "", nullptr);
}

} // namespace Vantry::Audio::Plugin

// The slot's plug-in menu: built afresh at every execution from the slot's state, shown at the
// mouse over the skin's widget, destroyed when the chosen entry has run.

#include "Vantry/Audio/PluginHost/CLoadAudioPluginAction.h"

#include "Vantry/AppEngine/CDirectoryMenuBuilder.h"
#include "Vantry/AppEngine/TActionWrapper.h"
#include "Vantry/Audio/MIDI/CMIDIRoutingTable.h"
#include "Vantry/Audio/Plugin/IAudioProcessor.h"
#include "Vantry/Audio/Plugin/IPreset.h"
#include "Vantry/Audio/PluginHost/CParamsMappingTable.h"
#include "Vantry/Audio/PluginHost/CPluginEditorWindow.h"
#include "Vantry/Core/TArgCommand.h"
#include "Vantry/Core/TArgCommandWrapper.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/GUI/CMenuBase.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/GUI/IWidget.h"
#include "Vantry/Serialization/CObjectClipboard.h"
#include "Vantry/System/CClipboard.h"

#include <memory>
#include <string>
#include <vector>

namespace Vantry::Audio::PluginHost {

namespace {

namespace Objects = DataModel::Objects;

using CFixedEntry = AppEngine::TActionWrapper<CLoadAudioPluginAction>;
using CIntCommand = Core::TArgCommandWrapper<Core::TArgCommand<CLoadAudioPluginAction, int>>;
using CMIDIInCommand =
    Core::TArgCommandWrapper<Core::TArgCommand<CLoadAudioPluginAction, CLoadAudioPluginAction::MIDIInSpec>>;
using CMemberCommand = Core::TCommand<CLoadAudioPluginAction>;

// Execute passes these two ids to HasClassId when a referenced plug-in is not loaded, and the one
// that matches decides which "Relocate..." entry appears.
constexpr const char* kVSTValueClassId = "{37B3E375-2258-4189-8507-350088B68F4C}";
constexpr const char* kVST3ValueClassId = "{F3E2022D-A285-4F68-9D9A-9BD01C3C1479}";
// Channels are numbered 1 to 16 in the MIDI menus, and index 0 stands for all channels. Arrays
// indexed by channel therefore need kMIDIChannels + 1 elements.
constexpr int kMIDIChannels = 16;

// Applies one preset of the plug-in.
class CApplyPreset : public virtual Core::ICommand
{
public:
    // Only a reference is kept, so the preset must stay alive until the menu holding this command
    // is destroyed.
    explicit CApplyPreset(Plugin::IPreset& preset) : m_Preset(preset) {}
    void Execute() override { m_Preset.Apply(); }

private:
    Plugin::IPreset& m_Preset;
};

// Runs an action the menu does not own.
class CRunCustomAction : public virtual Core::ICommand
{
public:
    explicit CRunCustomAction(AppEngine::ICustomAction& action) : m_Action(action) {}
    void Execute() override { m_Action.Execute(); }

private:
    // Held by reference and not deleted here: the action comes from m_pSaveAction and has to
    // outlive the menu.
    AppEngine::ICustomAction& m_Action;
};

// An entry owning its command, titled with the text.
Objects::CAction* MakeEntry(Core::ICommand* pCommand, const std::string& text)
{
    // The second argument hands the command over to the entry, so callers pass a freshly allocated
    // command and must not delete it or share it between entries.
    auto* pEntry = new Objects::CAction(pCommand, true);
    pEntry->GetDescription().SetName(text.c_str());
    return pEntry;
}

// The entry's index in its menu.
int AddEntry(GUI::IMenu& menu, Core::ICommand* pCommand, const std::string& text)
{
    return menu.AddActionItem(MakeEntry(pCommand, text), 1, "");
}

// Returns the sub-menu's index in the parent, which callers need to enable or check it. The 1 is
// passed for sub-menus allocated for this one menu; the shared directory menu bypasses this helper
// and is added with 0.
int AddSub(GUI::IMenu& menu, GUI::IMenu* pSubMenu)
{
    return menu.AddSubMenu(pSubMenu, 1);
}

// Tells what kind of value this is by asking whether it answers to the class id; the returned
// pointer is only tested, not used.
bool HasClassId(const Objects::IDynamicPropertyValue& value, const char* pClassId)
{
    return value.QueryConstInterface(pClassId) != nullptr;
}

// A list of entries, grouped in sub-menus of 20 from 21 entries on; checks an entry and its
// group.
class CGroupedList
{
public:
    // The total has to be known up front because the layout is fixed here: with 20 entries the
    // group size is 0 and the list stays flat, with 21 it is 20 and entries go into sub-menus.
    CGroupedList(GUI::IMenu& menu, size_t count)
        : m_Menu(menu), m_GroupSize(count > static_cast<size_t>(CLoadAudioPluginAction::kMenuGroupSize)
                                        ? CLoadAudioPluginAction::kMenuGroupSize
                                        : 0)
    {
    }
    // Takes entries in display order. AddGroupedMenuItem receives m_pGroup and may replace it when
    // a new sub-menu starts, so the pointer is compared before and after the call to notice that.
    void Add(Objects::IConstAction* pEntry, bool checked)
    {
        GUI::IMenu* pPrevious = m_pGroup;
        CLoadAudioPluginAction::AddGroupedMenuItem(m_Menu, pEntry, m_pGroup, m_GroupSize);
        // A group that has just been started is the last item of the parent menu at this moment,
        // so its index is recorded now, for checking the group later.
        if (m_pGroup != pPrevious && m_pGroup)
            m_GroupIndex = m_Menu.GetItemCount() - 1;
        if (!checked)
            return;
        // The entry went into the current group if there is one, otherwise straight into the menu;
        // either way it is the holder's last item.
        GUI::IMenu& holder = m_pGroup ? *m_pGroup : m_Menu;
        holder.SetItemChecked(holder.GetItemCount() - 1, true);
        // One checked entry is enough to mark its group, and later unchecked entries leave the
        // mark alone, so a collapsed group still shows that it contains a checked entry.
        if (m_pGroup)
            m_Menu.SetItemChecked(m_GroupIndex, true);
    }

private:
    GUI::IMenu& m_Menu;
    int m_GroupSize;
    GUI::IMenu* m_pGroup = nullptr;
    // Stays -1 until the first group is created, and is read only while m_pGroup is set.
    int m_GroupIndex = -1;
};

} // namespace

// Binds a parameterless member of this action to a menu entry. The entry keeps a pointer to this
// action, so the action must outlive the menu. The returned index is for enabling or checking the
// entry.
int CLoadAudioPluginAction::AddMenuEntry(GUI::IMenu& menu, const char* pName, void (CLoadAudioPluginAction::*pMember)())
{
    auto* pEntry = new CFixedEntry(this, pMember);
    pEntry->GetDescription().SetName(pName);
    return menu.AddActionItem(pEntry, 1, "");
}

// Builds the menu, shows it and cleans up in one pass. What appears depends on four independent
// facts: a plug-in is referenced, it is loaded, the property is writable, and copy and paste are
// enabled. Nothing may return between connecting the shared directory menu and disconnecting it
// near the end.
void CLoadAudioPluginAction::Execute()
{
    if (!m_pPluginProperty || !m_pSampleRate)
        return;
    const IAudioPluginPropertyValue* pValue = GetPluginValue();
    // A reference can exist without a loaded plug-in. That state gives "More Info" and the
    // relocate entries, while most other entries need the plug-in itself.
    const bool reference = pValue != nullptr;
    Plugin::IAudioPlugin* pPlugin = GetPlugin();
    const bool loaded = pPlugin != nullptr;
    const bool writable = m_pWritableProperty != nullptr;
    const bool copyPaste = m_Attributes.enableCopyPaste;

    auto pRoot = std::make_unique<GUI::CPopupMenu>();
    GUI::IMenu& root = *pRoot;

    const bool editorEntry = reference && writable;
    if (editorEntry)
    {
        // The show-editor parameter, when present, takes precedence over the window; any non-zero
        // value counts as shown. Without it, the editor counts as shown only if its window exists
        // and has been created.
        const bool shown = m_pShowEditorParam ? m_pShowEditorParam->GetValue() != 0.0
                                              : (m_pEditorWindow && m_pEditorWindow->IsCreated());
        AddMenuEntry(root, !loaded ? "More Info" : (shown ? "Hide Editor" : "Show Editor"),
                     &CLoadAudioPluginAction::ToggleEditor);
        if (!loaded && HasClassId(*pValue, kVSTValueClassId))
            AddMenuEntry(root, "Relocate...", &CLoadAudioPluginAction::RelocateVSTPlugin);
        if (!loaded && HasClassId(*pValue, kVST3ValueClassId))
            AddMenuEntry(root, "Relocate...", &CLoadAudioPluginAction::RelocateVST3Plugin);
        const int bypass = AddMenuEntry(root, "Bypass", &CLoadAudioPluginAction::ToggleBypass);
        // Bypass stays visible but disabled when nothing is loaded. The loaded test on the next
        // line also keeps the null plug-in pointer from being dereferenced.
        root.SetItemEnabled(bypass, loaded);
        root.SetItemChecked(bypass, loaded && pPlugin->GetProcessor().IsBypassed());
    }
    if (loaded && reference)
        AddPresetsMenu(root, *pPlugin);
    if (loaded && writable)
        AddMenuEntry(root, "Cut", &CLoadAudioPluginAction::CutPlugin);
    if (loaded && copyPaste)
        AddMenuEntry(root, "Copy", &CLoadAudioPluginAction::CopyPlugin);
    if (loaded && m_pSaveAction)
        AddEntry(root, new CRunCustomAction(*m_pSaveAction), "Save As...");
    if (loaded && m_pShowEditorParam)
        AddMenuEntry(root, "Center Editor", &CLoadAudioPluginAction::CenterEditor);
    if (writable && reference)
        root.AddSeparator();

    GUI::CMenu* pSelect = GetSharedDirectoryMenu();
    AppEngine::CDirectoryMenuBuilder* pBuilder = GetSharedDirectoryMenuBuilder();
    // Kept in a variable because the clean-up after the popup must run under exactly the same
    // condition as the set-up here.
    const bool selectShown = writable && pSelect && pBuilder;
    if (selectShown)
    {
        // The directory menu and its builder are shared, so they are refreshed and pointed at this
        // action's own path string and command for the duration of this popup only.
        pBuilder->Rebuild();
        pBuilder->ConnectPathString(&m_ChosenFile);
        pSelect->GetItemSelectedEvent().AddListener(&m_FileChosenCommand);
        // Added with 0, unlike the menus allocated here, since this menu is shared and is still
        // used after the popup.
        const int select = root.AddSubMenu(pSelect, 0);
        root.SetItemEnabled(select, pSelect->GetItemCount() > 0);
    }
    if (writable)
    {
        AddMenuEntry(root, "Load VST...", &CLoadAudioPluginAction::LoadVSTPlugin);
        AddMenuEntry(root, "Load VST3...", &CLoadAudioPluginAction::LoadVST3Plugin);
        AddMenuEntry(root, "Load AU...", &CLoadAudioPluginAction::LoadAUPlugin);
        if (copyPaste)
        {
            Serialization::CObjectClipboard clipboard(System::GetGeneralClipboard());
            // Tested once and used for both paste entries. "Paste with Map" also requires
            // parameter map data on the clipboard, and appears only if there is a mapping property
            // to receive it.
            const bool canPaste = clipboard.CanPasteObject(kTypeIAudioPluginPropertyValue.pId, nullptr);
            const int paste = AddMenuEntry(root, "Paste", &CLoadAudioPluginAction::PastePlugin);
            root.SetItemEnabled(paste, canPaste);
            if (m_pMappingProperty)
            {
                const int withMap = AddMenuEntry(root, "Paste with Map", &CLoadAudioPluginAction::PastePluginWithMap);
                root.SetItemEnabled(withMap, canPaste && clipboard.CanPaste(nullptr, "PluginParamsMap"));
            }
        }
        if (reference)
            AddMenuEntry(root, "No Plug-in", &CLoadAudioPluginAction::RemovePlugin);
    }
    root.AddSeparator();
    // The mapping and routing tables identify a plug-in by its slot index, so a slot whose index
    // is -1 gets neither the parameter menu nor the MIDI menus.
    if (loaded && reference && m_pMappingProperty && m_SlotIndex != -1)
        AddParamsMapMenu(root, *pPlugin);
    if (loaded && m_pMIDIRoutingProperty && m_SlotIndex != -1)
        AddMIDIMenus(root);
    if (loaded && writable)
        AddMenuEntry(root, "Audio I/O...", &CLoadAudioPluginAction::EditAudioIO);
    if (loaded)
        root.AddSeparator();
    if (loaded && m_pCustomNameString && m_pNameString)
        AddMenuEntry(root, "Rename...", &CLoadAudioPluginAction::RenamePlugin);
    const int trackUndo = AddMenuEntry(root, "Track Undo", &CLoadAudioPluginAction::ToggleTrackUndo);
    root.SetItemChecked(trackUndo, m_bTrackUndo.load());

    // Without a widget nothing is shown, but the clean-up below still has to run.
    if (m_pWidget)
    {
        m_PopupPoint = GUI::GetMouseScreenPosition();
        // The host capture, if any, brackets the popup; every BeginCapture needs its matching
        // EndCapture.
        if (m_pHostCapture)
            m_pHostCapture->BeginCapture();
        pRoot->Popup(*m_pWidget, m_PopupPoint);
        if (m_pHostCapture)
            m_pHostCapture->EndCapture();
    }

    if (selectShown)
    {
        // The builder is free again for the other slots that share it.
        pSelect->GetItemSelectedEvent().RemoveAllListeners(&m_FileChosenCommand);
        // The path string is a member of this action, so the shared builder must not keep pointing
        // at it once this execution is over.
        pBuilder->ConnectPathString(nullptr);
    }
    pRoot.reset();
}

// Offers the file entries first, then the plug-in's own presets, each bound to a CApplyPreset.
// Presets are added unchecked, so the menu does not show which one is current.
void CLoadAudioPluginAction::AddPresetsMenu(GUI::IMenu& root, Plugin::IAudioPlugin& plugin)
{
    auto* pPresets = new GUI::CMenu("Presets");
    const int index = AddSub(root, pPresets);
    // A hosted plug-in always has its preset file reader and writer.
    const int fileEntries = 2;
    AddMenuEntry(*pPresets, "Load Preset...", &CLoadAudioPluginAction::LoadPresetFromFile);
    AddMenuEntry(*pPresets, "Save Preset As...", &CLoadAudioPluginAction::SavePresetToFile);
    Containers::IVector<Plugin::IPreset>& presets = plugin.GetPresets();
    const int count = presets.GetCount();
    if (fileEntries > 0 && count > 0)
        pPresets->AddSeparator();
    CGroupedList list(*pPresets, static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        Plugin::IPreset& preset = presets.GetAt(i);
        const char* pName = preset.GetName();
        // A preset without a name gets an empty title, because building a std::string from a null
        // pointer is undefined.
        list.Add(MakeEntry(new CApplyPreset(preset), pName ? pName : ""), false);
    }
    root.SetItemEnabled(index, count > 0 || fileEntries > 0);
}

// Lists the plug-in's parameters with their assignments. The mapping table is first inverted into
// an array indexed by parameter, so each entry can look up its assignment directly.
void CLoadAudioPluginAction::AddParamsMapMenu(GUI::IMenu& root, Plugin::IAudioPlugin& plugin)
{
    Containers::IVector<Objects::ICaptureParam>& params = plugin.GetProcessor().GetParams();
    const int count = params.GetCount();
    // Holds for each parameter the index of its row in the mapping table, or -1 if unassigned. A
    // negative count is treated as zero.
    std::vector<int> assigned(static_cast<size_t>(count > 0 ? count : 0), -1);
    if (const CParamsMappingTable* pTable = GetMappingTable())
    {
        const auto& entries = pTable->GetEntries();
        for (size_t j = 0; j < entries.size(); ++j)
        {
            const CParamsMappingTable::PluginParamIndex& entry = entries[j];
            // Skips rows of other slots and rows whose parameter index the plug-in does not have.
            // For slot 2, a row 4 with pluginPropIndex 2 and paramIndex 7 gives assigned[7] = 4.
            // If several rows name the same parameter, the last one wins.
            if (entry.pluginPropIndex == m_SlotIndex && entry.paramIndex >= 0 && entry.paramIndex < count)
                assigned[static_cast<size_t>(entry.paramIndex)] = static_cast<int>(j);
        }
    }
    bool anyAssigned = false;
    for (int j : assigned)
        anyAssigned = anyAssigned || j >= 0;

    auto* pMap = new GUI::CMenu("Params Map");
    const int index = AddSub(root, pMap);
    root.SetItemEnabled(index, count > 0);
    root.SetItemChecked(index, anyAssigned);
    AddMenuEntry(*pMap, "Map All Params", &CLoadAudioPluginAction::MapAllParams);
    const int learn = AddMenuEntry(*pMap, m_bLearn ? "Learn Mode (On)" : "Learn Mode (Off)",
                                   &CLoadAudioPluginAction::ToggleLearnMode);
    pMap->SetItemChecked(learn, m_bLearn);
    using CMapCommand = Core::TArgCommand<CLoadAudioPluginAction, int>;
    const CMapCommand map(this, &CLoadAudioPluginAction::MapParameter);
    // MapParameter is bound to -1 here for the reset of all assignments; the entries below bind it
    // to a parameter index from 0 up.
    AddEntry(*pMap, new CIntCommand(map, -1, false), "Reset All Assignments");
    pMap->AddSeparator();
    CGroupedList list(*pMap, static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const char* pName = params.GetAt(i).GetInfo().GetName();
        std::string text = pName ? pName : "";
        const int j = assigned[static_cast<size_t>(i)];
        if (j >= 0)
        {
            // The table row number is also the index into m_MappingControls, which may be shorter
            // than the table or hold null. With a control named "Knob", a parameter "Cutoff" reads
            // "Cutoff (Knob)"; without a control, row 4 reads "Cutoff (Assign # 4)".
            Objects::ICaptureParam* pControl =
                static_cast<size_t>(j) < m_MappingControls.size() ? m_MappingControls[static_cast<size_t>(j)] : nullptr;
            const char* pControlName = pControl ? pControl->GetInfo().GetName() : nullptr;
            text += pControl ? std::string(" (") + (pControlName ? pControlName : "") + ")"
                             : " (Assign # " + std::to_string(j) + ")";
        }
        list.Add(MakeEntry(new CIntCommand(map, i, false), text), j >= 0);
    }
}

// Reads the routing table once into flags per port, then builds both menus from those flags. The
// caller has already checked that the routing property exists.
void CLoadAudioPluginAction::AddMIDIMenus(GUI::IMenu& root)
{
    // If the property's value is not a routing table this is null, all flags stay false, and the
    // menus appear with "None" checked.
    const auto* pTable = Runtime::QueryConstInterfaceAs<MIDI::CMIDIRoutingTable>(&m_pMIDIRoutingProperty->GetValue());
    const size_t inputs = m_Attributes.midiInputPorts.size();
    const size_t outputs = m_Attributes.midiOutputPorts.size();
    // Per input port: connected, and its channels 0 to 16.
    std::vector<std::vector<bool>> inputChannels(inputs, std::vector<bool>(kMIDIChannels + 1, false));
    std::vector<bool> inputConnected(inputs, false);
    std::vector<bool> outputConnected(outputs, false);
    if (pTable)
        for (const MIDI::CMIDIRoutingTable::MIDIConnection& c : pTable->GetConnections())
        {
            // Destination type 1 with this slot's index marks a connection into the plug-in, and
            // its source index selects the input port. Ports beyond the current list are ignored.
            // A connection from port 1 on channel 5 sets inputConnected[1] and
            // inputChannels[1][5].
            if (c.destinationType == 1 && c.destinationIndex == m_SlotIndex && c.sourceIndex >= 0
                && static_cast<size_t>(c.sourceIndex) < inputs)
            {
                const size_t p = static_cast<size_t>(c.sourceIndex);
                inputConnected[p] = true;
                if (c.channel >= 0 && c.channel <= kMIDIChannels)
                    inputChannels[p][static_cast<size_t>(c.channel)] = true;
            }
            // Tested separately from the input case, not as an alternative, so a single connection
            // can count for both directions.
            if (c.sourceType == 1 && c.sourceIndex == m_SlotIndex && c.destinationIndex >= 0
                && static_cast<size_t>(c.destinationIndex) < outputs)
                outputConnected[static_cast<size_t>(c.destinationIndex)] = true;
        }
    auto countOf = [](const std::vector<bool>& flags) {
        size_t n = 0;
        for (bool flag : flags)
            n += flag ? 1 : 0;
        return n;
    };
    using CInArg = Core::TArgCommand<CLoadAudioPluginAction, MIDIInSpec>;
    using CIntArg = Core::TArgCommand<CLoadAudioPluginAction, int>;
    // Allocates a command that adds or removes one input route; the menu entry it is given to
    // takes ownership. Port -1 addresses all ports, channel 0 all channels.
    auto inCommand = [this](bool add, int32_t port, int32_t channel) {
        return new CMIDIInCommand(CInArg(this, add ? &CLoadAudioPluginAction::AddMIDIInput
                                                   : &CLoadAudioPluginAction::RemoveMIDIInput),
                                  MIDIInSpec{port, channel}, false);
    };
    // The output counterpart, which carries only a port because output routes have no channel
    // choice in this menu.
    auto outCommand = [this](bool add, int port) {
        return new CIntCommand(
            CIntArg(this, add ? &CLoadAudioPluginAction::AddMIDIOutput : &CLoadAudioPluginAction::RemoveMIDIOutput),
            port, false);
    };

    if (inputs > 0)
    {
        auto* pIn = new GUI::CMenu("MIDI Input");
        const int index = AddSub(root, pIn);
        const size_t connected = countOf(inputConnected);
        root.SetItemChecked(index, connected > 0);
        pIn->SetItemChecked(AddEntry(*pIn, inCommand(false, -1, 0), "None"), connected == 0);
        // Counts ports, not channels: with two ports, one connected on all channels and the other
        // only on channel 5, "All Inputs" is still checked.
        pIn->SetItemChecked(AddEntry(*pIn, inCommand(true, -1, 0), "All Inputs"), connected == inputs);
        pIn->AddSeparator();
        for (size_t p = 0; p < inputs; ++p)
        {
            const int32_t port = static_cast<int32_t>(p);
            auto* pPort = new GUI::CMenu(m_Attributes.midiInputPorts[p].GetString());
            const int portIndex = AddSub(*pIn, pPort);
            pIn->SetItemChecked(portIndex, inputConnected[p]);
            pPort->SetItemChecked(AddEntry(*pPort, inCommand(false, port, 0), "None"), !inputConnected[p]);
            // Follows only a connection stored with channel 0. Sixteen separate channel
            // connections check the sixteen entries below but not this one.
            pPort->SetItemChecked(AddEntry(*pPort, inCommand(true, port, 0), "All Channels"), inputChannels[p][0]);
            pPort->AddSeparator();
            for (int32_t channel = 1; channel <= kMIDIChannels; ++channel)
            {
                const bool on = inputChannels[p][static_cast<size_t>(channel)];
                // The command is the opposite of the current state, so choosing a checked channel
                // removes it. Fixing that at build time works because the menu is rebuilt for
                // every execution.
                const int entry = AddEntry(*pPort, inCommand(!on, port, channel), "Channel " + std::to_string(channel));
                pPort->SetItemChecked(entry, on);
            }
        }
    }
    if (outputs > 0)
    {
        auto* pOut = new GUI::CMenu("MIDI Output");
        const int index = AddSub(root, pOut);
        const size_t connected = countOf(outputConnected);
        root.SetItemChecked(index, connected > 0);
        pOut->SetItemChecked(AddEntry(*pOut, outCommand(false, -1), "None"), connected == 0);
        pOut->SetItemChecked(AddEntry(*pOut, outCommand(true, -1), "All Outputs"), connected == outputs);
        pOut->AddSeparator();
        for (size_t q = 0; q < outputs; ++q)
        {
            const bool on = outputConnected[q];
            // Each output port is a direct toggle instead of a sub-menu: a connected port gets the
            // remove command, an unconnected one the add command.
            const int entry =
                AddEntry(*pOut, outCommand(!on, static_cast<int>(q)), m_Attributes.midiOutputPorts[q].GetString());
            pOut->SetItemChecked(entry, on);
        }
    }
}

} // namespace Vantry::Audio::PluginHost

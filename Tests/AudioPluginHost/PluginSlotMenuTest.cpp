// The plug-in menu of a slot, read from the responder's record of the pop-up: its entries by
// slot state, labels, checks, grouping, the sub-menus of mapping and MIDI, and what runs.

#include "AudioPluginHost/PluginSlotTestSupport.h"

#include "System/FileSystemTestSupport.h"
#include "Vantry/AppEngine/CDirectoryMenuBuilder.h"
#include "Vantry/Audio/MIDI/CMIDIRoutingTable.h"
#include "Vantry/Audio/PluginHost/CParamsMappingTable.h"
#include "Vantry/Audio/VSTHost/CVSTPluginPropertyValue.h"
#include "Vantry/Serialization/CObjectClipboard.h"
#include "Vantry/System/CClipboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace PluginSlotMenuTest {

using PluginSlotTest::CPluginSlotFixture;
using PluginSlotTest::SlotAction;
using MenuTable = Vantry::Audio::PluginHost::CParamsMappingTable;
using MenuRouting = Vantry::Audio::MIDI::CMIDIRoutingTable;
using MenuItems = std::vector<std::string>;

// The record of a pop-up is a flat list in menu order: each entry carries its depth, and the
// entries of a sub-menu follow their parent directly. Titles and Find therefore work with indexes
// into that list, and a sub-menu is read from its parent's index plus one.
class PluginSlotMenu : public CPluginSlotFixture
{
protected:
    void SetUp() override
    {
        CPluginSlotFixture::SetUp();
        Vantry::Serialization::CObjectClipboard(Vantry::System::GetGeneralClipboard()).Clear();
        attrs.SetValue("param_mapping_property_id", "slot.map");
        // Three ids only: the fixture also puts slot.c4 into the model, but mapping entry 3 has no
        // control here, which the "(Assign # 3)" labels depend on.
        attrs.SetValue("mapping_parameters_ids", "slot.c1;slot.c2;slot.c3");
    }

    // Pops the menu up, dismissed unless a choice is given; the record of the pop-up.
    AppKitModalRecord Popup(SlotAction& slot, std::vector<NSInteger> choice = {})
    {
        AppKitTestResetModal();
        // A choice holds one zero-based index for each menu level, separators counted: {2, 4}
        // opens the third root entry and picks the fifth entry in it.
        if (choice.empty())
            AppKitTestScriptMenuDismissal();
        else
            AppKitTestScriptMenuChoice(std::move(choice));
        slot.Execute();
        const auto records = AppKitTestModalRecords();
        return records.empty() ? AppKitModalRecord{} : records.front();
    }
    // The entries at the depth, separators as "-", from the item at the start on.
    static MenuItems Titles(const AppKitModalRecord& record, int depth = 0, size_t start = 0)
    {
        MenuItems titles;
        for (size_t i = start; i < record.menuItems.size(); ++i)
        {
            const AppKitMenuItemRecord& item = record.menuItems[i];
            // A shallower entry ends the sub-menu the start lies in; deeper entries are passed
            // over. At depth 0 nothing is shallower, so the whole root menu is read.
            if (item.depth < depth)
                break;
            if (item.depth == depth)
                titles.push_back(item.separator ? "-" : item.title);
        }
        return titles;
    }
    // Searches the whole record, not one sub-menu, and the first match wins: "None" at depth 1 is
    // the one of "MIDI Input", as that menu comes before "MIDI Output". The index is written only
    // on a match.
    static const AppKitMenuItemRecord* Find(const AppKitModalRecord& record, const std::string& title, int depth = 0,
                                            size_t* pAt = nullptr)
    {
        for (size_t i = 0; i < record.menuItems.size(); ++i)
            if (record.menuItems[i].title == title && record.menuItems[i].depth == depth)
            {
                if (pAt)
                    *pAt = i;
                // The pointer leads into the caller's record, so that record must be kept in a
                // variable while the entry is used.
                return &record.menuItems[i];
            }
        return nullptr;
    }
};

TEST_F(PluginSlotMenu, TheEntriesFollowTheSlotsState)
{
    SlotAction& slot = MakeAndLink();
    AppKitModalRecord record = Popup(slot);
    EXPECT_EQ(Titles(record),
              (MenuItems{"Load VST...", "Load VST3...", "Load AU...", "Paste", "Paste with Map", "-", "Track Undo"}));
    EXPECT_FALSE(Find(record, "Paste")->enabled) << "the clipboard holds no plug-in";
    EXPECT_EQ(Find(record, "Track Undo")->state, 1) << "checked in the first menu";

    // A reference that did not load.
    Vantry::Audio::VSTHost::CVSTPluginPropertyValue missing;
    missing.SetPlugin(nullptr, "/plugins/Gone.so", 1234);
    property.SetValue(missing);
    record = Popup(slot);
    EXPECT_EQ(Titles(record), (MenuItems{"More Info", "Relocate...", "Bypass", "-", "Load VST...", "Load VST3...",
                                         "Load AU...", "Paste", "Paste with Map", "No Plug-in", "-", "Track Undo"}));
    EXPECT_FALSE(Find(record, "Bypass")->enabled);
    LoadMissing();
    record = Popup(slot);
    EXPECT_EQ(Find(record, "Relocate..."), nullptr) << "no relocation but for VST and VST3 references";

    // A loaded plug-in with every link.
    attrs.SetValue("midi_routing_property_id", "slot.midi");
    attrs.SetValue("midi_input_ports", "In A");
    attrs.SetValue("midi_output_ports", "Out A");
    routing.SetValue(MenuRouting());
    Load();
    // Making a second slot destroys the first, so the earlier reference must not be used from here
    // on.
    SlotAction& full = MakeAndLink();
    record = Popup(full);
    EXPECT_EQ(Titles(record),
              (MenuItems{"Show Editor", "Bypass", "Presets", "Cut", "Copy", "Center Editor", "-", "Load VST...",
                         "Load VST3...", "Load AU...", "Paste", "Paste with Map", "No Plug-in", "-", "Params Map",
                         "MIDI Input", "MIDI Output", "Audio I/O...", "-", "Rename...", "Track Undo"}));

    // Labels and checks.
    show.SetValue(1.0);
    full.ToggleBypass();
    full.ToggleLearnMode();
    full.ToggleTrackUndo();
    record = Popup(full);
    EXPECT_EQ(Titles(record)[0], "Hide Editor");
    EXPECT_EQ(Find(record, "Bypass")->state, 1);
    EXPECT_NE(Find(record, "Learn Mode (On)", 1), nullptr);
    EXPECT_EQ(Find(record, "Track Undo")->state, 0);

    // Without copy and paste.
    attrs.SetValue("enable_copy_paste", "0");
    record = Popup(MakeAndLink());
    EXPECT_EQ(Find(record, "Copy"), nullptr);
    EXPECT_EQ(Find(record, "Paste"), nullptr);
}

TEST_F(PluginSlotMenu, LongListsAreGroupedAndAGroupIsCheckedWithItsParameters)
{
    // 20 entries are still listed flat and 21 are split, so the two counts stand on either side of
    // the limit.
    for (int presets : {20, 21})
    {
        Load({"Many", true, false, 2, presets});
        SlotAction& slot = MakeAndLink();
        const AppKitModalRecord record = Popup(slot);
        size_t at = 0;
        ASSERT_NE(Find(record, "Presets", 0, &at), nullptr);
        const MenuItems items = Titles(record, 1, at + 1);
        if (presets == 20)
        {
            ASSERT_EQ(items.size(), 23u);
            EXPECT_EQ(items[3], "Preset 0");
        }
        else
        {
            EXPECT_EQ(items, (MenuItems{"Load Preset...", "Save Preset As...", "-", "Preset 0 ...", "Preset 20 ..."}));
            // The two file entries, the separator and the first group's heading take at + 1 to at
            // + 4, so the presets of that group start at at + 5. The heading "Preset 20 ..." is
            // shallower and stops the count at 20.
            EXPECT_EQ(Titles(record, 2, at + 5).size(), 20u);
        }
    }

    // 25 parameters, parameter 22 on control 1: the second group is checked.
    Load({"Params", true, false, 25});
    SlotAction& slot = MakeAndLink();
    MenuTable table;
    // An entry's position is the index of its control and its second number the parameter; -1
    // marks no assignment. Here entry 3 holds parameter 22, which falls into the group of P20 to
    // P24.
    table.GetEntries() = {{-1, -1}, {-1, -1}, {-1, -1}, {2, 22}};
    mapping.SetValue(table);
    const AppKitModalRecord record = Popup(slot);
    size_t at = 0;
    ASSERT_NE(Find(record, "Params Map", 0, &at), nullptr);
    EXPECT_EQ(record.menuItems[at].state, 1);
    EXPECT_EQ(Titles(record, 1, at + 1),
              (MenuItems{"Map All Params", "Learn Mode (Off)", "Reset All Assignments", "-", "P0 ...", "P20 ..."}));
    size_t group = 0;
    ASSERT_NE(Find(record, "P20 ...", 1, &group), nullptr);
    EXPECT_EQ(record.menuItems[group].state, 1);
    EXPECT_EQ(Find(record, "P0 ...", 1)->state, 0);
    EXPECT_NE(Find(record, "P22 (Assign # 3)", 2), nullptr) << "three controls: entry 3 has none";
}

TEST_F(PluginSlotMenu, ParameterEntriesNameTheirControl)
{
    Load({"Five", true, false, 5});
    SlotAction& slot = MakeAndLink();
    controls[0].GetDescription().SetName("Cutoff");
    controls[1].GetDescription().SetName("Resonance");
    controls[2].GetDescription().SetName("Drive");
    MenuTable table;
    // Entries 0 and 1 both name parameter 1, so P1 shows control 1, "Resonance". Entry 2 gives P3
    // "Drive", entry 3 gives P4 a number because no fourth control is mapped, and entry 4, with 7
    // as its first number, leaves P0 without a label or check.
    table.GetEntries() = {{2, 1}, {2, 1}, {2, 3}, {2, 4}, {7, 0}};
    mapping.SetValue(table);
    const AppKitModalRecord record = Popup(slot);
    size_t at = 0;
    ASSERT_NE(Find(record, "Params Map", 0, &at), nullptr);
    const MenuItems items = Titles(record, 1, at + 1);
    // Three commands and a separator precede the five parameters, so parameter n is at index 4 +
    // n.
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[4], "P0");
    EXPECT_EQ(items[5], "P1 (Resonance)") << "the last matching entry wins";
    EXPECT_EQ(items[7], "P3 (Drive)");
    EXPECT_EQ(items[8], "P4 (Assign # 3)");
    EXPECT_EQ(Find(record, "P1 (Resonance)", 1)->state, 1);
    EXPECT_EQ(Find(record, "P0", 1)->state, 0);
}

TEST_F(PluginSlotMenu, MIDIInputsShowTheirChannelsAndAChoiceRuns)
{
    attrs.SetValue("midi_routing_property_id", "slot.midi");
    attrs.SetValue("midi_input_ports", "In A;In B");
    attrs.SetValue("midi_output_ports", "Out A;Out B;Out C");
    MenuRouting table;
    table.AddConnection({0, 0, 1, 2, 3});
    routing.SetValue(table);
    Load();
    SlotAction& slot = MakeAndLink();
    AppKitModalRecord record = Popup(slot);
    size_t in = 0;
    ASSERT_NE(Find(record, "MIDI Input", 0, &in), nullptr);
    EXPECT_EQ(record.menuItems[in].state, 1);
    EXPECT_EQ(Titles(record, 1, in + 1), (MenuItems{"None", "All Inputs", "-", "In A", "In B"}));
    EXPECT_EQ(Find(record, "None", 1)->state, 0);
    EXPECT_EQ(Find(record, "All Inputs", 1)->state, 0);
    size_t port = 0;
    ASSERT_NE(Find(record, "In A", 1, &port), nullptr);
    EXPECT_EQ(record.menuItems[port].state, 1);
    const MenuItems channels = Titles(record, 2, port + 1);
    // Three entries precede the 16 channels, so channel n is at index n + 2. In the record the
    // same entry is at port + 1 plus that index: "Channel 3" is 5 here and port + 6 there.
    ASSERT_EQ(channels.size(), 19u);
    EXPECT_EQ(channels[1], "All Channels");
    EXPECT_EQ(record.menuItems[port + 2].state, 0);
    EXPECT_EQ(channels[5], "Channel 3");
    EXPECT_EQ(record.menuItems[port + 6].state, 1);
    size_t out = 0;
    ASSERT_NE(Find(record, "MIDI Output", 0, &out), nullptr);
    EXPECT_EQ(Titles(record, 1, out + 1), (MenuItems{"None", "All Outputs", "-", "Out A", "Out B", "Out C"}));

    // Choosing "Channel 3" of "In A" removes that connection, inside the host's bracket.
    const std::vector<NSInteger> path{static_cast<NSInteger>(Titles(record).size() - 6), 3, 5};
    // The count is taken before, since the host capture adds up over the whole test; exactly one
    // new bracket must follow, and equal ends show that it was closed.
    const int begins = hostCapture.begins.load();
    Popup(slot, path);
    const auto* pTable = Vantry::Runtime::QueryConstInterfaceAs<MenuRouting>(&routing.GetValue());
    ASSERT_NE(pTable, nullptr);
    EXPECT_TRUE(pTable->GetConnections().empty());
    EXPECT_EQ(hostCapture.begins.load(), begins + 1);
    EXPECT_EQ(hostCapture.ends.load(), hostCapture.begins.load());
}

TEST_F(PluginSlotMenu, APresetChosenIsAppliedAndNothingRunsWithoutTheWidget)
{
    PluginSlotTest::CSlotPlugin& plugin = Load({"Three", true, false, 2, 3});
    SlotAction& slot = MakeAndLink();
    // "Presets" is the third entry; its presets follow the two file entries and a separator.
    Popup(slot, {2, 4});
    // Index 4 less the three entries before the presets is preset 1.
    EXPECT_EQ(plugin.presets.presets[1]->applied, 1);

    // Without the widget: built, not shown.
    Vantry::Runtime::CDynamicObject noWidget;
    // An object without interfaces takes the widget's id; MakeAndLink still expects linking to
    // succeed, so the missing widget shows only in Execute.
    model.Add("vantryUI.widget", noWidget);
    SlotAction& hidden = MakeAndLink();
    // Clears the record left by the choice above, so an empty list proves that this run showed
    // nothing.
    AppKitTestResetModal();
    hidden.Execute();
    EXPECT_TRUE(AppKitTestModalRecords().empty());
    // Without the sample rate: nothing at all.
    attrs.SetValue("sample_rate_param_id", "slot.none");
    Make().Execute();
    EXPECT_TRUE(AppKitTestModalRecords().empty());
}

TEST_F(PluginSlotMenu, TheSharedSelectMenuIsAttachedForThePopupOnly)
{
    FileSystemTest::CTempFolder temp;
    const std::string first = temp.MakeFile("objects/a.xml", "<a/>");
    temp.MakeFile("objects/b.xml", "<b/>");
    attrs.SetValue("load_save_object_id", "slot.object");
    attrs.SetValue("load_save_directories", (temp / "objects").c_str());
    attrs.SetValue("load_save_file_types", "*.xml");
    PluginSlotTest::CSlotFileActionFactory saveFactory, loadFactory;
    // The factories have to be set before the slot is made and linked, so that its load action is
    // a CSlotFileAction; TearDown takes their pointers out again.
    PluginSlotTest::PH::SetObjectFileActions({&saveFactory, &loadFactory, &PluginSlotTest::SetSlotLoadPath});
    Load();
    SlotAction& slot = MakeAndLink();
    slot.GetChosenFile().SetValue(first.c_str());
    AppKitModalRecord record = Popup(slot);
    size_t at = 0;
    ASSERT_NE(Find(record, "Select", 0, &at), nullptr);
    EXPECT_TRUE(record.menuItems[at].enabled);
    EXPECT_EQ(Titles(record, 1, at + 1), (MenuItems{"a", "b"}));
    EXPECT_EQ(record.menuItems[at + 1].state, 1) << "the current file is checked";

    // Choosing "b" loads it through the load action.
    const MenuItems root = Titles(record);
    const auto select = std::find(root.begin(), root.end(), "Select") - root.begin();
    Popup(slot, {static_cast<NSInteger>(select), 1});
    auto* pLoad = dynamic_cast<PluginSlotTest::CSlotFileAction*>(slot.GetObjectLoadAction());
    ASSERT_NE(pLoad, nullptr);
    ASSERT_EQ(pLoad->executedPaths.size(), 1u);
    // The path was recorded when the action ran, so it shows that the path was set before Execute.
    EXPECT_EQ(pLoad->executedPaths[0], temp / "objects/b.xml");
}

} // namespace PluginSlotMenuTest

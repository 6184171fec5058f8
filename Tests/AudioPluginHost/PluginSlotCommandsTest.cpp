// The slot's commands over fake plug-ins: parameter mapping, learn mode, MIDI routing, removing
// the plug-in and an Audio Unit bundle that declares no component.

#include "AudioPluginHost/PluginSlotTestSupport.h"

#include "System/FileSystemTestSupport.h"
#include "Vantry/Audio/MIDI/CMIDIRoutingTable.h"
#include "Vantry/Audio/PluginHost/CParamsMappingTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace PluginSlotCommandsTest {

using PluginSlotTest::CPluginSlotFixture;
using PluginSlotTest::SlotAction;
using CommandsTable = Vantry::Audio::PluginHost::CParamsMappingTable;
using CommandsEntry = CommandsTable::PluginParamIndex;
using CommandsRouting = Vantry::Audio::MIDI::CMIDIRoutingTable;
using CommandsConnection = CommandsRouting::MIDIConnection;

// Runs the slot's commands on slot 2 and compares the tables, messages and boxes they leave
// behind. The mapping and the MIDI routing are tables held as values of two properties: the
// helpers put a table in, a command edits it through the slot, and the helpers read the result
// back. The attributes set up here are read when an action is made, so a test that changes one
// makes a new action afterwards. Two counting listeners tell whether a command really wrote a
// property.
class PluginSlotCommands : public CPluginSlotFixture
{
protected:
    void SetUp() override
    {
        CPluginSlotFixture::SetUp();
        attrs.SetValue("param_mapping_property_id", "slot.map");
        // Three controls are the whole capacity of the mapping, fewer than the five params of the
        // plug-ins loaded below.
        attrs.SetValue("mapping_parameters_ids", "slot.c1;slot.c2;slot.c3");
        attrs.SetValue("message_string_id", "slot.message");
        attrs.SetValue("midi_routing_property_id", "slot.midi");
        // Three input ports and two output ports: a command for port -1 spreads over these.
        attrs.SetValue("midi_input_ports", "A;B;C");
        attrs.SetValue("midi_output_ports", "X;Y");
        mapping.GetValueChangedEvent().AddListener(&mappingSets);
        routing.GetValueChangedEvent().AddListener(&routingSets);
    }
    // The listeners are members of this class and are destroyed before the fixture's own
    // properties, so they have to be taken off first, or the properties would keep pointers to
    // them.
    void TearDown() override
    {
        mapping.GetValueChangedEvent().RemoveAllListeners(&mappingSets);
        routing.GetValueChangedEvent().RemoveAllListeners(&routingSets);
        CPluginSlotFixture::TearDown();
    }

    // The position of an entry is the control, and its two numbers are the slot and the param.
    // Setting the table raises the changed event, so it counts in mappingSets too.
    void SetTable(std::vector<CommandsEntry> entries)
    {
        CommandsTable table;
        table.GetEntries() = std::move(entries);
        mapping.SetValue(table);
    }
    // A value that holds no mapping table reads as an empty list, just like a table without
    // entries.
    std::vector<CommandsEntry> Entries() const
    {
        const auto* pTable = Vantry::Runtime::QueryConstInterfaceAs<CommandsTable>(&mapping.GetValue());
        return pTable ? pTable->GetEntries() : std::vector<CommandsEntry>{};
    }
    void SetRouting(std::vector<CommandsConnection> connections)
    {
        CommandsRouting table;
        for (const CommandsConnection& connection : connections)
            table.AddConnection(connection);
        routing.SetValue(table);
    }
    std::vector<CommandsConnection> Connections() const
    {
        const auto* pTable = Vantry::Runtime::QueryConstInterfaceAs<CommandsRouting>(&routing.GetValue());
        if (!pTable)
            return {};
        return {pTable->GetConnections().begin(), pTable->GetConnections().end()};
    }
    // An input runs from a port to a slot and an output from a slot to a port. The 0 stands before
    // the port and the 1 before the slot in both, and an output always has channel 0.
    static CommandsConnection In(int port, int channel, int slot = 2) { return {0, port, 1, slot, channel}; }
    static CommandsConnection Out(int port, int slot = 2) { return {1, slot, 0, port, 0}; }

    TestSupport::CFunctionCommand mappingSets;
    TestSupport::CFunctionCommand routingSets;
};

TEST_F(PluginSlotCommands, MapAllParamsAssignsInIndexOrderAndReportsWhatDidNotFit)
{
    Load({"Five", true, false, 5});
    SlotAction& slot = MakeAndLink();
    // Control 0 belongs to this slot and control 1 to slot 7. The slot's own entry is cleared,
    // then param 0 takes control 0 and param 1 takes control 2, the next free one; params 2 to 4
    // find none, hence the message.
    SetTable({{2, 4}, {7, 1}});
    slot.MapAllParams();
    EXPECT_EQ(Entries(), (std::vector<CommandsEntry>{{2, 0}, {7, 1}, {2, 1}}))
        << "the slot starts over, another slot's entry stays";
    EXPECT_STREQ(message.GetValue(), "Not enough controls for all parameters.");
    EXPECT_TRUE(AppKitTestModalRecords().empty());

    // Without the message string the warning box tells it.
    attrs.Remove("message_string_id");
    SlotAction& quiet = MakeAndLink();
    // With an empty table all three controls are free, so params 0 to 2 fit. Two are still left
    // over, and the box has to say so.
    SetTable({});
    quiet.MapAllParams();
    EXPECT_EQ(Entries(), (std::vector<CommandsEntry>{{2, 0}, {2, 1}, {2, 2}}));
    const auto records = AppKitTestModalRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].messageText, "Not Enough Controls for All Parameters");
    EXPECT_EQ(records[0].informativeText, "All parameters could not be mapped: not enough controls available.");
    EXPECT_EQ(records[0].style, NSAlertStyleWarning);
}

TEST_F(PluginSlotCommands, MapParameterTogglesOneAssignmentAndReportsAFailure)
{
    Load({"Five", true, false, 5});
    SlotAction& slot = MakeAndLink();
    // The param goes to the first free control. Mapping it again frees that control but keeps its
    // place in the table as {-1, -1}.
    slot.MapParameter(3);
    EXPECT_EQ(Entries(), (std::vector<CommandsEntry>{{2, 3}}));
    slot.MapParameter(3);
    EXPECT_EQ(Entries(), (std::vector<CommandsEntry>{{-1, -1}}));
    EXPECT_TRUE(AppKitTestModalRecords().empty()) << "unassigning shows nothing";

    const int sets = mappingSets.GetRuns();
    // An index of -1 names no param, so the table must stay as it is and raise no change.
    slot.MapParameter(-1);
    EXPECT_EQ(Entries(), (std::vector<CommandsEntry>{{-1, -1}}));
    EXPECT_EQ(mappingSets.GetRuns(), sets) << "an unchanged table is written back equal";
    EXPECT_TRUE(AppKitTestModalRecords().empty());

    // Slot 5 holds all three controls, so there is none to give and another slot's assignment is
    // not taken over.
    SetTable({{5, 0}, {5, 1}, {5, 2}});
    slot.MapParameter(0);
    const auto records = AppKitTestModalRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].messageText, "Parameter Mapping Failed");
    EXPECT_EQ(records[0].informativeText, "Could not map parameter: all controls are already assigned.");
    EXPECT_EQ(records[0].style, NSAlertStyleCritical);
}

TEST_F(PluginSlotCommands, LearnModeArmsAndDisarmsTheLearners)
{
    Load({"Five", true, false, 5});
    SlotAction& slot = MakeAndLink();
    slot.ToggleLearnMode();
    EXPECT_TRUE(slot.IsLearning());
    // One learner for each of the five params; leaving the mode drops them all.
    EXPECT_EQ(slot.GetMapping().GetLearners().size(), 5u);
    slot.ToggleLearnMode();
    EXPECT_FALSE(slot.IsLearning());
    EXPECT_TRUE(slot.GetMapping().GetLearners().empty());
}

TEST_F(PluginSlotCommands, MIDIRoutingEditsOnlyThisSlotsConnections)
{
    SlotAction& slot = MakeAndLink();
    // Slot 7 uses port 0 as well, so a command that matched by port alone would touch this
    // connection.
    const CommandsConnection other = In(0, 4, 7);
    struct Case
    {
        std::vector<CommandsConnection> before;
        bool add;
        bool input;
        int port;
        int channel;
        std::vector<CommandsConnection> after;
    };
    // Port -1 means all ports and channel 0 all channels. Adding replaces what the slot had on
    // that port: channel 2 gives way to 0, and 0 gives way to 5. Removing channel 0 takes all the
    // slot's channels of the port, while removing channel 2 takes that one alone. In the last two
    // cases slot 7 keeps its output on port 1.
    const Case cases[] = {
        {{In(0, 2), other}, true, true, -1, 0, {In(0, 0), other, In(1, 0), In(2, 0)}},
        {{In(1, 0)}, true, true, 1, 5, {In(1, 5)}},
        {{In(1, 1), In(1, 2), In(2, 1), other}, false, true, 1, 0, {In(2, 1), other}},
        {{In(1, 1), In(1, 2)}, false, true, 1, 2, {In(1, 1)}},
        {{In(0, 0), In(2, 3), other}, false, true, -1, 0, {other}},
        {{Out(0), Out(1, 7)}, true, false, -1, 0, {Out(0), Out(1, 7), Out(1)}},
        {{Out(0), Out(1), Out(1, 7)}, false, false, 1, 0, {Out(0), Out(1, 7)}},
    };
    for (const Case& c : cases)
    {
        SetRouting(c.before);
        const SlotAction::MIDIInSpec route{c.port, c.channel};
        if (c.input)
            c.add ? slot.AddMIDIInput(route) : slot.RemoveMIDIInput(route);
        else
            c.add ? slot.AddMIDIOutput(c.port) : slot.RemoveMIDIOutput(c.port);
        std::vector<CommandsConnection> expected = c.after;
        std::vector<CommandsConnection> actual = Connections();
        // The order of the connections is not part of the result, so both lists are sorted before
        // they are compared.
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
        EXPECT_EQ(actual, expected) << "case " << (&c - cases);
    }

    // A command that changes nothing writes nothing.
    SetRouting({In(0, 0)});
    // Read after the table is set, since setting it raises the event as well. The input added
    // below is already there and the output removed does not exist.
    const int sets = routingSets.GetRuns();
    slot.AddMIDIInput({0, 0});
    slot.RemoveMIDIOutput(1);
    EXPECT_EQ(routingSets.GetRuns(), sets);

    // Without a routing table, or for a slot without index, nothing happens.
    routing.SetValue(Vantry::DataModel::Objects::CEmptyDynamicPropertyValue());
    // The property holds no routing table now, and the command must not create one.
    slot.AddMIDIInput({0, 0});
    EXPECT_TRUE(Connections().empty());
    attrs.SetValue("plugin_property_id", "slot.plugin");
    // A real table is put back, so the empty result below is due to the missing index and not to a
    // missing table.
    SetRouting({});
    // The same property is offered under an id without a number, which gives the slot the index
    // -1.
    model.Add("slot.plugin", *model.FindObject("dsp.input_property2"));
    SlotAction& noIndex = MakeAndLink();
    noIndex.AddMIDIOutput(0);
    EXPECT_TRUE(Connections().empty());
}

TEST_F(PluginSlotCommands, RemovePluginEmptiesTheSlotInOneCaptureBracket)
{
    Load({"Five", true, false, 5});
    SlotAction& slot = MakeAndLink();
    custom.SetValue("Lead");
    slot.MapParameter(2);
    TestSupport::CFunctionCommand begins;
    // Added just before the removal, so captures begun by the steps above do not count, and taken
    // off right after it because the listener is a local.
    property.GetBeginCaptureEvent().AddListener(&begins);
    slot.RemovePlugin();
    property.GetBeginCaptureEvent().RemoveAllListeners(&begins);
    // The plug-in, the names and the mapping are all cleared, but the property sees a single begin
    // of capture.
    EXPECT_EQ(begins.GetRuns(), 1);
    EXPECT_EQ(HeldItem(), nullptr);
    EXPECT_STREQ(name.GetValue(), "No Plug-in");
    EXPECT_STREQ(custom.GetValue(), "");
    EXPECT_EQ(Entries(), (std::vector<CommandsEntry>{{-1, -1}}));
    // The fake plug-in is destroyed, so neither the slot nor the property still holds it.
    EXPECT_EQ(destroyed.load(), 1);
}

TEST_F(PluginSlotCommands, AnAudioUnitBundleWithoutComponentIsNamedInTheError)
{
    FileSystemTest::CTempFolder temp;
    // The folder has the bundle's extension but nothing inside, so it can be chosen in the panel
    // and then fails to load.
    const std::string bundle = temp.MakeFolder("Nothing.component");
    SlotAction& slot = MakeAndLink();
    // The panel's answer has to be prepared first, because LoadAUPlugin asks for the file and goes
    // on within the same call.
    AppKitTestScriptPanelPath(bundle);
    slot.LoadAUPlugin();
    const auto records = AppKitTestModalRecords();
    // The open panel is recorded as well as the error box, in the order they were shown. The box
    // names the bundle without its extension.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].messageText, "Open Audio Unit (64-bit)");
    EXPECT_FALSE(records[0].treatsPackagesAsDirectories);
    EXPECT_EQ(records[0].allowedTypes, (std::vector<std::string>{"component"}));
    EXPECT_EQ(records[1].messageText, "Error Loading the Plug-In");
    EXPECT_EQ(records[1].informativeText,
              "Could not load \"Nothing\"\n\nPlease check that this is a compatible 64-bit Audio Unit plug-in.");
    EXPECT_EQ(HeldItem(), nullptr);

    // Cancelling changes nothing.
    AppKitTestResetModal();
    AppKitTestScriptPanelCancel();
    slot.LoadVST3Plugin();
    // The one record is the panel itself: cancelling shows no error box.
    ASSERT_EQ(AppKitTestModalRecords().size(), 1u);
    EXPECT_EQ(AppKitTestModalRecords()[0].messageText, "Open VST3 Plug-In (64-bit)");
}

} // namespace PluginSlotCommandsTest

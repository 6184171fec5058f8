/*
 * Checks the record that hands host pointers, a format name and options to a plugin editor: its
 * empty state, the length limit of the name, copying, and how long an editor keeps what it was
 * given. MakeFilled builds a record whose pointers are bare addresses in static storage, so the
 * tests compare them and must not call through them. The last test passes such a record to a test
 * editor and reads back the copy and the log of calls kept there.
 */
#include "Support/TestPluginGUI.h"

#include "Vantry/Audio/Plugin/CGUIConnections.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

using namespace Vantry::Audio::Plugin;

namespace {

// Distinct, never dereferenced addresses for the pointer entries.
template <class T>
T* Fake(int n)
{
    // Each T has an array of its own, because a static in a function template exists once per
    // instantiation. Two entries of one type, such as the TIValue<int> pair at 4 and 26, are told
    // apart by n alone, which must stay within 0 to 63.
    static char s_Storage[64];
    return reinterpret_cast<T*>(&s_Storage[n]);
}

CGUIConnections MakeFilled()
{
    CGUIConnections record;
    record.pProductInfo = Fake<const Vantry::Audio::DSP::IConstFilterProductInfo>(0);
    record.pPackageInfo = Fake<const Vantry::Audio::DSP::IPackageInfo>(1);
    record.pProcessInfo = Fake<const Vantry::Audio::DSP::IProcessInfo>(2);
    record.SetFormatName("AU");
    record.pConnectedInputsCount = Fake<Vantry::Core::TIValue<int>>(4);
    record.pProgramChangeChannel = Fake<Vantry::Core::TIValue<int>>(26);
    record.pInputParams = Fake<IPluginParams>(8);
    record.pOutputCurves = Fake<const IOutputCurveFactories>(16);
    record.pMIDIController = Fake<IMIDIController>(22);
    record.pSampleRate = Fake<Vantry::Core::TIValue<double>>(29);
    // Both options differ from their defaults of false and 128, so a copy that skips the options
    // shows up.
    record.options.programChangeOnGUIThread = true;
    record.options.historyMaxCount = 5;
    record.pGUIIdleCommand = Fake<Vantry::Core::ICommand>(32);
    return record;
}

} // namespace

TEST(GUIConnectionsTest, EmptyRecordHoldsNullsAndDefaultOptions)
{
    const CGUIConnections record;
    EXPECT_EQ(nullptr, record.GetProductInfo());
    EXPECT_STREQ("", record.GetFormatName());
    EXPECT_EQ(nullptr, record.GetInputParams());
    EXPECT_EQ(nullptr, record.GetGUIIdleCommand());
    EXPECT_EQ(nullptr, record.GetCustomPropertyFactory());
    EXPECT_EQ(128, record.GetOptions().historyMaxCount);
    EXPECT_EQ(2, record.GetOptions().defaultPresetMode);
    EXPECT_FALSE(record.GetOptions().programChangeOnGUIThread);
}

TEST(GUIConnectionsTest, FormatNameIsCutTo255Characters)
{
    struct SCase
    {
        std::string name;
        std::string expected;
    };
    // The last two cases sit at and beyond the limit: 255 characters pass whole, while 300 lose
    // their last 45.
    const SCase cases[] = {
        {"AU", "AU"},
        {"", ""},
        {std::string(255, 'x'), std::string(255, 'x')},
        {std::string(300, 'y'), std::string(255, 'y')},
    };
    for (const SCase& c : cases)
    {
        CGUIConnections record;
        record.SetFormatName(c.name.c_str());
        EXPECT_EQ(c.expected, record.GetFormatName());
    }
    CGUIConnections record;
    record.SetFormatName(nullptr);
    EXPECT_STREQ("", record.GetFormatName());
}

TEST(GUIConnectionsTest, CopyFromReadsEveryEntryAndNullResets)
{
    const CGUIConnections filled = MakeFilled();
    CGUIConnections copy;
    copy.CopyFrom(&filled);
    EXPECT_EQ(filled.GetProductInfo(), copy.GetProductInfo());
    EXPECT_EQ(filled.GetPackageInfo(), copy.GetPackageInfo());
    EXPECT_EQ(filled.GetProcessInfo(), copy.GetProcessInfo());
    EXPECT_STREQ("AU", copy.GetFormatName());
    // The texts are equal but the addresses must differ: the copy holds its own characters and
    // does not point into the source.
    EXPECT_NE(filled.GetFormatName(), copy.GetFormatName());
    EXPECT_EQ(filled.GetConnectedInputsCount(), copy.GetConnectedInputsCount());
    EXPECT_EQ(filled.GetProgramChangeChannel(), copy.GetProgramChangeChannel());
    EXPECT_EQ(filled.GetInputParams(), copy.GetInputParams());
    EXPECT_EQ(filled.GetOutputCurves(), copy.GetOutputCurves());
    EXPECT_EQ(filled.GetMIDIController(), copy.GetMIDIController());
    EXPECT_EQ(filled.GetSampleRate(), copy.GetSampleRate());
    EXPECT_EQ(filled.GetGUIIdleCommand(), copy.GetGUIIdleCommand());
    EXPECT_TRUE(copy.GetOptions().programChangeOnGUIThread);
    EXPECT_EQ(5, copy.GetOptions().historyMaxCount);

    // A null source is a valid argument that puts back the state of a new record, so
    // historyMaxCount goes from 5 to 128.
    copy.CopyFrom(nullptr);
    EXPECT_EQ(nullptr, copy.GetProductInfo());
    EXPECT_EQ(nullptr, copy.GetInputParams());
    EXPECT_EQ(nullptr, copy.GetGUIIdleCommand());
    EXPECT_STREQ("", copy.GetFormatName());
    EXPECT_EQ(128, copy.GetOptions().historyMaxCount);
    EXPECT_FALSE(copy.GetOptions().programChangeOnGUIThread);

    copy.CopyFrom(&copy);
    EXPECT_STREQ("", copy.GetFormatName());
}

TEST(GUIConnectionsTest, TheEditorKeepsItsCopyUntilDisconnected)
{
    std::atomic<int> destroyed{0};
    {
        TestSupport::CTestPluginGUI gui(&destroyed);
        {
            // The record dies at the end of this inner scope, so the checks after it can pass only
            // if the editor holds a copy.
            const CGUIConnections filled = MakeFilled();
            gui.Connect(&filled);
        }
        EXPECT_TRUE(gui.connected);
        EXPECT_STREQ("AU", gui.record.GetFormatName());
        EXPECT_TRUE(gui.record.GetOptions().programChangeOnGUIThread);
        gui.Connect(nullptr);
        EXPECT_FALSE(gui.connected);
        EXPECT_EQ(nullptr, gui.record.GetGUIIdleCommand());
        // Runs after the disconnect and must add no entry to the calls compared below.
        gui.RunIdle();
        const std::vector<std::string> expected = {"Connect", "Disconnect"};
        EXPECT_EQ(expected, gui.calls);
    }
    // Read once the editor's scope has closed. The counter is declared outside that scope because
    // the editor was given its address.
    EXPECT_EQ(1, destroyed.load());
}

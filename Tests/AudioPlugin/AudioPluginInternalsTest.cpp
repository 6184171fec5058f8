/*
 * Drives the plug-in internals through whole instances: a case describes a DSP with a filter
 * shape, builds an instance around it, then reads back parameter lists, value factories, locks,
 * MIDI settings or the connections record. What the constructor decides can be read at once, while
 * the record must be read after Connect. Disconnect deletes the DSP, and destroying the internals
 * deletes the GUI object. Global default settings live outside the internals and reach them as a
 * reference, so internals built over the same settings see the same changes. Cases about threads
 * compare the process's thread ids taken before, during and after an instance's life.
 */
#include "MIDIEventTestSupport.h"
#include "PluginInternalsTestSupport.h"
#include "Support/LockHolder.h"
#include "Support/ThreadIds.h"

#include "Vantry/Audio/MIDI/CMIDIEvent.h"
#include "Vantry/Audio/Plugin/IPresetsManager.h"
#include "Vantry/DataModel/Objects/ParamType.h"
#include "Vantry/Serialization/CMemDataObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

using namespace PluginInternalsTest;
using TestSupport::STestFilterShape;
using Vantry::Audio::MIDI::CMIDIEvent;

using MIDIEventTest::Event;

namespace {

// The threads before a test: a first thread started and joined lets runtimes that add helper
// threads of their own (a sanitizer's background thread) do so before the ids are taken.
std::set<int> ThreadIdsAtRest()
{
    // Joined at once, so only a helper thread of the runtime can remain from it. Such a thread
    // then counts as present before the test and not as made by it.
    std::thread([] {}).join();
    return TestSupport::ThreadIds();
}

// The value of a curve factory at 0; the copy the factory hands out is the caller's.
template <class TFactory>
double CurveValue(const TFactory& factory)
{
    const Vantry::Math::IFunction& curve = factory.GetValue();
    // Read before the delete, as the reference dangles afterwards.
    const double value = curve.GetValue(0.0);
    delete &curve;
    return value;
}

} // namespace

// The expected count is the DSP's own count plus one. With dspParams 3 the list is Bypass, in0,
// in1, in2, which makes 4, and index i holds the parameter named in(i-1).
TEST(AudioPluginInternalsTest, InputParamsAreBypassThenTheDSPs)
{
    struct SCase
    {
        int dspParams;
        int expected;
    };
    // The first case is a DSP without inputs: the bypass must still be there, and the loop over
    // names below then has nothing to do.
    for (const SCase& c : {SCase{0, 1}, SCase{3, 4}})
    {
        SCOPED_TRACE(c.dspParams);
        STestFilterShape shape;
        shape.params = c.dspParams;
        // The same in both cases, so the output counts of 2 below show that the bypass is added to
        // the inputs alone.
        shape.outputParams = 2;
        SInstance instance(shape);
        CTestInternals& internals = *instance.pInternals;
        // Must stop the test on a wrong count, because the lines below index the list up to the
        // expected count.
        ASSERT_EQ(c.expected, internals.GetInputParamInfos().GetCount());
        const auto& bypass = internals.GetInputParamInfos().GetAt(0);
        EXPECT_STREQ("Bypass", bypass.GetName());
        EXPECT_EQ(static_cast<unsigned>(Vantry::DataModel::Objects::eParamTypeBoolean), bypass.GetType());
        EXPECT_EQ(0.0, bypass.GetMin());
        EXPECT_EQ(1.0, bypass.GetMax());
        EXPECT_EQ(0.0, bypass.GetDefault());
        for (int i = 1; i < c.expected; ++i)
            EXPECT_STREQ(("in" + std::to_string(i - 1)).c_str(), internals.GetInputParamInfos().GetAt(i).GetName());
        // The CC settings and the gesture countdowns have one entry for each input parameter, with
        // the bypass included. Code that indexes them with a DSP parameter's number is therefore
        // off by one.
        EXPECT_EQ(c.expected, internals.GetMIDIController().GetInputCCSettings().GetCount());
        EXPECT_EQ(2, internals.GetMIDIController().GetOutputCCSettings().GetCount());
        EXPECT_EQ(2, internals.GetOutputParamInfos().GetCount());
        EXPECT_EQ(c.expected, static_cast<int>(internals.GetMIDIControl().GetGestureCountdowns().size()));
    }
}

// Two locks are told apart here. The inputs share the parameter lock and the output curves the
// hand-over lock. The address checks show which lock a factory hands out, and the two blocks with
// a lock holder show what that means for a thread that wants in.
TEST(AudioPluginInternalsTest, FactoriesShareTheParameterAndHandOverLocks)
{
    STestFilterShape shape;
    shape.curves = 2;
    shape.strings = 1;
    shape.surfaces = 1;
    shape.customProperties = 1;
    shape.outputCurves = 2;
    shape.privateOutputs = 2;
    SInstance instance(shape);
    CTestInternals& internals = *instance.pInternals;
    ASSERT_EQ(2, internals.GetInputCurves().GetCount());
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(&internals.GetParameterLock(), internals.GetInputCurves().GetFactory(i).GetSharedLock());
        EXPECT_EQ(&internals.GetHandOverLock(), internals.GetOutputCurves().GetFactory(i).GetSharedLock());
        EXPECT_STREQ(("curve" + std::to_string(i)).c_str(), internals.GetInputCurves().GetAt(i).GetInfo().GetName());
        // Each input starts at its description's default.
        EXPECT_EQ(2.0 + i, CurveValue(internals.GetInputCurves().GetAt(i)));
    }
    {
        // While another thread holds the parameter lock, a writer of an input would wait and a
        // reader of an output would not; the other way round for the hand-over lock.
        TestSupport::CLockHolder held(internals.GetParameterLock());
        // The holder is another thread, so TryLock fails even if the lock lets its owner enter
        // again.
        EXPECT_FALSE(internals.GetInputCurves().GetFactory(0).GetSharedLock()->TryLock());
        // Must stop the test on failure, since the Unlock below is valid only after this call has
        // taken the lock.
        ASSERT_TRUE(internals.GetOutputCurves().GetFactory(0).GetSharedLock()->TryLock());
        internals.GetOutputCurves().GetFactory(0).GetSharedLock()->Unlock();
    }
    {
        TestSupport::CLockHolder held(internals.GetHandOverLock());
        EXPECT_FALSE(internals.GetOutputCurves().GetFactory(1).GetSharedLock()->TryLock());
        ASSERT_TRUE(internals.GetInputCurves().GetFactory(1).GetSharedLock()->TryLock());
        internals.GetInputCurves().GetFactory(1).GetSharedLock()->Unlock();
    }
    // Strings, surfaces and custom properties use the same lock as the input curves, so a holder
    // of it keeps out writers of these four kinds at once.
    EXPECT_EQ(&internals.GetParameterLock(), internals.GetInputStrings().GetFactory(0).GetSharedLock());
    EXPECT_EQ(&internals.GetParameterLock(), internals.GetInputSurfaces().GetFactory(0).GetSharedLock());
    EXPECT_EQ(&internals.GetParameterLock(), internals.GetInputCustomProperties().GetFactory(0).GetSharedLock());
    // An output factory refers to the DSP's own output object.
    instance.Filter().GetOutputCurve(1).SetValue(7.0);
    // The 7.0 was set on the DSP's object 1 and is read through factory 1 with no transfer in
    // between, so the factory cannot hold a copy made at construction.
    EXPECT_EQ(7.0, CurveValue(internals.GetOutputCurves().GetAt(1)));
    // Private outputs copy their descriptions and start at the default.
    ASSERT_EQ(2, internals.GetPrivateOutputParams().GetCount());
    EXPECT_STREQ("private1", internals.GetPrivateOutputParams().GetAt(1).GetInfo().GetName());
    EXPECT_EQ(3.0, internals.GetPrivateOutputParams().GetAt(1).GetValue());
    // The shape has no internal state, and without it no DSP lock is used. The next test covers
    // the other case.
    EXPECT_FALSE(internals.UsesDSPLock());
}

TEST(AudioPluginInternalsTest, ConstructionSettings)
{
    STestFilterShape shape;
    // This flag alone turns UsesDSPLock to true below; with the shape's default it is false.
    shape.internalState = true;
    shape.inputs = 1;
    shape.outputs = 3;
    CAudioPluginOptions options;
    options.historyMaxCount = 7;
    SInstance instance(shape, options);
    CTestInternals& internals = *instance.pInternals;
    EXPECT_TRUE(internals.UsesDSPLock());
    EXPECT_EQ(7, internals.GetHistoryManager().GetMaximumCount());
    // No factory preset named "Default": the mode decided at construction is 0.
    EXPECT_EQ(0, internals.GetDefaultPresetMode());
    // The bus and connection counts are read from the record, so Connect has to come first. The
    // shape's 1 input and 3 outputs differ, so a swap of the two would show.
    instance.Connect();
    const CGUIConnections& record = internals.GetConnections();
    EXPECT_EQ(1, record.GetConnectedInputsCount()->GetValue());
    EXPECT_EQ(3, record.GetConnectedOutputsCount()->GetValue());
    EXPECT_EQ(0, record.GetInputBussesCount()->GetValue());
}

// Entries are mostly compared by address: an equal address shows that the record refers to the
// internals' own object, a different one that it holds a copy. One instance gets no product or
// package info from its setup, the other gets both.
TEST(AudioPluginInternalsTest, ConnectionsRecordEntries)
{
    Vantry::Audio::DSP::CFilterProductInfo product("Maker", "Product");
    Vantry::Audio::DSP::CPackageInfo package("Maker", "Package");
    // Longer than the limit, so that 300 characters must come out as the first 255.
    const std::string longName(300, 'x');
    SInstance instance({}, {}, longName.c_str());
    // The setup gets pointers to two locals. They are declared before the instance, so they are
    // destroyed after it.
    SInstance withInfos({}, {}, "AU", true, [&](CAudioPluginSetup& setup) {
        setup.productInfo = &product;
        setup.packageInfo = &package;
    });
    withInfos.Connect();
    instance.Connect();

    CTestInternals& internals = *instance.pInternals;
    const CGUIConnections& record = internals.GetConnections();
    // 0-3: the DSP's product info without a copy; the package only when given; the format
    // name cut to 255 characters.
    EXPECT_EQ(&instance.Filter().GetProductInfo(), record.GetProductInfo());
    EXPECT_EQ(nullptr, record.GetPackageInfo());
    EXPECT_EQ(&instance.Filter().GetProcessInfo(), record.GetProcessInfo());
    EXPECT_EQ(std::string(255, 'x'), record.GetFormatName());
    const CGUIConnections& infosRecord = withInfos.pInternals->GetConnections();
    EXPECT_STREQ("Product", infosRecord.GetProductInfo()->GetName());
    // Same name but another address: product info given in the setup is copied, whereas the DSP's
    // own info above is passed on as it is.
    EXPECT_NE(static_cast<const void*>(&product), infosRecord.GetProductInfo());
    EXPECT_STREQ("Package", infosRecord.GetPackageInfo()->GetName());
    EXPECT_STREQ("AU", infosRecord.GetFormatName());
    // 8-22.
    EXPECT_EQ(&instance.inputs, record.GetInputParams());
    EXPECT_EQ(&internals.GetInputStrings(), record.GetInputStrings());
    EXPECT_EQ(&internals.GetInputCurves(), record.GetInputCurves());
    EXPECT_EQ(&internals.GetInputSurfaces(), record.GetInputSurfaces());
    EXPECT_EQ(&internals.GetInputCustomProperties(), record.GetInputCustomProperties());
    EXPECT_EQ(&instance.outputs, record.GetOutputParams());
    EXPECT_EQ(&internals.GetPrivateOutputParams(), record.GetPrivateOutputParams());
    EXPECT_EQ(&internals.GetOutputCurves(), record.GetOutputCurves());
    EXPECT_NE(nullptr, record.GetOutputStrings());
    EXPECT_NE(nullptr, record.GetOutputSurfaces());
    EXPECT_NE(nullptr, record.GetOutputCustomProperties());
    EXPECT_EQ(&internals.GetPluginModel(), record.GetPluginModel());
    // The cast selects the ISerializable base, whose address may differ from that of the whole
    // object.
    EXPECT_EQ(static_cast<Vantry::Serialization::ISerializable*>(&internals), record.GetSerializableInternals());
    EXPECT_EQ(&internals.GetHistoryManager(), record.GetHistoryManager());
    EXPECT_EQ(&internals.GetMIDIController(), record.GetMIDIController());
    // 23-31.
    EXPECT_EQ(&instance.settings.GetDefaultSettings(), record.GetDefaultSettings());
    EXPECT_EQ(&internals.GetInputCCFollowsGlobal(), record.GetInputCCFollowsGlobal());
    EXPECT_EQ(&internals.GetOutputCCFollowsGlobal(), record.GetOutputCCFollowsGlobal());
    EXPECT_EQ(&internals.GetProgramChangeChannel(), record.GetProgramChangeChannel());
    EXPECT_EQ(&instance.settings.GetFilePaths(), record.GetFilePaths());
    EXPECT_NE(nullptr, record.GetSampleRate());
    using CDoubleValue = Vantry::Core::TValue<double, Vantry::System::CMTEventProvider>;
    // The sample rate entry exists from Connect on but holds no value until one is given, so a
    // reader has to ask IsSet first.
    EXPECT_FALSE(dynamic_cast<CDoubleValue*>(record.GetSampleRate())->IsSet());
    EXPECT_NE(nullptr, record.GetMaxBlockSize());
    EXPECT_EQ(internals.GetOptions().guiOption5, record.GetOptions().guiOption5);
    // 27, 32-34: the presets manager, no idle command without a GUI-thread option, the
    // custom-property init factory, and no custom-property factory without an internal state.
    EXPECT_EQ(static_cast<IPresetsManager*>(&internals), record.GetPresetsManager());
    EXPECT_EQ(nullptr, record.GetGUIIdleCommand());
    EXPECT_EQ(&internals.GetCustomPropInitFactory(), record.GetCustomPropInitFactory());
    EXPECT_EQ(nullptr, record.GetCustomPropertyFactory());
    // Only internalState is set and the other fields keep their defaults. With it the internals
    // themselves become the custom-property factory in the entry that was null above.
    SInstance stateful({.internalState = true});
    stateful.Connect();
    EXPECT_EQ(static_cast<ICustomPropertyFactory*>(stateful.pInternals.get()),
        stateful.pInternals->GetConnections().GetCustomPropertyFactory());
    // The model and the GUI object hold copies of the record.
    EXPECT_EQ(record.GetMIDIController(), internals.GetPluginModel().GetConnections().GetMIDIController());
    ASSERT_NE(nullptr, instance.pGUI);
    EXPECT_TRUE(instance.pGUI->connected);
    EXPECT_EQ(record.GetInputCurves(), instance.pGUI->record.GetInputCurves());
}

// Built directly, with no DSP, no GUI object and no infos, and connected with four nulls. The
// record must still give a product info that is not null, so its readers can ask for a name
// without a check; the name is empty and the category 13. The bypass is the single input left.
TEST(AudioPluginInternalsTest, EmptyProductInfoWithoutDSPOrCopy)
{
    CStaticSettings settings(nullptr);
    CAudioPluginSetup setup;
    CTestInternals internals(setup, "AU", settings);
    internals.Connect(nullptr, nullptr, nullptr, nullptr);
    const auto* pProduct = internals.GetConnections().GetProductInfo();
    ASSERT_NE(nullptr, pProduct);
    EXPECT_STREQ("", pProduct->GetName());
    EXPECT_EQ(13, pProduct->GetCategory());
    EXPECT_EQ(1, internals.GetInputParamInfos().GetCount());
    Vantry::Audio::MIDI::CMIDIEvent event;
    // Without a DSP there is no output 0 to take a value from, so no message is made.
    EXPECT_FALSE(internals.MakeOutputCCMessage(0, event));
}

// Either option asks for work on the GUI thread and so brings the idle command. The timer for
// program changes exists unless these go to the GUI thread. The three rows give: timer only, timer
// and command, command only.
TEST(AudioPluginInternalsTest, IdleCommandOnlyWithAGUIThreadOption)
{
    struct SCase
    {
        bool customProperties;
        bool programChange;
        bool idle;
    };
    for (const SCase& c : {SCase{false, false, false}, SCase{true, false, true}, SCase{false, true, true}})
    {
        CAudioPluginOptions options;
        options.customPropertiesOnGUIThread = c.customProperties;
        options.programChangeOnGUIThread = c.programChange;
        SInstance instance({}, options);
        instance.Connect();
        EXPECT_EQ(c.idle, instance.pInternals->GetConnections().GetGUIIdleCommand() != nullptr);
        EXPECT_EQ(!c.programChange, instance.pInternals->HasProgramChangeTimer());
        EXPECT_EQ(c.programChange, instance.pInternals->GetConnections().GetOptions().programChangeOnGUIThread);
    }
}

TEST(AudioPluginInternalsTest, GUIObjectConnectedThenDisconnectedAndDeleted)
{
    SInstance instance;
    instance.Connect();
    instance.pInternals->Disconnect();
    // Comparing the whole list shows the order and also that neither call came twice.
    EXPECT_EQ((std::vector<std::string>{"Connect", "Disconnect"}), instance.pGUI->calls);
    EXPECT_FALSE(instance.pGUI->connected);
    // The GUI object's copy of the record is emptied too, so it keeps no pointer to a controller
    // that goes away with the internals.
    EXPECT_EQ(nullptr, instance.pGUI->record.GetMIDIController());
    // Disconnect deletes the DSP; destruction the GUI object.
    EXPECT_EQ(1, instance.log.destroyed.load());
    EXPECT_EQ(nullptr, instance.pInternals->GetDSP());
    EXPECT_EQ(0, instance.guiDestroyed.load());
    instance.pInternals.reset();
    EXPECT_EQ(1, instance.guiDestroyed.load());
    // Still 1: the destructor must not delete the DSP again after Disconnect did.
    EXPECT_EQ(1, instance.log.destroyed.load());
}

TEST(AudioPluginInternalsTest, NoGUIObjectIsTolerated)
{
    // The last argument leaves the GUI object out, so Connect and Disconnect have none to call.
    SInstance instance({}, {}, "AU", false);
    instance.Connect();
    instance.pInternals->Disconnect();
    EXPECT_TRUE(instance.pInternals->IsDisconnected());
}

// Two unusual lifetimes. A second Disconnect must change nothing, and an instance that was never
// connected must still end the threads it made when it is destroyed.
TEST(AudioPluginInternalsTest, DisconnectTwiceAndNeverConnected)
{
    const std::set<int> before = ThreadIdsAtRest();
    std::set<int> made;
    {
        SInstance connected;
        connected.Connect();
        // The loop and the timer are checked on both sides of Disconnect, because both could
        // otherwise run work after the DSP is gone.
        EXPECT_TRUE(connected.pInternals->GetInstanceLoop().IsRunning());
        connected.pInternals->Disconnect();
        EXPECT_FALSE(connected.pInternals->GetInstanceLoop().IsRunning());
        EXPECT_FALSE(connected.pInternals->HasProgramChangeTimer());
        connected.pInternals->Disconnect();
        EXPECT_EQ(1, connected.log.destroyed.load());

        SInstance neverConnected;
        // Taken while the instance still exists. After the block the set would be empty, and the
        // last check would then hold without proving anything.
        made = TestSupport::ThreadsBesides(before);
        EXPECT_FALSE(made.empty());
    }
    EXPECT_TRUE(TestSupport::ThreadsAliveAfterJoins(made).empty());
}

// There are no model documents to write or read. Both directions must still report success, so
// that a plug-in without documents does not fail to save or restore.
TEST(AudioPluginInternalsTest, StateWithoutDocumentSucceeds)
{
    SInstance instance;
    instance.Connect();
    Vantry::Serialization::ISerializable& state = *instance.pInternals;
    Vantry::Serialization::CMemDataObject data;
    EXPECT_TRUE(state.Serialize(data));
    EXPECT_TRUE(state.DeSerialize(data));
}

TEST(AudioPluginInternalsTest, ReceptionUsesTheProgramChangeChannelAndTheDSPOutputs)
{
    STestFilterShape shape;
    shape.outputParams = 1;
    SInstance instance(shape);
    instance.Connect();
    CTestInternals& internals = *instance.pInternals;
    SMIDICCMessage out;
    internals.GetProgramChangeChannel().SetValue(-1);
    internals.ReceiveMIDIEvent(Event(0xC4, 3), out);
    EXPECT_FALSE(internals.GetMIDIControl().IsProgramPending());
    // In the status byte 0xC4 the high half marks a program change and the low half is the channel
    // counted from 0. Its 4 is channel 5 in this setting, which counts from 1, while the -1 above
    // let no program change through.
    internals.GetProgramChangeChannel().SetValue(5);
    internals.ReceiveMIDIEvent(Event(0xC4, 3), out);
    EXPECT_TRUE(internals.GetMIDIControl().IsProgramPending());
    EXPECT_TRUE(internals.ReceiveMIDIEvent(Event(0xB0, 7, 100), out));
    EXPECT_EQ(7, out.number);

    IMIDICCSetting& setting = internals.GetMIDIController().GetOutputCCSettings().GetAt(0);
    // An output setting has to be enabled before it gives messages. The range from 0 to 1 maps the
    // output value 1.0 to 127, the largest value a controller message can carry.
    setting.SetMIDIEnabled(true);
    setting.SetMin(0.0);
    setting.SetMax(1.0);
    instance.Filter().GetOutputValues().SetValue(0, 1.0);
    CMIDIEvent event = Event(0xB0, 0, 0);
    ASSERT_TRUE(internals.MakeOutputCCMessage(0, event));
    EXPECT_EQ(127, event.GetBytes()[2]);
    // The value has not changed since the message above, so no second one is made. The next line
    // asks for output 1, which is past the only output.
    EXPECT_FALSE(internals.MakeOutputCCMessage(0, event));
    EXPECT_FALSE(internals.MakeOutputCCMessage(1, event));
}

TEST(AudioPluginInternalsTest, ProgramLoadSelectsThePresetOfTheBank)
{
    struct SCase
    {
        int bank;
        int program;
        // The path, then "@" and the index, as the loader records them; null stands for no load at
        // all. In bank 0, program 2 is the last of the three presets and program 3 is just past
        // the end.
        const char* expected;
    };
    // Factory F0..F2 (0-2); the user banks come from the (empty) user presets folder.
    for (const SCase& c : {SCase{0, 0, "/p/F0.preset@0"}, SCase{0, 2, "/p/F2.preset@2"}, SCase{0, 3, nullptr},
             SCase{1, 0, nullptr}, SCase{-1, 0, nullptr}, SCase{0, -1, nullptr}})
    {
        SCOPED_TRACE(std::to_string(c.bank) + "/" + std::to_string(c.program));
        // A new instance and a new loader for each case, so a load recorded earlier cannot be
        // taken for this one's.
        SInstance instance;
        CRecordingLoader loader;
        instance.pInternals->FillPresets(loader, 3);
        instance.pInternals->LoadProgram(c.bank, c.program);
        if (c.expected == nullptr)
            EXPECT_TRUE(loader.loads.empty());
        else
            EXPECT_EQ(std::vector<std::string>{c.expected}, loader.loads);
    }
}

TEST(AudioPluginInternalsTest, FolderTreesCopyWhole)
{
    Vantry::Containers::Folder<int, int> root("Factory Presets");
    root.GetItemVector().SetSize(2, false);
    root.GetItemVector()[0] = 4;
    root.GetSubFolderVector().SetSize(1, false);
    root.GetSubFolderVector()[0].SetName("Sub");
    root.GetSubFolderVector()[0].GetItemVector().SetSize(1, false);
    root.GetSubFolderVector()[0].GetItemVector()[0] = 9;
    Vantry::Containers::Folder<int, int> copy(root);
    // Changed after the copy was made. The copy must still say "Sub", which it would not if the
    // two trees shared their subfolders.
    root.GetSubFolderVector()[0].SetName("Changed");
    const Vantry::Containers::IFolder<int>& tree = copy;
    EXPECT_STREQ("Factory Presets", tree.GetName());
    ASSERT_EQ(2, tree.GetItems().GetCount());
    EXPECT_EQ(4, tree.GetItems().GetAt(0));
    ASSERT_EQ(1, tree.GetSubFolders().GetCount());
    EXPECT_STREQ("Sub", tree.GetSubFolders().GetAt(0).GetName());
    EXPECT_EQ(9, tree.GetSubFolders().GetAt(0).GetItems().GetAt(0));
    // Clear removes the content but keeps the folder's own name. The variable tree refers to the
    // copy, so it shows the cleared state.
    copy.Clear();
    EXPECT_EQ(0, tree.GetSubFolders().GetCount());
    EXPECT_STREQ("Factory Presets", tree.GetName());
}

// Changes one CC setting in the global defaults and looks whether the instance's controller takes
// it over. That happens only when the follow flag of the same side, inputs or outputs, is set.
TEST(AudioPluginInternalsTest, ControllerSettingsFollowTheGlobalSettingsWhileAsked)
{
    struct SCase
    {
        bool inputs;
        bool follows;
    };
    for (const SCase& c : {SCase{true, true}, SCase{true, false}, SCase{false, true}, SCase{false, false}})
    {
        SCOPED_TRACE(std::to_string(c.inputs) + std::to_string(c.follows));
        STestFilterShape shape;
        shape.params = 2;
        shape.outputParams = 2;
        SInstance instance(shape);
        CTestInternals& internals = *instance.pInternals;
        CAudioPluginDefaultSettings& defaults = instance.settings.GetDefaultSettings();
        (c.inputs ? internals.GetInputCCFollowsGlobal() : internals.GetOutputCCFollowsGlobal()).SetValue(c.follows);
        // Filled from the defaults, changed at index 1 and handed back whole through the Set call
        // of the same side. That call is what passes the change on.
        CMIDICCSettings settings;
        if (c.inputs)
            defaults.GetInputCCSettings(settings);
        else
            defaults.GetOutputCCSettings(settings);
        // The inputs have one entry more than the two DSP parameters because of the bypass; the
        // outputs have just their two.
        ASSERT_EQ(c.inputs ? 3 : 2, settings.GetCount());
        CMIDIController& controller = internals.GetMIDIController();
        auto& changed = c.inputs ? controller.GetInputCCSettings() : controller.GetOutputCCSettings();
        auto& other = c.inputs ? controller.GetOutputCCSettings() : controller.GetInputCCSettings();
        const int before = changed.GetAt(1).GetNumber();
        const int otherBefore = other.GetAt(1).GetNumber();
        // With 42 already in place, a followed change could not be told from an ignored one.
        ASSERT_NE(42, before);
        settings[1].SetNumber(42);
        if (c.inputs)
            defaults.SetInputCCSettings(settings);
        else
            defaults.SetOutputCCSettings(settings);
        EXPECT_EQ(c.follows ? 42 : before, changed.GetAt(1).GetNumber());
        // The other side keeps its settings.
        EXPECT_EQ(otherBefore, other.GetAt(1).GetNumber());
    }
}

// The shape gives the DSP a clock of its own beside that of the internals. The first rate, 30,
// comes from the setup and later rates from the default settings, and both clocks must agree each
// time.
TEST(AudioPluginInternalsTest, RefreshRateReachesBothOutputClocks)
{
    STestFilterShape shape;
    shape.ownClock = true;
    SInstance instance(shape, {}, "AU", true, [](CAudioPluginSetup& setup) { setup.defaultOutputRefreshRate = 30.0; });
    CTestInternals& internals = *instance.pInternals;
    EXPECT_EQ(30.0, internals.GetOutputClock().GetRefreshRate());
    EXPECT_EQ(30.0, instance.Filter().GetOwnClock().GetRefreshRate());
    ASSERT_TRUE(instance.settings.GetDefaultSettings().SetOutputRefreshRate(25.0));
    EXPECT_EQ(25.0, internals.GetOutputClock().GetRefreshRate());
    EXPECT_EQ(25.0, instance.Filter().GetOwnClock().GetRefreshRate());
    // After Disconnect the DSP is gone; the internals' own clock still follows.
    internals.Disconnect();
    // The settings still notify the internals after Disconnect, and the handler has to leave out
    // the DSP's clock, which went with the DSP.
    ASSERT_TRUE(instance.settings.GetDefaultSettings().SetOutputRefreshRate(10.0));
    EXPECT_EQ(10.0, internals.GetOutputClock().GetRefreshRate());
}

// The stored channel is read when internals are built. The format "SelfBuiltin" leaves it out and
// stays at -1. The whole name has to match, so "SelfBuiltinX" gets the stored 3 like "AU".
TEST(AudioPluginInternalsTest, ProgramChangeChannelFromTheGlobalSettingsUnlessSelfBuiltin)
{
    SInstance first;
    EXPECT_EQ(-1, first.pInternals->GetProgramChangeChannel().GetValue());
    ASSERT_TRUE(first.settings.GetDefaultSettings().SetProgramChangeChannel(3));
    struct SCase
    {
        const char* format;
        int channel;
    };
    for (const SCase& c : {SCase{"AU", 3}, SCase{"SelfBuiltin", -1}, SCase{"SelfBuiltinX", 3}})
    {
        CAudioPluginSetup setup;
        setup.dsp = new TestSupport::CTestPluginFilter();
        // Uses the settings of the first instance, where the 3 is already stored. No Connect
        // follows, as the constructor alone decides the channel.
        CTestInternals internals(setup, c.format, first.settings);
        EXPECT_EQ(c.channel, internals.GetProgramChangeChannel().GetValue()) << c.format;
    }
}

// One thread keeps changing the global refresh rate while the main thread deletes the DSP whose
// clock receives the changes. Waiting for 50 changes before Disconnect and 50 after it makes sure
// that the changer is active on both sides.
TEST(AudioPluginInternalsTest, RefreshRateChangesWhileTheDSPIsDeleted)
{
    STestFilterShape shape;
    shape.ownClock = true;
    SInstance instance(shape);
    CAudioPluginDefaultSettings& defaults = instance.settings.GetDefaultSettings();
    std::atomic<bool> stop{false};
    std::atomic<int> changes{0};
    std::thread changer([&] {
        while (!stop.load())
        {
            // Alternates between 10 and 20, so that one call after another really changes the
            // rate.
            defaults.SetOutputRefreshRate(changes.load() % 2 == 0 ? 10.0 : 20.0);
            ++changes;
        }
    });
    while (changes.load() < 50)
        std::this_thread::yield();
    instance.pInternals->Disconnect();
    // Read after Disconnect has returned, so the next 50 changes meet internals without a DSP.
    const int atDisconnect = changes.load();
    while (changes.load() < atDisconnect + 50)
        std::this_thread::yield();
    // The changer uses locals by reference, so it has to be stopped and joined before they go.
    stop = true;
    changer.join();
    EXPECT_EQ(nullptr, instance.pInternals->GetDSP());
}

// The model thread is shared by the process and kept by its holders: it survives the first
// instance and ends with the second. Peek looks at it without taking hold, so looking does not
// keep it alive.
TEST(AudioPluginInternalsTest, ModelThreadLivesWhileAnInstanceHoldsIt)
{
    const std::set<int> before = ThreadIdsAtRest();
    auto first = std::make_unique<SInstance>();
    auto second = std::make_unique<SInstance>();
    first->Connect();
    second->Connect();
    const std::set<int> made = TestSupport::ThreadsBesides(before);
    EXPECT_FALSE(made.empty());
    // More than a check: asking a model whether it is enabled makes it take hold of the model
    // thread that Peek is expected to find.
    EXPECT_TRUE(first->pInternals->GetPluginModel().IsEnabled());
    EXPECT_TRUE(second->pInternals->GetPluginModel().IsEnabled());
    auto* pThread = CModelThreadHolder::Peek();
    ASSERT_NE(nullptr, pThread);
    first.reset();
    EXPECT_EQ(pThread, CModelThreadHolder::Peek());
    second.reset();
    EXPECT_EQ(nullptr, CModelThreadHolder::Peek());
    EXPECT_TRUE(TestSupport::ThreadsAliveAfterJoins(made).empty());
    SInstance later;
    // The thread can be made anew after its last holder let it go.
    later.pInternals->GetPluginModel().SetEnabled(true);
    EXPECT_NE(nullptr, CModelThreadHolder::Peek());
}

// These internals take no settings argument. Both instances must therefore refer to the same
// process-wide object, which the test fetches to compare addresses.
TEST(AudioPluginInternalsTest, FinalInternalsShareTheProcessStaticSettings)
{
    CAudioPluginSetup setup;
    setup.dsp = new TestSupport::CTestPluginFilter();
    CAudioPluginInternals first(setup, "AU");
    // The setup is used again but needs a new DSP: each internals deletes its own, and one shared
    // between them would be deleted twice.
    setup.dsp = new TestSupport::CTestPluginFilter();
    CAudioPluginInternals second(setup, "AU");
    first.Connect(nullptr, nullptr, nullptr, nullptr);
    second.Connect(nullptr, nullptr, nullptr, nullptr);
    IStaticSettings& process = CStaticSettings::GetInstance(nullptr);
    EXPECT_EQ(&process.GetDefaultSettings(), first.GetConnections().GetDefaultSettings());
    EXPECT_EQ(&process.GetDefaultSettings(), second.GetConnections().GetDefaultSettings());
    EXPECT_EQ(&process.GetFilePaths(), first.GetConnections().GetFilePaths());
}

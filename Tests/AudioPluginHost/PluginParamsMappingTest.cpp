/*
 * Checks how the parameters of a hosted plug-in are tied to a slot's controls through a table of
 * slot and parameter pairs, in which an entry's position is also the index of its control. A fake
 * plug-in supplies lockable logarithmic parameters, and the fixture holds the plug-in, the table
 * and the controls as properties that the mapping is linked to. Most tests touch a hosted
 * parameter on the test thread; its events are queued to a message loop thread, where the mapping
 * moves the controls or learns a new pair. A test therefore has to wait for that queue, through
 * OnModel, before it reads a result.
 */
#include "PluginHostTestSupport.h"
#include "Support/CommandTestSupport.h"
#include "Vantry/Audio/PluginHost/CParamsMappingTable.h"
#include "Vantry/Audio/PluginHost/CPluginParamsMapping.h"
#include "Vantry/DataModel/Objects/CCaptureCustomProperty.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/DataModel/Objects/CLogPositionMapper.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/CMTEventProvider.h"
#include "Vantry/System/CMessageLoopThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace MapObjects = Vantry::DataModel::Objects;
using ParamsMapTable = Vantry::Audio::PluginHost::CParamsMappingTable;
using ParamsMapEntry = ParamsMapTable::PluginParamIndex;
using ParamsMapComponent = Vantry::Audio::PluginHost::CPluginParamsMapping;
using ParamsMapHostedBase =
    Vantry::DataModel::TCaptureObject<MapObjects::IConstParamInfo, MapObjects::CParamInfo, Vantry::System::CMTEventProvider>;

// A hosted parameter as a format adapter gives it: thread-safe events, its value and capture
// state under a lock, logarithmic over [10, 1000].
struct SParamsMapLock
{
    // Mutable, so that the const getters can take the lock.
    mutable Vantry::System::CCriticalSection m_Lock;
};

// The lock sits in a base class listed first because ParamsMapHostedBase takes its address in its
// constructor. Bases are built in the order listed and before all members, so a lock held as a
// plain member would not exist yet.
class CParamsMapHostedParam : private SParamsMapLock, public ParamsMapHostedBase
{
public:
    explicit CParamsMapHostedParam(const std::string& name) : ParamsMapHostedBase(&m_Lock)
    {
        MapObjects::CParamInfo& info = GetDescription();
        info.SetName(name.c_str());
        info.SetType(2);
        info.SetMin(10.0);
        info.SetMax(1000.0);
        // On this scale 100 lies halfway between 10 and 1000, so it matches 50 on a control that
        // runs linearly from 0 to 100.
        info.SetPositionMapper(new MapObjects::CLogPositionMapper(2, 10.0, 1000.0), true);
        // Starts at the lower limit, which is position 0 on the scale.
        SetValueDirect(10.0);
    }
    // One thread may set the value while the model thread reads it, so the value is copied under
    // the lock and returned after the lock is released.
    double GetCurrentValue() const override
    {
        m_Lock.Lock();
        const double value = ParamsMapHostedBase::GetCurrentValue();
        m_Lock.Unlock();
        return value;
    }
    bool IsCapturing() const override
    {
        m_Lock.Lock();
        const bool capturing = ParamsMapHostedBase::IsCapturing();
        m_Lock.Unlock();
        return capturing;
    }
};

// Lists the hosted parameters for the processor. Indexes are not checked, so callers have to stay
// between 0 and GetCount() - 1.
class CParamsMapParams : public Vantry::Containers::IVector<MapObjects::ICaptureParam>
{
public:
    int GetCount() const override { return static_cast<int>(params.size()); }
    const MapObjects::ICaptureParam& GetAt(int index) const override { return *params[static_cast<size_t>(index)]; }
    MapObjects::ICaptureParam& GetAt(int index) override { return *params[static_cast<size_t>(index)]; }

    // Held by pointer so that a parameter keeps its address when the vector grows; references to
    // parameters stay usable.
    std::vector<std::unique_ptr<CParamsMapHostedParam>> params;
};

class CParamsMapProcessor : public PluginHostTest::CRecordingProcessor
{
public:
    CParamsMapProcessor() : CRecordingProcessor(2, 2) {}
    Vantry::Containers::IVector<MapObjects::ICaptureParam>& GetParams() override { return hosted; }

    CParamsMapParams hosted;
};

class CParamsMapPlugin : public PluginHostTest::Plugin::IAudioPlugin
{
public:
    // Names the parameters "P0", "P1" and so on, which is the text the tests expect in the control
    // names and in the message. With a count of zero the plug-in simply has no parameters.
    explicit CParamsMapPlugin(int paramsCount) : m_Info("Maker", "Mapped")
    {
        for (int i = 0; i < paramsCount; ++i)
            m_Processor.hosted.params.push_back(std::make_unique<CParamsMapHostedParam>("P" + std::to_string(i)));
    }
    // Reports success without touching the stream, so no parameter state is stored or restored.
    bool Serialize(Vantry::Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(Vantry::Serialization::IReadDataStream&) override { return true; }
    const PluginHostTest::DSP::IConstFilterProductInfo& GetProductInfo() const override { return m_Info; }
    PluginHostTest::Plugin::IAudioProcessor& GetProcessor() override { return m_Processor; }
    PluginHostTest::Plugin::IPluginEditor* GetEditor() override { return nullptr; }
    Vantry::Containers::IVector<PluginHostTest::Plugin::IPreset>& GetPresets() override { return m_Presets; }
    Vantry::System::IFileLoader& GetPresetFileLoader() override { return m_PresetFile; }
    Vantry::System::IFileSaver& GetPresetFileSaver() override { return m_PresetFile; }
    PluginHostTest::Plugin::IPresetsManager* GetPresetPathSync() override { return nullptr; }

    // Gives the concrete parameter, so a test can play the plug-in's part and begin, change and
    // end a gesture. The index is not checked.
    CParamsMapHostedParam& Param(int index) { return *m_Processor.hosted.params[static_cast<size_t>(index)]; }

private:
    CParamsMapProcessor m_Processor;
    PluginHostTest::DSP::CFilterProductInfo m_Info;
    PluginHostTest::TNoElements<PluginHostTest::Plugin::IPreset> m_Presets;
    PluginHostTest::CNoPresetFile m_PresetFile;
};

// Counts the runs of an event.
struct SParamsMapCounter
{
    // Listens from construction to destruction, so only events in that span are counted. The event
    // has to outlive the counter, which keeps a reference to it and removes its listener at the
    // end.
    explicit SParamsMapCounter(Vantry::Core::IEventProvider& event) : m_Event(event) { m_Event.AddListener(&command); }
    ~SParamsMapCounter() { m_Event.RemoveAllListeners(&command); }
    int Runs() const { return command.GetRuns(); }

    TestSupport::CFunctionCommand command;
    Vantry::Core::IEventProvider& m_Event;
};

// Writes each entry as {slot,parameter} in table order, for example "{1,0}{2,5}", so one string
// comparison covers content, order and length. An empty table gives an empty string.
std::string ParamsMapText(const std::vector<ParamsMapEntry>& entries)
{
    std::string text;
    for (const ParamsMapEntry& entry : entries)
        text += "{" + std::to_string(entry.pluginPropIndex) + "," + std::to_string(entry.paramIndex) + "}";
    return text;
}

class PluginParamsMappingTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // The mapping is destroyed on the thread it works on, behind the events already queued for
        // it. The empty call after it waits for anything queued in the meantime, before the
        // fixture's properties go.
        OnModel([this] { mapping.reset(); });
        OnModel([] {});
    }

    // Runs the function on the model thread behind every queued command and waits for it (a
    // synchronous Invoke would run ahead of them).
    void OnModel(std::function<void()> function)
    {
        // The command refers to locals of this call, which is sound because the wait keeps them
        // alive until the function has run. Calling this on the model thread itself would wait
        // forever, as the queue could not move on.
        std::promise<void> done;
        loop.InvokeAsync(new TestSupport::CFunctionCommand([&function, &done] {
                             function();
                             done.set_value();
                         }),
                         true);
        done.get_future().wait();
    }

    void LoadPlugin(int paramsCount)
    {
        // The tests go on driving the parameters through this pointer, so it has to stay the very
        // plug-in that the property holds.
        pPlugin = new CParamsMapPlugin(paramsCount);
        PluginHostTest::CTestPluginValue value;
        value.Attach(pPlugin);
        pluginProperty.SetValue(value);
    }

    // Replaces the whole table. Tests that need starting entries call this before Link, so that
    // the mapping finds them when it links.
    void SetTable(const std::vector<ParamsMapEntry>& entries)
    {
        ParamsMapTable table;
        table.GetEntries() = entries;
        mappingProperty.SetValue(table);
    }

    std::string TableText() const
    {
        // The query answers null when the property holds no such table. That gives "none", which
        // differs from the empty string of an empty table.
        const auto* pTable = static_cast<const ParamsMapTable*>(
            mappingProperty.GetValue().QueryConstInterface(Vantry::Audio::PluginHost::kTypeCParamsMappingTable.pId));
        return pTable != nullptr ? ParamsMapText(pTable->GetEntries()) : "none";
    }

    // Controls linear over [0, 100], named "Knob <j>", with name strings (default "-") and flags.
    ParamsMapComponent::SLinks MakeLinks(int slot, int controlsCount, bool withInvoker)
    {
        ParamsMapComponent::SLinks links;
        links.slotNumber = slot;
        links.pPluginProperty = &pluginProperty;
        links.pMappingProperty = &mappingProperty;
        // Each call appends to the fixture's lists, so controls[0] stays the first control of the
        // first call. The rule test links many times and does not read the controls by index.
        for (int j = 0; j < controlsCount; ++j)
        {
            auto control = std::make_unique<MapObjects::CCaptureParam>();
            control->GetDescription().SetName(("Knob " + std::to_string(j)).c_str());
            control->GetDescription().SetMax(100.0);
            auto name = std::make_unique<MapObjects::CCaptureString>("-");
            name->GetDescription().SetDefaultText("-");
            auto flag = std::make_unique<MapObjects::CCaptureParam>();
            flag->GetDescription().SetMax(1.0);
            // The links hold plain pointers and the fixture's vectors own the objects. Moving a
            // unique_ptr does not move its object, so the pointers stay good until the fixture
            // goes.
            links.controls.push_back(control.get());
            links.controlNames.push_back(name.get());
            links.controlFlags.push_back(flag.get());
            controls.push_back(std::move(control));
            names.push_back(std::move(name));
            flags.push_back(std::move(flag));
        }
        links.pMessageString = &message;
        // Without an invoker the tests call the mapping directly on their own thread and do not
        // wait for the loop.
        links.pInvoker = withInvoker ? &loop : nullptr;
        links.pHostCapture = &hostCapture;
        return links;
    }

    // Builds the links on the test thread but links on the model thread. OnModel waits, so names,
    // flags and mapped parameters can be checked as soon as this returns.
    void Link(int slot, int controlsCount, bool withInvoker = true)
    {
        const ParamsMapComponent::SLinks links = MakeLinks(slot, controlsCount, withInvoker);
        OnModel([this, links] { mapping->Link(links); });
    }

    // Declared first and so destroyed last: the loop outlives the properties and controls that its
    // commands may touch.
    Vantry::System::CMessageLoopThread loop;
    MapObjects::CCaptureCustomProperty pluginProperty;
    MapObjects::CCaptureCustomProperty mappingProperty;
    MapObjects::CCaptureString message;
    MapObjects::CCaptureParam hostCapture;
    std::vector<std::unique_ptr<MapObjects::CCaptureParam>> controls;
    std::vector<std::unique_ptr<MapObjects::CCaptureString>> names;
    std::vector<std::unique_ptr<MapObjects::CCaptureParam>> flags;
    // Not an owner, only a way to reach the plug-in held by pluginProperty; null until LoadPlugin.
    CParamsMapPlugin* pPlugin = nullptr;
    std::unique_ptr<ParamsMapComponent> mapping = std::make_unique<ParamsMapComponent>();
};

// One call of MapHostedParameter: the table before it, the parameter index, the expected answer
// and the whole table after it. An index of -1 asks to unassign the slot.
struct SParamsMapRuleCase
{
    const char* name;
    int slot;
    int controlsCount;
    std::vector<ParamsMapEntry> table;
    int index;
    bool result;
    std::vector<ParamsMapEntry> expected;
};

} // namespace

TEST_F(PluginParamsMappingTest, AssignmentRule)
{
    // An entry's position picks the control, so slots that share a table also share the positions.
    // With entries {1,0}{2,5}{1,1}, slot 2 can append at position 3 if it has four controls, but
    // with three controls every position is taken and the call fails. A free entry counts only if
    // its position is below the slot's control count, which is why the three free entries at
    // positions 3 to 5 do not help in the last case.
    const std::vector<SParamsMapRuleCase> cases = {
        {"first mapping appends", 1, 2, {}, 0, true, {{1, 0}}},
        {"same parameter twice unmaps", 1, 3, {{1, 2}}, 2, true, {{-1, -1}}},
        {"shared table appends for slot 2", 2, 4, {{1, 0}, {2, 5}, {1, 1}}, 3, true, {{1, 0}, {2, 5}, {1, 1}, {2, 3}}},
        {"shared table full with three controls", 2, 3, {{1, 0}, {2, 5}, {1, 1}}, 3, false, {{1, 0}, {2, 5}, {1, 1}}},
        {"other slot's -1 entry is reused", 2, 3, {{1, 0}, {1, -1}, {1, 1}}, 4, true, {{1, 0}, {2, 4}, {1, 1}}},
        {"-1 unassigns this slot only", 1, 3, {{1, 0}, {2, 5}, {1, 1}}, -1, true, {{-1, -1}, {2, 5}, {-1, -1}}},
        {"entries past this slot's controls are never taken", 1, 3,
         {{2, 0}, {2, 1}, {2, 2}, {-1, -1}, {-1, -1}, {-1, -1}}, 0, false,
         {{2, 0}, {2, 1}, {2, 2}, {-1, -1}, {-1, -1}, {-1, -1}}},
    };
    for (const SParamsMapRuleCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        mapping = std::make_unique<ParamsMapComponent>();
        SetTable(c.table);
        // No plug-in is loaded and no invoker is given, so the table rule runs alone and at once
        // on the test thread.
        mapping->Link(MakeLinks(c.slot, c.controlsCount, false));
        // The counters start after the table is set and linked, so they see only the events of the
        // one call below.
        SParamsMapCounter begins(mappingProperty.GetBeginCaptureEvent());
        SParamsMapCounter sets(mappingProperty.GetValueSetEvent());
        SParamsMapCounter ends(mappingProperty.GetEndCaptureEvent());
        EXPECT_EQ(mapping->MapHostedParameter(c.index), c.result);
        EXPECT_EQ(TableText(), ParamsMapText(c.expected));
        // Even a refused assignment opens and closes its capture, so begin and end stay paired;
        // only the set in between is left out.
        EXPECT_EQ(begins.Runs(), 1);
        EXPECT_EQ(sets.Runs(), c.result ? 1 : 0);
        EXPECT_EQ(ends.Runs(), 1);
        // Destroyed on the thread that used it, which leaves nothing for TearDown to destroy on
        // the model thread.
        mapping.reset();
    }
}

TEST_F(PluginParamsMappingTest, RuleWithoutMappingPropertyFails)
{
    ParamsMapComponent::SLinks links = MakeLinks(1, 2, false);
    // With nowhere to store the pair, the assignment has to answer false instead of using the null
    // pointer.
    links.pMappingProperty = nullptr;
    mapping->Link(links);
    EXPECT_FALSE(mapping->MapHostedParameter(0));
}

TEST_F(PluginParamsMappingTest, UnassigningResetsOnlyThisSlotsControls)
{
    LoadPlugin(6);
    SetTable({{1, 0}, {2, 5}, {1, 1}});
    Link(1, 3);
    // Position 1 belongs to slot 2, so control 1 is given marks of its own. They have to survive
    // when slot 1 is unassigned.
    OnModel([this] { names[1]->SetValue("Other"); flags[1]->SetValue(1.0); });
    EXPECT_STREQ(names[0]->GetValue(), "P0");
    EXPECT_STREQ(names[2]->GetValue(), "P1");
    EXPECT_EQ(flags[0]->GetValue(), 1.0);
    // Only the entries of slot 1 are linked, at positions 0 and 2.
    EXPECT_EQ(mapping->GetMappedParameters().size(), 2u);

    bool result = false;
    OnModel([this, &result] { result = mapping->MapHostedParameter(-1); });
    EXPECT_TRUE(result);
    EXPECT_EQ(TableText(), "{-1,-1}{2,5}{-1,-1}");
    EXPECT_STREQ(names[0]->GetValue(), "-");
    EXPECT_STREQ(names[1]->GetValue(), "Other");
    EXPECT_STREQ(names[2]->GetValue(), "-");
    EXPECT_EQ(flags[0]->GetValue(), 0.0);
    EXPECT_EQ(flags[1]->GetValue(), 1.0);
    EXPECT_EQ(flags[2]->GetValue(), 0.0);
    EXPECT_TRUE(mapping->GetMappedParameters().empty());
}

TEST_F(PluginParamsMappingTest, AssignmentMovesControlByPositionAndReports)
{
    LoadPlugin(2);
    // 100 is the middle of the logarithmic range, so the control has to land on 50. Copying the
    // value instead of the position would give 100.
    pPlugin->Param(1).SetValue(100.0);
    Link(1, 2);
    SParamsMapCounter controlBegins(controls[0]->GetBeginCaptureEvent());
    bool result = false;
    // No table has been set here, so the assignment also has to cope with an empty property and
    // put the first entry at control 0.
    OnModel([this, &result] { result = mapping->MapHostedParameter(1); });
    EXPECT_TRUE(result);
    EXPECT_NEAR(controls[0]->GetValue(), 50.0, 1e-9);
    // The jump to the new value is a complete gesture: one begin, and no capture left open
    // afterwards.
    EXPECT_EQ(controlBegins.Runs(), 1);
    EXPECT_FALSE(controls[0]->IsCapturing());
    EXPECT_STREQ(message.GetValue(), "P1 mapped to Knob 0");
    EXPECT_STREQ(names[0]->GetValue(), "P1");
    EXPECT_EQ(mapping->GetMappedParameters().size(), 1u);
}

TEST_F(PluginParamsMappingTest, MappedControlFollowsOnlyDuringGestures)
{
    LoadPlugin(1);
    SetTable({{1, 0}});
    Link(1, 1);
    CParamsMapHostedParam& hosted = pPlugin->Param(0);

    hosted.BeginCapture();
    // An empty call is enough to wait, since it is queued behind the events the hosted parameter
    // has just sent.
    OnModel([] {});
    EXPECT_TRUE(controls[0]->IsCapturing());
    hosted.SetValue(1000.0);
    OnModel([] {});
    EXPECT_NEAR(controls[0]->GetValue(), 100.0, 1e-9);
    hosted.EndCapture();
    OnModel([] {});
    EXPECT_FALSE(controls[0]->IsCapturing());

    // This change comes outside a gesture. If the control followed it, it would drop to 0, the
    // position of 10.
    hosted.SetValue(10.0);
    OnModel([] {});
    EXPECT_NEAR(controls[0]->GetValue(), 100.0, 1e-9);
}

TEST_F(PluginParamsMappingTest, DisconnectEndsControlCapture)
{
    LoadPlugin(1);
    SetTable({{1, 0}});
    Link(1, 1);
    pPlugin->Param(0).BeginCapture();
    OnModel([] {});
    ASSERT_TRUE(controls[0]->IsCapturing());
    // The hosted parameter is still capturing, so its end will no longer reach the control.
    // Clearing the mapping has to end the control's capture itself.
    OnModel([this] { mapping->ClearMappedParameters(); });
    EXPECT_FALSE(controls[0]->IsCapturing());
    pPlugin->Param(0).SetValue(1000.0);
    OnModel([] {});
    // Still at its starting value: the jump to 1000 came after the link was cut and would
    // otherwise have given 100.
    EXPECT_EQ(controls[0]->GetValue(), 0.0);
}

TEST_F(PluginParamsMappingTest, RebuildDuringHostedCaptureFollowsAtOnce)
{
    LoadPlugin(1);
    SetTable({{1, 0}});
    // The gesture begins before there is a listener, so no begin event will arrive. Linking has to
    // ask the parameter whether it is capturing and open the control's capture at once.
    pPlugin->Param(0).BeginCapture();
    Link(1, 1);
    EXPECT_TRUE(controls[0]->IsCapturing());
    pPlugin->Param(0).SetValue(1000.0);
    OnModel([] {});
    EXPECT_NEAR(controls[0]->GetValue(), 100.0, 1e-9);
}

TEST_F(PluginParamsMappingTest, EntriesBeyondHostedParametersStayUnlinked)
{
    LoadPlugin(2);
    // The plug-in has parameters 0 and 1 only, so the second entry names one that does not exist.
    // It stays in the table unchanged, but its control is not linked and its flag stays 0.
    SetTable({{1, 0}, {1, 5}});
    Link(1, 2);
    EXPECT_EQ(mapping->GetMappedParameters().size(), 1u);
    EXPECT_EQ(TableText(), "{1,0}{1,5}");
    EXPECT_EQ(flags[1]->GetValue(), 0.0);
}

TEST_F(PluginParamsMappingTest, LearningMapsFirstTouchedParameter)
{
    LoadPlugin(3);
    Link(1, 2);
    OnModel([this] { mapping->StartLearning(); });
    // One learner for each hosted parameter.
    ASSERT_EQ(mapping->GetLearners().size(), 3u);
    SParamsMapCounter hostBegins(hostCapture.GetBeginCaptureEvent());
    CParamsMapHostedParam& hosted = pPlugin->Param(1);

    hosted.BeginCapture();
    OnModel([] {});
    // The first touch writes slot 1 and parameter 1 at the first free position, so control 0 takes
    // it and joins the gesture already under way.
    EXPECT_EQ(TableText(), "{1,1}");
    EXPECT_EQ(hostBegins.Runs(), 1);
    EXPECT_TRUE(controls[0]->IsCapturing());
    hosted.SetValue(1000.0);
    OnModel([] {});
    EXPECT_NEAR(controls[0]->GetValue(), 100.0, 1e-9);
    hosted.EndCapture();
    OnModel([] {});
    EXPECT_FALSE(controls[0]->IsCapturing());
    // A learner works once. If it stayed armed, the second gesture below would assign the same
    // pair again, and the rule for a repeated parameter would unmap it and leave {-1,-1}.
    EXPECT_FALSE(mapping->GetLearners()[1]->IsArmed());

    hosted.BeginCapture();
    hosted.SetValue(500.0);
    hosted.EndCapture();
    OnModel([] {});
    EXPECT_EQ(TableText(), "{1,1}");
    EXPECT_EQ(hostBegins.Runs(), 1);
}

TEST_F(PluginParamsMappingTest, LearningWithEveryControlTakenReportsEachEvent)
{
    LoadPlugin(2);
    // The slot's only control is taken by parameter 0, so each touch of parameter 1 has to fail.
    SetTable({{1, 0}});
    Link(1, 1);
    OnModel([this] { mapping->StartLearning(); });
    SParamsMapCounter messages(message.GetValueSetEvent());
    // Each value differs from the one before, starting from 10, so there are three changes and
    // three failed attempts. They come without a gesture: a plain value change is enough to set
    // off learning.
    for (double value : {100.0, 200.0, 300.0})
        pPlugin->Param(1).SetValue(value);
    OnModel([] {});
    EXPECT_EQ(messages.Runs(), 3);
    EXPECT_STREQ(message.GetValue(), "Mapping failed: no control available.");
    EXPECT_EQ(TableText(), "{1,0}");
    // A failed attempt leaves the learner armed, so the same parameter can still be learned later.
    EXPECT_TRUE(mapping->GetLearners()[1]->IsArmed());
}

TEST_F(PluginParamsMappingTest, LearningNeedsPluginAndStartsOnce)
{
    Link(1, 2);
    // Without a plug-in there are no parameters to learn from, so starting does nothing, and it
    // does not block the later start once one is loaded.
    OnModel([this] { mapping->StartLearning(); });
    EXPECT_TRUE(mapping->GetLearners().empty());

    LoadPlugin(2);
    OnModel([this] { mapping->StartLearning(); });
    ASSERT_EQ(mapping->GetLearners().size(), 2u);
    const ParamsMapComponent::CParamLearner* pFirst = mapping->GetLearners()[0];
    OnModel([this] { mapping->StartLearning(); });
    ASSERT_EQ(mapping->GetLearners().size(), 2u);
    // The same learner object shows that a second start keeps the running learners and does not
    // replace them.
    EXPECT_EQ(mapping->GetLearners()[0], pFirst);
    OnModel([this] { mapping->StopLearning(); });
    EXPECT_TRUE(mapping->GetLearners().empty());
}

// The hosted thread fires gestures without pause while the model thread throws away and rebuilds
// the listeners, so events are still queued for listeners that have already been replaced.
TEST_F(PluginParamsMappingTest, ListenersOutliveEventsQueuedFromHostedThread)
{
    LoadPlugin(1);
    SetTable({{1, 0}});
    Link(1, 1);
    CParamsMapHostedParam& hosted = pPlugin->Param(0);
    std::atomic<bool> stop{false};
    std::thread hostedThread([&hosted, &stop] {
        double value = 10.0;
        while (!stop.load())
        {
            hosted.BeginCapture();
            // Counts up from 11 to 1000 and then starts again at 10, so each step is a real change
            // within the parameter's range.
            value = value >= 1000.0 ? 10.0 : value + 1.0;
            hosted.SetValue(value);
            hosted.EndCapture();
        }
    });
    OnModel([this] {
        for (int i = 0; i < 1000; ++i)
            mapping->RebuildMappedParameters();
    });
    // The thread is stopped only after all the rebuilds, so the events overlap them throughout,
    // and it is joined before the flag it reads goes out of scope.
    stop.store(true);
    hostedThread.join();
    OnModel([] {});
    // One link remains after a thousand rebuilds, so each rebuild replaced the old link and did
    // not add to it.
    EXPECT_EQ(mapping->GetMappedParameters().size(), 1u);
}

/*
 * Checks which thread does an instance's periodic work: freeing replaced input values and loading
 * the preset of a program change. By default timers on the instance's message loop do it; options
 * move custom properties and program changes to the GUI's idle command. The tests move a driven
 * clock forward, let the loop catch up, then look at release lists, logged frees or recorded
 * loads. Curves that log their freeing thread make the difference between loop, audio and test
 * thread visible.
 */
#include "MIDIEventTestSupport.h"
#include "PluginInternalsTestSupport.h"
#include "Support/CommandTestSupport.h"
#include "Support/TimerTestSupport.h"

#include "Vantry/DataModel/Objects/CEmptyDynamicPropertyValue.h"
#include "Vantry/Math/CConstantFunction.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

using namespace PluginInternalsTest;
using MIDIEventTest::Event;
using TestSupport::STestFilterShape;

namespace {

// Frees of the curves the factories copied, counted per thread.
class CFreeLog
{
public:
    // Called from a curve's destructor on whichever thread frees it, so the map needs the lock.
    void Add()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        ++m_Frees[std::this_thread::get_id()];
    }
    int On(std::thread::id thread)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Indexing adds a zero entry for a thread that freed nothing, so an unknown thread gives
        // 0.
        return m_Frees[thread];
    }
    int Total()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        int total = 0;
        for (const auto& [thread, count] : m_Frees)
            total += count;
        return total;
    }

private:
    std::mutex m_Lock;
    std::map<std::thread::id, int> m_Frees;
};

// A curve whose copies log the thread that frees them.
class CLoggedCurve : public Vantry::Math::CConstantFunction
{
public:
    CLoggedCurve(double value, CFreeLog& log, bool copy = false) : CConstantFunction(value), m_Log(log), m_bCopy(copy) {}
    CLoggedCurve(const CLoggedCurve&) = delete;
    CLoggedCurve& operator=(const CLoggedCurve&) = delete;
    ~CLoggedCurve() override
    {
        // The originals in the tests are temporaries that die on the test thread. Logging them
        // would hide where the factory's copies are freed.
        if (m_bCopy)
            m_Log.Add();
    }
    // The curve is constant, so its value at 0.0 is its value everywhere. A clone of a clone
    // counts as a copy too and shares the same log.
    Vantry::Math::IFunction* Clone() const override { return new CLoggedCurve(GetValue(0.0), m_Log, true); }

private:
    // Copies write here when destroyed, so the log must outlive the last of them.
    CFreeLog& m_Log;
    bool m_bCopy;
};

// A custom property value equal only to itself, and not an empty value for the empty ones.
class CDistinctValue : public Vantry::DataModel::Objects::CEmptyDynamicPropertyValue
{
public:
    // Comparing identity makes two new values differ although they hold the same nothing, so a
    // replacement is never mistaken for the value already there.
    bool Equals(const IDynamicPropertyValue& other) const override { return &other == this; }
    const void* QueryConstInterface(const char*) const override { return nullptr; }
    IDynamicPropertyValue* Clone() const override { return new CDistinctValue(); }
};

std::thread::id LoopThread(Vantry::System::CMessageLoop& loop)
{
    std::thread::id id;
    TestSupport::CFunctionCommand command;
    command.Set([&] { id = std::this_thread::get_id(); });
    // The command and the id live on this stack frame, so the id is right only because Invoke
    // comes back after the command has run.
    loop.Invoke(&command, false);
    return id;
}

} // namespace

TEST(PluginInstanceLoopTest, GarbageTimerOnlyWithInputObjects)
{
    // Counts of the four input object kinds, and whether a garbage timer is expected for them.
    struct SCase
    {
        int strings, curves, surfaces, properties;
        bool timer;
    };
    for (const SCase& c : {SCase{0, 0, 0, 0, false}, SCase{1, 0, 0, 0, true}, SCase{0, 1, 0, 0, true},
             SCase{0, 0, 1, 0, true}, SCase{0, 0, 0, 1, true}})
    {
        STestFilterShape shape;
        shape.strings = c.strings;
        shape.curves = c.curves;
        shape.surfaces = c.surfaces;
        shape.customProperties = c.properties;
        // Params and output curves are present in every case, also in the one without a timer,
        // which shows that they do not call for one.
        shape.params = 4;
        shape.outputCurves = 2;
        SInstance instance(shape);
        EXPECT_EQ(c.timer, instance.pInternals->HasGarbageTimer());
    }
}

TEST(PluginInstanceLoopTest, GarbageTimerFreesOnlyUnheldValuesOnTheLoopThread)
{
    DarwinDrivenClockScope clock;
    STestFilterShape shape;
    shape.curves = 2;
    SInstance instance(shape);
    CTestInternals& internals = *instance.pInternals;
    const std::thread::id loopThread = LoopThread(internals.GetInstanceLoop());
    auto& factory = internals.GetInputCurves().GetFactory(0);
    CFreeLog frees;

    factory.SetValue(CLoggedCurve(1.0, frees));
    // The audio thread holds the current value while a writer replaces it.
    auto* pHeld = factory.GetCurrentItem();
    // This extra reference keeps curve 1.0 in use after its replacement; the Release on the audio
    // thread below pairs with it.
    pHeld->AddRef();
    factory.SetValue(CLoggedCurve(2.0, frees));
    ASSERT_EQ(1, factory.GetReleaseListCount());

    // The timer has had its chance, but the old curve is still held and must stay on the list.
    AdvanceLoop(internals, 100);
    EXPECT_EQ(1, factory.GetReleaseListCount());
    EXPECT_EQ(0, frees.Total());

    // Dropping the last hold frees nothing by itself. The curve waits for the next timer run,
    // which keeps the free off the audio thread.
    std::thread audio([&] { pHeld->Release(); });
    // Read before join, because a joined thread object no longer has its thread's id.
    const std::thread::id audioThread = audio.get_id();
    audio.join();
    EXPECT_EQ(0, frees.Total());

    AdvanceLoop(internals, 100);
    EXPECT_EQ(0, factory.GetReleaseListCount());
    // One free in total and on the loop thread: curve 1.0. Curve 2.0 is still the factory's
    // current value.
    EXPECT_EQ(1, frees.On(loopThread));
    EXPECT_EQ(0, frees.On(audioThread));
    EXPECT_EQ(1, frees.Total());

    // A factory owned by another thread is left to that thread.
    auto& owned = internals.GetInputCurves().GetFactory(1);
    // Pins the factory to the test thread. The unheld curve 5.0 therefore survives the timer run
    // below and goes at the explicit ReleaseUnusedValues call.
    owned.PinReleaseThread(Vantry::System::CThread::GetCurrentThreadHandle());
    owned.SetValue(CLoggedCurve(5.0, frees));
    pHeld = owned.GetCurrentItem();
    pHeld->AddRef();
    owned.SetValue(CLoggedCurve(6.0, frees));
    pHeld->Release();
    AdvanceLoop(internals, 100);
    EXPECT_EQ(1, owned.GetReleaseListCount());
    owned.ReleaseUnusedValues();
    EXPECT_EQ(0, owned.GetReleaseListCount());
    EXPECT_EQ(1, frees.On(std::this_thread::get_id()));
    // The log was declared after the instance and so would be destroyed first. Deleting the
    // internals here lets the remaining curve copies log their frees while it still exists.
    instance.pInternals.reset();
}

TEST(PluginInstanceLoopTest, CustomPropertiesOnTheGUIThreadAreCollectedByTheIdleCommand)
{
    DarwinDrivenClockScope clock;
    STestFilterShape shape;
    shape.customProperties = 1;
    CAudioPluginOptions options;
    options.customPropertiesOnGUIThread = true;
    SInstance instance(shape, options);
    instance.Connect();
    CTestInternals& internals = *instance.pInternals;
    auto& factory = internals.GetInputCustomProperties().GetFactory(0);
    factory.AdoptValue(new CDistinctValue());
    auto* pHeld = factory.GetCurrentItem();
    pHeld->AddRef();
    factory.AdoptValue(new CDistinctValue());
    // Nobody holds the first value any more, yet it stays listed until a collection runs.
    pHeld->Release();
    ASSERT_EQ(1, factory.GetReleaseListCount());

    // The same wait lets the garbage timer free unheld curves in the test above. Here it must
    // change nothing, since collecting is left to the idle command.
    AdvanceLoop(internals, 100);
    EXPECT_EQ(1, factory.GetReleaseListCount());
    instance.pGUI->RunIdle();
    EXPECT_EQ(0, factory.GetReleaseListCount());
}

TEST(PluginInstanceLoopTest, ProgramChangeTimerLoadsOnce)
{
    DarwinDrivenClockScope clock;
    SInstance instance;
    instance.Connect();
    CTestInternals& internals = *instance.pInternals;
    CRecordingLoader loader;
    internals.FillPresets(loader, 4);
    // With 0 set here, the program change sent on MIDI channel 4 (status 0xC3) is still accepted.
    internals.GetProgramChangeChannel().SetValue(0);
    SMIDICCMessage out;

    internals.ReceiveMIDIEvent(Event(0xC3, 2), out);
    AdvanceLoop(internals, 50);
    // Program 2 picks the preset at index 2 of F0 to F3, and the loader records its path and index
    // joined by "@".
    EXPECT_EQ(std::vector<std::string>{"/p/F2.preset@2"}, loader.loads);
    // A second timer run without a new event must not load the preset again.
    AdvanceLoop(internals, 50);
    EXPECT_EQ(1u, loader.loads.size());

    // A controller message before the tick cancels the program change.
    internals.ReceiveMIDIEvent(Event(0xC3, 1), out);
    // Status 0xB3 is a control change on the same channel, here controller 7 with value 10. It
    // arrives before the loop moves on, so program 1 is never loaded.
    internals.ReceiveMIDIEvent(Event(0xB3, 7, 10), out);
    AdvanceLoop(internals, 50);
    EXPECT_EQ(1u, loader.loads.size());
}

TEST(PluginInstanceLoopTest, ProgramChangeOnTheGUIThreadWaitsForTheIdleCommand)
{
    DarwinDrivenClockScope clock;
    CAudioPluginOptions options;
    options.programChangeOnGUIThread = true;
    SInstance instance({}, options);
    instance.Connect();
    CTestInternals& internals = *instance.pInternals;
    EXPECT_FALSE(internals.HasProgramChangeTimer());
    CRecordingLoader loader;
    internals.FillPresets(loader, 4);
    internals.GetProgramChangeChannel().SetValue(0);
    SMIDICCMessage out;
    internals.ReceiveMIDIEvent(Event(0xC0, 3), out);
    // Twice the time after which the timer loads in the test above, and still nothing is loaded.
    AdvanceLoop(internals, 100);
    EXPECT_TRUE(loader.loads.empty());
    instance.pGUI->RunIdle();
    EXPECT_EQ(std::vector<std::string>{"/p/F3.preset@3"}, loader.loads);
    // The first idle run used up the request, so the second finds nothing to load and the count
    // stays at 1.
    instance.pGUI->RunIdle();
    EXPECT_EQ(1u, loader.loads.size());
}

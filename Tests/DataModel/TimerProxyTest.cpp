/*
 * Checks that a timer-driven proxy gathers the changes of a text source and passes them on at its
 * tick. CTextSource plays the source and counts fetches, the hand timer decides when a tick
 * happens, and CEventTrace logs the proxy's events as letters in firing order. A typical test
 * changes the source, ticks, then compares trace and fetch count, both of which are emptied when
 * taken. A text once read is cached, so a read before the next tick may be older than the source.
 * The final test uses a running message loop, where the listener is called on the loop's thread.
 */
#include <gtest/gtest.h>

#include "DataModel/DescriptionTestSupport.h"
#include "Support/TimerTestSupport.h"
#include "Vantry/Core/CCapture.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/CStringInfo.h"
#include "Vantry/DataModel/Objects/IConstStringInfo.h"
#include "Vantry/DataModel/TCaptureObjectTimerProxy.h"
#include "Vantry/DataModel/TCaptureValueWrapper.h"
#include "Vantry/System/CMessageLoop.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>

using namespace Vantry::DataModel;
using Vantry::Core::CCapture;
using Vantry::Core::CEventProvider;
using Vantry::Core::IEventProvider;
using Vantry::DataModel::Objects::CParamInfo;
using Vantry::DataModel::Objects::CStringInfo;
using Vantry::DataModel::Objects::IConstParamInfo;
using Vantry::DataModel::Objects::IConstStringInfo;
using TestSupport::CStrictHandTimerSource;
using VantryTest::CNotificationCounter;

namespace {

// A text factory that another thread would change; counts the copies it hands out.
class CTextSource : public virtual TICaptureObjectFactory<const char*, IConstStringInfo>
{
public:
    IEventProvider& GetValueChangedEvent() const override { return m_Changed; }
    // Hands out a fresh new[] copy that this class neither keeps nor frees, so ownership goes to
    // the caller. A null text stays null instead of becoming an empty string.
    const char* GetValue() const override
    {
        // Counted before the null check, so a fetch that yields null counts as well.
        ++m_Fetches;
        if (!m_Text)
            return nullptr;
        // One extra char for the terminator, which the memcpy below copies along with the text.
        char* pCopy = new char[m_Text->size() + 1];
        std::memcpy(pCopy, m_Text->c_str(), m_Text->size() + 1);
        return pCopy;
    }
    const IConstStringInfo& GetInfo() const override { return m_Info; }
    const IConstStringInfo& GetObjectInfo() const override { return m_Info; }
    IEventProvider& GetBeginCaptureEvent() const override { return m_Capture.GetBeginCaptureEvent(); }
    IEventProvider& GetEndCaptureEvent() const override { return m_Capture.GetEndCaptureEvent(); }
    bool IsCapturing() const override { return m_Capture.IsCapturing(); }
    // Counts the call itself, before the capture decides whether it is a real edge, so forwarded
    // repeats show up in m_Begins.
    void BeginCapture() override { ++m_Begins; m_Capture.BeginCapture(); }
    void EndCapture() override { ++m_Ends; m_Capture.EndCapture(); }
    // Fires on real changes only, like the capture objects.
    void SetValue(const char* const& pText) override
    {
        std::optional<std::string> text;
        if (pText)
            text = pText;
        // Comparing optionals keeps null apart from "": going from one to the other is a change,
        // while null after null is not.
        if (text == m_Text)
            return;
        m_Text = text;
        m_Changed.Notify();
    }

    int TakeFetches() { return std::exchange(m_Fetches, 0); }
    // Listeners on the value-changed, begin and end events together.
    int ListenerCount() const
    {
        return m_Changed.GetListenersCount() + CountOf(m_Capture.GetBeginCaptureEvent()) +
               CountOf(m_Capture.GetEndCaptureEvent());
    }

    mutable CEventProvider m_Changed;
    mutable CCapture m_Capture;
    CStringInfo m_Info{"text", "", ""};
    int m_Begins = 0;
    int m_Ends = 0;

private:
    // Casts to a reference, so a provider of another class throws std::bad_cast instead of being
    // counted as zero.
    static int CountOf(IEventProvider& provider) { return dynamic_cast<CEventProvider&>(provider).GetListenersCount(); }

    // Starts with a text no test writes, so the first SetValue of a test is a real change.
    std::optional<std::string> m_Text = std::string("start");
    mutable int m_Fetches = 0;
};

using CConstProxy = TConstCaptureObjectTimerProxy<const char*, IConstStringInfo>;
using CProxy = TCaptureObjectTimerProxy<const char*, IConstStringInfo>;

// Records the order of the proxy's events.
class CEventTrace
{
public:
    explicit CEventTrace(const CConstProxy& proxy)
        : m_Begin(proxy.GetBeginCaptureEvent(), m_Log, 'b')
        , m_Value(proxy.GetValueChangedEvent(), m_Log, 'v')
        , m_End(proxy.GetEndCaptureEvent(), m_Log, 'e')
    {
    }
    std::string Take() { return std::exchange(m_Log, std::string()); }

private:
    // Registers itself for one event and appends its letter to the shared log each time that event
    // fires.
    class CMark : public Vantry::Core::ICommand
    {
    public:
        CMark(IEventProvider& provider, std::string& log, char mark) : m_Provider(provider), m_Log(log), m_Mark(mark)
        {
            m_Provider.AddListener(this);
        }
        ~CMark() override { m_Provider.RemoveAllListeners(this); }
        // The provider holds the address of this object, and a copy would deregister an address
        // that was never added.
        CMark(const CMark&) = delete;
        CMark& operator=(const CMark&) = delete;
        void Execute() override { m_Log += m_Mark; }

    private:
        IEventProvider& m_Provider;
        std::string& m_Log;
        char m_Mark;
    };

    // Declared before the marks, which keep a reference to it: it is built first and destroyed
    // last, after they have deregistered.
    std::string m_Log;
    CMark m_Begin;
    CMark m_Value;
    CMark m_End;
};

// The timers and the source are fixture members, so they outlive the proxies, which are locals of
// the test bodies and detach from both when destroyed.
class TimerProxyTest : public ::testing::Test
{
protected:
    CStrictHandTimerSource m_Timers;
    CTextSource m_Source;
};

TEST_F(TimerProxyTest, ManyChangesBetweenTicksGiveOneEventAndOneFetch)
{
    CConstProxy proxy(&m_Source, &m_Timers);
    CEventTrace trace(proxy);
    // Each text differs from the one before, so the source fires ten times. The proxy still
    // reports a single "v" and later reads only the last text, "9".
    for (int i = 0; i < 10; ++i)
        m_Source.SetValue(std::to_string(i).c_str());
    EXPECT_EQ(0, m_Source.TakeFetches());
    m_Timers.Tick();
    EXPECT_EQ("v", trace.Take());
    EXPECT_EQ(0, m_Source.TakeFetches());  // nobody read yet
    const char* pFirst = proxy.GetValue();
    EXPECT_STREQ("9", pFirst);
    // Compares addresses, not text: the second read must return the cached copy, which is why only
    // one fetch is counted.
    EXPECT_EQ(pFirst, proxy.GetValue());
    EXPECT_EQ(1, m_Source.TakeFetches());
    m_Timers.Tick();
    EXPECT_EQ("", trace.Take());
}

TEST_F(TimerProxyTest, FirstReadFetchesAndTheNextTickDropsTheCache)
{
    CConstProxy proxy(&m_Source, &m_Timers);
    EXPECT_EQ(0, m_Source.TakeFetches());  // not read at construction
    m_Source.SetValue("new");
    EXPECT_STREQ("new", proxy.GetValue());
    m_Source.SetValue("newer");
    // The source already holds "newer", but the cached copy stays valid until a tick delivers the
    // change. The fetch total of 2 is one read on each side of that tick.
    EXPECT_STREQ("new", proxy.GetValue());
    m_Timers.Tick();
    EXPECT_STREQ("newer", proxy.GetValue());
    EXPECT_EQ(2, m_Source.TakeFetches());
}

TEST_F(TimerProxyTest, NullTextIsPassedOnAndNotCached)
{
    CConstProxy proxy(&m_Source, &m_Timers);
    m_Source.SetValue(nullptr);
    EXPECT_EQ(nullptr, proxy.GetValue());
    EXPECT_EQ(nullptr, proxy.GetValue());
    // A null result leaves nothing in the cache, so each of the two reads asks the source again.
    EXPECT_EQ(2, m_Source.TakeFetches());
}

TEST_F(TimerProxyTest, CaptureEdgesSurroundTheValueChangeOfATick)
{
    CConstProxy proxy(&m_Source, &m_Timers);
    CEventTrace trace(proxy);
    m_Source.BeginCapture();
    m_Source.SetValue("a");
    // The proxy's capture state moves at the tick together with its events, so a listener never
    // sees it ahead of the "b".
    EXPECT_FALSE(proxy.IsCapturing());
    m_Timers.Tick();
    EXPECT_EQ("bv", trace.Take());
    EXPECT_TRUE(proxy.IsCapturing());
    m_Source.SetValue("b");
    m_Source.EndCapture();
    m_Timers.Tick();
    // The end comes after the value, so the last change of a gesture still arrives inside it. The
    // begin in "bv" comes first for the same reason.
    EXPECT_EQ("ve", trace.Take());
    EXPECT_FALSE(proxy.IsCapturing());

    // A gesture wholly between two ticks is not announced.
    m_Source.BeginCapture();
    m_Source.EndCapture();
    m_Timers.Tick();
    EXPECT_EQ("", trace.Take());
}

TEST_F(TimerProxyTest, StartsWithTheSourcesCaptureState)
{
    // The gesture begins before the proxy exists. The proxy takes over that state when
    // constructed, so the tick finds no edge to announce.
    m_Source.BeginCapture();
    CConstProxy proxy(&m_Source, &m_Timers);
    CEventTrace trace(proxy);
    EXPECT_TRUE(proxy.IsCapturing());
    m_Timers.Tick();
    EXPECT_EQ("", trace.Take());
}

TEST_F(TimerProxyTest, PausedProxyDeliversTheNetResultOnResume)
{
    CConstProxy proxy(&m_Source, &m_Timers);
    CEventTrace trace(proxy);
    proxy.SetPaused(true);
    EXPECT_TRUE(proxy.IsPaused());
    m_Source.BeginCapture();
    m_Source.SetValue("a");
    m_Source.SetValue("b");
    // Ticks during the pause deliver nothing, yet the changes are not lost.
    m_Timers.Tick(3);
    EXPECT_EQ("", trace.Take());
    // Resuming fires nothing by itself. The next tick compares the states and delivers one begin
    // and one value event for the two writes.
    proxy.SetPaused(false);
    EXPECT_EQ("", trace.Take());
    m_Timers.Tick();
    EXPECT_EQ("bv", trace.Take());
}

TEST_F(TimerProxyTest, HeldBackUpdatesStillDeliverCaptureEdges)
{
    CConstProxy proxy(&m_Source, &m_Timers);
    CEventTrace trace(proxy);
    // Holds back value changes only. The begin still passes at the tick, and a direct Update is
    // held back too, while the change stays pending until updates are enabled again.
    proxy.EnableUpdate(false);
    m_Source.BeginCapture();
    m_Source.SetValue("a");
    m_Timers.Tick();
    EXPECT_EQ("b", trace.Take());
    proxy.Update();
    EXPECT_EQ("", trace.Take());
    proxy.EnableUpdate(true);
    m_Timers.Tick();
    EXPECT_EQ("v", trace.Take());
}

TEST_F(TimerProxyTest, DirectUpdateDeliversOnlyAPendingChange)
{
    CConstProxy proxy(&m_Source, &m_Timers);
    CEventTrace trace(proxy);
    proxy.Update();
    EXPECT_EQ("", trace.Take());
    m_Source.SetValue("a");
    // Delivers the pending change without waiting for the timer and clears it, so the tick that
    // follows has nothing left to report.
    proxy.Update();
    EXPECT_EQ("v", trace.Take());
    m_Timers.Tick();
    EXPECT_EQ("", trace.Take());
}

// A listener may reenter the proxy's lock (it is recursive).
TEST_F(TimerProxyTest, ValueListenerMayCallTheProxyBack)
{
    CConstProxy proxy(&m_Source, &m_Timers);
    int runs = 0;
    TestSupport::CFunctionCommand listener([&] {
        ++runs;
        proxy.EnableUpdate(true);
        // The change must no longer be pending when listeners run: otherwise this inner Update
        // would notify again and recurse. That runs ends at 1 shows it.
        proxy.Update();
    });
    proxy.GetValueChangedEvent().AddListener(&listener);
    m_Source.SetValue("a");
    m_Timers.Tick();
    EXPECT_EQ(1, runs);
    proxy.GetValueChangedEvent().RemoveAllListeners(&listener);
}

TEST_F(TimerProxyTest, WritableSetValueFiresAtOnceAndNotAgainAtTheTick)
{
    CProxy proxy(&m_Source, &m_Timers);
    CEventTrace trace(proxy);
    // The source also fires its own change event during this call. The proxy must not leave that
    // pending, or the tick below would report the same write twice.
    proxy.SetValue("x");
    EXPECT_EQ("v", trace.Take());
    EXPECT_STREQ("x", proxy.GetValue());
    EXPECT_EQ(1, m_Source.TakeFetches());
    m_Timers.Tick();
    EXPECT_EQ("", trace.Take());
    proxy.SetValue("x");  // unchanged: fires all the same
    // The source stays silent for an equal text, so this event comes from the proxy itself.
    EXPECT_EQ("v", trace.Take());
}

TEST_F(TimerProxyTest, WritableGesturesAnnounceOnceAndForward)
{
    CProxy proxy(&m_Source, &m_Timers);
    CEventTrace trace(proxy);
    proxy.EndCapture();
    EXPECT_EQ("", trace.Take());
    // The call reaches the source although no gesture is open; only the event is suppressed.
    EXPECT_EQ(1, m_Source.m_Ends);
    proxy.BeginCapture();
    proxy.BeginCapture();
    EXPECT_EQ("b", trace.Take());
    // Both begins are forwarded, but only the first is an edge, so the trace has one "b".
    EXPECT_EQ(2, m_Source.m_Begins);
    EXPECT_TRUE(m_Source.IsCapturing());
    m_Timers.Tick();
    EXPECT_EQ("", trace.Take());
    proxy.EndCapture();
    m_Timers.Tick();
    // Taken after the tick, so the single "e" covers both the direct announcement and a possible
    // repeat by the timer.
    EXPECT_EQ("e", trace.Take());
}

TEST_F(TimerProxyTest, RefreshTimeReplacesTheTimerCommand)
{
    CConstProxy proxy(&m_Source, &m_Timers);
    EXPECT_EQ("+50", m_Timers.TakeLog());
    EXPECT_EQ(50, proxy.GetRefreshTime());
    proxy.SetRefreshTime(200);
    // The old command is removed before the new one is added, so the proxy never has two timers
    // running.
    EXPECT_EQ("-+200", m_Timers.TakeLog());
    EXPECT_EQ(1u, m_Timers.GetTimerCount());
    EXPECT_EQ(200, m_Timers.GetPeriod());
    EXPECT_EQ(200, proxy.GetRefreshTime());
}

TEST_F(TimerProxyTest, DestructionDetachesFromSourceAndTimer)
{
    const int listeners = m_Source.ListenerCount();
    {
        CProxy proxy(&m_Source, &m_Timers);
        // One listener for each of the value-changed, begin and end events.
        EXPECT_EQ(listeners + 3, m_Source.ListenerCount());
        // Makes the proxy hold a fetched copy at the moment it is destroyed.
        proxy.GetValue();
    }
    EXPECT_EQ(listeners, m_Source.ListenerCount());
    EXPECT_EQ(0u, m_Timers.GetTimerCount());
    // These fire the source's events after the proxy is gone. A listener left behind would be
    // called through a dangling pointer.
    m_Source.BeginCapture();
    m_Source.SetValue("after");
    m_Source.EndCapture();
}

// The pause switch published through a value wrapper, as the plug-in does.
TEST_F(TimerProxyTest, PauseSwitchThroughAValueWrapper)
{
    CConstProxy proxy(&m_Source, &m_Timers);
    TCaptureValueWrapper<CConstProxy, IConstParamInfo, CParamInfo, bool, bool> paused(
        &proxy, &CConstProxy::IsPaused, &CConstProxy::SetPaused);
    paused.GetDescription().CopyFrom(CParamInfo(0, "paused", "", "", nullptr, 0.0, 1.0, 0.0));
    EXPECT_EQ(0.0, paused.GetValue());
    paused.SetValue(1.0);
    EXPECT_TRUE(proxy.IsPaused());
    EXPECT_EQ(1.0, paused.GetValue());
    // In plain C++ a NaN converts to true, so the wrapper has to treat it separately to end up
    // unpaused.
    paused.SetValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(proxy.IsPaused());
}

// On a message loop driven by the test clock: the change arrives at the period's tick, on
// the loop's thread.
TEST(TimerProxyOnMessageLoop, DeliversAtTheRefreshPeriodOnTheLoopThread)
{
    DarwinDrivenClockScope clock(1000 * TestSupport::kMs);
    // Declared after the clock and before the proxy, so the proxy goes first, then the loop, and
    // the clock last.
    Vantry::System::CMessageLoop loop;
    ASSERT_TRUE(loop.Start());
    CTextSource source;
    CConstProxy proxy(&source, &loop);
    // Atomic because the listener writes on the loop's thread while the test thread reads.
    std::atomic<int> changes{0};
    std::atomic<bool> onTestThread{false};
    const std::thread::id testThread = std::this_thread::get_id();
    TestSupport::CFunctionCommand listener([&] {
        ++changes;
        if (std::this_thread::get_id() == testThread)
            onTestThread = true;
    });
    proxy.GetValueChangedEvent().AddListener(&listener);
    // The changes seen once the clock moved on by ms and the loop settled.
    auto ChangesAfter = [&](int ms) {
        TestSupport::Advance(ms);
        TestSupport::RunProbeTwice(loop);
        return changes.load();
    };

    source.SetValue("a");
    // The default period is 50: nothing at 49, delivery at 50.
    EXPECT_EQ(0, ChangesAfter(49));
    EXPECT_EQ(1, ChangesAfter(1));
    EXPECT_FALSE(onTestThread.load());

    // The new period counts from this call, made at 50, so the second change is due at 250 and not
    // yet at 249.
    proxy.SetRefreshTime(200);
    source.SetValue("b");
    EXPECT_EQ(1, ChangesAfter(199));
    EXPECT_EQ(2, ChangesAfter(1));
    EXPECT_STREQ("b", proxy.GetValue());
    // The listener is destroyed before the proxy and while the loop still runs, so it must be
    // deregistered first.
    proxy.GetValueChangedEvent().RemoveAllListeners(&listener);
}

} // namespace

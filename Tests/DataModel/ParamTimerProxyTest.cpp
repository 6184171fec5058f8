/*
 * Checks a proxy that keeps its own copy of a capture param's value and passes the source's
 * changes on when a timer ticks. Short scripts drive the source, the timer and the proxy in turn,
 * while listeners append one letter per event to a log that is compared as a string. The scripts
 * trigger the ticks themselves, so the order of change, tick and event is fixed and no real time
 * has to pass. The remaining tests cover a clamped write on a library param, the shared
 * description, the timer registration, and the state and listeners a proxy takes up and gives
 * back.
 */
#include <gtest/gtest.h>

#include "Support/CommandTestSupport.h"
#include "Support/TimerTestSupport.h"
#include "Vantry/Core/CCapture.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureParamTimerProxy.h"
#include "Support/NonFinite.h"

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

using namespace Vantry::DataModel::Objects;
using Vantry::Core::CEventProvider;
using TestSupport::CFunctionCommand;
using TestSupport::CHandTimerSource;
using TestSupport::CStrictHandTimerSource;

namespace {


// A param on 0..10 that the "other thread" changes: writes are clamped and fire on a real
// change; Change stores any value, NaN included, with or without a notice.
class CTestParam : public virtual ICaptureParam
{
public:
    CTestParam() { m_Info.SetMax(10.0); }
    Vantry::Core::IEventProvider& GetValueChangedEvent() const override { return m_Changed; }
    double GetValue() const override { return m_Value; }
    const IConstParamInfo& GetInfo() const override { return m_Info; }
    const IConstParamInfo& GetObjectInfo() const override { return m_Info; }
    Vantry::Core::IEventProvider& GetBeginCaptureEvent() const override { return m_Capture.GetBeginCaptureEvent(); }
    Vantry::Core::IEventProvider& GetEndCaptureEvent() const override { return m_Capture.GetEndCaptureEvent(); }
    bool IsCapturing() const override { return m_Capture.IsCapturing(); }
    void BeginCapture() override { m_Capture.BeginCapture(); }
    void EndCapture() override { m_Capture.EndCapture(); }
    void SetValue(double value) override
    {
        // Clamping comes before the comparison, so a write that clamps to the held value is no
        // change: with 10 stored, 12 becomes 10 and nothing fires.
        const double stored = ClampParamValue(m_Info, value);
        if (ParamFloatEquals()(m_Value, stored))
            return;
        // Stored before the notice, so that a listener reading GetValue during the event gets the
        // new value.
        m_Value = stored;
        m_Changed.Notify();
    }
    void Change(double value, bool notify)
    {
        m_Value = value;
        if (notify)
            m_Changed.Notify();
    }

    // Mutable because the const getters hand out non-const references. Both are public so that a
    // script can fire a bare notice and a test can count listeners.
    mutable CEventProvider m_Changed;
    mutable Vantry::Core::CCapture m_Capture;

private:
    CParamInfo m_Info;
    double m_Value = 0.0;
};

// The test param stands for a param that the "other thread" changes, with the proxy's events logged as
// b (begin), v (value changed), e (end) and | for each tick.
class ParamTimerProxy : public ::testing::Test
{
protected:
    ParamTimerProxy()
    {
        m_pProxy = std::make_unique<CCaptureParamTimerProxy>(&m_Source, &m_Timers);
        m_pProxy->GetBeginCaptureEvent().AddListener(&m_Begin);
        m_pProxy->GetValueChangedEvent().AddListener(&m_Value);
        m_pProxy->GetEndCaptureEvent().AddListener(&m_End);
    }

    // Drops the proxy before a case resets the source, so the old proxy does not take part in the
    // reset.
    void TearDownProxy() { m_pProxy.reset(); }

    // std::stod throws on text that doesn't start with a number, so a v, d, q or S step needs its
    // argument.
    static double Number(const std::string& text) { return text == "N" ? kNaN : std::stod(text); }

    // Steps, separated by spaces. Source: v<x> writes, d<x> stores any value with a notice,
    // q<x> without one, n notifies without a change, b and e are its gestures.
    // Proxy: t ticks, S<x> writes, B and E are its gestures, H and R hold back and resume
    // updates, P and U pause and resume it.
    void Run(const std::string& script)
    {
        std::istringstream steps(script);
        std::string step;
        while (steps >> step)
        {
            // The stream yields no empty words, so step[0] exists and substr(1) is valid; for a
            // one-letter step such as t the argument is empty.
            const std::string arg = step.substr(1);
            switch (step[0])
            {
            case 'v': m_Source.SetValue(Number(arg)); break;
            case 'd': m_Source.Change(Number(arg), true); break;
            case 'q': m_Source.Change(Number(arg), false); break;
            case 'n': m_Source.m_Changed.Notify(); break;
            case 'b': m_Source.BeginCapture(); break;
            case 'e': m_Source.EndCapture(); break;
            case 't':
                // The bar is logged before the tick, so letters after it were fired by that tick
                // or later. "v|" thus means the event came at once, "|v" that it waited for the
                // tick.
                m_Log += '|';
                m_Timers.Tick();
                break;
            case 'S': m_pProxy->SetValue(Number(arg)); break;
            case 'B': m_pProxy->BeginCapture(); break;
            case 'E': m_pProxy->EndCapture(); break;
            case 'H': m_pProxy->EnableUpdate(false); break;
            case 'R': m_pProxy->EnableUpdate(true); break;
            case 'P': m_pProxy->SetPaused(true); break;
            case 'U': m_pProxy->SetPaused(false); break;
            // FAIL returns from Run alone; the calling test goes on to its own checks.
            default: FAIL() << "unknown step " << step;
            }
        }
    }

    CTestParam m_Source;
    CHandTimerSource m_Timers;
    std::string m_Log;
    CFunctionCommand m_Begin{[this] { m_Log += 'b'; }};
    CFunctionCommand m_Value{[this] { m_Log += 'v'; }};
    CFunctionCommand m_End{[this] { m_Log += 'e'; }};
    // Declared last and so destroyed first, while the source, the timers and the commands it was
    // given pointers to still exist.
    std::unique_ptr<CCaptureParamTimerProxy> m_pProxy;
};

struct SProxyCase
{
    const char* name;
    bool polling;
    const char* script;
    const char* events;
    double value;
};

TEST_F(ParamTimerProxy, AnnouncesAtTheTicksAsTheSwitchesSay)
{
    // In "b t v6 e t" the first tick announces the begin and the second the value before the end,
    // giving "|b|ve". A gesture that opens and closes between ticks leaves no trace. In "v5 S5 t"
    // the source already holds 5 but the proxy's copy is still 0, so the write fires at once and
    // the tick adds nothing: "v|". Polling alone reports no change to or from NaN, while a notice
    // that comes with NaN still fires.
    const SProxyCase cases[] = {
        {"notice without a change still fires", false, "n t t", "|v|", 0.0},
        {"unannounced change is not seen", false, "q5 t", "|", 0.0},
        {"notice of a change", false, "v5 t t", "|v|", 5.0},
        {"polling sees an unannounced change once", true, "q5 t t", "|v|", 5.0},
        {"polling, steady value", true, "t t t", "|||", 0.0},
        {"polling, number to NaN", true, "q3 t qN t", "|v|", kNaN},
        {"polling, NaN to number", true, "qN t q4 t", "||", 4.0},
        {"polling, NaN to NaN", true, "qN t qN t", "||", kNaN},
        {"polling, a notice of no change", true, "n t", "|", 0.0},
        {"NaN notice without polling", false, "dN t", "|v", kNaN},
        {"begin then value in one tick", false, "b v5 t", "|bv", 5.0},
        {"value then end in one tick", false, "b t v6 e t", "|b|ve", 6.0},
        {"begin and end between ticks", false, "b e t", "|", 0.0},
        {"write of the shown value", false, "S0 t", "|", 0.0},
        {"write of the shown value, change pending", false, "v5 S5 t", "v|", 5.0},
        {"write of a new value", false, "S4 t", "v|", 4.0},
        {"write clamped by the source", false, "S12 t S12 t", "v||", 10.0},
        {"write below the range", false, "S3 S-1 t", "vv|", 0.0},
        {"held back, capture edges included", false, "H b v5 t t R t", "|||bv", 5.0},
        {"held back then released before the end", false, "H b v5 t R t e t", "||bv|e", 5.0},
        {"paused", false, "P b v5 t t", "||", 0.0},
        {"paused then resumed", false, "P b v5 v6 t U t", "||bv", 6.0},
        {"proxy gestures fire at once", false, "B t E t", "b|e|", 0.0},
    };
    for (const SProxyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDownProxy();
        // Set silently and without clamping, which also replaces a NaN left by the case before.
        // The next line closes a gesture that a script such as "b v5 t" left open.
        m_Source.Change(0.0, false);
        m_Source.EndCapture();
        m_Log.clear();
        // A new proxy per case starts from the source's reset state, so pausing, holding back or
        // polling in one case can't reach the next.
        m_pProxy = std::make_unique<CCaptureParamTimerProxy>(&m_Source, &m_Timers);
        m_pProxy->GetBeginCaptureEvent().AddListener(&m_Begin);
        m_pProxy->GetValueChangedEvent().AddListener(&m_Value);
        m_pProxy->GetEndCaptureEvent().AddListener(&m_End);
        m_pProxy->SetPolling(c.polling);
        Run(c.script);
        EXPECT_EQ(m_Log, c.events);
        // NaN compares unequal even to itself, so it needs its own check.
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(m_pProxy->GetValue()));
        else
            EXPECT_EQ(m_pProxy->GetValue(), c.value);
    }
}

// Uses the library's own param as the source. Writing 12 stores 10 in it, and the proxy shows that
// 10 at once; the tick afterwards must not announce the same write a second time.
TEST(ParamTimerProxyWrite, ClampedWriteShowsTheSourcesValueWithOneEvent)
{
    CCaptureParam source;
    source.GetDescription().SetMax(10.0);
    CHandTimerSource timers;
    CCaptureParamTimerProxy proxy(&source, &timers);
    int events = 0;
    CFunctionCommand counter([&] { ++events; });
    proxy.GetValueChangedEvent().AddListener(&counter);
    proxy.SetValue(12.0);
    EXPECT_EQ(proxy.GetValue(), 10.0);
    EXPECT_EQ(source.GetValue(), 10.0);
    EXPECT_EQ(events, 1);
    timers.Tick();
    EXPECT_EQ(events, 1);
    // The counter is declared after the proxy and so is destroyed before it; it has to be off the
    // event by then.
    proxy.GetValueChangedEvent().RemoveAllListeners(&counter);
}

TEST_F(ParamTimerProxy, ReadsTheCopyAndTheSourcesDescription)
{
    // Compares addresses: the proxy hands on the source's description object itself, not a copy.
    EXPECT_EQ(&m_pProxy->GetInfo(), &m_Source.GetInfo());
    EXPECT_EQ(&m_pProxy->GetObjectInfo(), &m_Source.GetInfo());
    m_Source.SetValue(7.0);
    // Until the tick the proxy shows its copy.
    EXPECT_EQ(m_pProxy->GetValue(), 0.0);
    Run("t");
    EXPECT_EQ(m_pProxy->GetValue(), 7.0);
    EXPECT_FALSE(m_pProxy->IsPaused());
    m_pProxy->SetPaused(true);
    EXPECT_TRUE(m_pProxy->IsPaused());
    EXPECT_FALSE(m_pProxy->IsPolling());
}

TEST_F(ParamTimerProxy, UpdateDeliversWithoutATickAndRefreshTimeReregisters)
{
    m_Source.SetValue(3.0);
    m_pProxy->Update();
    EXPECT_EQ(m_Log, "v");
    EXPECT_EQ(m_pProxy->GetRefreshTime(), 50);
    // The registration made at construction, with the default period of 50. Changing the period
    // must remove that registration and add a new one, hence "-+20" below.
    EXPECT_EQ(m_Timers.TakeLog(), "+50");
    m_pProxy->SetRefreshTime(20);
    EXPECT_EQ(m_Timers.TakeLog(), "-+20");
    EXPECT_EQ(m_Timers.GetPeriod(), 20);
    EXPECT_EQ(m_pProxy->GetRefreshTime(), 20);
    m_Source.SetValue(4.0);
    Run("t");
    // The first v came from Update, without a bar before it; the second shows that ticks still
    // arrive after the new registration.
    EXPECT_EQ(m_Log, "v|v");
}

TEST_F(ParamTimerProxy, StartsFromTheSourcesStateAndLeavesNothingBehind)
{
    m_Source.SetValue(2.0);
    m_Source.BeginCapture();
    m_Log.clear();
    auto listeners = [&] {
        return m_Source.m_Changed.GetListenersCount() +
               dynamic_cast<CEventProvider&>(m_Source.GetBeginCaptureEvent()).GetListenersCount() +
               dynamic_cast<CEventProvider&>(m_Source.GetEndCaptureEvent()).GetListenersCount();
    };
    // The fixture's own proxy already listens to the source, so the test compares differences and
    // not absolute counts.
    const int before = listeners();
    {
        // Declared before the proxy, so the proxy goes first at the end of the block and can still
        // take its timer off.
        CStrictHandTimerSource timers;
        const CConstCaptureParamTimerProxy proxy(&m_Source, &timers);
        EXPECT_EQ(proxy.GetValue(), 2.0);
        EXPECT_TRUE(proxy.IsCapturing());
        EXPECT_EQ(listeners(), before + 3);
        EXPECT_EQ(timers.GetTimerCount(), 1u);
    }
    EXPECT_EQ(listeners(), before);
}

} // namespace

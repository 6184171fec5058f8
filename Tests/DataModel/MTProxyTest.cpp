/*
 * Checks how proxies mirror a source object that lives in one thread into copies read from
 * another. The fixture supplies a source param, a loop thread that runs its changes and a consumer
 * invoker that holds posted notices until RunPosted, so a test can look at a proxy before and
 * after a notice arrives. Source changes travel as such notices, while a write through a proxy
 * reaches the source before the call returns and posts nothing back. With a null consumer invoker
 * a proxy polls instead: its getters fetch the changes. The last test swaps the held invoker for a
 * second real loop thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

#include "DataModel/DescriptionTestSupport.h"
#include "DataModel/MTProxyTestSupport.h"
#include "Support/CommandTestSupport.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureCustomProperty.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/DataModel/Objects/CCaptureSurface.h"
#include "Vantry/DataModel/Objects/CaptureMTProxies.h"
#include "Vantry/DataModel/Objects/GenericPropertyValueWrapper.h"
#include "Vantry/Math/CConstantBinaryFunction.h"
#include "Vantry/Math/CConstantFunction.h"
#include "Vantry/System/CEvent.h"

using namespace Vantry::DataModel;
using namespace Vantry::DataModel::Objects;
using Vantry::Math::CConstantBinaryFunction;
using Vantry::Math::CConstantFunction;
using TestSupport::CFunctionCommand;
using VantryTest::CHeldThreadInvoker;
using VantryTest::CNotificationCounter;
using VantryTest::CSourceThread;

namespace {

// A param that counts the calls that reach it (in the source thread).
class CCountingParam : public CCaptureParam
{
public:
    void SetValue(double value) override
    {
        // Counted before the base call, so a write that changes nothing is counted too; the base
        // still clamps and fires as usual.
        ++sets;
        CCaptureParam::SetValue(value);
    }
    void BeginCapture() override
    {
        ++begins;
        CCaptureParam::BeginCapture();
    }
    void EndCapture() override
    {
        ++ends;
        CCaptureParam::EndCapture();
    }

    // Atomic because the source thread increments them while the test thread reads and resets
    // them.
    std::atomic<int> sets{0};
    std::atomic<int> begins{0};
    std::atomic<int> ends{0};
};

class MTProxyTest : public ::testing::Test
{
protected:
    // Runs in the test thread, which is fine as no proxy exists yet. The maximum goes in before
    // the value because the param clamps to its range, and the clamping case in ParamSetValueTable
    // relies on that limit of 10.
    MTProxyTest()
    {
        m_Param.GetDescription().SetName("gain");
        m_Param.GetDescription().SetMax(10);
        m_Param.SetValue(5);
        // The SetValue above went through the counting override, so the counter already stands at
        // 1.
        m_Param.sets = 0;
    }

    // Sets the source param in the source thread.
    void SetSource(double value)
    {
        // Run waits for the function to finish, so capturing the argument by reference is fine and
        // the new value is in place when this returns.
        m_Source.Run([&] { m_Param.SetValue(value); });
    }

    // Members are destroyed in reverse order: the param goes first and the source thread last. A
    // proxy is a local of its test, so it goes before all three.
    CSourceThread m_Source;
    CHeldThreadInvoker m_Consumer;
    CCountingParam m_Param; // touched only in the source thread once a proxy exists
};

} // namespace

TEST_F(MTProxyTest, CopiesValueAndDescriptionBeforeTheConstructorReturns)
{
    // Built while the source thread is still free, since the constructor has to fetch the first
    // copy from it.
    CCaptureParamMTProxy proxy(&m_Param, &m_Consumer, m_Source.GetInvoker());
    // Keep the source thread busy: the reads below must not need it.
    Vantry::System::CEvent release(false);
    // The source thread uses this event, the other one and the command, all locals of this test,
    // so the test must not return before the block has ended.
    Vantry::System::CEvent done(false);
    // Occupies the source thread until release is set. A getter that needed that thread would hang
    // here instead of failing an expectation.
    CFunctionCommand block([&] {
        release.Wait(-1);
        done.Set();
    });
    m_Source.GetInvoker()->InvokeAsync(&block, false);
    EXPECT_EQ(5.0, proxy.GetValue());
    EXPECT_STREQ("gain", proxy.GetInfo().GetName());
    EXPECT_EQ(10.0, proxy.GetInfo().GetMax());
    EXPECT_FALSE(proxy.IsCapturing());
    release.Set();
    // A synchronous call may run before the posted block: wait for the block itself.
    done.Wait(-1);
}

TEST_F(MTProxyTest, AProxyMadeWhileTheSourceCapturesReportsItOnce)
{
    m_Source.Run([&] { m_Param.BeginCapture(); });
    CCaptureParamMTProxy proxy(&m_Param, &m_Consumer, m_Source.GetInvoker());
    CNotificationCounter begins(proxy.GetBeginCaptureEvent());
    EXPECT_TRUE(proxy.IsCapturing());
    // The capture began before the proxy existed, so it is part of the first copy: IsCapturing is
    // already true, yet no notice is queued and no begin event fires.
    EXPECT_EQ(0u, m_Consumer.RunPosted());
    EXPECT_EQ(0, begins.Take());
    m_Source.Run([&] { m_Param.EndCapture(); });
    // The end happens after construction and therefore arrives as a notice; the proxy reports the
    // new state once that has run.
    EXPECT_EQ(1u, m_Consumer.RunPosted());
    EXPECT_FALSE(proxy.IsCapturing());
}

TEST_F(MTProxyTest, NoticesMergeOnlyWhenSomebodyReadsTheValue)
{
    for (bool reads : {true, false})
    {
        // Put back before the proxy is built, so each round starts from a copy of 5 and the reset
        // itself queues no notice.
        SetSource(5);
        CConstCaptureParamMTProxy proxy(&m_Param, &m_Consumer, m_Source.GetInvoker());
        int fired = 0;
        double seen = 0;
        // With reads on, the first notice makes the listener fetch the latest value, 3, and the
        // two notices left find nothing newer: one event. With reads off nothing is fetched in
        // between, so each of the three notices fires.
        CFunctionCommand listener([&] {
            ++fired;
            if (reads)
                seen = proxy.GetValue();
        });
        proxy.GetValueChangedEvent().AddListener(&listener);
        for (double v : {1.0, 2.0, 3.0})
            SetSource(v);
        EXPECT_EQ(3u, m_Consumer.RunPosted());
        EXPECT_EQ(reads ? 1 : 3, fired) << "reads " << reads;
        if (reads)
        {
            EXPECT_EQ(3.0, seen);
        }
        // Holds in both rounds: even when no listener read, the first read afterwards gives the
        // latest value, not the one that belonged to the first notice.
        EXPECT_EQ(3.0, proxy.GetValue());
        // The listener is declared after the proxy and so destroyed before it; it has to be taken
        // out of the event first.
        proxy.GetValueChangedEvent().RemoveAllListeners(&listener);
    }
}

TEST_F(MTProxyTest, ADescriptionChangeRefreshesTheCopyWithoutAValueChange)
{
    CConstCaptureParamMTProxy proxy(&m_Param, &m_Consumer, m_Source.GetInvoker());
    CNotificationCounter values(proxy.GetValueChangedEvent());
    CNotificationCounter infos(proxy.GetInfo().GetInfoChangedEvent());
    m_Source.Run([&] { m_Param.GetDescription().SetName("level"); });
    EXPECT_STREQ("gain", proxy.GetInfo().GetName()) << "refreshed by Update only";
    // The description change queues one notice of its own. Running it replaces the copied
    // description and fires the info event, while the value event stays silent.
    EXPECT_EQ(1u, m_Consumer.RunPosted());
    EXPECT_STREQ("level", proxy.GetInfo().GetName());
    EXPECT_EQ(1, infos.Take());
    EXPECT_EQ(0, values.Take());
}

TEST_F(MTProxyTest, ParamSetValueTable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct SCase
    {
        const char* pName;
        double before;
        double set;
        double expected;
        int fires;
    };
    // Whether the event fires depends on what the source ends up with, not on what was passed.
    // Setting 12 over 5 is clamped to 10, which differs from the cached 5 and fires; setting 12
    // over 10 is clamped to 10 again and stays silent.
    const SCase cases[] = {
        {"the cached value again", 5, 5, 5, 0},
        {"a new value", 5, 7, 7, 1},
        {"a value the source clamps", 5, 12, 10, 1},
        {"the clamped value over itself", 10, 12, 10, 0},
    };
    for (const SCase& c : cases)
    {
        SetSource(c.before);
        CCaptureParamMTProxy proxy(&m_Param, &m_Consumer, m_Source.GetInvoker());
        CNotificationCounter fired(proxy.GetValueChangedEvent());
        // SetSource went through the counting override as well, so the count starts again here.
        m_Param.sets = 0;
        proxy.SetValue(c.set);
        // The source is called even when the cached value is set again; the proxy does not filter
        // out equal writes.
        EXPECT_EQ(1, m_Param.sets.load()) << c.pName;
        EXPECT_EQ(c.fires, fired.Take()) << c.pName;
        EXPECT_EQ(0u, m_Consumer.RunPosted()) << c.pName << ": the proxy's own write posts nothing back";
        EXPECT_EQ(c.expected, proxy.GetValue()) << c.pName;
        // SetValue has already taken the clamped result into the copy, so the read above found
        // nothing new to announce.
        EXPECT_EQ(0, fired.Take()) << c.pName;
    }

    // NaN compares equal to what is cached, on a param that applies no range: unchanged.
    CCaptureParamBase raw;
    CCaptureParamMTProxy proxy(&raw, &m_Consumer, m_Source.GetInvoker());
    CNotificationCounter fired(proxy.GetValueChangedEvent());
    proxy.SetValue(nan);
    EXPECT_EQ(0, fired.Take());
    EXPECT_EQ(0.0, proxy.GetValue());
    // An ordinary value still fires after the NaN. Had the NaN ended up in the copy, this 1 would
    // have compared equal to it and gone unnoticed.
    proxy.SetValue(1);
    EXPECT_EQ(1, fired.Take());
}

TEST_F(MTProxyTest, CurveAndSurfaceEqualityIsIdentity)
{
    CCaptureCurve curve(new CConstantFunction(1), true);
    CCaptureCurveMTProxy proxy(&curve, &m_Consumer, m_Source.GetInvoker());
    CNotificationCounter fired(proxy.GetValueChangedEvent());
    // Refers to the object inside the proxy's copy, so it is not used any more once
    // SetValue(other) has replaced that object.
    const Vantry::Math::IFunction& cached = proxy.GetValue();
    EXPECT_EQ(1.0, cached.GetValue(0));
    proxy.SetValue(cached);
    EXPECT_EQ(0, fired.Take()) << "the very object the proxy returned";
    CConstantFunction other(2);
    proxy.SetValue(other);
    EXPECT_EQ(1, fired.Take());
    EXPECT_NE(&other, &proxy.GetValue()) << "cloned";
    EXPECT_EQ(2.0, proxy.GetValue().GetValue(0));
    double atSource = 0;
    const void* pSourceValue = nullptr;
    // The source's curve is read in its own thread. Only the address leaves the lambda, to be
    // compared and not dereferenced.
    m_Source.Run([&] {
        atSource = curve.GetValue().GetValue(0);
        pSourceValue = &curve.GetValue();
    });
    EXPECT_EQ(2.0, atSource);
    // The source holds a clone too, so neither side depends on the local function after the call.
    EXPECT_NE(pSourceValue, static_cast<const void*>(&other));
    EXPECT_EQ(0u, m_Consumer.RunPosted());

    CCaptureSurface surface(new CConstantBinaryFunction(3), true);
    CCaptureSurfaceMTProxy surfaceProxy(&surface, &m_Consumer, m_Source.GetInvoker());
    CNotificationCounter surfaceFired(surfaceProxy.GetValueChangedEvent());
    // Same rule as for the curve: handing back the object the proxy returned is no change, while a
    // different object is one.
    surfaceProxy.SetValue(surfaceProxy.GetValue());
    EXPECT_EQ(0, surfaceFired.Take());
    CConstantBinaryFunction flat(4);
    surfaceProxy.SetValue(flat);
    EXPECT_EQ(1, surfaceFired.Take());
    EXPECT_EQ(4.0, surfaceProxy.GetValue().GetValue(0, 0));
}

TEST_F(MTProxyTest, StringNullAndEmptyDiffer)
{
    CCaptureString text;
    m_Source.Run([&] { text.SetValue(nullptr); });
    CCaptureStringMTProxy proxy(&text, &m_Consumer, m_Source.GetInvoker());
    CNotificationCounter fired(proxy.GetValueChangedEvent());
    EXPECT_EQ(nullptr, proxy.GetValue());
    // Null and an empty string are different values, so this step counts as a change and fires.
    proxy.SetValue("");
    EXPECT_EQ(1, fired.Take());
    ASSERT_NE(nullptr, proxy.GetValue());
    EXPECT_STREQ("", proxy.GetValue());
    // The argument is the pointer the proxy itself returned, so SetValue has to cope with input
    // that is its own current text. The text is equal and nothing fires.
    proxy.SetValue(proxy.GetValue());
    EXPECT_EQ(0, fired.Take());
    proxy.SetValue("abc");
    EXPECT_EQ(1, fired.Take());
    const char* pAtSource = nullptr;
    std::string atSource;
    m_Source.Run([&] {
        pAtSource = text.GetValue();
        // Copied inside the source thread, because the pointer belongs to the source object. The
        // null check is needed since a std::string must not be built from a null pointer.
        atSource = pAtSource ? pAtSource : "(null)";
    });
    EXPECT_EQ("abc", atSource);
    EXPECT_EQ(0u, m_Consumer.RunPosted());
}

TEST_F(MTProxyTest, CustomPropertyUsesTheValuesOwnEquality)
{
    CCaptureCustomProperty property;
    CFunctionPropertyValue first(CConstantFunction(1));
    m_Source.Run([&] { property.SetValue(first); });
    CCaptureCustomPropertyMTProxy proxy(&property, &m_Consumer, m_Source.GetInvoker());
    CNotificationCounter fired(proxy.GetValueChangedEvent());
    // A different object with equal content. Compared by identity, as curves are, it would count
    // as a change; here Equals decides and nothing fires.
    std::unique_ptr<IDynamicPropertyValue> pSame(first.Clone());
    proxy.SetValue(*pSame);
    EXPECT_EQ(0, fired.Take()) << "a clone shares the function: equal";
    CFunctionPropertyValue second(CConstantFunction(2));
    proxy.SetValue(second);
    EXPECT_EQ(1, fired.Take());
    EXPECT_TRUE(second.Equals(proxy.GetValue()));
}

TEST_F(MTProxyTest, GesturesReachTheSourceAndFireOnEdgesOnly)
{
    CCaptureParamMTProxy proxy(&m_Param, &m_Consumer, m_Source.GetInvoker());
    CNotificationCounter begins(proxy.GetBeginCaptureEvent());
    CNotificationCounter ends(proxy.GetEndCaptureEvent());
    // An end without a begin fires nothing at the proxy but is still passed on; it is the first of
    // the two ends counted at the source below.
    proxy.EndCapture();
    EXPECT_EQ(0, ends.Take()) << "no begin before";
    proxy.BeginCapture();
    // The second begin is no edge, so one event fires although both calls reach the source.
    proxy.BeginCapture();
    EXPECT_EQ(1, begins.Take());
    EXPECT_TRUE(proxy.IsCapturing());
    proxy.EndCapture();
    EXPECT_EQ(1, ends.Take());
    EXPECT_EQ(2, m_Param.begins.load());
    EXPECT_EQ(2, m_Param.ends.load());
    // Runs whatever the source's own begin and end have queued; the proxy's state already matches,
    // so no event may repeat.
    m_Consumer.RunPosted();
    EXPECT_EQ(0, begins.Take() + ends.Take()) << "the source's own edges bring nothing more";
}

TEST_F(MTProxyTest, PollingModeDeliversInTheReadingThread)
{
    // The null consumer invoker selects polling: no notice is posted, and a change waits until a
    // getter asks for it.
    CCaptureParamMTProxy proxy(&m_Param, nullptr, m_Source.GetInvoker());
    std::thread::id firedOn;
    int fired = 0;
    CFunctionCommand listener([&] {
        ++fired;
        firedOn = std::this_thread::get_id();
    });
    proxy.GetValueChangedEvent().AddListener(&listener);
    CNotificationCounter infos(proxy.GetInfo().GetInfoChangedEvent());
    SetSource(8);
    EXPECT_EQ(0, fired);
    // This read fetches the 8 and fires the event in the calling thread. The second read below
    // finds the copy up to date and fires nothing.
    EXPECT_EQ(8.0, proxy.GetValue());
    EXPECT_EQ(1, fired) << "inside GetValue, before it returned";
    EXPECT_EQ(std::this_thread::get_id(), firedOn);
    EXPECT_EQ(8.0, proxy.GetValue());
    EXPECT_EQ(1, fired);

    m_Source.Run([&] { m_Param.GetDescription().SetName("level"); });
    EXPECT_STREQ("level", proxy.GetInfo().GetName());
    EXPECT_EQ(0, infos.Take()) << "GetInfo refreshes without firing";

    CNotificationCounter begins(proxy.GetBeginCaptureEvent());
    m_Source.Run([&] { m_Param.BeginCapture(); });
    // IsCapturing polls as well: it picks up the begin from the source and fires the event before
    // returning.
    EXPECT_TRUE(proxy.IsCapturing());
    EXPECT_EQ(1, begins.Take());
    proxy.GetValueChangedEvent().RemoveAllListeners(&listener);
}

TEST_F(MTProxyTest, DisabledUpdatesKeepTheCopiesButPublishCaptureEdges)
{
    // Runs once in polling mode and once with the held invoker. The cast gives both list elements
    // the same pointer type, without which auto could not deduce one.
    for (auto* pConsumer : {static_cast<CHeldThreadInvoker*>(nullptr), &m_Consumer})
    {
        SetSource(5);
        // The first round leaves the name at "level", so it is put back before the next proxy
        // copies it.
        m_Source.Run([&] { m_Param.GetDescription().SetName("gain"); });
        CCaptureParamMTProxy proxy(&m_Param, pConsumer, m_Source.GetInvoker());
        CNotificationCounter values(proxy.GetValueChangedEvent());
        CNotificationCounter infos(proxy.GetInfo().GetInfoChangedEvent());
        CNotificationCounter begins(proxy.GetBeginCaptureEvent());
        proxy.EnableUpdate(false);
        SetSource(9);
        m_Source.Run([&] {
            m_Param.GetDescription().SetName("level");
            m_Param.BeginCapture();
        });
        // Delivers the held notices in the second round; in the polling round the proxy has posted
        // none.
        m_Consumer.RunPosted();
        EXPECT_EQ(5.0, proxy.GetValue());
        EXPECT_STREQ("gain", proxy.GetInfo().GetName());
        // Capture edges come through although updates are off, while the value stays at 5 and the
        // name at "gain".
        EXPECT_TRUE(proxy.IsCapturing());
        EXPECT_EQ(1, begins.Take());
        EXPECT_EQ(0, values.Take() + infos.Take());

        proxy.EnableUpdate(true);
        // Catches up on what was held back: the step from 5 to 9 fires one value event, and the
        // new name arrives with it.
        proxy.Update();
        EXPECT_EQ(1, values.Take());
        EXPECT_EQ(9.0, proxy.GetValue());
        EXPECT_STREQ("level", proxy.GetInfo().GetName());
        // Ends the gesture so that the next round starts idle. Otherwise its proxy would be built
        // during a capture and its begin event would never fire.
        m_Source.Run([&] { m_Param.EndCapture(); });
        m_Consumer.RunPosted();
    }
}

TEST_F(MTProxyTest, NoticesQueuedForADestroyedProxyDoNothing)
{
    int fired = 0;
    // Declared outside the inner block, so it outlives the proxy and need not be removed from the
    // event.
    CFunctionCommand listener([&] { ++fired; });
    {
        CConstCaptureParamMTProxy proxy(&m_Param, &m_Consumer, m_Source.GetInvoker());
        proxy.GetValueChangedEvent().AddListener(&listener);
        for (double v : {1.0, 2.0})
            SetSource(v);
        m_Source.Run([&] { m_Param.GetDescription().SetName("level"); });
        // Two value changes and one description change, each with its own notice.
        EXPECT_EQ(3u, m_Consumer.GetPostedCount());
    }
    // The notices still sit in the invoker after the proxy has gone. They run and are counted, but
    // must not reach the destroyed proxy or its listener.
    EXPECT_EQ(3u, m_Consumer.RunPosted());
    EXPECT_EQ(0, fired);
}

TEST_F(MTProxyTest, TheCopyKeepsReplacedMetadataAliveUntilItsNextFetch)
{
    // Counts the live metadata sets, so it has to outlive each of them, including the one the
    // fixture's param holds.
    VantryTest::SMetadataCount count;
    {
        VantryTest::CTestMetadata first(count, 1);
        m_Source.Run([&] { m_Param.GetDescription().SetMetadata(&first); });
    }
    CConstCaptureParamMTProxy proxy(&m_Param, &m_Consumer, m_Source.GetInvoker());
    EXPECT_EQ(1, VantryTest::TagOf(proxy.GetInfo().GetMetadata()));
    EXPECT_EQ(m_Param.GetInfo().GetMetadata(), proxy.GetInfo().GetMetadata()) << "the same set, shared";
    {
        VantryTest::CTestMetadata second(count, 2);
        m_Source.Run([&] { m_Param.GetDescription().SetMetadata(&second); });
    }
    // The source dropped its share of the first set; the copy still holds one.
    EXPECT_EQ(1, VantryTest::TagOf(proxy.GetInfo().GetMetadata()));
    // One set is held by the source, the other only by the proxy's copy, which has not fetched
    // since the swap.
    EXPECT_EQ(2, count.live);
    // Running the notice makes the proxy fetch the new description and let go of the old one,
    // which ends the first set.
    m_Consumer.RunPosted();
    EXPECT_EQ(2, VantryTest::TagOf(proxy.GetInfo().GetMetadata()));
    EXPECT_EQ(1, count.live) << "the first set went with its last share";
    // The source's set counts into this test's counter: it goes before the counter does.
    m_Source.Run([&] { m_Param.GetDescription().SetMetadata(nullptr); });
}

TEST_F(MTProxyTest, WorksAcrossRealThreadsBothWays)
{
    // The consumer is a second loop thread; the source keeps changing meanwhile.
    Vantry::System::CMessageLoopThread consumerLoop;
    // The proxy is made, used and destroyed in the consumer thread; the test thread only holds the
    // pointer.
    std::unique_ptr<CCaptureParamMTProxy> pProxy;
    TestSupport::CFunctionCommand make([&] {
        pProxy = std::make_unique<CCaptureParamMTProxy>(&m_Param, &consumerLoop, m_Source.GetInvoker());
    });
    // Invoke waits, so the proxy exists before the first read is queued.
    consumerLoop.Invoke(&make, false);
    std::atomic<int> reads{0};
    TestSupport::CFunctionCommand read([&] {
        pProxy->Update();
        // Source values run from 0 to 9 and the proxy writes 3, so a value below zero would mean a
        // broken copy. Each run therefore adds one to reads.
        if (pProxy->GetValue() >= 0)
            ++reads;
        // Crosses to the source thread while the test thread keeps sending its own changes there,
        // so both directions are busy at once.
        pProxy->SetValue(3);
    });
    for (int i = 0; i < 50; ++i)
    {
        SetSource(i % 10);
        // The same command object is queued 50 times, so it has to stay alive until the last run,
        // which the wait on drained ensures.
        consumerLoop.InvokeAsync(&read, false);
    }
    // Posted behind the reads, so it runs after them.
    Vantry::System::CEvent drained(false);
    TestSupport::CFunctionCommand destroy([&] {
        pProxy.reset();
        drained.Set();
    });
    consumerLoop.InvokeAsync(&destroy, false);
    drained.Wait(-1);
    EXPECT_EQ(50, reads.load());
}

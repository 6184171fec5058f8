/*
 * Checks how often and when the listeners of a CEventProviderMTProxy run after the provider behind
 * it fires, and in which thread. Most tests fire m_Provider inside m_Source.Run, then let
 * m_Consumer execute the notices it holds with RunPosted and compare the listener's run count
 * before and after. Without a target invoker, or when one invoker is both source and target, the
 * listener has already run when Notify returns.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "DataModel/MTProxyTestSupport.h"
#include "Support/CommandTestSupport.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/DataModel/CEventProviderMTProxy.h"

using Vantry::Core::CEventProvider;
using Vantry::DataModel::CEventProviderMTProxy;
using TestSupport::CFunctionCommand;
using VantryTest::CHeldThreadInvoker;
using VantryTest::CSourceThread;

namespace {

class EventRelayTest : public ::testing::Test
{
protected:
    CSourceThread m_Source;
    CEventProvider m_Provider; // touched only in the source thread
    CHeldThreadInvoker m_Consumer;
};

} // namespace

TEST_F(EventRelayTest, WithoutATargetInvokerRepeatsSynchronouslyInTheSourceThread)
{
    CEventProviderMTProxy relay(m_Provider, nullptr, m_Source.GetInvoker());
    std::thread::id ranOn;
    CFunctionCommand listener([&] { ranOn = std::this_thread::get_id(); });
    relay.AddListener(&listener);
    m_Source.Run([&] {
        m_Provider.Notify();
        EXPECT_EQ(1, listener.GetRuns()) << "before the fire returns";
    });
    EXPECT_EQ(m_Source.GetId(), ranOn);
    relay.RemoveAllListeners(&listener);
}

TEST_F(EventRelayTest, EachSourceFirePostsOneNotice)
{
    CEventProviderMTProxy relay(m_Provider, &m_Consumer, m_Source.GetInvoker());
    CFunctionCommand listener;
    relay.AddListener(&listener);
    m_Source.Run([&] {
        for (int i = 0; i < 3; ++i)
            m_Provider.Notify();
    });
    // The three fires are only queued so far. The count moves from 0 to 3 when RunPosted executes
    // one notice for each of them.
    EXPECT_EQ(0, listener.GetRuns());
    EXPECT_EQ(3u, m_Consumer.RunPosted());
    EXPECT_EQ(3, listener.GetRuns());
    relay.RemoveAllListeners(&listener);
}

TEST_F(EventRelayTest, AFireInTheTargetThreadNotifiesBeforeItReturns)
{
    // The source invoker is the consumer itself: the source fires in the target thread.
    CEventProvider local;
    CEventProviderMTProxy relay(local, &m_Consumer, &m_Consumer);
    CFunctionCommand listener;
    relay.AddListener(&listener);
    local.Notify();
    EXPECT_EQ(1, listener.GetRuns());
    EXPECT_EQ(0u, m_Consumer.GetPostedCount());
    relay.RemoveAllListeners(&listener);
}

TEST_F(EventRelayTest, RegistersInTheSourceThreadAndLeavesOnDestruction)
{
    // Starts at -1, which no listener count can be, so a read that never happened cannot pass for
    // a result.
    int listeners = -1;
    {
        CEventProviderMTProxy relay(m_Provider, &m_Consumer, m_Source.GetInvoker());
        m_Source.Run([&] { listeners = m_Provider.GetListenersCount(); });
        EXPECT_EQ(1, listeners);
    }
    m_Source.Run([&] { listeners = m_Provider.GetListenersCount(); });
    EXPECT_EQ(0, listeners);
}

TEST_F(EventRelayTest, NoticesQueuedForADestroyedRelayDoNothing)
{
    CFunctionCommand listener;
    auto pRelay = std::make_unique<CEventProviderMTProxy>(m_Provider, &m_Consumer, m_Source.GetInvoker());
    pRelay->AddListener(&listener);
    m_Source.Run([&] {
        for (int i = 0; i < 3; ++i)
            m_Provider.Notify();
    });
    // The relay goes while its three notices are still queued. RunPosted still executes all three,
    // but none may reach the listener.
    pRelay.reset();
    EXPECT_EQ(3u, m_Consumer.RunPosted());
    EXPECT_EQ(0, listener.GetRuns());
}

/*
 * Checks a MIDI controller message that raises a changed and a received event on each store, and a
 * timer proxy that gathers those events until its next tick. CMessageTrace writes "c" for changed
 * and "r" for received, so the expected strings fix both the number and the order of events.
 * Timers are ticked by hand, which makes the moment of delivery exact. The last test uses the
 * program's allocation counter to show that stores stay free of allocations.
 */
#include "AudioPlugin/MIDICCTestSupport.h"
// The allocation counter of the whole program.
#include "Support/AllocationCounter.h"
#include "Support/TimerTestSupport.h"

#include "Vantry/Audio/Plugin/CConstMIDICCMessageTimerProxy.h"
#include "Vantry/Audio/Plugin/CMIDICCMessage.h"
#include "Vantry/System/CMTEventProvider.h"

#include <gtest/gtest.h>

#include <string>

using namespace Vantry::Audio::Plugin;
using MIDICCTest::CMessageTrace;
using TestSupport::CStrictHandTimerSource;
using TestSupport::g_bCounting;
using TestSupport::g_nAllocations;

namespace {

int ListenerCount(Vantry::Core::IEventProvider& event)
{
    // The cast to a reference throws std::bad_cast if the event is of another type, so a wrong
    // type fails the test instead of giving a count.
    return dynamic_cast<Vantry::System::CMTEventProvider&>(event).GetListenersCount();
}

} // namespace

TEST(MIDICCMessage, StartsAtZero)
{
    const CMIDICCMessage message;
    EXPECT_EQ(message.GetChannel(), 0);
    EXPECT_EQ(message.GetNumber(), 0);
    EXPECT_EQ(message.GetValue(), 0);
}

// Each single setter: the current value raises only received, a new one changed then received.
TEST(MIDICCMessage, SingleSetters)
{
    struct SCase
    {
        const char* name;
        void (CMIDICCMessage::*set)(int);
        int (CMIDICCMessage::*get)() const;
    };
    // Pointers to members let one loop run the same steps for the three fields: storing 0 over 0
    // gives "r", 64 over 0 gives "cr", and 64 again gives "r".
    const SCase cases[] = {{"channel", &CMIDICCMessage::SetChannel, &CMIDICCMessage::GetChannel},
                           {"number", &CMIDICCMessage::SetNumber, &CMIDICCMessage::GetNumber},
                           {"value", &CMIDICCMessage::SetValue, &CMIDICCMessage::GetValue}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMIDICCMessage message;
        CMessageTrace trace(message);
        (message.*c.set)(0);
        EXPECT_EQ(trace.Take(), "r");
        (message.*c.set)(64);
        EXPECT_EQ(trace.Take(), "cr");
        EXPECT_EQ((message.*c.get)(), 64);
        (message.*c.set)(64);
        EXPECT_EQ(trace.Take(), "r");
    }
}

TEST(MIDICCMessage, RecordSet)
{
    CMIDICCMessage message;
    CMessageTrace trace(message);
    message.Set(SMIDICCMessage{0, 0, 0}, false);
    EXPECT_EQ(trace.Take(), "r");
    // The true forces the changed event although the values are equal; the same record with false
    // gave just "r".
    message.Set(SMIDICCMessage{0, 0, 0}, true);
    EXPECT_EQ(trace.Take(), "cr");
    // Three fields change at once, yet the message raises one pair of events and not one for each
    // field.
    message.Set(SMIDICCMessage{3, 7, 100}, false);
    EXPECT_EQ(trace.Take(), "cr");
    EXPECT_EQ(message.GetChannel(), 3);
    EXPECT_EQ(message.GetNumber(), 7);
    EXPECT_EQ(message.GetValue(), 100);
    message.Set(SMIDICCMessage{3, 7, 100}, true);
    EXPECT_EQ(trace.Take(), "cr");
}

TEST(MIDICCMessage, MessageSet)
{
    CMIDICCMessage source;
    source.Set(SMIDICCMessage{16, 1, 2}, false);
    CMIDICCMessage message;
    CMessageTrace trace(message);
    // The overload that takes another message follows the rules of the record overload, including
    // the forced changed event.
    message.Set(source, false);
    EXPECT_EQ(trace.Take(), "cr");
    EXPECT_EQ(message.GetChannel(), 16);
    EXPECT_EQ(message.GetNumber(), 1);
    EXPECT_EQ(message.GetValue(), 2);
    message.Set(source, false);
    EXPECT_EQ(trace.Take(), "r");
    message.Set(source, true);
    EXPECT_EQ(trace.Take(), "cr");
}

// Holds the timer source and the message as members, so they outlive the proxies that the tests
// create as locals and that are given their addresses.
class MIDICCMessageProxyTest : public ::testing::Test
{
protected:
    CStrictHandTimerSource m_Timers;
    CMIDICCMessage m_Message;
};

TEST_F(MIDICCMessageProxyTest, RegistersItsTimer)
{
    CConstMIDICCMessageTimerProxy proxy(&m_Message, &m_Timers);
    // One timer with a period of 50 was added and nothing was removed.
    EXPECT_EQ(m_Timers.TakeLog(), "+50");
    EXPECT_EQ(proxy.GetRefreshTime(), 50);
    EXPECT_EQ(ListenerCount(m_Message.GetChangedEvent()), 1);
    EXPECT_EQ(ListenerCount(m_Message.GetReceivedEvent()), 1);
}

TEST_F(MIDICCMessageProxyTest, StoresBetweenTicksGiveOneEventOfEachKind)
{
    CConstMIDICCMessageTimerProxy proxy(&m_Message, &m_Timers);
    CMessageTrace trace(proxy);
    m_Message.Set(SMIDICCMessage{1, 10, 20}, false);
    m_Message.Set(SMIDICCMessage{1, 10, 21}, false);
    m_Message.SetValue(22);
    // The stores raise nothing on the proxy yet, but its getters already return the newest values:
    // 22 here, not 20 or 21.
    EXPECT_EQ(trace.Take(), "");
    EXPECT_EQ(proxy.GetValue(), 22);
    EXPECT_EQ(proxy.GetNumber(), 10);
    EXPECT_EQ(proxy.GetChannel(), 1);
    m_Timers.Tick();
    // Three stores collapse into one event of each kind, with received first, the reverse of the
    // message's own order. The second tick finds nothing pending.
    EXPECT_EQ(trace.Take(), "rc");
    m_Timers.Tick();
    EXPECT_EQ(trace.Take(), "");

    // Stores that change nothing bring only the received event.
    m_Message.Set(SMIDICCMessage{1, 10, 22}, false);
    m_Message.SetChannel(1);
    m_Timers.Tick();
    EXPECT_EQ(trace.Take(), "r");
}

TEST_F(MIDICCMessageProxyTest, RefreshTimeRegistersANewTimer)
{
    CConstMIDICCMessageTimerProxy proxy(&m_Message, &m_Timers);
    Vantry::Core::IRefreshTime& refresh = proxy;
    // Drops the "+50" left by the construction, so the next log shows only the effect of the new
    // refresh time.
    m_Timers.TakeLog();
    refresh.SetRefreshTime(100);
    // The old timer is removed before the new one is added, so there are never two timers for one
    // proxy.
    EXPECT_EQ(m_Timers.TakeLog(), "-+100");
    EXPECT_EQ(m_Timers.GetPeriod(), 100);
    EXPECT_EQ(refresh.GetRefreshTime(), 100);

    CMessageTrace trace(proxy);
    // Shows that the replacement timer drives the proxy too.
    m_Message.SetNumber(5);
    m_Timers.Tick();
    EXPECT_EQ(trace.Take(), "rc");
}

TEST_F(MIDICCMessageProxyTest, DestructionLeavesNoListenerAndNoTimer)
{
    {
        CConstMIDICCMessageTimerProxy proxy(&m_Message, &m_Timers);
        // Leaves events waiting for a tick, so the proxy is destroyed while it still has something
        // to deliver.
        m_Message.SetValue(1);
    }
    EXPECT_EQ(ListenerCount(m_Message.GetChangedEvent()), 0);
    EXPECT_EQ(ListenerCount(m_Message.GetReceivedEvent()), 0);
    EXPECT_EQ(m_Timers.GetTimerCount(), 0u);
    // A store after the proxy's end must not reach a listener that no longer exists.
    m_Message.SetValue(2);
}

// The audio thread's stores allocate nothing, with a proxy listening.
TEST_F(MIDICCMessageProxyTest, StoresAllocateNothing)
{
    // Created before the counting starts, so what its set-up allocates is not counted.
    CConstMIDICCMessageTimerProxy proxy(&m_Message, &m_Timers);
    g_nAllocations = 0;
    g_bCounting = true;
    for (int i = 0; i < 256; ++i)
    {
        // Channels run from 1 to 16, numbers and values from 0 to 127. For i = 17 the record is
        // channel 2, number 17, value 119. The second store repeats it with the changed event
        // forced, and the third sets the value to 17.
        m_Message.Set(SMIDICCMessage{1 + i % 16, i % 128, (i * 7) % 128}, false);
        m_Message.Set(SMIDICCMessage{1 + i % 16, i % 128, (i * 7) % 128}, true);
        m_Message.SetValue(i % 128);
    }
    // Switched off before the check, so allocations made by the test framework do not count.
    g_bCounting = false;
    EXPECT_EQ(g_nAllocations.load(), 0);
}

/*
 * Follows a controller number and channel from a message through a learner into a setting. The
 * fixture supplies the message, the setting and a counter on the setting's changed event; a test
 * adds its own learner, switched on or off. Event counts matter as much as the values, since they
 * show whether a write really changed something.
 */
#include "AudioPlugin/MIDICCTestSupport.h"
#include "Support/TimerTestSupport.h"

#include "Vantry/Audio/Plugin/CConstMIDICCMessageTimerProxy.h"
#include "Vantry/Audio/Plugin/CMIDICCMessage.h"
#include "Vantry/Audio/Plugin/CMIDICCSetting.h"
#include "Vantry/Audio/Plugin/CMIDILearner.h"
#include "Vantry/System/CMTEventProvider.h"

#include <gtest/gtest.h>

using namespace Vantry::Audio::Plugin;
using MIDICCTest::CEventCounter;
using TestSupport::CStrictHandTimerSource;

class MIDILearnTest : public ::testing::Test
{
protected:
    CMIDICCMessage m_Message;
    CInputMIDICCSetting m_Setting;
    // Built from the setting's event, so it must stay declared after m_Setting; it then also
    // unregisters before the setting is destroyed.
    CEventCounter m_SettingChanged{m_Setting.GetChangedEvent()};
};

TEST_F(MIDILearnTest, OffIgnoresChanges)
{
    CMIDILearner learner(&m_Message, &m_Setting, false);
    EXPECT_FALSE(learner.IsEnabled());
    m_Message.Set(SMIDICCMessage{2, 11, 64}, false);
    EXPECT_EQ(m_Setting.GetNumber(), 0);
    EXPECT_EQ(m_Setting.GetChannel(), 0);
    EXPECT_EQ(m_SettingChanged.Take(), 0);
}

TEST_F(MIDILearnTest, SwitchedOnCopiesNumberAndChannel)
{
    CMIDILearner learner(&m_Message, &m_Setting, false);
    CEventCounter enableChanged(learner.GetEnableChangedEvent());
    learner.SetEnabled(true);
    // Repeating the same state raises no second event, hence the count of 1 below.
    learner.SetEnabled(true);
    EXPECT_EQ(enableChanged.Take(), 1);
    EXPECT_TRUE(learner.IsEnabled());

    m_Message.Set(SMIDICCMessage{2, 11, 64}, false);
    EXPECT_EQ(m_Setting.GetNumber(), 11);
    EXPECT_EQ(m_Setting.GetChannel(), 2);
    // One event for the number, 0 to 11, and one for the channel, 0 to 2. Take also resets the
    // count for the next step.
    EXPECT_EQ(m_SettingChanged.Take(), 2);

    // Only the number differs: one event; learning stays on.
    m_Message.Set(SMIDICCMessage{2, 12, 64}, false);
    EXPECT_EQ(m_Setting.GetNumber(), 12);
    EXPECT_EQ(m_SettingChanged.Take(), 1);
    EXPECT_TRUE(learner.IsEnabled());

    learner.SetEnabled(false);
    EXPECT_EQ(enableChanged.Take(), 1);
    m_Message.Set(SMIDICCMessage{3, 13, 64}, false);
    EXPECT_EQ(m_Setting.GetNumber(), 12);
}

TEST_F(MIDILearnTest, ValueOnlyChangeWritesUnchangedValues)
{
    CMIDILearner learner(&m_Message, &m_Setting, true);
    m_Message.Set(SMIDICCMessage{5, 20, 1}, false);
    EXPECT_EQ(m_SettingChanged.Take(), 2);
    // The value goes from 1 to 2 while number 20 and channel 5 stay, so the setting has nothing
    // new to announce.
    m_Message.SetValue(2);
    EXPECT_EQ(m_SettingChanged.Take(), 0);
    EXPECT_EQ(m_Setting.GetNumber(), 20);
    EXPECT_EQ(m_Setting.GetChannel(), 5);
}

TEST_F(MIDILearnTest, DestructionStopsListening)
{
    {
        CMIDILearner learner(&m_Message, &m_Setting, true);
    }
    // The listener count is read from the concrete provider. A reference cast throws if the event
    // is of another type, which fails the test.
    auto& changed = dynamic_cast<Vantry::System::CMTEventProvider&>(m_Message.GetChangedEvent());
    EXPECT_EQ(changed.GetListenersCount(), 0);
    m_Message.Set(SMIDICCMessage{1, 1, 1}, false);
    EXPECT_EQ(m_Setting.GetNumber(), 0);
}

// In the editor the learner listens to a timer proxy: the setting learns at the tick.
TEST_F(MIDILearnTest, LearnsThroughATimerProxyAtTheTick)
{
    CStrictHandTimerSource timers;
    CConstMIDICCMessageTimerProxy proxy(&m_Message, &timers);
    CMIDILearner learner(&proxy, &m_Setting, true);
    m_Message.Set(SMIDICCMessage{9, 33, 1}, false);
    m_Message.Set(SMIDICCMessage{9, 34, 1}, false);
    // Both messages are stored by now, but the proxy has not ticked, so the setting still has its
    // starting number.
    EXPECT_EQ(m_Setting.GetNumber(), 0);
    timers.Tick();
    EXPECT_EQ(m_Setting.GetNumber(), 34);
    EXPECT_EQ(m_Setting.GetChannel(), 9);
    // The number goes from 0 straight to 34 and the channel from 0 to 9. Had 33 been learned on
    // the way, there would be three events.
    EXPECT_EQ(m_SettingChanged.Take(), 2);
}

/*
 * Runs CMIDICCMessage under real concurrency: a writer thread stores controller messages without
 * pause while the test thread builds and tears down a proxy and two learners 200 times. One
 * learner listens to the message itself, the other to the proxy, which reports at a hand-driven
 * tick. The atomic store count is how the test thread knows that fresh data has arrived before it
 * ticks.
 */
#include "AudioPlugin/MIDICCTestSupport.h"
#include "Support/TimerTestSupport.h"

#include "Vantry/Audio/Plugin/CConstMIDICCMessageTimerProxy.h"
#include "Vantry/Audio/Plugin/CMIDICCMessage.h"
#include "Vantry/Audio/Plugin/CMIDICCSetting.h"
#include "Vantry/Audio/Plugin/CMIDILearner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace Vantry::Audio::Plugin;
using MIDICCTest::CEventCounter;
using TestSupport::CStrictHandTimerSource;

// The audio thread stores messages while this thread makes, ticks and destroys proxies and
// learners, some learning from the message itself (on the audio thread), some through the
// proxy, and reads the settings they write.
TEST(MIDICCThreads, StoresWhileProxiesAndLearnersComeAndGo)
{
    CMIDICCMessage message;
    std::atomic<bool> stop{false};
    std::atomic<int> stores{0};
    std::thread audio([&] {
        for (int i = 0; !stop.load(); ++i)
        {
            // Channel stays in 1 to 16 and number and value in 0 to 127. Neighbouring rounds
            // differ in channel, so a Set after another brings a change.
            message.Set(SMIDICCMessage{1 + i % 16, i % 128, (i * 5) % 128}, false);
            message.SetValue(i % 100);
            stores.fetch_add(1);
        }
    });

    CStrictHandTimerSource timers;
    int learnedThroughProxy = 0;
    for (int round = 0; round < 200; ++round)
    {
        CInputMIDICCSetting direct;
        CInputMIDICCSetting viaProxy;
        {
            // Declared before the counter and learners that refer to it, so it is destroyed after
            // them.
            auto pProxy = std::make_unique<CConstMIDICCMessageTimerProxy>(&message, &timers);
            CEventCounter received(pProxy->GetReceivedEvent());
            CMIDILearner directLearner(&message, &direct, round % 2 == 0);
            CMIDILearner proxyLearner(pProxy.get(), &viaProxy, true);
            directLearner.SetEnabled(true);
            const int start = stores.load();
            // The first new count may belong to a round begun before the learners listened; the
            // second round lies wholly after the baseline.
            while (stores.load() < start + 2)
                std::this_thread::yield();
            timers.Tick();
            // However many stores came in between, one tick raises one received event.
            EXPECT_EQ(received.Take(), 1);
            EXPECT_GE(direct.GetNumber(), 0);
            EXPECT_LE(direct.GetChannel(), 16);
            directLearner.SetEnabled(false);
            // A fresh setting has channel 0 and stored channels start at 1, so a positive channel
            // proves that the tick taught it.
            learnedThroughProxy += viaProxy.GetChannel() > 0 ? 1 : 0;
        }
        EXPECT_EQ(timers.GetTimerCount(), 0u);
    }
    stop = true;
    audio.join();
    EXPECT_EQ(learnedThroughProxy, 200);
}

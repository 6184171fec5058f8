// The VST audio processor across threads: set-ups while an audio thread processes blocks.
// Mended: the processor had no lock between its set-up and its processing, and a set-up freed
// the pointer arrays a running block was using.

#include "AudioPluginHost/HostedBlockTestSupport.h"
#include "VSTHostTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using HostedBlockTest::CHostStreams;
using HostedBlockTest::MakeBlock;
using VSTHostTest::CVSTTestEffect;
using VSTHostTest::VSTTestConfig;
using VSTHostTest::VSTTestSetup;

constexpr int kThreadsBlock = 256;

// Whether every output sample of the block is gain × input (rendered) or every one is 0
// (silenced).
bool VSTBlockIsRenderedOrSilent(CHostStreams& in, CHostStreams& out, float gain, bool& rendered)
{
    bool allRendered = true;
    bool allSilent = true;
    for (int c = 0; c < out.GetCount(); ++c)
    {
        for (int k = 0; k < kThreadsBlock; ++k)
        {
            const float sample = out.At(c, k);
            allRendered = allRendered && sample == gain * in.At(c, k);
            allSilent = allSilent && sample == 0.0f;
        }
    }
    rendered = allRendered;
    return allRendered || allSilent;
}

TEST(VSTProcessorThreads, SetupsWhileBlocksRunLeaveTheBlocksWholeOrSilent)
{
    TestVST2Config config = VSTTestConfig();
    config.gain = 2.0f;
    CVSTTestEffect effect(config);
    effect.Processor().Setup(VSTTestSetup(kThreadsBlock), 48000.0);
    std::atomic<bool> setupsDone{false};
    int badBlocks = 0;
    int renderedBlocks = 0;
    std::thread audio([&] {
        CHostStreams in(2, kThreadsBlock);
        CHostStreams out(2, kThreadsBlock);
        in.FillRamp(1.0f);
        // A few blocks begun after the last set-up returned, so that those are surely rendered.
        for (int after = 0; after < 4;)
        {
            const bool begunAfterSetups = setupsDone.load();
            out.FillRamp(-5.0f);
            effect.Processor().Process(MakeBlock(&in, &out, kThreadsBlock));
            bool rendered = false;
            if (!VSTBlockIsRenderedOrSilent(in, out, 2.0f, rendered))
                ++badBlocks;
            renderedBlocks += rendered ? 1 : 0;
            after += begunAfterSetups ? 1 : 0;
        }
    });
    for (int i = 0; i < 1000; ++i)
        effect.Processor().Setup(VSTTestSetup(i % 2 == 0 ? kThreadsBlock : 2 * kThreadsBlock), 48000.0);
    setupsDone.store(true);
    audio.join();
    EXPECT_EQ(badBlocks, 0);
    EXPECT_GE(renderedBlocks, 4);
    EXPECT_EQ(renderedBlocks, TestVST2ProcessCount(effect.Effect()));
    EXPECT_EQ(TestVST2OverlappingProcessCount(effect.Effect()), 0);
    EXPECT_EQ(TestVST2SuspendedProcessCount(effect.Effect()), 0);
    EXPECT_EQ(TestVST2OversizedProcessCount(effect.Effect()), 0);
}

TEST(VSTProcessorThreads, ABlockDuringASetupIsSilentAndDoesNotWait)
{
    CVSTTestEffect effect;
    effect.Processor().Setup(VSTTestSetup(kThreadsBlock), 48000.0);
    TestVST2HoldSetup(effect.Effect(), 1);
    std::thread setup([&] { effect.Processor().Setup(VSTTestSetup(kThreadsBlock), 44100.0); });
    TestVST2WaitUntilSetupHeld(effect.Effect());

    CHostStreams in(2, kThreadsBlock);
    CHostStreams out(2, kThreadsBlock);
    in.FillRamp(1.0f);
    out.FillRamp(-5.0f);
    effect.Processor().Process(MakeBlock(&in, &out, kThreadsBlock));
    EXPECT_EQ(TestVST2ProcessCount(effect.Effect()), 0);
    EXPECT_EQ(effect.Processor().GetSilencedBlockCount(), 1);
    bool rendered = true;
    EXPECT_TRUE(VSTBlockIsRenderedOrSilent(in, out, 1.0f, rendered));
    EXPECT_FALSE(rendered);

    TestVST2HoldSetup(effect.Effect(), 0);
    setup.join();
    effect.Processor().Process(MakeBlock(&in, &out, kThreadsBlock));
    EXPECT_EQ(TestVST2ProcessCount(effect.Effect()), 1);
    EXPECT_TRUE(VSTBlockIsRenderedOrSilent(in, out, 1.0f, rendered));
    EXPECT_TRUE(rendered);
}

} // namespace

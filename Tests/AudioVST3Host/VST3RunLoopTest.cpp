// The host's run loop for Linux plug-in views: asked of the editor's frame and of the host
// context, its timers and file-descriptor handlers served on the main run loop (the driven
// clock), and their references given back when unregistered.

#include "Vantry/Audio/VST3Host/CVST3EditorAdapter.h"
#include "Vantry/Audio/VST3Host/CVST3PluginAdapter.h"
#include "Vantry/Audio/VST3Host/CVST3RunLoop.h"

#include <CoreFoundation/CFRunLoopTestHooks.h>
#include <CoreFoundation/CoreFoundation.h>
#include <Darwin/DarwinTestHooks.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

namespace VST3RunLoopTest {

using namespace Steinberg;
using Vantry::Audio::VST3Host::CVST3EditorAdapter;
using Vantry::Audio::VST3Host::CVST3HostApplication;
using Vantry::Audio::VST3Host::CVST3RunLoop;

// A plug-in's handler: counts its calls and the references the host holds.
class CRunLoopHandler final : public Linux::ITimerHandler, public Linux::IEventHandler
{
public:
    // Nulls the out pointer and answers no interface, so the host can reach the handler only
    // through the pointer it was registered with.
    tresult queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    // The count is a plain number: the handlers live on the tests' stacks, so reaching zero
    // deletes nothing.
    uint32 addRef() override { return ++references; }
    uint32 release() override { return --references; }
    void onTimer() override { ++timers; }
    // Takes the one byte the test wrote, so the descriptor stops being readable and a later poll
    // does not report the same byte again.
    void onFDIsSet(Linux::FileDescriptor fd) override
    {
        fds.push_back(fd);
        char byte = 0;
        EXPECT_EQ(read(fd, &byte, 1), 1);
    }

    // Starts at 1 for the test itself, so a count of 2 means the run loop holds one reference.
    uint32 references = 1;
    int timers = 0;
    std::vector<int> fds;
};

class VST3RunLoop : public ::testing::Test
{
protected:
    // The loop after the time (in ms) passed.
    static void Advance(int ms)
    {
        // Steps one millisecond at a time and runs the loop dry after each step, so a timer due
        // several times in the span fires at each due time.
        for (int k = 0; k < ms; ++k)
        {
            DarwinAdvanceClock(1000000);
            CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
        }
    }

    // Declared before m_Loop, so the clock is already driven when the fixture asks for the loop.
    DarwinDrivenClockScope m_Clock{1000000};
    CVST3RunLoop& m_Loop = CVST3RunLoop::Get();
};

TEST_F(VST3RunLoop, TheFrameAndTheHostContextAnswerTheRunLoop)
{
    auto* pFrame = new CVST3EditorAdapter(nullptr);
    CVST3HostApplication host;
    for (FUnknown* pAsker : {static_cast<FUnknown*>(static_cast<IPlugFrame*>(pFrame)),
                             static_cast<FUnknown*>(&host)})
    {
        void* pObject = nullptr;
        ASSERT_EQ(pAsker->queryInterface(Linux::IRunLoop::iid, &pObject), kResultOk);
        EXPECT_EQ(pObject, static_cast<Linux::IRunLoop*>(&m_Loop));
    }
    pFrame->release();
}

TEST_F(VST3RunLoop, ATimerFiresEveryPeriodUntilUnregistered)
{
    CRunLoopHandler handler;
    ASSERT_EQ(m_Loop.registerTimer(&handler, 20), kResultOk);
    EXPECT_EQ(handler.references, 2u);
    // Nothing fires at 19 ms, the 20th fires once, and 40 ms more bring two further periods: 60 /
    // 20 = 3 calls.
    Advance(19);
    EXPECT_EQ(handler.timers, 0);
    Advance(1);
    EXPECT_EQ(handler.timers, 1);
    Advance(40);
    EXPECT_EQ(handler.timers, 3);
    EXPECT_EQ(m_Loop.unregisterTimer(&handler), kResultOk);
    EXPECT_EQ(handler.references, 1u);
    Advance(40);
    EXPECT_EQ(handler.timers, 3);
    EXPECT_EQ(m_Loop.GetTimerCount(), 0u);
    // The handler is already gone from the list, so a second unregister is refused.
    EXPECT_EQ(m_Loop.unregisterTimer(&handler), kInvalidArgument);
    EXPECT_EQ(m_Loop.registerTimer(nullptr, 20), kInvalidArgument);
}

TEST_F(VST3RunLoop, AHandlerIsCalledWhenItsDescriptorIsReadable)
{
    int ends[2] = {-1, -1};
    ASSERT_EQ(pipe(ends), 0);
    CRunLoopHandler handler;
    ASSERT_EQ(m_Loop.registerEventHandler(&handler, ends[0]), kResultOk);
    EXPECT_EQ(handler.references, 2u);
    Advance(30);
    EXPECT_TRUE(handler.fds.empty());
    ASSERT_EQ(write(ends[1], "x", 1), 1);
    // One whole poll period passes, so a poll falls within it whatever the phase of the polling.
    Advance(int(CVST3RunLoop::kPollSeconds * 1000));
    EXPECT_EQ(handler.fds, std::vector<int>{ends[0]});
    EXPECT_EQ(m_Loop.unregisterEventHandler(&handler), kResultOk);
    EXPECT_EQ(handler.references, 1u);
    // This byte stays unread in the pipe, so a handler that was still registered would be called
    // again and the size below would grow.
    ASSERT_EQ(write(ends[1], "y", 1), 1);
    Advance(30);
    EXPECT_EQ(handler.fds.size(), 1u);
    EXPECT_EQ(m_Loop.GetEventHandlerCount(), 0u);
    EXPECT_EQ(m_Loop.registerEventHandler(&handler, -1), kInvalidArgument);
    close(ends[0]);
    close(ends[1]);
}

} // namespace VST3RunLoopTest

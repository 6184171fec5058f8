/*
 * Checks that a capture flag raises begin and end events on real changes only, and that a callback
 * guard keeps a listener registered for its own lifetime. Commands bind an object to a member
 * function, guards register those commands with an event, and each notification runs the bound
 * function.
 */
#include <gtest/gtest.h>

#include "Vantry/Core/CCapture.h"
#include "Vantry/Core/CDirty.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/CoreUtilities/CCallbackHelper.h"

using namespace Vantry::Core;
using Vantry::CoreUtilities::CCallbackHelper;

namespace {

// Counts the events and records the capture state visible inside each callback, which shows
// whether the flag changes before the listeners run.
class CCaptureObserver
{
public:
    explicit CCaptureObserver(const IConstCapture& capture) : m_Capture(capture) {}
    void OnBegin()
    {
        ++m_nBegins;
        m_bStateSeenAtBegin = m_Capture.IsCapturing();
    }
    void OnEnd()
    {
        ++m_nEnds;
        m_bStateSeenAtEnd = m_Capture.IsCapturing();
    }
    // Held by reference, so the capture must outlive the observer.
    const IConstCapture& m_Capture;
    int m_nBegins = 0;
    int m_nEnds = 0;
    // Both flags start opposite to the expected result, so a callback that never ran can't pass
    // the checks.
    bool m_bStateSeenAtBegin = false;
    bool m_bStateSeenAtEnd = true;
};

TEST(CaptureTest, BeginAndEndNotifyOnlyOnChangeAfterTheFlagChanged)
{
    CCapture capture;
    const IConstCapture& readOnly = capture;
    CCaptureObserver observer(readOnly);
    TCommand<CCaptureObserver> onBegin(&observer, &CCaptureObserver::OnBegin);
    TCommand<CCaptureObserver> onEnd(&observer, &CCaptureObserver::OnEnd);
    // The guards are declared after the commands and so destroyed before them, which means no
    // event is left with a dangling command.
    CCallbackHelper beginGuard(readOnly.GetBeginCaptureEvent(), &onBegin);
    CCallbackHelper endGuard(readOnly.GetEndCaptureEvent(), &onEnd);

    capture.EndCapture(); // not capturing: nothing
    EXPECT_EQ(observer.m_nEnds, 0);

    capture.BeginCapture();
    // The second call changes nothing, so it must not notify again.
    capture.BeginCapture();
    EXPECT_EQ(observer.m_nBegins, 1);
    EXPECT_TRUE(observer.m_bStateSeenAtBegin);
    EXPECT_TRUE(capture.IsCapturing());

    capture.EndCapture();
    capture.EndCapture();
    EXPECT_EQ(observer.m_nEnds, 1);
    EXPECT_FALSE(observer.m_bStateSeenAtEnd);
    EXPECT_FALSE(capture.IsCapturing());
}

TEST(CallbackHelperTest, RegistersForItsLifetimeOnly)
{
    CEventProvider provider;
    CDirty dirty;
    TCommand<CDirty> setDirty(&dirty, &CDirty::SetDirty);
    {
        CCallbackHelper guard(provider, &setDirty);
        provider.AddListener(&setDirty); // a second registration of the same command
        EXPECT_EQ(provider.GetListenersCount(), 2);
        provider.Notify();
        EXPECT_TRUE(dirty.IsDirty());
    }
    // The guard removes every registration of its command.
    EXPECT_EQ(provider.GetListenersCount(), 0);
    // The earlier notification set the flag. Clearing it first makes the last check show that the
    // command no longer runs.
    dirty.ClearDirty();
    provider.Notify();
    EXPECT_FALSE(dirty.IsDirty());
}

} // namespace

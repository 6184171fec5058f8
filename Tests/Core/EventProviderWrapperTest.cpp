/*
 * Checks that a CEventProviderWrapper passes on the events of whichever provider it wraps.
 * Listeners are added to the wrapper once and stay there while SetWrapped moves it from one
 * provider to another or to none. The tests follow both the calls received and the wrapper's own
 * registration in the wrapped provider.
 */
#include <gtest/gtest.h>

#include "Support/CommandTestSupport.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/CEventProviderWrapper.h"

using Vantry::Core::CEventProvider;
using Vantry::Core::CEventProviderWrapper;
using TestSupport::CFunctionCommand;

TEST(EventProviderWrapperTest, RepeatsTheWrappedProviderInsideItsFire)
{
    CEventProvider first;
    CEventProvider second;
    CEventProviderWrapper wrapper;
    int inFire = 0;
    bool firing = false;
    // A call made before firing is set would add 100 and stand out from the expected small counts.
    CFunctionCommand listener([&] { inFire += firing ? 1 : 100; });
    wrapper.AddListener(&listener);

    firing = true;
    first.Notify();
    EXPECT_EQ(0, inFire) << "nothing wrapped yet";

    wrapper.SetWrapped(&first);
    first.Notify();
    EXPECT_EQ(1, inFire);

    wrapper.SetWrapped(&second);
    // The first provider must no longer reach the listener. If it did, the two calls would bring
    // the count to 3 instead of 2.
    first.Notify();
    second.Notify();
    EXPECT_EQ(2, inFire);
    EXPECT_EQ(0, first.GetListenersCount());

    wrapper.SetWrapped(nullptr);
    second.Notify();
    EXPECT_EQ(2, inFire);
    EXPECT_EQ(0, second.GetListenersCount());
}

TEST(EventProviderWrapperTest, WrappingTheSameProviderAgainKeepsOneRegistration)
{
    CEventProvider source;
    CFunctionCommand listener;
    {
        CEventProviderWrapper wrapper;
        wrapper.AddListener(&listener);
        wrapper.SetWrapped(&source);
        // A second registration in the source would run the listener twice for one event.
        wrapper.SetWrapped(&source);
        EXPECT_EQ(1, source.GetListenersCount());
        source.Notify();
        EXPECT_EQ(1, listener.GetRuns());
    }
    EXPECT_EQ(0, source.GetListenersCount()) << "the destructor unwraps";
}

// The application object and its activation policy.

#include <gtest/gtest.h>

#include <AppKit/AppKit.h>
#include <AppKit/AppKitTestHooks.h>

#include "Platform/ObjcTestSupport.h"

using namespace ObjcTest;

namespace {

id Application()
{
    return Msg<id>(ClassObject("NSApplication"), "sharedApplication");
}

TEST(NSApplicationTest, SharedApplicationIsOneObject)
{
    id application = Application();
    ASSERT_NE(nullptr, application);
    EXPECT_EQ(application, Application());
    // The object's class is NSApplication itself, not a subclass.
    EXPECT_EQ(objc_getClass("NSApplication"), object_getClass(application));
}

TEST(NSApplicationTest, SetActivationPolicyAcceptsThePoliciesItIsNotRefused)
{
    struct SCase
    {
        NSInteger from;
        NSInteger to;
        NSInteger refused; // -1: none
        bool accepted;
    };
    // The policies run from 0 to 2, so 3 and -1 are out of range. In {2, 1, 1, false} a valid
    // change from 2 to 1 is turned down because policy 1 was set to be refused.
    const SCase cases[] = {
        {2, 1, -1, true}, {2, 0, -1, true}, {0, 2, -1, true}, {1, 1, -1, true},
        {2, 1, 1, false}, {2, 3, -1, false}, {2, -1, -1, false},
    };
    for (const SCase& c : cases)
    {
        NSApplicationTestResetActivationPolicy(c.from);
        if (c.refused >= 0)
            NSApplicationTestRefuseActivationPolicy(c.refused);
        EXPECT_EQ(c.accepted ? YES : NO, Msg<BOOL>(Application(), "setActivationPolicy:", c.to)) << c.from << c.to;
        // A rejected change leaves the starting policy in place.
        EXPECT_EQ(c.accepted ? c.to : c.from, Msg<NSInteger>(Application(), "activationPolicy"));
        // Each attempt counts as one request, whether accepted or not; the reset at the top of the
        // loop restarts the count.
        EXPECT_EQ(1u, NSApplicationTestActivationPolicyRequests());
    }
    // The policy belongs to the shared application object, so it is put back for the tests that
    // follow.
    NSApplicationTestResetActivationPolicy(NSApplicationActivationPolicyProhibited);
}

} // namespace

// The activation policy that lets the host application show windows.

#include <gtest/gtest.h>

#include <AppKit/AppKit.h>
#include <AppKit/AppKitTestHooks.h>

#include "Vantry/GUI/ApplicationActivation.h"
#include "Vantry/GUI/ObjCMessage.h"

using Vantry::GUI::EnsureApplicationCanShowWindows;

namespace {

// Reads the policy back from the shared application object through the Objective-C runtime,
// independently of the function under test.
NSInteger Policy()
{
    id application = Vantry::GUI::ObjCSendClass<id>(objc_getClass("NSApplication"), sel_registerName("sharedApplication"));
    return Vantry::GUI::ObjCSend<NSInteger>(application, sel_registerName("activationPolicy"));
}

TEST(ApplicationActivation, ProhibitedBecomesAccessoryOrElseRegular)
{
    struct SCase
    {
        NSInteger from;
        // The policies are numbered from 0, with Regular being 0, so "none" needs a negative
        // value.
        NSInteger refused; // -1: none
        NSInteger to;
        unsigned requests;
    };
    // In the second row Accessory is refused, so Regular is requested next and the count is 2. The
    // last two rows start with a policy that already allows windows and expect no request.
    const SCase cases[] = {
        {NSApplicationActivationPolicyProhibited, -1, NSApplicationActivationPolicyAccessory, 1},
        {NSApplicationActivationPolicyProhibited, NSApplicationActivationPolicyAccessory,
         NSApplicationActivationPolicyRegular, 2},
        {NSApplicationActivationPolicyAccessory, -1, NSApplicationActivationPolicyAccessory, 0},
        {NSApplicationActivationPolicyRegular, -1, NSApplicationActivationPolicyRegular, 0},
    };
    for (const SCase& c : cases)
    {
        // The application object is shared by the rows. The counts are per row: the third expects
        // 0 right after the second made 2 requests.
        NSApplicationTestResetActivationPolicy(c.from);
        if (c.refused >= 0)
            NSApplicationTestRefuseActivationPolicy(c.refused);
        EnsureApplicationCanShowWindows();
        EXPECT_EQ(c.to, Policy()) << "from " << c.from;
        EXPECT_EQ(c.requests, NSApplicationTestActivationPolicyRequests()) << "from " << c.from;
    }
    // The policy outlives this test within the process, so the Regular left by the last row is
    // undone.
    NSApplicationTestResetActivationPolicy(NSApplicationActivationPolicyProhibited);
}

} // namespace

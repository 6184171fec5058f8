// The application object: one per process, living as long as it.

#include <AppKit/AppKitTestHooks.h>

#include "AppKit/AppKitInternal.h"

#include <atomic>

namespace PlatformImpl {

namespace {

// Keeps the application object and its activation policy, and puts both behind Objective-C
// methods. The object is a static holding just an isa, so sharedApplication returns one fixed
// address and allocates nothing. A static initialiser registers the class and its methods at load.
// The policy, the refused policies and the request count are atomics shared by the methods and the
// test hooks, which reset, script and read them.
struct ApplicationObject
{
    Class isa;
};

} // namespace

OBJC_BUILTIN_CLASS(NSApplication, "NSApplication", NSObject, NSObject, sizeof(ApplicationObject), 0);

namespace {

constinit objc_static_object<ApplicationObject> s_application{{kObjcImmortal, 0}, {&NSApplication_class}};

constinit std::atomic<NSInteger> s_policy{NSApplicationActivationPolicyProhibited};
constinit std::atomic<unsigned> s_refused{0}; // one bit per refused policy
constinit std::atomic<unsigned> s_requests{0};

// Both 23s are the length of the literal without its terminator, so they must change together with
// the text.
constinit objc_static_object<__CFString> s_modalPanelMode{
    {kObjcImmortal, 0}, {&NSString_class, "NSModalPanelRunLoopMode", 23, 23, false}};
constinit objc_static_object<__CFString> s_eventTrackingMode{
    {kObjcImmortal, 0}, {&NSString_class, "NSEventTrackingRunLoopMode", 26, 26, false}};

id SharedApplication(id, SEL)
{
    return reinterpret_cast<id>(&s_application.object);
}

NSInteger ActivationPolicy(id, SEL)
{
    return s_policy.load();
}

bool IsPolicy(NSInteger policy)
{
    return policy >= NSApplicationActivationPolicyRegular && policy <= NSApplicationActivationPolicyProhibited;
}

BOOL SetActivationPolicy(id, SEL, NSInteger policy)
{
    // Counted before the checks, so refused and invalid requests are included.
    ++s_requests;
    // The range test must come first: it keeps the shift count within 0 to 2. With Accessory (1)
    // refused the mask is 2, and 2 & (1 << 1) is not zero, so the answer is NO and the old policy
    // stays.
    if (!IsPolicy(policy) || (s_refused.load() & (1u << policy)))
        return NO;
    s_policy.store(policy);
    return YES;
}

void RegisterApplicationClass()
{
    objc_getClass("NSObject"); // the built-in classes first
    Class cls = &NSApplication_class;
    _objc_registerBuiltinClass(cls);
    AddMethod(cls, "activationPolicy", ActivationPolicy, "q@:");
    AddMethod(cls, "setActivationPolicy:", SetActivationPolicy, "c@:q");
    AddMethod(&NSApplication_meta, "sharedApplication", SharedApplication, "@@:");
    RegisterApplicationEventMethods(cls);
    RegisterApplicationModalMethods(cls);
}

// The comma expression runs the registration during static initialisation; the bool exists just to
// give it a place.
[[maybe_unused]] const bool s_registered = (RegisterApplicationClass(), true);

} // namespace

} // namespace PlatformImpl

using namespace PlatformImpl;

NSString* const NSModalPanelRunLoopMode = reinterpret_cast<NSString*>(&s_modalPanelMode.object);
NSString* const NSEventTrackingRunLoopMode = reinterpret_cast<NSString*>(&s_eventTrackingMode.object);

extern "C" void NSApplicationTestResetActivationPolicy(NSApplicationActivationPolicy policy)
{
    s_policy.store(policy);
    s_refused.store(0);
    s_requests.store(0);
}

extern "C" void NSApplicationTestRefuseActivationPolicy(NSApplicationActivationPolicy policy)
{
    // A value outside the policies is ignored, since shifting by it could be undefined.
    if (IsPolicy(policy))
        s_refused.fetch_or(1u << policy);
}

extern "C" unsigned NSApplicationTestActivationPolicyRequests(void)
{
    return s_requests.load();
}

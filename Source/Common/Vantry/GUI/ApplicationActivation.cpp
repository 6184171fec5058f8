/*
 * Reads the shared application's activation policy through Objective-C runtime messages and
 * changes it only when it is prohibited.
 */
#include "Vantry/GUI/ApplicationActivation.h"

#include <AppKit/AppKit.h>

#include "Vantry/GUI/ObjCMessage.h"

namespace Vantry::GUI {

void EnsureApplicationCanShowWindows()
{
    id application = ObjCSendClass<id>(objc_getClass("NSApplication"), sel_registerName("sharedApplication"));
    const SEL setPolicy = sel_registerName("setActivationPolicy:");
    if (ObjCSend<NSInteger>(application, sel_registerName("activationPolicy")) !=
        NSApplicationActivationPolicyProhibited)
        return;
    // The setter answers NO on refusal; only then is the regular policy tried, its own answer
    // ignored.
    if (!ObjCSend<BOOL>(application, setPolicy, NSInteger(NSApplicationActivationPolicyAccessory)))
        ObjCSend<BOOL>(application, setPolicy, NSInteger(NSApplicationActivationPolicyRegular));
}

} // namespace Vantry::GUI

/*
 * Holds the steps the native controls share for talking to Cocoa views through selectors looked up
 * by name: checked casts, titles, target teardown and fonts. Apart from the casts, each helper
 * sends its messages through ObjCSend and keeps no state between calls.
 */
#include "Vantry/GUI/Widgets/NativeControl.h"

#include <cmath>

#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/GUI/DisplayText.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/GUI/RuntimeClasses.h"
#include "Vantry/Graphics/Fonts.h"

namespace Vantry::GUI::Private {

namespace {

constexpr double kFontSizeTolerance = 1.0;
constexpr NSUInteger kSquareBezel = 2;

} // namespace

SEL ControlSelector(const char* name)
{
    return sel_registerName(name);
}

id CastControl(NSView* view, const char* className)
{
    return CastToRuntimeClass(reinterpret_cast<id>(view), reinterpret_cast<Class>(objc_getClass(className)));
}

void SetControlTitle(id object, const char* text)
{
    if (!object)
        return;
    NSString* title = NSStringForDisplay(text);
    // The title is set before the release below drops this function's hold on the string.
    ObjCSend<void, id>(object, ControlSelector("setTitle:"), reinterpret_cast<id>(title));
    ObjCSend(title, ControlSelector("release"));
}

void ReleaseControlTarget(id control, id& target)
{
    // A Cocoa control does not retain its target, so it must forget the target before the release,
    // or a later action would message a freed object.
    if (control)
        ObjCSend<void, id>(control, ControlSelector("setTarget:"), nil);
    ObjCSend(target, ControlSelector("release"));
    target = nil;
}

bool ApplyControlFont(id control, Graphics::CSharedFont* pFont, bool atCreation)
{
    if (!control || !pFont)
        return false;
    ObjCSend<void, id>(control, ControlSelector("setFont:"), reinterpret_cast<id>(const_cast<__CTFont*>(pFont->GetNativeFont())));
    if (!atCreation)
        return false;
    const double defaultSize = Graphics::GetDefaultFont().GetPointSize(nullptr);
    // With a default of 13 points, a 14 point font keeps the bezel and a 14.5 point one changes
    // it.
    if (std::fabs(pFont->GetPointSize(nullptr) - defaultSize) <= kFontSizeTolerance)
        return false;
    ObjCSend<void, NSUInteger>(control, ControlSelector("setBezelStyle:"), kSquareBezel);
    return true;
}

} // namespace Vantry::GUI::Private

/*
 * Converts points and rectangles between Cocoa coordinates, which grow upwards from the bottom
 * left, and framework coordinates, which grow downwards from the top left. Views, windows and the
 * main screen use the same mirror formula, based on the height of their frame. Where there is
 * nothing to mirror against, or the view is already flipped, coordinates keep their direction.
 * Values going to the framework become integers through SaturateToInt, with sizes raised by a half
 * first.
 */
#include "Vantry/GUI/Conversions.h"

#include <AppKit/NSScreen.h>

#include <algorithm>
#include <cmath>

#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/Graphics/DrawOperations.h"

namespace Vantry::GUI::Private {

namespace {

// The last pixel row is the mirror base: a height of 100 gives 99, so row 0 and row 99 change
// places. A zero height gives 0 instead of -1.
double FlipBase(double height)
{
    return std::max(0.0, height - 1.0);
}

bool PassesThrough(NSView* view)
{
    static const SEL isFlipped = sel_registerName("isFlipped");
    return !view || ObjCSend<BOOL>(view, isFlipped);
}

double FrameHeight(const void* object)
{
    static const SEL frame = sel_registerName("frame");
    return ObjCSend<NSRect>(object, frame).size.height;
}

// The main screen's height; false when there is no screen.
bool MainScreenHeight(double& height)
{
    id screens = ObjCSendClass<id>(objc_getClass("NSScreen"), sel_registerName("screens"));
    // The count is checked first because objectAtIndex: raises an exception on an empty array.
    if (!screens || ObjCSend<NSUInteger>(screens, sel_registerName("count")) == 0)
        return false;
    // The first screen is the one whose bottom-left corner is the origin of Cocoa's screen
    // coordinates, whichever screen has the key window.
    id screen = ObjCSend<id>(screens, sel_registerName("objectAtIndex:"), NSUInteger(0));
    height = FrameHeight(screen);
    return true;
}

} // namespace

int TruncateCoordinate(double value)
{
    return Graphics::SaturateToInt(value);
}

int RoundHalfUp(double value)
{
    return Graphics::SaturateToInt(value + 0.5);
}

Core::C2DSize RoundedSize(const NSSize& size)
{
    return Core::C2DSize(RoundHalfUp(size.width), RoundHalfUp(size.height));
}

Core::C2DPoint ViewPointToFramework(NSView* view, NSPoint point)
{
    if (PassesThrough(view))
        return Core::C2DPoint(TruncateCoordinate(point.x), TruncateCoordinate(point.y));
    // In a view 100 high, a Cocoa y of 30 becomes 99 - 30 = 69.
    return Core::C2DPoint(TruncateCoordinate(point.x), TruncateCoordinate(FlipBase(FrameHeight(view)) - point.y));
}

NSPoint FrameworkPointToView(NSView* view, const Core::C2DPoint& point)
{
    if (PassesThrough(view))
        return NSMakePoint(point.GetX(), point.GetY());
    return NSMakePoint(point.GetX(), FlipBase(FrameHeight(view)) - point.GetY());
}

Core::C2DRectangle ViewRectToFramework(NSView* view, const NSRect& rect)
{
    const int width = RoundHalfUp(rect.size.width);
    const int height = RoundHalfUp(rect.size.height);
    if (PassesThrough(view))
        return Core::C2DRectangle(TruncateCoordinate(rect.origin.x), TruncateCoordinate(rect.origin.y), width, height);
    // The origin moves from the bottom edge to the top edge, so the rectangle's own height counts
    // too. In a view 100 high, y 10 with height 20 gives 99 - 10 - 19 = 70.
    const double y = FlipBase(FrameHeight(view)) - rect.origin.y - FlipBase(rect.size.height);
    return Core::C2DRectangle(TruncateCoordinate(rect.origin.x), TruncateCoordinate(y), width, height);
}

NSRect FrameworkRectToView(NSView* view, const Core::C2DRectangle& rect)
{
    if (PassesThrough(view))
        return NSMakeRect(rect.GetX(), rect.GetY(), rect.GetWidth(), rect.GetHeight());
    // The reverse of the example above: 99 - 70 = 29, less 19, gives 10. The truncation drops the
    // fraction of a fractional view height, so the result stays whole.
    const double y = std::trunc(FlipBase(FrameHeight(view)) - rect.GetY()) - FlipBase(rect.GetHeight());
    return NSMakeRect(rect.GetX(), y, rect.GetWidth(), rect.GetHeight());
}

NSPoint FrameworkPointToWindow(NSWindow* window, const Core::C2DPoint& point)
{
    if (!window)
        return NSMakePoint(point.GetX(), point.GetY());
    // The height is that of the whole window frame, title bar included, not of the content area.
    return NSMakePoint(point.GetX(), FlipBase(FrameHeight(window)) - point.GetY());
}

Core::C2DPoint WindowPointToFramework(NSWindow* window, NSPoint point)
{
    if (!window)
        return Core::C2DPoint(TruncateCoordinate(point.x), TruncateCoordinate(point.y));
    return Core::C2DPoint(TruncateCoordinate(point.x), TruncateCoordinate(FlipBase(FrameHeight(window)) - point.y));
}

NSPoint FrameworkPointToScreen(const Core::C2DPoint& point)
{
    double height = 0;
    if (!MainScreenHeight(height))
        return NSMakePoint(point.GetX(), point.GetY());
    return NSMakePoint(point.GetX(), FlipBase(height) - point.GetY());
}

NSRect FrameworkRectToScreen(const Core::C2DRectangle& rect)
{
    double height = 0;
    if (!MainScreenHeight(height))
        return NSMakeRect(rect.GetX(), rect.GetY(), rect.GetWidth(), rect.GetHeight());
    // On a screen 900 high, y 100 with height 50 gives 799 - 49 = 750, the bottom edge Cocoa
    // expects.
    const double y = std::trunc(FlipBase(height) - rect.GetY()) - FlipBase(rect.GetHeight());
    return NSMakeRect(rect.GetX(), y, rect.GetWidth(), rect.GetHeight());
}

Core::C2DPoint ScreenPointToFramework(NSPoint point)
{
    double height = 0;
    if (!MainScreenHeight(height))
        return Core::C2DPoint(TruncateCoordinate(point.x), TruncateCoordinate(point.y));
    // Points above the main screen come out negative: with a height of 900, a Cocoa y of 1000
    // gives -101.
    return Core::C2DPoint(TruncateCoordinate(point.x), TruncateCoordinate(FlipBase(height) - point.y));
}

} // namespace Vantry::GUI::Private

#pragma once

// Cocoa's bottom-left-origin coordinates and the framework's top-left-origin integer ones.
// Every conversion flips against the reference frame's height H (the view's, the window's or
// the main screen's) with max(0, H - 1), so the top row is 0 and the bottom row H - 1. A null
// reference (or a flipped view) passes the coordinates through, truncated where the result is
// integer. Truncation saturates at the int range (NaN gives 0).

#include <AppKit/NSView.h>
#include <AppKit/NSWindow.h>

#include "Vantry/Core/C2DPoint.h"
#include "Vantry/Core/C2DRectangle.h"
#include "Vantry/Core/C2DSize.h"

namespace Vantry::GUI::Private {

// Toward zero.
int TruncateCoordinate(double value);
// (int)(value + 0.5).
int RoundHalfUp(double value);
Core::C2DSize RoundedSize(const NSSize& size);

Core::C2DPoint ViewPointToFramework(NSView* view, NSPoint point);
NSPoint FrameworkPointToView(NSView* view, const Core::C2DPoint& point);
Core::C2DRectangle ViewRectToFramework(NSView* view, const NSRect& rect);
NSRect FrameworkRectToView(NSView* view, const Core::C2DRectangle& rect);
// Window base coordinates, against the window frame's height.
NSPoint FrameworkPointToWindow(NSWindow* window, const Core::C2DPoint& point);
Core::C2DPoint WindowPointToFramework(NSWindow* window, NSPoint point);
// Cocoa screen coordinates of the main screen (the first of "screens").
NSPoint FrameworkPointToScreen(const Core::C2DPoint& point);
NSRect FrameworkRectToScreen(const Core::C2DRectangle& rect);
Core::C2DPoint ScreenPointToFramework(NSPoint point);

} // namespace Vantry::GUI::Private

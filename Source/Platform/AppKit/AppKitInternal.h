#pragma once

// Layouts and helpers shared by the application kit's views, windows and graphics.
// Not for code above the layer.

#include <AppKit/AppKit.h>
#include <AppKit/AppKitTestHooks.h>
#include <cairo.h>

#include "CoreFoundation/CFInternal.h"

#include <vector>

namespace PlatformImpl {

struct ViewState;
struct WindowState;

struct ResponderObject
{
    Class isa;
    id nextResponder; // not retained
};

struct ViewObject
{
    ResponderObject responder;
    ViewState* state;
};

struct WindowObject
{
    ResponderObject responder;
    WindowState* state;
};

extern objc_class NSResponder_class, NSResponder_meta;
extern objc_class NSView_class, NSView_meta;
extern objc_class NSWindow_class, NSWindow_meta;

// Reports a GUI call off the main thread (once per class and selector) and counts it.
void CheckMainThread(id self, SEL sel);
bool OnMainThread();

// A string constant with static storage.
#define APPKIT_STRING_CONSTANT(var, text)                                                      \
    constinit objc_static_object<__CFString> var                                               \
    {                                                                                          \
        {kObjcImmortal, 0}, { &NSString_class, text, sizeof(text) - 1, sizeof(text) - 1, false } \
    }

// Views, for the windows.
ViewState* ViewStateOf(id view);
// Sets the window of a view tree (content view: superview nil, next responder the window),
// sending "viewDidMoveToWindow" to every view whose window changed.
void SetViewTreeWindow(id view, id window);
void SetContentViewFrame(id view, CGRect frame);
// Collects the view tree's dirty rectangles in window coordinates and clears them.
void TakeDirtyRects(id contentView, std::vector<CGRect>& dirty);
// Draws the tree into the window's context where it meets the dirty rectangles.
void DrawViewTree(id contentView, CGContextRef context, id graphicsContext, const std::vector<CGRect>& dirty);
// The view's visible rectangle in its window's coordinates (empty when hidden or outside).
CGRect VisibleRectInWindow(id view);
// The view's window, or nil.
id WindowOfView(id view);

// Windows, for the views.
void WindowViewsNeedDisplay(id window);
void WindowViewLeft(id window, id view);
void WindowDisplayIfNeeded(id window);
// Whether the window is alive (not yet deallocated); the key window or nil.
bool WindowIsAlive(id window);
id KeyWindow();

// Events: input methods added to the classes as they register, and the window's routing
// state dropped when it goes.
void RegisterResponderEventMethods(Class responder);
void RegisterWindowEventMethods(Class window);
void RegisterApplicationEventMethods(Class application);
void RegisterApplicationModalMethods(Class application);
void EventsForgetWindow(id window);
// A new event (retained) of the type for the window at the location, with the current
// modifier flags.
id NewInputEvent(NSUInteger type, id window, CGPoint location);
// Sends the tracking areas of the window's views their messages for a pointer move or drag.
void FeedTrackingAreas(id window, CGPoint location, bool dragging);
// Drops the view's tracking areas (the view is going).
void TrackingAreasForgetView(id view);
void RegisterViewTrackingMethods(Class view);

// Presents a modal thing through the scripted responder and records it: the next entry of
// its kind answers (through answerOf), cancels (defaultAnswer) or runs its action inside a
// modal session; without one the default answer is given at once.
NSInteger PresentModal(AppKitModalRecord record, NSInteger defaultAnswer,
                       NSInteger (*answerOf)(const AppKitModalEntry& entry));

// Graphics contexts.
id NewGraphicsContext(CGContextRef port, bool flipped);
void SetGraphicsContextFlipped(id context, bool flipped);
// The calling thread's current context (not retained) and its replacement (retained).
id CurrentGraphicsContext();
void SetCurrentGraphicsContext(id context);
// The device RGB NSColorSpace, living as long as the process.
id DeviceColorSpaceObject();
double ScreenScale();
CGRect ScreenFrame();

} // namespace PlatformImpl

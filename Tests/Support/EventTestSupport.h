#pragma once

// Input for the application kit's tests: mouse, scroll and key events aimed at a view, with
// points in the view's own coordinates.

#include <AppKit/AppKit.h>
#include <AppKit/AppKitTestHooks.h>

#include "../Platform/ObjcTestSupport.h"

namespace EventTest {

using ObjcTest::Msg;

inline CGPoint InWindow(id view, CGPoint point)
{
    return Msg<CGPoint>(view, "convertPoint:toView:", point, static_cast<id>(nullptr));
}

inline id WindowOf(id view)
{
    return Msg<id>(view, "window");
}

// One mouse event of the type at the point of the view.
inline bool Mouse(id view, NSEventType type, CGPoint point, NSInteger clickCount = 1, NSUInteger modifiers = 0)
{
    return NSEventTestInjectMouse(reinterpret_cast<NSWindow*>(WindowOf(view)), type, InWindow(view, point),
                                  clickCount, modifiers);
}

// A press and release of the left button (or of the button whose down type is given).
inline void Click(id view, CGPoint point, NSInteger clickCount = 1, NSUInteger modifiers = 0,
                  NSEventType down = NSEventTypeLeftMouseDown)
{
    NSEventType up = down == NSEventTypeLeftMouseDown    ? NSEventTypeLeftMouseUp
                     : down == NSEventTypeRightMouseDown ? NSEventTypeRightMouseUp
                                                         : NSEventTypeOtherMouseUp;
    Mouse(view, down, point, clickCount, modifiers);
    Mouse(view, up, point, clickCount, modifiers);
}

inline bool Scroll(id view, CGPoint point, double deltaX, double deltaY, bool precise = false)
{
    return NSEventTestInjectScroll(reinterpret_cast<NSWindow*>(WindowOf(view)), InWindow(view, point), deltaX,
                                   deltaY, precise);
}

// A key pressed and released in the key window.
inline void Key(const char* characters, unsigned short keyCode, NSUInteger modifiers = 0,
                const char* charactersIgnoringModifiers = nullptr)
{
    NSEventTestInjectKey(NSEventTypeKeyDown, characters, charactersIgnoringModifiers, keyCode, modifiers);
    NSEventTestInjectKey(NSEventTypeKeyUp, characters, charactersIgnoringModifiers, keyCode, modifiers);
}

} // namespace EventTest

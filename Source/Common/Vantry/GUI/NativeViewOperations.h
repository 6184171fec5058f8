#pragma once

// The operations by which widgets and windows apply their state to their NSView or NSWindow.
// Points, sizes and rectangles are the framework's (top-left origin, in the parent's
// coordinates). A null view or window does nothing and answers zero values.

#include <AppKit/NSView.h>
#include <AppKit/NSWindow.h>

#include "Vantry/Core/C2DPoint.h"
#include "Vantry/Core/C2DRectangle.h"
#include "Vantry/Core/C2DSize.h"
#include "Vantry/Core/CCharString.h"

namespace Vantry::GUI::Private {

// Views.
void InvalidateNativeViewRect(NSView* view, const Core::C2DRectangle& rect);
void InvalidateNativeView(NSView* view);
void MoveNativeViewBy(NSView* view, const Core::C2DPoint& offset);
// Nothing for a window's content view.
void SetNativeViewPosition(NSView* view, const Core::C2DPoint& position);
// Keeps the view's top-left corner (unless it keeps its origin: see the definition) and
// its framework children's distance from the top; a content view resizes its window.
void SetNativeViewSize(NSView* view, const Core::C2DSize& size);
Core::C2DSize GetNativeViewFrameSize(NSView* view);
void SetNativeViewVisible(NSView* view, bool visible);
void SetNativeViewEnabled(NSView* view, bool enabled);
void RemoveNativeView(NSView* view);
void BringNativeViewToFront(NSView* view);
void SendNativeViewToBack(NSView* view);
void PlaceNativeViewAbove(NSView* view, NSView* sibling);
void PlaceNativeViewBelow(NSView* view, NSView* sibling);
// Null for a window's content view.
NSView* GetNativeParentView(NSView* view);
NSWindow* GetNativeViewWindow(NSView* view);
void FocusNativeView(NSView* view);
bool HasNativeFocus(NSView* view);
bool HitTestNativeView(NSView* view, const Core::C2DPoint& point);
bool IsNativeViewOpaque(NSView* view);
Core::C2DPoint GetNativeViewScreenPosition(NSView* view);
bool IsContentView(NSView* view);
// The view's framework position in its superview; (0, 0) for a content view.
Core::C2DPoint GetNativeViewFrameworkPosition(NSView* view);

// Windows.
void MoveNativeWindowBy(NSWindow* window, const Core::C2DPoint& offset);
void SetNativeWindowTopLeft(NSWindow* window, const Core::C2DPoint& position);
// Both keep the window's top edge.
void SetNativeWindowFrameSize(NSWindow* window, const Core::C2DSize& size);
void ResizeNativeWindowToContent(NSWindow* window, const Core::C2DSize& contentSize);
void ShowNativeWindow(NSWindow* window, bool show);
void ActivateNativeWindow(NSWindow* window);
void ShowNativeWindowTopMost(NSWindow* window);
void MakeNativeWindowKey(NSWindow* window);
void SetNativeWindowAlpha(NSWindow* window, float alpha);
void SetNativeWindowTitle(NSWindow* window, const char* title);
void GetNativeWindowTitle(NSWindow* window, Core::CCharString& title);
void CloseNativeWindow(NSWindow* window);
bool IsNativeWindowVisible(NSWindow* window);
bool IsNativeWindowKey(NSWindow* window);
Core::C2DSize GetNativeWindowFrameSize(NSWindow* window);
Core::C2DSize GetNativeWindowContentSize(NSWindow* window);
// In Cocoa screen coordinates: origin truncated, size rounded.
Core::C2DRectangle GetNativeWindowContentRect(NSWindow* window);
Core::C2DPoint GetNativeWindowScreenPosition(NSWindow* window);
NSWindow* GetOwnerOfNativeWindow(NSWindow* window);

} // namespace Vantry::GUI::Private

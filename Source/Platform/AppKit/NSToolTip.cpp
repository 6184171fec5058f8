// Tooltip rectangles kept per view, and the hover that asks their owners for the text.

#include "AppKit/AppKitInternal.h"

#include <CoreText/CTFont.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace PlatformImpl {

namespace {

struct ToolTip
{
    NSToolTipTag tag;
    CGRect rect;
    id owner; // not retained
    void* userData;
};

std::map<id, std::vector<ToolTip>>& ToolTips()
{
    static std::map<id, std::vector<ToolTip>> tips;
    return tips;
}

NSToolTipTag AddToolTipRect(id self, SEL cmd, CGRect rect, id owner, void* userData)
{
    CheckMainThread(self, cmd);
    static NSToolTipTag s_lastTag = 0;
    const NSToolTipTag tag = ++s_lastTag;
    ToolTips()[self].push_back({tag, rect, owner, userData});
    return tag;
}

void RemoveToolTip(id self, SEL cmd, NSToolTipTag tag)
{
    CheckMainThread(self, cmd);
    auto found = ToolTips().find(self);
    if (found == ToolTips().end())
        return;
    std::erase_if(found->second, [tag](const ToolTip& tip) { return tip.tag == tag; });
    if (found->second.empty())
        ToolTips().erase(found);
}

void RemoveAllToolTips(id self, SEL)
{
    ToolTips().erase(self);
}

// ---- Windows drawn by a function ---------------------------------------------------------------

WindowDrawer* DrawerOf(id view)
{
    void* drawer = nullptr;
    object_getInstanceVariable(view, "drawer", &drawer);
    return static_cast<WindowDrawer*>(drawer);
}

void DrawnContentDrawRect(id self, SEL, CGRect)
{
    WindowDrawer* drawer = DrawerOf(self);
    id graphics = CurrentGraphicsContext();
    if (!drawer || !graphics)
        return;
    CGContextRef context = Send<CGContextRef>(graphics, Sel("CGContext"));
    CGContextSaveGState(context);
    (*drawer)(context, SendRect(self, Sel("bounds")));
    CGContextRestoreGState(context);
}

BOOL DrawnContentYes(id, SEL)
{
    return YES;
}

Class DrawnContentClass();

void DrawnContentDealloc(id self, SEL sel)
{
    delete DrawerOf(self);
    object_setInstanceVariable(self, "drawer", nullptr);
    SendSuper(self, DrawnContentClass(), sel);
}

Class DrawnContentClass()
{
    static Class cls = [] {
        Class c = objc_allocateClassPair(objc_getClass("NSView"), "NSDrawnWindowContentView", 0);
        class_addIvar(c, "drawer", sizeof(void*), 3, "^v"); // a WindowDrawer, owned
        AddMethod(c, "drawRect:", DrawnContentDrawRect, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
        AddMethod(c, "dealloc", DrawnContentDealloc, "v@:");
        AddMethod(c, "isFlipped", DrawnContentYes, "c@:");
        AddMethod(c, "isOpaque", DrawnContentYes, "c@:");
        objc_registerClassPair(c);
        return c;
    }();
    return cls;
}

// ---- The shown tooltip ----------------------------------------------------------------------

constexpr double kToolTipFontSize = 11;
constexpr double kToolTipPadding = 4;
constexpr double kToolTipHeight = 18;
constexpr double kToolTipBelowPointer = 20; // from the pointer to the tooltip's top

struct ShownToolTip
{
    id window = nullptr; // retained
    id view = nullptr;   // the view whose rectangle it is, not retained
};

ShownToolTip& Shown()
{
    static ShownToolTip shown;
    return shown;
}

// A window with the text in the tooltip font, its top-left corner below the pointer (screen
// points) and kept on the screen.
id NewToolTipWindow(const std::string& text, CGPoint pointer)
{
    // The drawer keeps the font as long as the window.
    std::shared_ptr<const void> kept(CTFontCreateUIFontForLanguage(kCTFontUIFontSystem, kToolTipFontSize, nullptr),
                                     [](const void* font) {
                                         if (font)
                                             CFRelease(font);
                                     });
    id font = AsId(kept.get());
    const double width = std::ceil(LabelWidth(text, font)) + 2 * kToolTipPadding;
    const CGRect screen = ScreenFrame();
    CGRect frame = CGRectMake(pointer.x, pointer.y - kToolTipBelowPointer - kToolTipHeight, width, kToolTipHeight);
    frame.origin.x = std::max(screen.origin.x, std::min(frame.origin.x, CGRectGetMaxX(screen) - width));
    if (frame.origin.y < screen.origin.y) // no room below: above the pointer
        frame.origin.y = pointer.y + kToolTipBelowPointer / 2;
    return NewDrawnWindow(frame, [text, kept, font](CGContextRef context, CGRect bounds) {
        FillBox(context, bounds, 1.0, 1.0, 0.84);
        FrameBox(context, bounds, 0.55);
        DrawLabel(context, text, font,
                  CGRectMake(kToolTipPadding, 0, bounds.size.width - 2 * kToolTipPadding, bounds.size.height), false,
                  true, 0.0);
    });
}

void ShowToolTip(id view, CGPoint point, const std::string& text)
{
    HideToolTip();
    id window = Send<id>(view, Sel("window"));
    if (!window)
        return;
    const CGPoint inWindow = Send<CGPoint>(view, Sel("convertPoint:toView:"), point, static_cast<id>(nullptr));
    const CGRect windowFrame = SendRect(window, Sel("frame"));
    const CGPoint pointer = CGPointMake(windowFrame.origin.x + inWindow.x, windowFrame.origin.y + inWindow.y);
    ShownToolTip& shown = Shown();
    shown.window = NewToolTipWindow(text, pointer);
    shown.view = view;
    Send(shown.window, Sel("setReleasedWhenClosed:"), NO);
    Send(shown.window, Sel("setTitle:"), NewStringObject("Tooltip"));
    Send(shown.window, Sel("orderFront:"), static_cast<id>(nullptr));
    Send(shown.window, Sel("displayIfNeeded"));
}

} // namespace

id NewDrawnWindow(CGRect frame, WindowDrawer draw)
{
    id window = Send<id>(objc_getClass("NSWindow"), Sel("alloc"));
    window = Send<id>(window, Sel("initWithContentRect:styleMask:backing:defer:"), frame,
                      NSUInteger(NSWindowStyleMaskBorderless), NSUInteger(NSBackingStoreBuffered), YES);
    const CGRect bounds = CGRectMake(0, 0, frame.size.width, frame.size.height);
    id content = Send<id>(reinterpret_cast<id>(DrawnContentClass()), Sel("alloc"));
    content = Send<id>(content, Sel("initWithFrame:"), bounds);
    object_setInstanceVariable(content, "drawer", new WindowDrawer(std::move(draw)));
    Send(window, Sel("setContentView:"), content);
    Send(content, Sel("release"));
    return window;
}

void HideToolTip()
{
    ShownToolTip& shown = Shown();
    id window = shown.window;
    shown = {};
    if (!window)
        return;
    Send(window, Sel("close")); // a snapshot folder gets its picture
    Send(window, Sel("release"));
}

void RegisterViewToolTipMethods(Class view)
{
    AddMethod(view, "addToolTipRect:owner:userData:", AddToolTipRect, "q@:{CGRect={CGPoint=dd}{CGSize=dd}}@^v");
    AddMethod(view, "removeToolTip:", RemoveToolTip, "v@:q");
    AddMethod(view, "removeAllToolTips", RemoveAllToolTips, "v@:");
}

void ToolTipsForgetView(id view)
{
    ToolTips().erase(view);
    if (Shown().view == view)
        HideToolTip();
}

void ToolTipsViewMovedWindow(id view)
{
    if (Shown().view == view)
        HideToolTip();
}

void ToolTipsWindowClosing(id window)
{
    if (Shown().view && WindowOfView(Shown().view) == window)
        HideToolTip();
}

} // namespace PlatformImpl

using namespace PlatformImpl;

extern "C" size_t NSViewTestToolTipCount(NSView* view)
{
    auto found = ToolTips().find(AsId(view));
    return found == ToolTips().end() ? 0 : found->second.size();
}

extern "C" bool NSViewTestToolTipRect(NSView* view, size_t index, CGRect* rect)
{
    auto found = ToolTips().find(AsId(view));
    if (found == ToolTips().end() || index >= found->second.size())
        return false;
    if (rect)
        *rect = found->second[index].rect;
    return true;
}

bool NSViewTestHoverToolTip(NSView* view, CGPoint point, std::string* text)
{
    auto found = ToolTips().find(AsId(view));
    if (found == ToolTips().end())
        return false;
    const std::vector<ToolTip> tips = found->second;
    for (auto it = tips.rbegin(); it != tips.rend(); ++it)
    {
        const CGRect& r = it->rect;
        if (point.x < r.origin.x || point.y < r.origin.y || point.x >= CGRectGetMaxX(r) || point.y >= CGRectGetMaxY(r))
            continue;
        id owner = it->owner;
        if (!owner)
            break;
        id string = nullptr;
        if (Send<BOOL>(owner, Sel("isKindOfClass:"), objc_getClass("NSString")))
            string = owner;
        else if (Send<BOOL>(owner, Sel("respondsToSelector:"), Sel("view:stringForToolTip:point:userData:")))
            string = Send<id>(owner, Sel("view:stringForToolTip:point:userData:"), AsId(view), it->tag, point,
                              it->userData);
        if (!string)
            break;
        const std::string shownText = Utf8Of(string);
        ShowToolTip(AsId(view), point, shownText);
        if (text)
            *text = shownText;
        return true;
    }
    HideToolTip();
    return false;
}

NSWindow* NSViewTestShownToolTipWindow(void)
{
    return reinterpret_cast<NSWindow*>(Shown().window);
}

NSWindow* NSViewTestTakeToolTipWindow(void)
{
    ShownToolTip& shown = Shown();
    id window = shown.window;
    shown = {};
    if (window)
        Send(window, Sel("setReleasedWhenClosed:"), YES);
    return reinterpret_cast<NSWindow*>(window);
}

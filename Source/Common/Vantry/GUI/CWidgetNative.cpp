// The Cocoa side of the native widget: the view's run-time class and its methods, the
// tracker, the observers, frame changes, dealloc, the drawing road and the input dispatch.

#include "Vantry/GUI/CWidget.h"

#include <CoreGraphics/CGContext.h>

#include "Vantry/Core/CCharString.h"
#include "Vantry/GUI/COSXGUIEvents.h"
#include "Vantry/GUI/CWidgetAdapter.h"
#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/GUI/Conversions.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/GUI/NativeViewOperations.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/GUI/RuntimeClasses.h"
#include "Vantry/Graphics/CairoSurfaces.h"

#include <memory>

namespace Vantry::GUI {

using namespace Private;

namespace {

// The same name adds the variable in GetTrackerClass and reads it in TrackerWidget, so both have
// to go through this constant.
const char* const kTrackerIvarName = "m_GUIWidgetBaseDataMember";
const NSUInteger kTrackingOptions = 1603;

// A null object answers false without any message being sent.
bool Responds(const void* object, SEL selector)
{
    return object && ObjCSend<BOOL>(object, Sel("respondsToSelector:"), selector);
}

NSUInteger EventType(NSEvent* event)
{
    return ObjCSend<NSUInteger>(event, Sel("type"));
}

NSInteger ClickCount(NSEvent* event)
{
    return ObjCSend<NSInteger>(event, Sel("clickCount"));
}

id DefaultCenter()
{
    return ObjCSendClass<id>(objc_getClass("NSNotificationCenter"), Sel("defaultCenter"));
}

// Climbs until a view has no superview; a view outside any hierarchy is its own topmost ancestor.
NSView* TopmostAncestor(NSView* view)
{
    while (NSView* parent = static_cast<NSView*>(ObjCSend<id>(view, Sel("superview"))))
        view = parent;
    return view;
}

// The tracker holds a plain pointer back to its widget. The result is null when the variable has
// not been set, so callers test it first.
CWidgetBase* TrackerWidget(id tracker)
{
    void* value = nullptr;
    object_getInstanceVariable(tracker, kTrackerIvarName, &value);
    return static_cast<CWidgetBase*>(value);
}

} // namespace

// The methods of the view and tracker classes.
struct CNativeViewMethods
{
    static CWidgetBase* Widget(id self) { return CWidgetBase::WidgetFromNativeView(static_cast<NSView*>(self)); }

    static void Input(id self, SEL cmd, id argument)
    {
        // A handler may close the widget and drop the last reference to the view. The extra retain
        // keeps the view valid until the dispatch has returned, which the lookups by view pointer
        // inside the dispatch depend on.
        ObjCSend(self, Sel("retain"));
        if (CWidgetBase* pWidget = Widget(self))
        {
            COSXNativeNSEvent event(self, cmd, argument);
            pWidget->DispatchNativeEvent(event);
        }
        ObjCSend(self, Sel("release"));
    }

    static id HitTest(id self, SEL cmd, CGPoint point)
    {
        CWidgetBase* pWidget = Widget(self);
        // Without a widget the answer is nil, so the mouse finds neither this view nor its
        // subviews.
        if (!pWidget)
            return nil;
        COSXNativeHitTestEvent event(self, cmd, point);
        pWidget->OnHitTest(event);
        return event.GetResult();
    }

    static BOOL AcceptsFirstResponder(id self, SEL cmd)
    {
        CWidgetBase* pWidget = Widget(self);
        if (!pWidget)
            return NO;
        COSXNativeBoolReturnEvent event(self, cmd);
        pWidget->OnAcceptsFirstResponder(event);
        return event.GetResult() ? YES : NO;
    }

    // The widget's answer; a YES that changes the focus raises focus changed.
    static BOOL FocusChange(id self, SEL cmd, void (CWidgetBase::*handler)(INativeEvent&), bool gained)
    {
        CWidgetBase* pWidget = Widget(self);
        // With no widget to object, the focus change is allowed.
        if (!pWidget)
            return YES;
        COSXNativeBoolReturnEvent event(self, cmd);
        (pWidget->*handler)(event);
        // A refused change leaves m_bHasFocus as it was, and a YES that repeats the current state
        // raises nothing: becoming first responder while the flag is already true is silent.
        if (event.GetResult() && pWidget->m_bHasFocus != gained)
        {
            pWidget->m_bHasFocus = gained;
            pWidget->m_FocusChangedEvent.Notify();
        }
        return event.GetResult() ? YES : NO;
    }

    static BOOL BecomeFirstResponder(id self, SEL cmd)
    {
        return FocusChange(self, cmd, &CWidgetBase::OnBecomeFirstResponder, true);
    }

    static BOOL ResignFirstResponder(id self, SEL cmd)
    {
        return FocusChange(self, cmd, &CWidgetBase::OnResignFirstResponder, false);
    }

    static BOOL CanBecomeKeyView(id self, SEL)
    {
        CWidgetBase* pWidget = Widget(self);
        return !pWidget || pWidget->m_bCanBecomeKeyView ? YES : NO;
    }

    static void Dealloc(id self, SEL cmd)
    {
        COSXNativeEvent event(self, cmd);
        // With a widget, OnDealloc passes the message on through DefaultProc after its own
        // teardown; without one the superclass is called directly. Each dealloc takes just one of
        // the two roads.
        if (CWidgetBase* pWidget = Widget(self))
            pWidget->OnDealloc(event);
        else
            event.CallSuper(class_getSuperclass(object_getClass(self)));
    }

    // Serves both viewDidHide and viewDidUnhide, so the state is read from the view and not from
    // the selector. isHidden reports the view's own flag: when only an ancestor is hidden, the
    // view gets viewDidHide but the flag is still NO, and no change is raised.
    static void VisibilityChanged(id self, SEL)
    {
        CWidgetBase* pWidget = Widget(self);
        if (!pWidget)
            return;
        const bool visible = !ObjCSend<BOOL>(self, Sel("isHidden"));
        if (visible != pWidget->m_bVisible)
        {
            pWidget->m_bVisible = visible;
            pWidget->m_VisibleChangedEvent.Notify();
        }
    }

    static void SetEnabled(id self, SEL cmd, bool enabled)
    {
        CWidgetBase* pWidget = Widget(self);
        if (!pWidget)
            return;
        COSXNativeBoolEvent event(self, cmd, enabled);
        // The default handling runs first, then the widget's hook, and m_bEnabled is updated last.
        // Inside OnSetEnabled the member therefore still has the former value, and the changed
        // event follows only when the value differs.
        pWidget->DefaultProc(event);
        pWidget->OnSetEnabled(event);
        if (enabled != pWidget->m_bEnabled)
        {
            pWidget->m_bEnabled = enabled;
            pWidget->m_EnableChangedEvent.Notify();
        }
    }

    static void FrameChanged(id self, SEL, id)
    {
        if (CWidgetBase* pWidget = Widget(self))
            pWidget->OnFrameChanged();
    }

    static void MovedToWindow(id self, SEL cmd)
    {
        CWidgetBase* pWidget = Widget(self);
        if (!pWidget)
            return;
        COSXNativeEvent event(self, cmd);
        pWidget->DefaultProc(event);
        NSWindow* window = pWidget->GetNativeWindow();
        // The message also arrives when the view leaves its window, with a null window. m_View is
        // tested after DefaultProc has run, and a repeated message for the same window stops here.
        if (pWidget->m_View && window != pWidget->m_LastWindow)
        {
            // Stored before the hook and the listeners run, so a nested message for the same
            // window is not reported twice.
            pWidget->m_LastWindow = window;
            // The widget sets the cursor itself in DispatchTrackingEvent, and the window's cursor
            // rectangles would compete with it. On a null window the message does nothing.
            ObjCSend(window, Sel("disableCursorRects"));
            pWidget->OnMovedToWindow(event);
            pWidget->m_WindowChangedEvent.Notify();
        }
    }

    static void SetShouldNotMove(id self, SEL, BOOL value)
    {
        if (CWidgetBase* pWidget = Widget(self))
            pWidget->m_bShouldNotMoveWhileResize = value != NO;
    }

    // The parent's OnFrameChanged asks this before it shifts a subview. A view whose widget is
    // gone answers YES and stays where it is.
    static BOOL ShouldNotMove(id self, SEL)
    {
        CWidgetBase* pWidget = Widget(self);
        return !pWidget || pWidget->m_bShouldNotMoveWhileResize ? YES : NO;
    }

    // The dragging-destination messages go to the drag-and-drop part; a view without a
    // widget answers 0 or NO.
    template <typename R, R (CWidgetDragDrop::*Handler)(NSView*, Class, SEL, id)>
    static R Dragging(id self, SEL cmd, id info)
    {
        CWidgetBase* pWidget = Widget(self);
        if (!pWidget)
            return R();
        // As in Input, the view has to survive a handler that closes the widget. The answer is
        // kept in a local, so nothing of the widget is read after the release.
        ObjCSend(self, Sel("retain"));
        R answer = (pWidget->m_DragDrop.*Handler)(static_cast<NSView*>(self), pWidget->m_Superclass, cmd, info);
        ObjCSend(self, Sel("release"));
        return answer;
    }

    static void DraggingExited(id self, SEL cmd, id info)
    {
        if (CWidgetBase* pWidget = Widget(self))
            pWidget->m_DragDrop.DraggingExited(static_cast<NSView*>(self), pWidget->m_Superclass, cmd, info);
    }

    // Looks only at the widget recorded for the view and not at the adapters, unlike Widget. For
    // any widget that is not a CWidget the result is null: DrawRect then paints nothing, IsOpaque
    // asks the superclass and AcceptsFirstMouse answers NO.
    static CWidget* DrawingWidget(id self)
    {
        return dynamic_cast<CWidget*>(static_cast<IWidget*>(GetWidgetOfView(static_cast<NSView*>(self))));
    }

    static void DrawRect(id self, SEL cmd, CGRect rect)
    {
        if (CWidget* pWidget = DrawingWidget(self))
        {
            COSXNativeDrawEvent event(self, cmd, rect);
            pWidget->DrawRect(event);
        }
    }

    static BOOL IsOpaque(id self, SEL cmd)
    {
        if (CWidget* pWidget = DrawingWidget(self))
            return pWidget->IsTransparent() ? NO : YES;
        COSXNativeBoolReturnEvent event(self, cmd);
        event.CallSuper(class_getSuperclass(object_getClass(self)));
        return event.GetResult() ? YES : NO;
    }

    static BOOL AcceptsFirstMouse(id self, SEL, id)
    {
        // YES lets the click that activates an inactive window also reach the widget as an
        // ordinary press.
        return DrawingWidget(self) ? YES : NO;
    }

    // Here self is the tracker object and not the view. The event is built with the widget's view
    // as its receiver, so the code behind it can treat it like an event sent to the view.
    static void Tracking(id self, SEL cmd, id argument)
    {
        CWidgetBase* pWidget = TrackerWidget(self);
        // A tracking message can reach the tracker when the widget has no view, and there is then
        // nothing to dispatch to.
        if (!pWidget || !pWidget->m_View)
            return;
        NSView* view = pWidget->m_View;
        ObjCSend(view, Sel("retain"));
        COSXNativeNSEvent event(view, cmd, argument);
        pWidget->DispatchTrackingEvent(event);
        ObjCSend(view, Sel("release"));
    }
};

Class CWidgetBase::GetTrackerClass()
{
    static const Class s_Class = GetModuleClass("CWidgetBase_ObjCAreaTrackerClass", "NSObject", [](Class cls) {
        // The Objective-C runtime accepts new instance variables only until a class is registered,
        // so this belongs in the setup callback. The alignment is given as a power of two: 3 means
        // 8 bytes, and "^v" is the type encoding of void*.
        class_addIvar(cls, kTrackerIvarName, sizeof(void*), 3, "^v");
        AddMethodVoidObject(cls, Sel("mouseMoved:"), CNativeViewMethods::Tracking);
        AddMethodVoidObject(cls, Sel("mouseEntered:"), CNativeViewMethods::Tracking);
        AddMethodVoidObject(cls, Sel("mouseExited:"), CNativeViewMethods::Tracking);
        AddMethodVoidObject(cls, Sel("cursorUpdate:"), CNativeViewMethods::Tracking);
    });
    return s_Class;
}

// Tries the widget recorded for the view, then the adapters. Dispatch code also uses it to learn
// whether a widget survived a handler: it keeps the view pointer, looks it up again afterwards,
// and takes null to mean that no member may be touched. The view itself must still be retained at
// that point.
CWidgetBase* CWidgetBase::WidgetFromNativeView(NSView* view)
{
    if (CWidgetBase* pWidget = dynamic_cast<CWidgetBase*>(GetWidgetOfView(view)))
        return pWidget;
    return FindWidgetAdapter(view);
}

Class CWidgetBase::GetNativeClass(Class superclass, const char* baseName)
{
    // Kept because the superclass implementation has to be named explicitly later on, for instance
    // by the dragging methods.
    m_Superclass = superclass;
    return GetModuleSubclass(superclass, baseName,
                             [this](Class cocoaClass, const char* name) { return MakeNativeClass(cocoaClass, name); });
}

// Gives a run-time subclass the methods of CNativeViewMethods. Each helper in use matches one
// Objective-C signature, so a new method needs the helper that fits its return and argument types.
Class CWidgetBase::MakeNativeClass(Class superclass, const char* className)
{
    using M = CNativeViewMethods;
    Class cls = AllocateRuntimeClass(className, GetRuntimeClassName(superclass));
    // One function serves all these selectors. The selector travels in the event for the call to
    // the superclass, while the dispatch chooses by the NSEvent type.
    for (const char* selector : {"mouseDown:", "mouseDragged:", "mouseUp:", "rightMouseDown:", "rightMouseDragged:",
                                 "rightMouseUp:", "otherMouseDown:", "otherMouseDragged:", "otherMouseUp:"})
        AddMethodVoidObject(cls, Sel(selector), M::Input);
    AddMethodObjectPoint(cls, Sel("hitTest:"), M::HitTest);
    AddMethodBool(cls, Sel("acceptsFirstResponder"), M::AcceptsFirstResponder);
    AddMethodBool(cls, Sel("becomeFirstResponder"), M::BecomeFirstResponder);
    AddMethodBool(cls, Sel("resignFirstResponder"), M::ResignFirstResponder);
    AddMethodBool(cls, Sel("canBecomeKeyView"), M::CanBecomeKeyView);
    for (const char* selector : {"keyDown:", "keyUp:", "flagsChanged:", "scrollWheel:"})
        AddMethodVoidObject(cls, Sel(selector), M::Input);
    AddMethodVoid(cls, Sel("dealloc"), M::Dealloc);
    AddMethodVoid(cls, Sel("viewDidHide"), M::VisibilityChanged);
    AddMethodVoid(cls, Sel("viewDidUnhide"), M::VisibilityChanged);
    AddMethodVoidBool(cls, Sel("setEnabled:"), M::SetEnabled);
    // AttachObservers registers this selector with the notification center, so the two names must
    // stay equal.
    AddMethodVoidObject(cls, Sel("CWidgetBase_OnFrameChanged:"), M::FrameChanged);
    AddMethodVoid(cls, Sel("viewDidMoveToWindow"), M::MovedToWindow);
    // These two selectors are not part of Cocoa. OnFrameChanged tests for the second one with
    // respondsToSelector: before it uses it.
    AddMethodVoidChar(cls, Sel("qlaExtSetShouldNotMoveWhileResize:"), M::SetShouldNotMove);
    AddMethodBool(cls, Sel("qlaExtShouldNotMoveWhileResize"), M::ShouldNotMove);
    AddMethodUIntegerObject(cls, Sel("draggingEntered:"),
                            M::Dragging<NSDragOperation, &CWidgetDragDrop::DraggingEntered>);
    AddMethodUIntegerObject(cls, Sel("draggingUpdated:"),
                            M::Dragging<NSDragOperation, &CWidgetDragDrop::DraggingUpdated>);
    AddMethodVoidObject(cls, Sel("draggingExited:"), M::DraggingExited);
    AddMethodBoolObject(cls, Sel("prepareForDragOperation:"),
                        M::Dragging<BOOL, &CWidgetDragDrop::PrepareForDragOperation>);
    AddMethodBoolObject(cls, Sel("performDragOperation:"), M::Dragging<BOOL, &CWidgetDragDrop::PerformDragOperation>);
    return cls;
}

Class CWidget::MakeNativeClass(Class superclass, const char* className)
{
    using M = CNativeViewMethods;
    Class cls = CWidgetBase::MakeNativeClass(superclass, className);
    AddMethodVoidRect(cls, Sel("drawRect:"), M::DrawRect);
    AddMethodBool(cls, Sel("isOpaque"), M::IsOpaque);
    AddMethodBoolObject(cls, Sel("acceptsFirstMouse:"), M::AcceptsFirstMouse);
    // The base version adds methods only; the variable for the widget pointer comes with this
    // class. It has to be added before the class is registered, and there is nothing to extend
    // when the allocation failed.
    if (cls)
        class_addIvar(cls, kWidgetIvarName, sizeof(void*), 3, "^v");
    return cls;
}

// Starts the three things that follow the view: frame notifications, the tracking area and drag
// and drop. It needs m_View to be set and does nothing otherwise; DetachObservers undoes it.
void CWidgetBase::AttachObservers()
{
    if (!m_View)
        return;
    // The view is both the observer and the observed object, so it hears only its own frame
    // changes and not those of other views.
    ObjCSend<void, id, SEL, id, id>(DefaultCenter(), Sel("addObserver:selector:name:object:"), m_View,
                                    Sel("CWidgetBase_OnFrameChanged:"),
                                    reinterpret_cast<id>(NSViewFrameDidChangeNotification), m_View);
    ObjCSend<void, BOOL>(m_View, Sel("setPostsFrameChangedNotifications:"), YES);
    // Drops the reference to an earlier area before the member is overwritten; for nil the message
    // does nothing.
    ObjCSend(m_TrackingArea, Sel("release"));
    const NSRect bounds = ObjCSend<NSRect>(m_View, Sel("bounds"));
    // class_createInstance takes the place of alloc, so the initialized area is owned here and
    // released in DetachObservers. Its owner is m_Tracker, which is why mouse tracking arrives at
    // Tracking and not at the view's own methods.
    id area = class_createInstance(reinterpret_cast<Class>(objc_getClass("NSTrackingArea")), 0);
    m_TrackingArea = ObjCSend<id, NSRect, NSUInteger, id, id>(area, Sel("initWithRect:options:owner:userInfo:"),
                                                             bounds, kTrackingOptions, m_Tracker, nil);
    ObjCSend<void, id>(m_View, Sel("addTrackingArea:"), m_TrackingArea);
    m_bObserversAttached = true;
    m_DragDrop.SetView(m_View);
}

// Can be called without a preceding attach and more than once: the view is only touched while the
// flag is set, and releasing a nil area does nothing. m_View must still be valid, so OnDealloc
// calls this before the view goes away.
void CWidgetBase::DetachObservers()
{
    if (m_bObserversAttached && m_View)
    {
        ObjCSend<void, id, id, id>(DefaultCenter(), Sel("removeObserver:name:object:"), m_View,
                                   reinterpret_cast<id>(NSViewFrameDidChangeNotification), m_View);
        ObjCSend<void, id>(m_View, Sel("removeTrackingArea:"), m_TrackingArea);
        m_DragDrop.SetView(nullptr);
    }
    ObjCSend(m_TrackingArea, Sel("release"));
    m_TrackingArea = nil;
    m_bObserversAttached = false;
}

void CWidgetBase::OnFrameChanged()
{
    if (!m_View)
        return;
    const Core::C2DSize size = GetSize();
    const Core::C2DPoint absolute = GetAbsolutePosition();
    const bool sizeChanged = size != m_LastSize;
    const bool positionChanged = absolute != m_LastAbsolutePosition;
    // The distance the view's top edge moved, counted on height minus one and never below zero.
    // Growing from 101 to 151 gives 150 - 100 = 50; growing from 0 to 51 gives 50 - 0 = 50; going
    // from 0 to 1 gives 0.
    const int d = std::max(size.GetHeight() - 1, 0) - std::max(m_LastSize.GetHeight() - 1, 0);
    // In an unflipped view the origin is at the bottom, so subviews would keep their distance from
    // the bottom edge when the height changes. Shifting them by d keeps their distance from the
    // top. A flipped view needs no correction.
    if (d != 0 && !ObjCSend<BOOL>(m_View, Sel("isFlipped")))
    {
        id subviews = ObjCSend<id>(m_View, Sel("subviews"));
        const NSUInteger count = ObjCSend<NSUInteger>(subviews, Sel("count"));
        const SEL shouldNotMove = Sel("qlaExtShouldNotMoveWhileResize");
        for (NSUInteger i = 0; i < count; ++i)
        {
            auto* subview = static_cast<NSView*>(ObjCSend<id>(subviews, Sel("objectAtIndex:"), i));
            // A subview that knows the selector decides for itself. Of the others only those with
            // a widget are moved, so foreign Cocoa views keep the place Cocoa gave them.
            if (Responds(subview, shouldNotMove))
            {
                if (ObjCSend<BOOL>(subview, shouldNotMove))
                    continue;
            }
            else if (!GetWidgetOfView(subview))
                continue;
            const NSRect frame = ObjCSend<NSRect>(subview, Sel("frame"));
            // With d = 50 a subview at y = 20 goes to y = 70. The new origin is a frame change of
            // the subview too, so its own OnFrameChanged can run inside this call.
            ObjCSend<void, NSPoint>(subview, Sel("setFrameOrigin:"), NSMakePoint(frame.origin.x, frame.origin.y + d));
        }
    }
    // Stored before anyone is told, so a listener that changes the frame again starts a nested
    // call that compares with the new values. The two flags were taken beforehand and still
    // describe this change.
    m_LastSize = size;
    m_LastAbsolutePosition = absolute;
    NotifyFrameChanged();
    if (sizeChanged)
        m_SizeChangedEvent.Notify();
    if (positionChanged)
        m_AbsolutePositionChangedEvent.Notify();
    // Input listeners are told of every frame change, even without a size or position difference,
    // through an event with no native event behind it.
    CDummyEvent dummy;
    m_InputEvent.Notify(dummy);
}

void CWidgetBase::OnDealloc(INativeEvent& event)
{
    // Cross-thread calls are cut off and the waiting ones dropped before anything else, so none of
    // them runs on a widget that is being torn down.
    m_ThreadInvoker.SetTargetThread(nil);
    m_ThreadInvoker.ClearPending();
    // Close listeners and the native close hook run while the view and its observers are still in
    // place.
    m_CloseEvent.Notify();
    OnNativeClose(event);
    DetachObservers();
    CEvent wrapper(event);
    m_InputEvent.Notify(wrapper);
    // This passes dealloc on to the superclass, after which the view must not be messaged.
    // Everything that still needs the view stands above, and only the widget's own record of it is
    // cleared below.
    DefaultProc(event);
    ForgetView();
}

void CWidget::DrawRect(COSXNativeDrawEvent& event)
{
    Graphics::I2DGraphics* pGraphics = GetGraphics();
    // Without a graphics object the view keeps its standard Cocoa drawing.
    if (!pGraphics)
    {
        DefaultProc(event);
        return;
    }
    id graphicsContext = ObjCSendClass<id>(objc_getClass("NSGraphicsContext"), Sel("currentContext"));
    ObjCSend(graphicsContext, Sel("saveGraphicsState"));
    auto context = static_cast<CGContextRef>(ObjCSend<void*>(graphicsContext, Sel("graphicsPort")));
    // The text matrix is not part of the Quartz graphics state, so saving and restoring that state
    // does not cover it. It is read here and put back by hand at the end.
    const CGAffineTransform textMatrix = context ? CGContextGetTextMatrix(context) : CGAffineTransform{};
    const NSRect bounds = ObjCSend<NSRect>(m_View, Sel("bounds"));
    if (context && !ObjCSend<BOOL>(m_View, Sel("isFlipped")))
    {
        // The framework draws with y growing downwards. Moving by the height and scaling y by -1
        // maps y to height - y: in a view 200 high, y = 30 lands at 170. The text matrix is
        // flipped as well, or glyphs would come out upside down.
        CGContextSetTextMatrix(context, CGAffineTransform{1, 0, 0, -1, 0, 0});
        CGContextTranslateCTM(context, 0, bounds.size.height);
        CGContextScaleCTM(context, 1, -1);
    }
    std::unique_ptr<Graphics::IAdaptedDrawSurface> surface(
        CAdaptedCairoSurface::Create(context, static_cast<int>(bounds.size.width), static_cast<int>(bounds.size.height)));
    // Without a surface nothing is drawn, but the graphics state and text matrix are still
    // restored below.
    if (surface)
    {
        CGColorSpaceRef space = nullptr;
        auto* pCairoSurface = dynamic_cast<Graphics::CairoDrawSurface*>(surface.get());
        if (pCairoSurface && pCairoSurface->GetCairo())
        {
            id colorSpace = ObjCSend<id>(GetNativeWindow(), Sel("colorSpace"));
            space = ObjCSend<CGColorSpaceRef>(colorSpace, Sel("CGColorSpace"));
            if (space)
            {
                // The surface refers to the window's color space from here on, so a reference is
                // held for as long as the surface exists.
                CGColorSpaceRetain(space);
                Graphics::SetCairoSurfaceUserData(cairo_get_target(pCairoSurface->GetCairo()), space);
            }
        }
        const NSRect* pRects = nullptr;
        NSInteger count = 0;
        // Asks for the separate dirty rectangles instead of the one rectangle passed to drawRect:,
        // which encloses them all. The clip then leaves out the areas between them.
        ObjCSend<void, const NSRect**, NSInteger*>(m_View, Sel("getRectsBeingDrawn:count:"), &pRects, &count);
        Graphics::IDrawPath& path = surface->GetPath();
        path.Clear();
        for (NSInteger i = 0; i < count; ++i)
        {
            const Core::C2DRectangle rect = ViewRectToFramework(m_View, pRects[i]);
            path.Rectangle(rect.GetX(), rect.GetY(), rect.GetWidth(), rect.GetHeight());
        }
        surface->ClipWithPath();
        pGraphics->Draw(*surface);
        // The order matters: the surface is detached, then destroyed, and only then is the color
        // space it refers to released. Releasing a null color space is allowed.
        surface->Detach();
        surface.reset();
        CGColorSpaceRelease(space);
    }
    ObjCSend(graphicsContext, Sel("restoreGraphicsState"));
    if (context)
        CGContextSetTextMatrix(context, textMatrix);
}

// Input dispatch

void CWidgetBase::DispatchNativeEvent(INativeEvent& event)
{
    NSEvent* nsEvent = event.GetNSEvent();
    // Without an NSEvent neither the handler nor the listeners run; the type lookups below rely on
    // having one.
    if (!nsEvent)
        return;
    const NSUInteger type = EventType(nsEvent);
    auto* pNSEvent = dynamic_cast<COSXNativeNSEvent*>(&event);
    // The press is recorded before the handlers run, so a later dragged event can start a drag
    // from it, and it is forgotten on release before the handlers see the button go up.
    if (type == NSEventTypeLeftMouseUp)
        m_DragDrop.ForgetPress();
    else if (type == NSEventTypeLeftMouseDown && pNSEvent)
        m_DragDrop.OnPress(COSXMouseEvent(*pNSEvent, true, false, false));
    // The handler may destroy the widget, so the view pointer is copied first and looked up again
    // before the listeners are notified. The retain in Input keeps that pointer valid.
    NSView* view = m_View;
    HandleNativeEvent(event);
    if (WidgetFromNativeView(view))
        NotifyInputListeners(event);
}

// Runs after the widget's own handling: first the listeners for the particular event type, then
// the general input listeners, who get every type including those the switch passes over.
void CWidgetBase::NotifyInputListeners(INativeEvent& event)
{
    NSEvent* nsEvent = event.GetNSEvent();
    auto* pNSEvent = dynamic_cast<COSXNativeNSEvent*>(&event);
    const NSUInteger type = EventType(nsEvent);
    if (pNSEvent)
    {
        switch (type)
        {
        case NSEventTypeMouseMoved:
        case NSEventTypeLeftMouseDragged:
        case NSEventTypeRightMouseDragged:
        case NSEventTypeOtherMouseDragged:
        {
            // The button flags are all false because only the position is used. Moves outside the
            // widget's content are not reported.
            COSXMouseEvent mouse(*pNSEvent, false, false, false);
            const Core::C2DPoint position = mouse.GetPosition();
            if (HitTestContent(position))
                m_MouseMoveEvent.Notify(position);
            break;
        }
        case NSEventTypeKeyDown:
        {
            COSXKeyEvent key(*pNSEvent);
            m_KeyDownTable.Notify(key);
            // One key press can produce two notifications: the key itself and, when it translates
            // to a control character, a second event for that character.
            COSXDummyCharKeyEvent character(*pNSEvent);
            if (TranslateControlCharacter(key, character))
                m_KeyDownTable.Notify(character);
            break;
        }
        case NSEventTypeKeyUp:
        {
            COSXKeyEvent key(*pNSEvent);
            m_KeyUpTable.Notify(key);
            break;
        }
        case NSEventTypeScrollWheel:
        {
            COSXMouseWheelEvent wheel(*pNSEvent);
            m_MouseWheelEvent.Notify(wheel);
            break;
        }
        default:
            break;
        }
    }
    CEvent wrapper(event);
    m_InputEvent.Notify(wrapper);
}

void CWidgetBase::DispatchTrackingEvent(INativeEvent& event)
{
    NSEvent* nsEvent = event.GetNSEvent();
    if (!nsEvent || !m_View)
        return;
    const NSUInteger type = EventType(nsEvent);
    if (type == NSEventTypeMouseMoved || type == NSEventTypeMouseEntered)
    {
        NSView* top = TopmostAncestor(m_View);
        const NSPoint location = ObjCSend<NSPoint>(nsEvent, Sel("locationInWindow"));
        const NSPoint point = ObjCSend<NSPoint, NSPoint, id>(top, Sel("convertPoint:fromView:"), location, nil);
        // The tracking area reports the mouse even where another view covers this one. A hit test
        // from the topmost view shows whether this view is really the one under the pointer.
        if (ObjCSend<id, NSPoint>(top, Sel("hitTest:"), point) != m_View)
        {
            // The view is covered but was still counted as under the mouse. HandleMouseTracking
            // judges by the content shape alone and may leave the flag on, so it is cleared here
            // afterwards. Other covered events are dropped.
            if (type == NSEventTypeMouseMoved && m_bMouseOver)
            {
                NSView* view = m_View;
                HandleMouseTracking(event);
                if (WidgetFromNativeView(view) && m_bMouseOver)
                {
                    m_bMouseOver = false;
                    m_MouseOverChangedEvent.Notify();
                }
            }
            return;
        }
    }
    if (type == NSEventTypeMouseMoved || type == NSEventTypeMouseEntered || type == NSEventTypeCursorUpdate)
    {
        // Virtual: a light-widget adapter answers the cursor of the light widget under the mouse.
        const ICursor* pCursor = GetCursor();
        // A widget with no cursor, or a cursor with no native counterpart, gets the arrow, so the
        // cursor of a neighbouring view does not linger. Exit events skip this step.
        NSCursor* cursor = pCursor ? pCursor->GetNativeCursor() : nullptr;
        if (!cursor)
            cursor = ObjCSendClass<NSCursor*>(objc_getClass("NSCursor"), Sel("arrowCursor"));
        SetMouseCursor(cursor);
    }
    NSView* view = m_View;
    HandleMouseTracking(event);
    if (WidgetFromNativeView(view))
    {
        CEvent wrapper(event);
        m_InputEvent.Notify(wrapper);
    }
}

// Turns native events into calls on the mouse and keyboard targets. Events not consumed here go on
// to CWidgetBase, and listeners of the key tables are served later by NotifyInputListeners.
void CWidget::HandleNativeEvent(INativeEvent& event)
{
    auto* pNSEvent = dynamic_cast<COSXNativeNSEvent*>(&event);
    NSEvent* nsEvent = event.GetNSEvent();
    if (!pNSEvent || !nsEvent)
    {
        CWidgetBase::HandleNativeEvent(event);
        return;
    }
    const NSUInteger type = EventType(nsEvent);
    // Reads the button flags when it is called, not here. A press therefore includes its own
    // button, and a release no longer does.
    auto mouse = [&] { return COSXMouseEvent(*pNSEvent, m_bLeftButtonDown, m_bMiddleButtonDown, m_bRightButtonDown); };
    // A handler may destroy the widget; nothing of it is touched afterwards.
    NSView* view = m_View;
    auto alive = [view] { return WidgetFromNativeView(view) != nullptr; };
    switch (type)
    {
    case NSEventTypeLeftMouseDown:
    case NSEventTypeRightMouseDown:
    {
        const bool left = type == NSEventTypeLeftMouseDown;
        (left ? m_bLeftButtonDown : m_bRightButtonDown) = true;
        // An even click count is the second press of a double click: it sets the button flag but
        // raises neither a button-down call nor a button event. The flag is needed because the
        // release checks it before reporting the double click.
        if (ClickCount(nsEvent) % 2 == 0)
            return;
        const COSXMouseEvent button = mouse();
        if (left)
            GetMouseTarget()->OnLeftButtonDown(button);
        else
            GetMouseTarget()->OnRightButtonDown(button);
        if (alive())
            m_MouseButtonEvent.Notify(button);
        return;
    }
    case NSEventTypeLeftMouseUp:
    case NSEventTypeRightMouseUp:
    {
        const bool left = type == NSEventTypeLeftMouseUp;
        bool& down = left ? m_bLeftButtonDown : m_bRightButtonDown;
        // A release whose press this widget did not see still gives a button-up call, but no
        // click.
        const bool wasDown = down;
        down = false;
        const COSXMouseEvent button = mouse();
        IMouseTarget* pTarget = GetMouseTarget();
        const NSInteger clicks = ClickCount(nsEvent);
        if (left)
        {
            pTarget->OnLeftButtonUp(button);
            if (!alive())
                return;
            // For the left button counts 1 and 3 are clicks and counts 2 and 4 are double clicks.
            // A count of 0 is neither.
            if (wasDown && clicks % 2 == 1)
                pTarget->OnLeftClick(button);
            else if (wasDown && clicks != 0 && clicks % 2 == 0)
                pTarget->OnLeftDoubleClick(button);
        }
        else
        {
            pTarget->OnRightButtonUp(button);
            if (!alive())
                return;
            // For the right button odd counts are clicks, and a double click is reported for a
            // count of exactly 2.
            if (wasDown && clicks % 2 == 1)
                pTarget->OnRightClick(button);
            else if (wasDown && clicks == 2)
                pTarget->OnRightDoubleClick(button);
        }
        if (alive())
            m_MouseButtonEvent.Notify(button);
        return;
    }
    case NSEventTypeLeftMouseDragged:
    case NSEventTypeRightMouseDragged:
    case NSEventTypeOtherMouseDragged:
    {
        const COSXMouseEvent drag = mouse();
        GetMouseTarget()->OnMouseMove(drag);
        // A drag starts only when the target leaves the movement unhandled. The checks stop at the
        // first failure, so neither the target nor m_DragDrop is used once a handler has destroyed
        // the widget.
        if (alive() && !GetMouseTarget()->OnMouseDrag(drag) && alive() && m_DragDrop.StartDrag(drag))
            OnDragStarted();
        return;
    }
    case NSEventTypeKeyDown:
    case NSEventTypeKeyUp:
    {
        const bool down = type == NSEventTypeKeyDown;
        IKeyboardTarget* pTarget = GetKeyboardTarget();
        COSXKeyEvent key(*pNSEvent);
        // A key goes to the target if it wants it. If not, and the key table accepts it, nothing
        // is done here because the listeners get it after this method returns. Otherwise it falls
        // to the default handling.
        if (pTarget->WantsKey(key))
            down ? pTarget->OnKeyDown(key) : pTarget->OnKeyUp(key);
        else if (!(down ? m_KeyDownTable : m_KeyUpTable).Accepts(key))
            CWidgetBase::HandleNativeEvent(event);
        COSXDummyCharKeyEvent character(*pNSEvent);
        // The liveness test comes before pTarget is used again, since the default keyboard target
        // is a member of the widget and disappears with it.
        if (down && alive() && TranslateControlCharacter(key, character) && pTarget->WantsKey(character))
            pTarget->OnKeyDown(character);
        return;
    }
    case NSEventTypeFlagsChanged:
        // False means that the widget was destroyed on the way, so not even the base class may be
        // called.
        if (HandleModifierFlags(*pNSEvent))
            CWidgetBase::HandleNativeEvent(event);
        return;
    case NSEventTypeScrollWheel:
    {
        COSXMouseWheelEvent wheel(*pNSEvent);
        GetMouseTarget()->OnMouseWheel(wheel);
        return;
    }
    case NSEventTypeOtherMouseDown:
    case NSEventTypeOtherMouseUp:
    {
        CWidgetBase::HandleNativeEvent(event);
        if (alive())
            m_MouseButtonEvent.Notify(mouse());
        return;
    }
    default:
        if (m_View)
            CWidgetBase::HandleNativeEvent(event);
        return;
    }
}

// Cocoa reports modifiers as one set of flags, so key-down and key-up events are derived by
// comparing it with the previous set. Returns false as soon as a target or listener has destroyed
// the widget.
bool CWidget::HandleModifierFlags(COSXNativeNSEvent& event)
{
    NSView* view = m_View;
    struct SModifier
    {
        unsigned mask;
        Keys::EVirtualKey key;
    };
    static const SModifier s_Modifiers[] = {{0x80000, Keys::EVirtualKey(6)},
                                            {0x20000, Keys::EVirtualKey(5)},
                                            {0x40000, Keys::EVirtualKey(8)},
                                            {0x100000, Keys::EVirtualKey(7)}};
    const auto flags = static_cast<unsigned>(ObjCSend<NSUInteger>(event.GetNSEvent(), Sel("modifierFlags")));
    for (const SModifier& modifier : s_Modifiers)
    {
        const bool now = (flags & modifier.mask) != 0;
        // An unchanged bit raises nothing. Going from 0x20000 to 0xA0000 skips the entry for
        // 0x20000 and reports a key-down for 0x80000 only.
        if (now == ((m_LastModifierFlags & modifier.mask) != 0))
            continue;
        COSXModifierKeyEvent key(event, modifier.key);
        IKeyboardTarget* pTarget = GetKeyboardTarget();
        if (now)
        {
            if (pTarget->WantsKey(key))
                pTarget->OnKeyDown(key);
            if (!WidgetFromNativeView(view))
                return false;
            // The key table is notified whether or not the target wanted the key.
            m_KeyDownTable.Notify(key);
        }
        else
        {
            if (pTarget->WantsKey(key))
                pTarget->OnKeyUp(key);
            if (!WidgetFromNativeView(view))
                return false;
            m_KeyUpTable.Notify(key);
        }
        if (!WidgetFromNativeView(view))
            return false;
    }
    // Reached only while the widget is alive; the early returns leave its members alone.
    m_LastModifierFlags = flags;
    return true;
}

void CWidget::HandleMouseTracking(INativeEvent& event)
{
    auto* pNSEvent = dynamic_cast<COSXNativeNSEvent*>(&event);
    if (!pNSEvent || !pNSEvent->GetNSEvent())
        return;
    const NSUInteger type = EventType(pNSEvent->GetNSEvent());
    NSView* view = m_View;
    auto alive = [view] { return WidgetFromNativeView(view) != nullptr; };
    // Asks for the button state at this moment, because the button may have changed while the
    // pointer was outside the view.
    const auto middleHeld = [] {
        return (ObjCSendClass<NSUInteger>(objc_getClass("NSEvent"), Sel("pressedMouseButtons")) & 4) != 0;
    };
    if (type == NSEventTypeMouseExited)
    {
        m_bMiddleButtonDown = middleHeld();
        // A button held while the pointer leaves keeps the widget engaged.
        m_bPointerEngaged = m_bMiddleButtonDown || m_bLeftButtonDown || m_bRightButtonDown;
        if (m_bMouseOver)
        {
            // The flag changes before the target is called, so a handler that asks already sees
            // the new state. The change event follows only if the widget is still there.
            m_bMouseOver = false;
            CEvent wrapper(event);
            GetMouseTarget()->OnMouseLeave(wrapper);
            if (alive())
                m_MouseOverChangedEvent.Notify();
        }
        return;
    }
    // Entering the tracking area is not yet a mouse enter for the target; that depends on the
    // content test below. Cursor updates need nothing more and leave here.
    if (type == NSEventTypeMouseEntered)
    {
        m_bPointerEngaged = true;
        m_bMiddleButtonDown = middleHeld();
    }
    else if (type != NSEventTypeMouseMoved)
        return;
    const COSXMouseEvent mouse(*pNSEvent, m_bLeftButtonDown, m_bMiddleButtonDown, m_bRightButtonDown);
    // The content can be smaller than the view. Crossing its border inside the tracking area
    // raises enter and leave, and the first event inside gives OnMouseEnter followed by
    // OnMouseMove.
    if (HitTestContent(mouse.GetPosition()))
    {
        if (!m_bMouseOver)
        {
            m_bMouseOver = true;
            GetMouseTarget()->OnMouseEnter(mouse);
            if (!alive())
                return;
            m_MouseOverChangedEvent.Notify();
        }
        GetMouseTarget()->OnMouseMove(mouse);
    }
    else if (m_bMouseOver)
    {
        m_bMouseOver = false;
        CEvent wrapper(event);
        GetMouseTarget()->OnMouseLeave(wrapper);
        if (alive())
            m_MouseOverChangedEvent.Notify();
    }
}

// Narrows Cocoa's answer and never widens it: only a hit on this very view is reconsidered, while
// hits on subviews and misses stand.
void CWidget::OnHitTest(INativeEvent& event)
{
    DefaultProc(event);
    auto* pHitTest = dynamic_cast<COSXNativeHitTestEvent*>(&event);
    if (!pHitTest || pHitTest->GetResult() != m_View || !m_View)
        return;
    // hitTest: receives its point in the superview's coordinates, so it is converted to the view's
    // own and then to the framework's before the content is tested.
    const NSPoint inSuper = *static_cast<const NSPoint*>(pHitTest->GetArguments());
    id superview = ObjCSend<id>(m_View, Sel("superview"));
    const NSPoint inView = ObjCSend<NSPoint, NSPoint, id>(superview, Sel("convertPoint:toView:"), inSuper, m_View);
    // A nil result lets the click pass to whatever lies behind the empty part of the widget.
    if (!HitTestContent(ViewPointToFramework(m_View, inView)))
        pHitTest->SetResult(nullptr);
}

// Replacing either target is enough to make the widget count as interactive, and the three
// responder methods below then let it take the focus.
bool CWidget::HasDefaultTargets()
{
    return GetKeyboardTarget() == &m_DefaultKeyboardTarget && GetMouseTarget() == &m_DefaultMouseTarget;
}

void CWidget::OnAcceptsFirstResponder(INativeEvent& event)
{
    if (HasDefaultTargets())
        DefaultProc(event);
    else if (auto* pAnswer = dynamic_cast<COSXNativeBoolReturnEvent*>(&event))
        pAnswer->SetResult(true);
}

void CWidget::OnBecomeFirstResponder(INativeEvent& event)
{
    CEvent wrapper(event);
    // The keyboard target is told before the answer is worked out, so a handler that exchanges the
    // targets affects the result. The superclass is not asked.
    GetKeyboardTarget()->OnFocusIn(wrapper);
    if (auto* pAnswer = dynamic_cast<COSXNativeBoolReturnEvent*>(&event))
        pAnswer->SetResult(!HasDefaultTargets());
}

void CWidget::OnResignFirstResponder(INativeEvent& event)
{
    CEvent wrapper(event);
    GetKeyboardTarget()->OnFocusOut(wrapper);
    if (auto* pAnswer = dynamic_cast<COSXNativeBoolReturnEvent*>(&event))
        pAnswer->SetResult(!HasDefaultTargets());
}

} // namespace Vantry::GUI

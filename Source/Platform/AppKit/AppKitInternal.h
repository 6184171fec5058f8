#pragma once

// Layouts and helpers shared by the application kit's views, windows and graphics.
// Not for code above the layer.

#include <AppKit/AppKit.h>
#include <AppKit/AppKitTestHooks.h>
#include <cairo.h>

#include "CoreFoundation/CFInternal.h"

#include <functional>
#include <type_traits>
#include <string>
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
extern objc_class NSCell_class, NSCell_meta;
extern objc_class NSActionCell_class, NSActionCell_meta;
extern objc_class NSControl_class, NSControl_meta;

// What a cell holds; the button and pop-up button cells use their parts of it.
struct CellState
{
    id objectValue = nullptr; // retained (plain cells)
    id font = nullptr;        // retained
    id title = nullptr;       // retained
    bool enabled = true;
    bool highlighted = false;
    NSInteger state = 0;
    SEL action = nullptr;
    id target = nullptr;      // not retained
    id controlView = nullptr; // not retained
    // Buttons.
    NSUInteger buttonType = 0;
    NSUInteger bezelStyle = 1;
    bool allowsMixedState = false;
    // Pop-up buttons.
    id menu = nullptr;         // retained
    id selectedItem = nullptr; // retained
    bool pullsDown = false;
    bool altersStateOfSelectedItem = true;
    bool autoenablesItems = true;
    NSUInteger arrowPosition = 1;
};

struct CellObject
{
    Class isa;
    CellState* state;
};

struct ControlObject
{
    ViewObject view;
    id cell; // retained
};

inline CellState& CellOf(id cell)
{
    return *reinterpret_cast<CellObject*>(cell)->state;
}

inline id CellOfControl(id control)
{
    return reinterpret_cast<ControlObject*>(control)->cell;
}

// Retained slots: nil is allowed; Assign releases the old value after retaining the new one.
inline void RetainObject(id object)
{
    if (object)
        Send(object, Sel("retain"));
}

inline void ReleaseObject(id object)
{
    if (object)
        Send(object, Sel("release"));
}

inline void Assign(id& slot, id value)
{
    RetainObject(value);
    ReleaseObject(slot);
    slot = value;
}

// Reports a programming error in a message on standard error; the caller changes nothing.
void ReportMisuse(id self, SEL cmd, const char* what);

// The empty string, living as long as the process.
id EmptyString();

// Methods that read or write one plain field (id, SEL, integer) of an object's state, found
// with Of.
template <auto Of, auto Field>
auto GetField(id self, SEL) -> std::remove_cvref_t<decltype(Of(self).*Field)>
{
    return Of(self).*Field;
}

template <auto Of, auto Field>
void SetField(id self, SEL, std::remove_cvref_t<decltype(Of(nullptr).*Field)> value)
{
    Of(self).*Field = value;
}

// Control methods that pass the message on to the cell.
template <typename A>
void ToCell(id self, SEL sel, A value)
{
    Send(CellOfControl(self), sel, value);
}

template <typename R>
R FromCell(id self, SEL sel)
{
    return Send<R>(CellOfControl(self), sel);
}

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
CGRect ViewBounds(id view);
// Sets the window of a view tree (content view: superview nil, next responder the window),
// sending "viewDidMoveToWindow" to every view whose window changed.
void SetViewTreeWindow(id view, id window);
void SetContentViewFrame(id view, CGRect frame);
// Collects the view tree's dirty rectangles in window coordinates and clears them; covered
// tells, per rectangle, whether an opaque view paints it whole.
void TakeDirtyRects(id contentView, std::vector<CGRect>& dirty, std::vector<bool>& covered);
// Draws the tree into the window's context where it meets the dirty rectangles.
void DrawViewTree(id contentView, CGContextRef context, id graphicsContext, const std::vector<CGRect>& dirty);
// The view's visible rectangle in its window's coordinates (empty when hidden or outside).
CGRect VisibleRectInWindow(id view);
// The view's window, or nil.
id WindowOfView(id view);
// From the view's coordinates to its window's.
CGAffineTransform ViewToWindowTransform(id view);

// Scroll views, for the views: a document view's size changed (its scroll position is kept
// within it and its scroll view tiled again).
void ViewFrameSizeChanged(id view);

// OpenGL views, for the view tree: after a frame change, and just before "drawRect:".
void OpenGLViewFrameChanged(id view);
void OpenGLViewWillDraw(id view);
// The view's size in pixels at its window's backing scale (the screen's without a window).
void OpenGLViewPixelSize(id view, int& width, int& height, double& scale);

// Windows, for the views.
void WindowViewsNeedDisplay(id window);
void WindowViewLeft(id window, id view);
void WindowDisplayIfNeeded(id window);
// Paints a picture (pixels at the picture's scale, rows from the top) into the window's
// backing store with its top-left corner at the point (window points), clipped to the
// rectangles (window points). Nothing while the window has no backing store: its first
// display draws everything.
void WindowPaintPicture(id window, cairo_surface_t* picture, double pictureScale, CGPoint topLeft,
                        const std::vector<CGRect>& clip);
// Whether the window is alive (not yet deallocated); the key window or nil.
bool WindowIsAlive(id window);
// The window's backing store as last displayed (owned by the window), or NULL.
cairo_surface_t* WindowBackingStore(id window);
id KeyWindow();
// Clicks the control of the window's default button cell; false when there is none to click.
bool WindowPerformDefaultButton(id window);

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
// Drops the view's tooltip rectangles (the view is going).
void ToolTipsForgetView(id view);
// The shown tooltip goes when its view moves out of its window or the window closes.
void ToolTipsViewMovedWindow(id view);
void ToolTipsWindowClosing(id window);
void RegisterViewToolTipMethods(Class view);
void RegisterViewTrackingMethods(Class view);
// Dragging: the views' registered types and drag sessions; the view is going.
void RegisterViewDraggingMethods(Class view);
void DraggingForgetView(id view);
// Replaces the pasteboard's content with the types of the pasteboard items (retained), their
// data to be asked of each item's provider on its first read; the providers of the items
// written before are told the pasteboard is done with them.
void PasteboardWriteItems(id pasteboard, const std::vector<id>& items);

// Presents a modal thing through the scripted responder and records it: the next entry of
// its kind answers (through answerOf), cancels (defaultAnswer) or runs its action inside a
// modal session; without one the default answer is given at once.
// answerOf may also amend the record.
using ModalAnswer = std::function<NSInteger(const AppKitModalEntry& entry, AppKitModalRecord& record)>;
// While a session of a modal window runs, mouse and key events of other windows are dropped.
// With a person present (the presenter shows the windows) and no entry of its kind, byHand
// (when given) answers instead of the default, and may amend the record too; a scripted entry
// always comes first.
using ModalByHand = std::function<NSInteger(AppKitModalRecord& record)>;
NSInteger PresentModal(AppKitModalRecord record, NSInteger defaultAnswer, const ModalAnswer& answerOf,
                       id modalWindow = nullptr, const ModalByHand& byHand = {});
// Whether a person answers modal things: the presenter shows the windows on a display.
bool PersonPresent();
// A modal session a person answers: the main loop runs in the mode (the display served) until
// the session is stopped (answering its code), or the modal window or the watched one (when
// given) is no longer visible, or the display goes (answering abandonedAnswer; abandoned set
// when given).
NSInteger RunModalByHand(id modalWindow, CFStringRef mode, NSInteger abandonedAnswer, bool* abandoned = nullptr,
                         id watched = nullptr);
// While set, every event the application is sent goes to the interceptor first, which answers
// whether it took it (a menu tracked by hand). Answers the interceptor it replaces.
using EventInterceptor = std::function<bool(id event)>;
EventInterceptor SetEventInterceptor(EventInterceptor interceptor);
// The window of the innermost running modal session, or nil.
id ModalSessionWindow();

// Presents the menu through the scripted responder; answers the enabled item chosen (not
// retained), or nil for a dismissal or a refused choice. While it is tracked the menu shows in
// a window at least as wide as the anchor rectangle (screen points) with the highlighted item
// (none for nil) marked and lined up with the anchor, or below the anchor without one; the item
// chosen is marked, and the sub-menus on the way to it open in windows beside their items,
// before the windows close. A drop-down menu is a pop-up button's list.
id PresentMenu(id menu, id highlighted, CGRect anchor, bool dropDown = false);

// Controls: the action sent through the application (false when nobody took it), the
// text of a string object, and plain pictures drawn into the current context.
bool SendActionFrom(SEL action, id target, id sender);
std::string Utf8Of(id string);
id NewStringObject(const std::string& text);
// A new system font (13 points; retained for the caller).
id NewSystemFont();
CGContextRef CurrentCGContext();
// The cairo context a CoreGraphics context draws through.
cairo_t* CairoOf(CGContextRef context);
void FillBox(CGContextRef context, CGRect box, double r, double g, double b);
void FrameBox(CGContextRef context, CGRect box, double grey);
// One line of text in the font (the system font when nil), vertically centred in the box;
// left-aligned from the box's left edge, or centred. flipped: the view's coordinates run down.
void DrawLabel(CGContextRef context, const std::string& text, id font, CGRect box, bool centred, bool flipped,
               double grey);
// A message answering a rectangle (large enough to come back through the stret form of the
// send on x86_64).
template <typename... A>
CGRect SendRect(id receiver, SEL sel, A... args)
{
#if defined(__x86_64__)
    return reinterpret_cast<CGRect (*)(id, SEL, A...)>(objc_msgSend_stret)(receiver, sel, args...);
#else
    return Send<CGRect>(receiver, sel, args...);
#endif
}
// The width of the line of text in the font (the system font when nil).
double LabelWidth(const std::string& text, id font);
// The x offset of each byte position of the text (size + 1 entries), a character's
// continuation bytes at its start.
std::vector<double> LabelOffsets(const std::string& text, id font);
// A new borderless window (retain count 1, released when closed) at the frame (screen
// points) whose flipped, opaque content view draws through the function.
using WindowDrawer = std::function<void(CGContextRef context, CGRect bounds)>;
id NewDrawnWindow(CGRect frame, WindowDrawer draw);
// Makes the window a pop-up of the kind (X11::EPopUp) before it is first shown: the X11
// presenter shows it unmanaged, transient for the key window.
void SetWindowPopUp(id window, int kind);
// Hides the shown tooltip, if any.
void HideToolTip();
// Whether the point (in the view's coordinates) is inside its bounds.
bool PointInView(id view, CGPoint point);
// Where a mouse event happened, in the view's coordinates.
CGPoint EventLocationInView(id view, id event);

// Bitmap image representations: a new one (retained) of the size in points at the scale (1 or
// 2), transparent; its pixels (an ARGB32 image surface) and scale, or null when it is none.
id NewBitmapImageRep(CGSize size, int scale);
cairo_surface_t* BitmapImageRepPixels(id rep, int* scale);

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
// The X display's size (pixels) becomes the screen's at scale 1, unless VANTRY_SCREEN or a test
// set it; leaving the display goes back to what the environment says.
void ScreenFollowsDisplay(int width, int height);
void ScreenLeavesDisplay();

} // namespace PlatformImpl

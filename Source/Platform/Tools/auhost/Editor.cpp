/*
 * Shows a plug-in's Cocoa view in a window, either briefly to take a PNG picture or on screen for
 * as long as a CEditorWindow lives. Both ways get a retained view from NewEditorView, put it in a
 * window from NewWindow, and finish by taking the view out, closing the window and releasing both.
 * AppKit is reached through runtime messages sent by name. A missing or unusable view ends in
 * NoEditor, which throws.
 */
#include "Editor.h"

#include "Options.h"

#include <AppKit/AppKit.h>
#include <AppKit/AppKitTestHooks.h>
#include <CoreFoundation/CoreFoundation.h>
#include <objc/message.h>
#include <objc/runtime.h>

#include <cairo.h>

#include <cstdlib>

#include "Vantry/GUI/ObjCMessage.h"

namespace AUHost {

namespace {

// A message with its real signature (the framework's header-only sender).
template <typename R = void, typename... A>
R Send(const void* receiver, const char* selector, A... arguments)
{
    // The argument types form the signature of the call, so they must match the method's
    // parameters. Callers spell them out where deduction could pick another type, as for nil or
    // NO.
    return Vantry::GUI::ObjCSend<R>(receiver, sel_registerName(selector), arguments...);
}

std::string Text(CFStringRef string)
{
    if (!string)
        return "";
    char buffer[1024];
    // A string that does not fit in the buffer with its terminator gives "", not a shortened text.
    return CFStringGetCString(string, buffer, sizeof(buffer), kCFStringEncodingUTF8) ? buffer : "";
}

// Never returns, so callers go on without an else branch, and whatever they hold must be released
// before the call.
[[noreturn]] void NoEditor(const std::string& trackName, const std::string& why)
{
    std::string message = trackName + ": no editor (" + why + ")";
    // What the plug-in told its user while it tried: the alerts it presented.
    for (const AppKitModalRecord& record : AppKitTestModalRecords())
        if (record.kind == AppKitModalKind::Alert)
        {
            message += "\n  alert: " + record.messageText;
            if (!record.informativeText.empty())
                message += " - " + record.informativeText;
        }
    throw CFailure(kExitPlugInFailed, message);
}

// The view the instance's view factory makes, retained; nil with the reason.
id NewEditorView(AudioUnit unit, std::string& why)
{
    // Has room for one class, so only the first view class is considered.
    AudioUnitCocoaViewInfo info{};
    UInt32 size = sizeof(info);
    if (AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size) != noErr ||
        !info.mCocoaAUViewClass[0])
    {
        why = "the plug-in has no Cocoa view property";
        return nil;
    }
    const std::string className = Text(info.mCocoaAUViewClass[0]);
    CFRelease(info.mCocoaAUViewClass[0]);
    if (info.mCocoaAUViewBundleLocation)
        CFRelease(info.mCocoaAUViewBundleLocation);
    // Finds only classes already registered with the runtime; the bundle location is released
    // above without being loaded.
    Class factoryClass = objc_getClass(className.c_str());
    if (!factoryClass)
    {
        why = "no view factory class \"" + className + "\"";
        return nil;
    }
    // The factory may return an autoreleased view. The pool bounds its temporaries, and the retain
    // before the drain keeps the view alive for the caller.
    id pool = Send<id>(Send<id>(objc_getClass("NSAutoreleasePool"), "alloc"), "init");
    id factory = Send<id>(Send<id>(factoryClass, "alloc"), "init");
    // A zero size states no preference; callers take the size from the view's frame afterwards.
    id view = factory ? Send<id>(factory, "uiViewForAudioUnit:withSize:", unit, CGSizeMake(0, 0)) : nil;
    if (view)
        Send<id>(view, "retain");
    if (factory)
        Send(factory, "release");
    Send(pool, "drain");
    if (!view)
        why = "the view factory made no view";
    return view;
}

// A window of the content size holding the view (released by the caller, not when closed).
id NewWindow(id view, CGSize size, NSUInteger style)
{
    id window = Send<id>(objc_getClass("NSWindow"), "alloc");
    window = Send<id, CGRect, NSUInteger, NSUInteger, BOOL>(window, "initWithContentRect:styleMask:backing:defer:",
        CGRectMake(0, 0, size.width, size.height), style, NSBackingStoreBuffered, NO);
    // Otherwise closing would release the window, and the caller's own release would be one too
    // many.
    Send<void, BOOL>(window, "setReleasedWhenClosed:", NO);
    Send<void, id>(window, "setContentView:", view);
    return window;
}

// Cairo delivers the PNG in pieces; closure is the string that collects them in order.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

void SetEditorScale(double scale)
{
    double width = 1920.0;
    double height = 1080.0;
    double ignored = 1.0;
    // Unset or empty keeps 1920 by 1080. The third value parsed is dropped, because the scale
    // comes from the argument.
    if (const char* text = getenv("VANTRY_SCREEN"); text && *text)
        NSScreenTestParse(text, &width, &height, &ignored);
    NSScreenTestSetScreen(width, height, scale);
}

std::string EditorPicture(AudioUnit unit, const std::string& trackName)
{
    std::string why;
    id view = NewEditorView(unit, why);
    if (!view)
        NoEditor(trackName, why);
    const CGRect frame = Send<CGRect>(view, "frame");
    // A frame below one point in either direction leaves nothing to draw. The view is released
    // first because NoEditor throws.
    if (frame.size.width < 1 || frame.size.height < 1)
    {
        Send(view, "release");
        NoEditor(trackName, "the editor's view is empty");
    }
    id window = NewWindow(view, frame.size, NSWindowStyleMaskBorderless);
    Send<void, id>(window, "orderFront:", nil);
    // The editor's timers take the plug-in's spectra and the widgets redraw.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, kEditorSettleSeconds, false);
    // Draws once more after the run loop, so the copy below shows the state the timers left.
    Send(window, "display");
    std::string png;
    cairo_surface_t* pContent = NSWindowTestCopyContent(reinterpret_cast<NSWindow*>(window));
    if (pContent)
    {
        if (cairo_surface_write_to_png_stream(pContent, &AppendBytes, &png) != CAIRO_STATUS_SUCCESS)
            png.clear();
        cairo_surface_destroy(pContent);
    }
    // Closed as a host closes an editor: the view leaves the window; the plug-in keeps it.
    Send<void, id>(window, "setContentView:", nil);
    Send(window, "close");
    Send(window, "release");
    Send(view, "release");
    // Checked only after the window and view are released, since NoEditor would skip that cleanup.
    if (png.empty())
        NoEditor(trackName, "the editor's window could not be drawn");
    return png;
}

CEditorWindow::CEditorWindow(AudioUnit unit, const std::string& trackName)
{
    std::string why;
    id view = NewEditorView(unit, why);
    if (!view)
        NoEditor(trackName, why);
    const CGRect frame = Send<CGRect>(view, "frame");
    id window = NewWindow(view, frame.size,
                          NSWindowStyleMaskTitled | NSWindowStyleMaskClosable | NSWindowStyleMaskMiniaturizable);
    // Stored before anything below can fail, so that Close finds both objects.
    mWindow = window;
    mView = view;
    CFStringRef title = CFStringCreateWithCString(nullptr, ("auhost - " + trackName).c_str(), kCFStringEncodingUTF8);
    Send<void, id>(window, "setTitle:", reinterpret_cast<id>(const_cast<__CFString*>(title)));
    CFRelease(title);
    Send(window, "center");
    Send<void, id>(window, "makeKeyAndOrderFront:", nil);
    if (NSWindowTestXWindow(reinterpret_cast<NSWindow*>(window)) == 0)
    {
        // The destructor does not run for a constructor that throws, so the window and view are
        // given back here.
        Close();
        throw CFailure(kExitUsage, "--editor-window: no window can be shown: it needs VANTRY_PRESENTER=x11 and an X "
                                   "display (DISPLAY)");
    }
}

CEditorWindow::~CEditorWindow()
{
    Close();
}

bool CEditorWindow::IsOpen() const
{
    // Also false once the window has been closed on screen; window and view are still held then,
    // until Close releases them.
    return mWindow && Send<BOOL>(static_cast<id>(mWindow), "isVisible");
}

void CEditorWindow::Close()
{
    // A second call does nothing, so the destructor may follow an explicit Close.
    if (!mWindow)
        return;
    auto window = static_cast<id>(mWindow);
    // The view is taken out before the window closes; the reference kept in mView holds it until
    // its own release below.
    Send<void, id>(window, "setContentView:", nil);
    Send(window, "close");
    Send(window, "release");
    Send(static_cast<id>(mView), "release");
    mWindow = nullptr;
    mView = nullptr;
}

} // namespace AUHost

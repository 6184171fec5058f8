#include <AppKit/NSViewX11.h>

#include "AppKit/X11/X11Presenter.h"

#include <objc/message.h>

#include <cmath>

namespace {

template <typename R = void, typename... A>
R Send(id receiver, const char* selector, A... arguments)
{
    return reinterpret_cast<R (*)(id, SEL, A...)>(objc_msgSend)(receiver, sel_registerName(selector), arguments...);
}

// Rectangles come back in memory on x86_64, through the stret form of the send.
template <typename... A>
CGRect SendRect(id receiver, const char* selector, A... arguments)
{
#if defined(__x86_64__)
    return reinterpret_cast<CGRect (*)(id, SEL, A...)>(objc_msgSend_stret)(receiver, sel_registerName(selector),
                                                                            arguments...);
#else
    return Send<CGRect>(receiver, selector, arguments...);
#endif
}

} // namespace

extern "C" unsigned long NSViewX11CreateChildWindow(NSView* view, int width, int height)
{
    id window = view ? Send<id>(reinterpret_cast<id>(view), "window") : nullptr;
    id content = window ? Send<id>(window, "contentView") : nullptr;
    if (!content)
        return 0;
    // The view's place in the content, from the content's top-left corner.
    const CGRect bounds = SendRect(reinterpret_cast<id>(view), "bounds");
    const CGRect place = SendRect(reinterpret_cast<id>(view), "convertRect:toView:", bounds, content);
    const CGRect contentFrame = SendRect(content, "frame");
    const int x = int(std::lround(place.origin.x));
    const int y = int(std::lround(contentFrame.size.height - (place.origin.y + place.size.height)));
    return PlatformImpl::X11::CreateChildWindow(window, x, y, width, height);
}

extern "C" void NSViewX11ResizeChildWindow(unsigned long child, int width, int height)
{
    PlatformImpl::X11::ResizeChildWindow(child, width, height);
}

extern "C" void NSViewX11DestroyChildWindow(unsigned long child)
{
    PlatformImpl::X11::DestroyChildWindow(child);
}

extern "C" bool NSViewX11ChildWindowExists(unsigned long child)
{
    return PlatformImpl::X11::ChildWindowExists(child);
}

#include <AppKit/NSViewX11.h>

#include "AppKit/X11/X11Presenter.h"

#include <objc/message.h>

#include <cmath>
#include <map>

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

// The view each child window shows in (retained while the child lives).
std::map<unsigned long, id>& ChildViews()
{
    static std::map<unsigned long, id> s_ChildViews;
    return s_ChildViews;
}

// The view's top-left corner in its window's content, in pixels from the content's top-left.
bool PlaceInContent(id view, int& x, int& y)
{
    id window = Send<id>(view, "window");
    id content = window ? Send<id>(window, "contentView") : nullptr;
    if (!content)
        return false;
    const double scale = Send<double>(window, "backingScaleFactor");
    const CGRect bounds = SendRect(view, "bounds");
    const CGRect place = SendRect(view, "convertRect:toView:", bounds, content);
    const CGRect contentFrame = SendRect(content, "frame");
    x = int(std::lround(place.origin.x * scale));
    y = int(std::lround((contentFrame.size.height - (place.origin.y + place.size.height)) * scale));
    return true;
}

void Place(unsigned long child, id view)
{
    int x = 0;
    int y = 0;
    if (PlaceInContent(view, x, y))
        PlatformImpl::X11::MoveChildWindow(child, x, y);
}

} // namespace

namespace PlatformImpl::X11 {

void PlaceChildWindowsOf(id window)
{
    for (const auto& [child, view] : ChildViews())
        if (Send<id>(view, "window") == window)
            Place(child, view);
}

void PlaceChildWindowsIn(id view)
{
    for (const auto& [child, shown] : ChildViews())
        if (shown == view || Send<BOOL>(shown, "isDescendantOf:", view))
            Place(child, shown);
}

} // namespace PlatformImpl::X11

extern "C" unsigned long NSViewX11CreateChildWindow(NSView* view, int width, int height)
{
    id shown = reinterpret_cast<id>(view);
    int x = 0;
    int y = 0;
    if (!shown || !PlaceInContent(shown, x, y))
        return 0;
    const unsigned long child = PlatformImpl::X11::CreateChildWindow(Send<id>(shown, "window"), x, y, width, height);
    if (child)
        ChildViews()[child] = Send<id>(shown, "retain");
    return child;
}

// The child is placed again at the view's corner: the view's window may have grown to the new
// size, moving the view's top within the content.
extern "C" void NSViewX11ResizeChildWindow(unsigned long child, int width, int height)
{
    PlatformImpl::X11::ResizeChildWindow(child, width, height);
    const auto found = ChildViews().find(child);
    if (found != ChildViews().end())
        Place(child, found->second);
}

extern "C" void NSViewX11DestroyChildWindow(unsigned long child)
{
    PlatformImpl::X11::DestroyChildWindow(child);
    const auto found = ChildViews().find(child);
    if (found != ChildViews().end())
    {
        Send(found->second, "release");
        ChildViews().erase(found);
    }
}

extern "C" bool NSViewX11ChildWindowExists(unsigned long child)
{
    return PlatformImpl::X11::ChildWindowExists(child);
}

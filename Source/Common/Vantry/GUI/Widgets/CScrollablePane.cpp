/*
 * Hosts a content widget's view as the document of a native scroll view. CreateNativeView swaps
 * the scroll view's clip view for a flipped one and applies the stored line-scroll distances. The
 * setters act at once on an existing scroll view.
 */
#include "Vantry/GUI/Widgets/CScrollablePane.h"

#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/GUI/Widgets/NativeControl.h"

namespace Vantry::GUI {

using namespace Private;

CScrollablePane::CScrollablePane()
    : CMouseTarget(CWidget::GetMouseTarget()), CKeyboardTarget(CWidget::GetKeyboardTarget())
{
}

CScrollablePane::~CScrollablePane()
{
    m_Content.Reset();
}

void CScrollablePane::SetContent(IWidget* pContent, bool owned)
{
    // Ownership is settled first, then the view is installed. Both native views must exist by now
    // for the content to show; null content clears the document.
    m_Content.Reset(pContent, owned ? 1 : 0);
    if (id scrollView = CastControl(m_View, "NSScrollView"))
        ObjCSend<void, id>(scrollView, ControlSelector("setDocumentView:"),
                           pContent ? reinterpret_cast<id>(pContent->GetNativeHandle()) : nil);
}

void CScrollablePane::SetHasVerticalScroller(bool has)
{
    // The flag is not stored, so the call has an effect only once the scroll view exists.
    if (id scrollView = CastControl(m_View, "NSScrollView"))
        ObjCSend<void, BOOL>(scrollView, ControlSelector("setHasVerticalScroller:"), has ? YES : NO);
}

void CScrollablePane::SetHasHorizontalScroller(bool has)
{
    if (id scrollView = CastControl(m_View, "NSScrollView"))
        ObjCSend<void, BOOL>(scrollView, ControlSelector("setHasHorizontalScroller:"), has ? YES : NO);
}

void CScrollablePane::SetVerticalLineScroll(int lines)
{
    // Stored even without a view, so that CreateNativeView can apply it later.
    m_VerticalLineScroll = lines;
    if (id scrollView = CastControl(m_View, "NSScrollView"))
        ObjCSend<void, CGFloat>(scrollView, ControlSelector("setVerticalLineScroll:"), lines);
}

void CScrollablePane::SetHorizontalLineScroll(int lines)
{
    m_HorizontalLineScroll = lines;
    if (id scrollView = CastControl(m_View, "NSScrollView"))
        ObjCSend<void, CGFloat>(scrollView, ControlSelector("setHorizontalLineScroll:"), lines);
}

bool CScrollablePane::CreateNativeView(IWidget* pParent)
{
    const bool created = CreateNativeViewWithClass(pParent ? pParent->GetNativeHandle() : nullptr,
                                                   reinterpret_cast<Class>(objc_getClass("NSScrollView")),
                                                   "CScrollablePane");
    id scrollView = CastControl(m_View, "NSScrollView");
    if (!scrollView)
        return created;
    CAutoreleasePoolGuard pool;
    // The document is fetched before the clip view is replaced, because it hangs in the old clip
    // view; it is put back below.
    id document = ObjCSend<id>(scrollView, ControlSelector("documentView"));
    id clip = ObjCSend<id>(scrollView, ControlSelector("contentView"));
    const NSRect frame = ObjCSend<NSRect>(clip, ControlSelector("frame"));
    // The flipped class is derived from the clip view's actual class, which keeps its scrolling
    // behaviour. With y growing downwards, a document shorter than the pane sits at the top
    // instead of the bottom.
    id flipped = ObjCSend<id>(reinterpret_cast<id>(GetFlippedViewClass(object_getClass(clip))), ControlSelector("alloc"));
    flipped = ObjCSend<id, NSRect>(flipped, ControlSelector("initWithFrame:"), frame);
    ObjCSend<void, id>(scrollView, ControlSelector("setContentView:"), flipped);
    // The scroll view retains its content view, so this gives up the reference from alloc.
    ObjCSend(flipped, ControlSelector("release"));
    ObjCSend<void, id>(scrollView, ControlSelector("setDocumentView:"), document);
    ObjCSend<void, BOOL>(scrollView, ControlSelector("setAutohidesScrollers:"), YES);
    ObjCSend<void, CGFloat>(scrollView, ControlSelector("setVerticalLineScroll:"), m_VerticalLineScroll);
    ObjCSend<void, CGFloat>(scrollView, ControlSelector("setHorizontalLineScroll:"), m_HorizontalLineScroll);
    return created;
}

} // namespace Vantry::GUI

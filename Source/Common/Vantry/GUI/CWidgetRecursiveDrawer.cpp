/*
 * Paints a widget's view tree into a drawing surface. Draw starts at the widget's native view, and
 * DrawSubviewsRecursively descends from there: a view whose widget has a drawer paints itself,
 * then its subviews are clipped, shifted and visited in turn. A view that cannot go this way is
 * handed to DrawThroughCocoa, which paints it together with its subviews, so the descent ends
 * there. The surface's transform and clip carry the current position down the tree, so they must
 * be restored after each subview.
 */
#include "Vantry/GUI/CWidgetRecursiveDrawer.h"

#include <AppKit/AppKit.h>
#include <CoreGraphics/CGContext.h>

#include "Vantry/GUI/CWidget.h"
#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/GUI/NativeViewOperations.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/Graphics/CairoSurfaces.h"
#include "Vantry/Graphics/DrawOperations.h"
#include "Vantry/Graphics/IDrawSurface.h"

namespace Vantry::GUI {

namespace {

constexpr NSUInteger kCompositeSourceOver = 2;

bool IsFlipped(NSView* view)
{
    return ObjCSend<BOOL>(view, Sel("isFlipped")) != NO;
}

// Cocoa renders the view into a bitmap, drawn upright at the surface's origin.
void DrawThroughCocoa(NSView* view, Graphics::IDrawSurface& surface)
{
    auto context = static_cast<CGContextRef>(surface.QueryInterface(Graphics::kCGContextInterfaceId));
    if (!context)
        return;
    Private::CAutoreleasePoolGuard pool;
    // Flush and MarkDirty bracket the direct CoreGraphics drawing: earlier drawing must reach the
    // context first, and the surface must learn afterwards that its pixels changed.
    surface.Flush();
    CGContextSaveGState(context);
    if (auto* pCairo = static_cast<cairo_t*>(surface.QueryInterface(Graphics::kCairoContextInterfaceId)))
    {
        // Cairo keeps its own matrix and clip, so the context has to be given both. The saved
        // graphics state undoes this at the end.
        Graphics::ApplyCairoMatrixToCGContext(pCairo, context);
        Graphics::ApplyCairoClipToCGContext(pCairo, context);
    }
    // The view's own coordinates: its frame's origin lies in its superview.
    const NSRect bounds = ObjCSend<NSRect>(view, Sel("bounds"));
    id rep = ObjCSend<id, NSRect>(view, Sel("bitmapImageRepForCachingDisplayInRect:"), bounds);
    ObjCSend<void, NSRect, id>(view, Sel("cacheDisplayInRect:toBitmapImageRep:"), bounds, rep);
    id image = ObjCSend<id>(ObjCSendClass<id>(objc_getClass("NSImage"), Sel("alloc")), Sel("init"));
    ObjCSend<void, id>(image, Sel("addRepresentation:"), rep);

    Class graphicsContextClass = objc_getClass("NSGraphicsContext");
    ObjCSendClass(graphicsContextClass, Sel("saveGraphicsState"));
    // The text matrix is not part of the saved CoreGraphics state, so it is kept and put back by
    // hand.
    const CGAffineTransform textMatrix = CGContextGetTextMatrix(context);
    const bool flipped = IsFlipped(view);
    if (!flipped)
    {
        // Turns y into height - y: with a height of 100, 0 goes to 100 and 100 goes to 0.
        CGContextSetTextMatrix(context, CGAffineTransformIdentity);
        CGContextTranslateCTM(context, 0, bounds.size.height);
        CGContextScaleCTM(context, 1, -1);
    }
    id graphicsContext = ObjCSendClass<id, void*, BOOL>(graphicsContextClass,
                                                          Sel("graphicsContextWithGraphicsPort:flipped:"), context,
                                                          flipped ? YES : NO);
    ObjCSendClass<void, id>(graphicsContextClass, Sel("setCurrentContext:"), graphicsContext);
    // An empty source rectangle means the whole image.
    ObjCSend<void, NSPoint, NSRect, NSUInteger, CGFloat>(image, Sel("drawAtPoint:fromRect:operation:fraction:"),
                                                        NSZeroPoint, NSZeroRect, kCompositeSourceOver, 1.0);
    ObjCSend(image, Sel("release"));
    CGContextSetTextMatrix(context, textMatrix);
    ObjCSendClass(graphicsContextClass, Sel("restoreGraphicsState"));
    CGContextRestoreGState(context);
    surface.MarkDirty();
}

} // namespace

void CWidgetRecursiveDrawer::Draw(Graphics::IDrawSurface& surface) const
{
    DrawSubviewsRecursively(m_pWidget ? m_pWidget->GetNativeHandle() : nullptr, surface);
}

bool CWidgetRecursiveDrawer::HitTest(const Core::C2DPoint& point) const
{
    return m_pWidget && m_pWidget->HitTest(point);
}

void DrawSubviewsRecursively(NSView* view, Graphics::IDrawSurface& surface)
{
    if (!view)
        return;
    Private::CAutoreleasePoolGuard pool;
    id subviews = ObjCSend<id>(view, Sel("subviews"));
    const NSUInteger count = ObjCSend<NSUInteger>(subviews, Sel("count"));
    CWidgetBase* pWidget = CWidgetBase::WidgetFromNativeView(view);
    Graphics::I2DDrawer* pDrawer = pWidget ? pWidget->GetDrawer() : nullptr;
    // Opacity is set per drawer and does not carry over to subviews, so a translucent widget with
    // subviews is left to Cocoa as a whole.
    if (!pDrawer || (pWidget->GetOpacity() != 1.0f && count != 0))
    {
        DrawThroughCocoa(view, surface);
        return;
    }
    pDrawer->SetOpacity(pWidget->GetOpacity());
    pDrawer->Draw(surface);
    // Cocoa lists subviews from back to front, so later ones paint over earlier ones.
    for (NSUInteger i = 0; i < count; ++i)
    {
        auto* subview = static_cast<NSView*>(ObjCSend<id>(subviews, Sel("objectAtIndex:"), i));
        CWidgetBase* pSubWidget = CWidgetBase::WidgetFromNativeView(subview);
        const bool shown =
            pSubWidget ? pSubWidget->IsShown() : !ObjCSend<BOOL>(subview, Sel("isHiddenOrHasHiddenAncestor"));
        if (!shown)
            continue;
        const Core::C2DRectangle rect =
            pSubWidget ? Core::C2DRectangle(pSubWidget->GetPosition(), pSubWidget->GetSize())
                       : Core::C2DRectangle(Private::GetNativeViewFrameworkPosition(subview),
                                            Private::GetNativeViewFrameSize(subview));
        surface.SaveState();
        // The rectangle is in the parent's coordinates, so the clip comes before the shift. A
        // subview at (10, 20) then finds its own (0, 0) there.
        Graphics::ClipToRectangle(surface, rect);
        if (!Graphics::IsClipEmpty(surface))
        {
            surface.GetTransform().Translate(rect.GetX(), rect.GetY());
            DrawSubviewsRecursively(subview, surface);
        }
        surface.RestoreState();
    }
}

} // namespace Vantry::GUI

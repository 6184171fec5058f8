/*
 * Implements size keeping, redraw notices and the simple drawables built on them.
 */
#include "Vantry/Graphics/C2DGraphics.h"

#include "Vantry/Graphics/DrawOperations.h"

#include <algorithm>

namespace Vantry::Graphics {

void C2DGraphicsBase::SetSize(const Core::C2DSize& size)
{
    if (size.GetWidth() == m_Size.GetWidth() && size.GetHeight() == m_Size.GetHeight())
        return;
    // The size is stored before the event, so listeners read the new one. Setting (-5, 10) over a
    // stored (0, 10) counts as different: it stores (0, 10) again and notifies.
    m_Size.Set(std::max(size.GetWidth(), 0), std::max(size.GetHeight(), 0));
    m_SizeEvent.Notify();
}

void C2DGraphicsBase::RaiseRedraw()
{
    m_RedrawEvent.Notify(Core::C2DRectangle(0, 0, m_Size.GetWidth(), m_Size.GetHeight()));
}

bool C2DEmptyGraphics::HitTest(const Core::C2DPoint& point) const
{
    if (!m_bHitTestable)
        return false;
    const Core::C2DSize size = GetSize();
    // The far edges are outside: at width 10, x = 9 hits and x = 10 does not.
    return point.GetX() >= 0 && point.GetX() < size.GetWidth() && point.GetY() >= 0 &&
           point.GetY() < size.GetHeight();
}

void CColorDrawer::Draw(IDrawSurface& surface) const
{
    SetSourceColor(surface, m_Color, m_dOpacity);
    const Core::C2DSize size = GetSize();
    FillRectangle(surface, Core::C2DRectangle(0, 0, size.GetWidth(), size.GetHeight()));
}

} // namespace Vantry::Graphics

/*
 * Lets a group layout cell drive a real widget. UpdateSize measures in layout units, and Arrange
 * multiplies by the total scaling, moves and resizes the widget and then arranges the children
 * relative to it. A listener attached by EnableLayout brings size changes back into the layout,
 * with m_bApplyingSize marking those the cell makes itself. The subclasses supply the native or
 * light widget to measure, and the free functions at the end map light widgets to the screen and
 * clip them to their ancestors.
 */
#include "Vantry/GUI/CWidgetLayoutCell.h"

#include <algorithm>
#include <cstdint>

#include "Vantry/GUI/GUIServices.h"
#include "Vantry/Graphics/I2DGraphics.h"
#include "Vantry/Layout/LayoutArithmetic.h"

namespace Vantry::GUI {

using Layout::DivideSize;
using Layout::RoundToInt;
using Layout::ScaleSize;

// CBaseWidgetLayoutCell

CBaseWidgetLayoutCell::CBaseWidgetLayoutCell(IWidgetBase* pWidget, const Core::C2DSize& widgetSize, int hMargin,
    int vMargin, int spacing, Layout::ELayoutType layoutType)
    : Layout::CGroupLayoutCell(widgetSize, hMargin, vMargin, spacing, layoutType)
    , m_pWidget(pWidget)
    , m_bWidgetVisible(pWidget->IsVisible())
{
    m_bFitWidth = false;
    m_bFitHeight = false;
}

CBaseWidgetLayoutCell::~CBaseWidgetLayoutCell()
{
    // The listener calls back into this cell, so it must leave the widget's event before the cell
    // is gone. The widget therefore has to outlive the cell.
    if (m_pSizeListener)
        m_pWidget->GetSizeEvent().RemoveAllListeners(m_pSizeListener.get());
}

void CBaseWidgetLayoutCell::UpdateSize()
{
    const double t = GetTotalScaling();
    // Read before the base call, which may change the dirty state.
    const bool measuring = IsSizeDirty();
    // Until a size is requested explicitly, the widget's current size serves: 200 at a total
    // scaling of 2 requests 100.
    if (!m_bRequestedSizeSet)
        m_RequestedSize = DivideSize(GetMeasuredSize().GetSize(), t);
    Layout::CGroupLayoutCell::UpdateSize();
    if (measuring)
    {
        AdjustMeasuredSize(t);
        m_SizeDirty.ClearDirty();
    }
}

void CBaseWidgetLayoutCell::UpdateVisibility()
{
    // m_bWidgetVisible remembers the widget's own setting, so a widget hidden by its hierarchy
    // comes back only if it was meant to be visible.
    m_pWidget->SetVisible(IsDisplayedInHierarchy() && m_bWidgetVisible);
    Layout::CGroupLayoutCell::UpdateVisibility();
}

void CBaseWidgetLayoutCell::Arrange(const Core::C2DDoublePoint& origin, const Core::C2DPoint& position)
{
    if (!IsDisplayedInHierarchy())
    {
        m_pWidget->SetVisible(false);
        Layout::CGroupLayoutCell::Arrange(Core::C2DDoublePoint(0.0, 0.0), Core::C2DPoint(0, 0));
        return;
    }
    m_pWidget->SetVisible(m_bWidgetVisible);
    UpdatePosition(position, true);
    const double t = GetTotalScaling();
    // The offset is multiplied only by the scaling beyond the cell's own: with t = 3 and m_Scaling
    // = 2, k is 1.5 and an offset of 10 becomes 15. The test for zero avoids a division by zero.
    const double k = m_Scaling == 0.0 ? 1.0 : t / m_Scaling;
    const double dx = m_Offset.GetDX() * k;
    const double dy = m_Offset.GetDY() * k;
    m_pWidget->SetPosition(Core::C2DPoint(RoundToInt(dx + origin.GetX()), RoundToInt(dy + origin.GetY())));

    // SetSize can fire the size event, and OnWidgetSizeChanged must not take this change for one
    // from outside. The former value is restored so that a nested call doesn't clear the flag
    // early.
    const bool wasApplying = m_bApplyingSize;
    m_bApplyingSize = true;
    const Core::C2DSize scaled = ScaleSize(m_Size, t);
    GetMeasuredSize().SetSize(Core::C2DSize(std::max(scaled.GetWidth(), 0), std::max(scaled.GetHeight(), 0)));
    m_bApplyingSize = wasApplying;

    // The children's origins count from the widget's top-left corner; the group adds the
    // offset back.
    Layout::CGroupLayoutCell::Arrange(Core::C2DDoublePoint(-dx, -dy), m_Position);
    m_Origin = origin;
}

void CBaseWidgetLayoutCell::EnableLayout(bool enable, bool layoutNow)
{
    // The listener's existence marks the enabled state, so enabling twice doesn't attach a second
    // one.
    if (enable && !m_pSizeListener)
    {
        m_pSizeListener =
            std::make_unique<Core::TCommand<CBaseWidgetLayoutCell>>(this, &CBaseWidgetLayoutCell::OnWidgetSizeChanged);
        m_pWidget->GetSizeEvent().AddListener(m_pSizeListener.get());
    }
    else if (!enable && m_pSizeListener)
    {
        m_pWidget->GetSizeEvent().RemoveAllListeners(m_pSizeListener.get());
        m_pSizeListener.reset();
    }
    Layout::CGroupLayoutCell::EnableLayout(enable, layoutNow);
}

void CBaseWidgetLayoutCell::SetRequestedSize(const Core::C2DSize& size)
{
    // From now on neither UpdateSize nor a resize of the widget replaces the requested size.
    m_bRequestedSizeSet = true;
    Layout::CGroupLayoutCell::SetRequestedSize(size);
}

void CBaseWidgetLayoutCell::SetWidgetVisible(bool visible)
{
    m_bWidgetVisible = visible;
    m_pWidget->SetVisible(visible && IsDisplayedInHierarchy());
}

void CBaseWidgetLayoutCell::OnWidgetSizeChanged()
{
    const Core::C2DSize size = DivideSize(m_pWidget->GetSize(), GetTotalScaling());
    // When following resizes, a change from outside becomes the fixed size and the cell's own
    // changes are ignored.
    if (m_bFollowResize)
    {
        if (!m_bApplyingSize)
            SetFixedSize(size);
        return;
    }
    if (m_bRequestedSizeSet)
        return;
    // The cell's own change is only recorded. One from outside goes to the base version, because
    // the override would mark the size as explicitly requested.
    if (m_bApplyingSize)
        m_RequestedSize = size;
    else
        Layout::CGroupLayoutCell::SetRequestedSize(size);
}

// CWidgetLayoutCell

CWidgetLayoutCell::CWidgetLayoutCell(IWidget* pWidget, int hMargin, int vMargin, int spacing,
    Layout::ELayoutType layoutType)
    : CBaseWidgetLayoutCell(pWidget, pWidget->GetSize(), hMargin, vMargin, spacing, layoutType)
    , m_pNativeWidget(pWidget)
{
}

CWidgetLayoutCell::~CWidgetLayoutCell() = default;

void CWidgetLayoutCell::AdjustMeasuredSize(double totalScaling)
{
    const Core::C2DSize scaled = ScaleSize(m_Size, totalScaling);
    const Core::C2DSize widgetSize = m_pNativeWidget->GetSize();
    const Core::C2DRectangle content = m_pNativeWidget->GetNativeContentRect();
    // Fitting adds what the widget has beyond its content's far edge. With a width of 220, content
    // at 10 and 200 wide, and a scaled size of 150, the result is 220 + 150 - 210 = 160. The sums
    // use 64 bits and are then saturated, so they can't overflow.
    const int width = m_bFitWidth ? Layout::SaturateToInt(std::int64_t(widgetSize.GetWidth()) + scaled.GetWidth()
                                        - (std::int64_t(content.GetX()) + content.GetWidth()))
                                  : scaled.GetWidth();
    const int height = m_bFitHeight ? Layout::SaturateToInt(std::int64_t(widgetSize.GetHeight()) + scaled.GetHeight()
                                          - (std::int64_t(content.GetY()) + content.GetHeight()))
                                    : scaled.GetHeight();
    SetSize(DivideSize(Core::C2DSize(width, height), totalScaling));
}

// CLightWidgetLayoutCell

CLightWidgetLayoutCell::CLightWidgetLayoutCell(ILightWidget* pWidget, int hMargin, int vMargin, int spacing,
    Layout::ELayoutType layoutType)
    : CBaseWidgetLayoutCell(pWidget, pWidget->GetGraphics().GetSize(), hMargin, vMargin, spacing, layoutType)
    , m_pLightWidget(pWidget)
{
}

CLightWidgetLayoutCell::~CLightWidgetLayoutCell() = default;

Graphics::I2DSize& CLightWidgetLayoutCell::GetMeasuredSize()
{
    return m_pLightWidget->GetGraphics();
}

// Light-widget geometry

Core::C2DPoint LightWidgetOriginToScreen(ILightWidget* pWidget)
{
    IWidget* pHost = pWidget ? pWidget->GetHostWidget() : nullptr;
    if (!pHost)
        return Core::C2DPoint(0, 0);
    Core::C2DPoint point = pWidget->GetAbsolutePosition();
    NativeViewPointToScreen(pHost->GetNativeHandle(), point);
    return point;
}

Core::C2DPoint LightWidgetToScreen(ILightWidget* pWidget, const Core::C2DPoint& point)
{
    // Without a host there is no view to convert with, and the point comes back unchanged.
    IWidget* pHost = pWidget ? pWidget->GetHostWidget() : nullptr;
    if (!pHost)
        return point;
    const Core::C2DPoint absolute = pWidget->GetAbsolutePosition();
    Core::C2DPoint result(Layout::SaturateToInt(std::int64_t(point.GetX()) + absolute.GetX()),
        Layout::SaturateToInt(std::int64_t(point.GetY()) + absolute.GetY()));
    NativeViewPointToScreen(pHost->GetNativeHandle(), result);
    return result;
}

Core::C2DRectangle GetLightWidgetVisibleRect(ILightWidget* pWidget)
{
    if (!pWidget || !pWidget->IsVisible())
        return Core::C2DRectangle();
    Core::C2DRectangle rect(pWidget->GetPosition(), pWidget->GetSize());
    // Each step moves the rectangle into the coordinates of the ancestor's parent and clips it
    // there. A widget at x 90, 30 wide, in a parent at 5, 100 wide, becomes 95 to 125 and is cut
    // to 95 to 105. A single invisible ancestor makes the result empty.
    for (ILightWidget* pAncestor = pWidget->GetParent(); pAncestor; pAncestor = pAncestor->GetParent())
    {
        if (!pAncestor->IsVisible())
            return Core::C2DRectangle();
        const Core::C2DPoint position = pAncestor->GetPosition();
        rect.Offset(Core::C2DVector(position.GetX(), position.GetY()));
        rect = rect.Intersection(Core::C2DRectangle(position, pAncestor->GetSize()));
    }
    return rect;
}

} // namespace Vantry::GUI

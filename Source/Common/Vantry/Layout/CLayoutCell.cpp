/*
 * Keeps the size, position and scaling of one cell in a layout tree and decides how far a change
 * has to travel. Update measures the cell and then either passes the work to the parent's Update
 * or arranges the cell where it already stands. While layout is disabled, changes leave dirty
 * marks, which EnableLayout can pick up later. During a pass the size and position events are
 * switched off, and the values are compared with snapshots at its end, so listeners hear about the
 * net change.
 */
#include "Vantry/Layout/CLayoutCell.h"

#include <cmath>

#include "Vantry/Layout/LayoutArithmetic.h"

namespace Vantry::Layout {

namespace {

// Per dimension: the maximum when it is >= 0 and smaller, then the minimum when it is >= 0
// and larger.
int Limit(int value, int minimum, int maximum)
{
    // A negative limit means no limit. The minimum is applied last and therefore wins a conflict:
    // 50 with maximum 30 and minimum 40 becomes 30, then 40.
    if (maximum >= 0 && maximum < value)
        value = maximum;
    if (minimum >= 0 && minimum > value)
        value = minimum;
    return value;
}

} // namespace

CLayoutCell::CLayoutCell()
{
    // A new cell has not been measured yet; the mark makes EnableLayout(true, true) run a full
    // Update instead of just arranging.
    m_SizeDirty.SetDirty();
}

CLayoutCell::~CLayoutCell() = default;

void CLayoutCell::SetSize(const Core::C2DSize& size)
{
    Core::C2DSize result = m_Size;
    if (!m_bFixedWidth)
        result.SetWidth(size.GetWidth());
    if (!m_bFixedHeight)
        result.SetHeight(size.GetHeight());
    // The limits act on fixed dimensions too: a width fixed at 100 with a maximum of 80 becomes 80
    // here.
    result.Set(Limit(result.GetWidth(), m_MinSize.GetWidth(), m_MaxSize.GetWidth()),
        Limit(result.GetHeight(), m_MinSize.GetHeight(), m_MaxSize.GetHeight()));
    if (result == m_Size)
        return;
    m_Size = result;
    // The mark and the event are all that happens here. Groups resize children through this method
    // while arranging, and a layout started from here would re-enter them.
    m_SizeDirty.SetDirty();
    m_SizeEvent.Notify();
}

void CLayoutCell::LayoutAt(const Core::C2DDoublePoint& origin)
{
    UpdateSize();
    Arrange(origin, Core::C2DPoint(0, 0));
}

void CLayoutCell::Relayout()
{
    // LayoutAt takes a reference and arranging assigns m_Origin, so a copy is passed. The position
    // goes back to (0, 0).
    const Core::C2DDoublePoint origin = m_Origin;
    LayoutAt(origin);
}

ILayoutCell* CLayoutCell::GetParent() const
{
    return m_pParent;
}

void CLayoutCell::SetParent(IGroupLayoutCell* pParent, ILayoutOptions* pOptions)
{
    m_pParent = pParent;
    m_pOptions = pOptions;
}

void CLayoutCell::Detach()
{
    IGroupLayoutCell* pParent = m_pParent;
    if (!pParent)
        return;
    // The options live inside the parent's element for this cell, which RemoveCell erases, so the
    // pointer is dropped first.
    m_pOptions = nullptr;
    pParent->RemoveCell(this, false);
    m_pParent = nullptr;
}

void CLayoutCell::SetDisplay(bool display)
{
    if (display == m_bDisplayed)
        return;
    m_bDisplayed = display;
    // Update does not report size changes of a hidden cell to the parent; this flag gets the act
    // of hiding itself through.
    m_bDisplayChanged = true;
    Update();
}

bool CLayoutCell::IsDisplayedInHierarchy() const
{
    if (!m_bDisplayed)
        return false;
    return m_pParent ? m_pParent->IsDisplayedInHierarchy() : true;
}

void CLayoutCell::SetScaling(double scaling)
{
    if (!std::isfinite(scaling) || scaling == m_Scaling)
        return;
    m_Scaling = scaling;
    // GetSize is unscaled and may stay equal, so Update needs this flag to know that the parent is
    // affected.
    m_bScalingChanged = true;
    Update();
}

double CLayoutCell::GetTotalScaling() const
{
    return m_pParent ? m_Scaling * m_pParent->GetTotalScaling() : m_Scaling;
}

void CLayoutCell::EnableLayout(bool enable, bool layoutNow)
{
    m_bLayoutEnabled = enable;
    if (!enable || !layoutNow)
        return;
    if (m_SizeDirty.IsDirty())
        Update();
    else if (m_ArrangeDirty.IsDirty())
        OnOffsetChanged();
}

void CLayoutCell::Update()
{
    // Set even when layout is disabled, so that a later EnableLayout finds the work still to be
    // done.
    m_SizeDirty.SetDirty();
    if (!m_bLayoutEnabled)
        return;
    // A nested call gets false here and leaves switching on to the outer pass, which then raises
    // the events once.
    const bool wasOn = EnableNotifications(false);
    const Core::C2DSize before = GetSize();
    UpdateSize();
    // The parent decides relative dimensions: measuring must not change them.
    if (m_pOptions && m_pOptions->GetFlex() == 0.0f)
    {
        // A relative dimension of 0 or more belongs to the parent: if it gave a width of 200 and
        // measuring yields 120, 200 is put back.
        const bool relativeWidth = m_pOptions->GetWidth() >= 0.0f;
        const bool relativeHeight = m_pOptions->GetHeight() >= 0.0f;
        Core::C2DSize size = GetSize();
        if (relativeWidth)
            size.SetWidth(before.GetWidth());
        if (relativeHeight)
            size.SetHeight(before.GetHeight());
        SetSize(size);
        if (relativeWidth && relativeHeight)
            m_bScalingChanged = false;
    }
    if (!m_pParent)
        Arrange(m_Origin, m_Position);
    else if (m_bDisplayed && (GetSize() != before || m_bScalingChanged))
        m_pParent->Update();
    else if (m_bDisplayChanged)
        m_pParent->Update();
    else
        Arrange(m_Origin, m_Position);
    m_bDisplayChanged = false;
    m_bScalingChanged = false;
    if (wasOn)
        EnableNotifications(true);
}

bool CLayoutCell::EnableNotifications(bool enable)
{
    if (enable == m_bNotificationsOn)
        return enable;
    m_bNotificationsOn = enable;
    m_SizeEvent.EnableNotifications(enable);
    m_PositionEvent.EnableNotifications(enable);
    if (!enable)
    {
        m_PositionSnapshot = GetPosition();
        m_SizeSnapshot = GetSize();
    }
    else
    {
        // A size that went from 100 to 120 and back to 100 during the pass raises nothing here.
        if (GetSize() != m_SizeSnapshot)
            m_SizeEvent.Notify();
        if (GetPosition() != m_PositionSnapshot)
            m_PositionEvent.Notify();
    }
    // Both exits return the state before the call, which callers keep in order to restore it.
    return !enable;
}

void CLayoutCell::SetFixedSize(const Core::C2DSize& size)
{
    // The flags are set before the comparison, so that fixing a cell at its present size still
    // takes effect. m_Size is written directly because SetSize would now ignore the new values.
    m_bFixedWidth = true;
    m_bFixedHeight = true;
    if (size == m_Size)
        return;
    m_Size = size;
    OnSizeChanged();
}

void CLayoutCell::SetFixedHeight(const Core::C2DSize& size)
{
    m_bFixedHeight = true;
    if (size.GetHeight() == m_Size.GetHeight())
        return;
    m_Size.SetHeight(size.GetHeight());
    OnSizeChanged();
}

void CLayoutCell::SetFixedWidth(const Core::C2DSize& size)
{
    m_bFixedWidth = true;
    if (size.GetWidth() == m_Size.GetWidth())
        return;
    m_Size.SetWidth(size.GetWidth());
    OnSizeChanged();
}

void CLayoutCell::SetMaxSize(const Core::C2DSize& size)
{
    if (size == m_MaxSize)
        return;
    m_MaxSize = size;
    Update();
}

void CLayoutCell::SetMinSize(const Core::C2DSize& size)
{
    if (size == m_MinSize)
        return;
    m_MinSize = size;
    Update();
}

void CLayoutCell::SetOffset(const Core::C2DVector& offset)
{
    if (offset == m_Offset)
        return;
    m_Offset = offset;
    OnOffsetChanged();
}

void CLayoutCell::OnSizeChanged()
{
    m_SizeDirty.SetDirty();
    m_SizeEvent.Notify();
    if (!m_bLayoutEnabled)
        return;
    if (m_pParent)
        m_pParent->Update();
    else
        Arrange(m_Origin, m_Position);
}

void CLayoutCell::OnOffsetChanged()
{
    // An offset does not influence measuring, so arranging is enough. With layout disabled the
    // mark waits for EnableLayout.
    m_ArrangeDirty.SetDirty();
    if (m_bLayoutEnabled)
        Arrange(m_Origin, m_Position);
}

void CLayoutCell::UpdatePosition(const Core::C2DPoint& position, bool clearArrangeDirty)
{
    if (clearArrangeDirty)
        m_ArrangeDirty.ClearDirty();
    if (position == m_Position)
        return;
    m_Position = position;
    m_PositionEvent.Notify();
}

Core::C2DSize GetScaledSize(const ILayoutCell* pCell)
{
    if (!pCell)
        return Core::C2DSize(0, 0);
    return ScaleSize(pCell->GetSize(), pCell->GetScaling());
}

void SetScaledSize(ILayoutCell* pCell, const Core::C2DSize& scaledSize)
{
    if (pCell)
        pCell->SetSize(DivideSize(scaledSize, pCell->GetScaling()));
}

Core::C2DDoublePoint ComputeChildOrigin(double totalScaling, const IGroupLayoutCell& group,
    const Core::C2DDoublePoint& groupOrigin, const Core::C2DPoint& position)
{
    const double scaling = group.GetScaling();
    // The offset is scaled without the group's own scaling. With scaling 2, total 6, origin 100,
    // margin 5, position 10 and offset 4, k is 3 and x is 100 + 15 * 6 + 4 * 3 = 202. A scaling of
    // 0 uses 1 to avoid the division.
    const double k = scaling == 0.0 ? 1.0 : totalScaling / scaling;
    const Core::C2DVector offset = group.GetOffset();
    const double x = (groupOrigin.GetX() + (static_cast<double>(group.GetHMargin()) + position.GetX()) * totalScaling)
        + offset.GetDX() * k;
    const double y = (groupOrigin.GetY() + (static_cast<double>(group.GetVMargin()) + position.GetY()) * totalScaling)
        + offset.GetDY() * k;
    return Core::C2DDoublePoint(x, y);
}

} // namespace Vantry::Layout

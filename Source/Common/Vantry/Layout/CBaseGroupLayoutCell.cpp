/*
 * Gives group cells their sizing rules, their property setters and the handling of child entries.
 * A setter that really changes a value calls Update, and so does a change in a subscribed child's
 * options, through the relayout command. UpdateSize then has the derived class measure the content
 * by ComputeMinSize and picks the content or the requested size for each dimension.
 */
#include "Vantry/Layout/CBaseGroupLayoutCell.h"

#include <algorithm>

#include "Vantry/Layout/LayoutArithmetic.h"

namespace Vantry::Layout {

CBaseGroupLayoutCell::CBaseGroupLayoutCell(int hMargin, int vMargin)
    : m_RelayoutCommand(this, &CBaseGroupLayoutCell::OnChildOptionsChanged)
    , m_HMargin(hMargin)
    , m_VMargin(vMargin)
{
}

CBaseGroupLayoutCell::~CBaseGroupLayoutCell() = default;

void CBaseGroupLayoutCell::UpdateSize()
{
    if (!m_SizeDirty.IsDirty())
        return;
    ComputeMinSize(true);
    // Each dimension is chosen on its own: content 120x40 and requested 200x60, with only the
    // width fitted, give 120x60.
    Core::C2DSize size = m_ContentSize;
    if (!m_bFitWidth)
        size.SetWidth(m_RequestedSize.GetWidth());
    if (!m_bFitHeight)
        size.SetHeight(m_RequestedSize.GetHeight());
    SetSize(size);
    m_SizeDirty.ClearDirty();
}

void CBaseGroupLayoutCell::SetInternalAlign(EHAlign hAlign, EVAlign vAlign)
{
    if (hAlign == m_InternalHAlign && vAlign == m_InternalVAlign)
        return;
    // Both values are stored before the one Update, so no pass sees a half-changed alignment.
    m_InternalHAlign = hAlign;
    m_InternalVAlign = vAlign;
    Update();
}

void CBaseGroupLayoutCell::SetInternalHAlign(EHAlign align)
{
    if (align == m_InternalHAlign)
        return;
    m_InternalHAlign = align;
    Update();
}

void CBaseGroupLayoutCell::SetInternalVAlign(EVAlign align)
{
    if (align == m_InternalVAlign)
        return;
    m_InternalVAlign = align;
    Update();
}

void CBaseGroupLayoutCell::SetFitWidth(bool fit)
{
    if (fit == m_bFitWidth)
        return;
    m_bFitWidth = fit;
    Update();
}

void CBaseGroupLayoutCell::SetFitSize(bool fitWidth, bool fitHeight)
{
    if (fitWidth == m_bFitWidth && fitHeight == m_bFitHeight)
        return;
    m_bFitWidth = fitWidth;
    m_bFitHeight = fitHeight;
    Update();
}

void CBaseGroupLayoutCell::SetFitHeight(bool fit)
{
    if (fit == m_bFitHeight)
        return;
    m_bFitHeight = fit;
    Update();
}

void CBaseGroupLayoutCell::SetRequestedSize(const Core::C2DSize& size)
{
    if (size == m_RequestedSize)
        return;
    m_RequestedSize = size;
    Update();
}

void CBaseGroupLayoutCell::SetHMargin(int margin)
{
    if (margin == m_HMargin)
        return;
    m_HMargin = margin;
    Update();
}

void CBaseGroupLayoutCell::SetVMargin(int margin)
{
    if (margin == m_VMargin)
        return;
    m_VMargin = margin;
    Update();
}

Core::C2DSize CBaseGroupLayoutCell::GetChildLayoutSize(const CLayoutElement& element, bool measure)
{
    ILayoutCell* pCell = element.pCell;
    if (measure)
        pCell->UpdateSize();
    Core::C2DSize size = pCell->GetSize();
    if (measure)
    {
        // An option of 0 or more makes the dimension a share of the group, which is unknown until
        // the group has its size. The minimum stands in for it: a child 80 wide with minimum 20
        // and option 0.5 counts as 20.
        const Core::C2DSize minimum = pCell->GetMinSize();
        if (element.options.GetWidth() >= 0.0f)
            size.SetWidth(std::max(minimum.GetWidth(), 0));
        if (element.options.GetHeight() >= 0.0f)
            size.SetHeight(std::max(minimum.GetHeight(), 0));
    }
    return ScaleSize(size, pCell->GetScaling());
}

void CBaseGroupLayoutCell::DropElement(CLayoutElement& element, bool clearCell, bool destroy)
{
    // Unsubscribed first, so that nothing below can start a relayout through these options.
    element.options.GetChangedEvent().RemoveAllListeners(&m_RelayoutCommand);
    ILayoutCell* pCell = element.pCell;
    element.pCell = nullptr;
    if (!pCell)
        return;
    // The options die with the entry: the child must never reach them or this group again.
    pCell->SetParent(nullptr, nullptr);
    if (clearCell)
        pCell->Clear();
    // Only ownership 1 lets the group delete the cell; otherwise it is just detached.
    if (destroy && element.ownership == 1)
        delete pCell;
}

void CBaseGroupLayoutCell::Subscribe(CLayoutElement& element)
{
    element.options.GetChangedEvent().AddListener(&m_RelayoutCommand);
}

} // namespace Vantry::Layout

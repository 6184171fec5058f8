#pragma once

#include "Vantry/Core/TCommand.h"
#include "Vantry/Layout/CLayoutCell.h"

namespace Vantry::Layout {

// The common base of cells with children: margins, requested size and fit flags, internal
// alignment, the content size and the measuring of children.
class CBaseGroupLayoutCell : public CLayoutCell, public virtual IGroupLayoutCell
{
public:
    CBaseGroupLayoutCell(int hMargin, int vMargin);
    ~CBaseGroupLayoutCell() override;

    // Measures when size-dirty: the content size, or the requested size per fit flag, then
    // the limits.
    void UpdateSize() override;

    void SetInternalAlign(EHAlign hAlign, EVAlign vAlign) override;
    void SetInternalHAlign(EHAlign align) override;
    EHAlign GetInternalHAlign() const override { return m_InternalHAlign; }
    void SetInternalVAlign(EVAlign align) override;
    EVAlign GetInternalVAlign() const override { return m_InternalVAlign; }
    void SetFitWidth(bool fit) override;
    virtual void SetFitSize(bool fitWidth, bool fitHeight);
    void SetFitHeight(bool fit) override;
    void SetRequestedSize(const Core::C2DSize& size) override;
    void SetHMargin(int margin) override;
    int GetHMargin() const override { return m_HMargin; }
    void SetVMargin(int margin) override;
    int GetVMargin() const override { return m_VMargin; }
    // Fills the content size, margins included.
    virtual void ComputeMinSize(bool measure) = 0;
    // The child's scaled size; with measure, the child is measured first and a relative
    // dimension counts as the child's minimum.
    virtual Core::C2DSize GetChildLayoutSize(const CLayoutElement& element, bool measure);

    Core::C2DSize GetRequestedSize() const { return m_RequestedSize; }
    Core::C2DSize GetContentSize() const { return m_ContentSize; }
    bool GetFitWidth() const { return m_bFitWidth; }
    bool GetFitHeight() const { return m_bFitHeight; }

protected:
    // Unsubscribes the relayout command from a dropped entry, cuts the cell's links to this
    // group, clears the cell when asked to and deletes it when owned and asked to.
    void DropElement(CLayoutElement& element, bool clearCell, bool destroy);
    // Subscribes the relayout command to an entry's options.
    void Subscribe(CLayoutElement& element);

    void OnChildOptionsChanged() { Update(); }

    Core::TCommand<CBaseGroupLayoutCell> m_RelayoutCommand;
    int m_HMargin;
    int m_VMargin;
    Core::C2DSize m_RequestedSize;
    EHAlign m_InternalHAlign = kHAlignLeft;
    EVAlign m_InternalVAlign = kVAlignTop;
    bool m_bFitWidth = true;
    bool m_bFitHeight = true;
    Core::C2DSize m_ContentSize;
};

} // namespace Vantry::Layout

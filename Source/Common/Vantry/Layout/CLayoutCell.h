#pragma once

#include "Vantry/Core/CDirty.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Layout/IGroupLayoutCell.h"

namespace Vantry::Layout {

// The common cell: size, limits, scaling, offset, origin and position, the links to the
// parent group and to the options it keeps for this cell, and the coalesced size and
// position events of a layout pass.
class CLayoutCell : public virtual ILayoutCell
{
public:
    // One child entry of a group: the cell (never null once added), the group's own copy of
    // its options, and the ownership (1: the group deletes the cell when it drops it).
    class CLayoutElement
    {
    public:
        CLayoutElement(ILayoutCell* pChild, const CLayoutOptions& childOptions, int childOwnership)
            : pCell(pChild)
            , options(childOptions)
            , ownership(childOwnership)
        {
        }

        ILayoutCell* pCell;
        CLayoutOptions options;
        int ownership;
    };

    CLayoutCell();
    ~CLayoutCell() override;

    CLayoutCell(const CLayoutCell&) = delete;
    CLayoutCell& operator=(const CLayoutCell&) = delete;

    // I2DSize
    Core::C2DSize GetSize() const override { return m_Size; }
    Core::IEventProvider& GetSizeEvent() const override { return m_SizeEvent; }
    void SetSize(const Core::C2DSize& size) override;

    // ILayoutCell
    void LayoutAt(const Core::C2DDoublePoint& origin) override;
    void Relayout() override;
    void UpdateVisibility() override {}
    ILayoutCell* GetParent() const override;
    void SetParent(IGroupLayoutCell* pParent, ILayoutOptions* pOptions) override;
    void Detach() override;
    void SetDisplay(bool display) override;
    bool IsDisplayed() const override { return m_bDisplayed; }
    bool IsDisplayedInHierarchy() const override;
    // A non-finite scaling is refused.
    void SetScaling(double scaling) override;
    double GetScaling() const override { return m_Scaling; }
    double GetTotalScaling() const override;
    void EnableLayout(bool enable, bool layoutNow) override;
    bool IsLayoutEnabled() const override { return m_bLayoutEnabled; }
    void Update() override;
    bool EnableNotifications(bool enable) override;
    Core::C2DPoint GetPosition() const override { return m_Position; }
    Core::IEventProvider& GetPositionEvent() const override { return m_PositionEvent; }
    void SetFixedSize(const Core::C2DSize& size) override;
    void SetFixedHeight(const Core::C2DSize& size) override;
    void SetFixedWidth(const Core::C2DSize& size) override;
    void SetMaxSize(const Core::C2DSize& size) override;
    Core::C2DSize GetMaxSize() const override { return m_MaxSize; }
    void SetMinSize(const Core::C2DSize& size) override;
    Core::C2DSize GetMinSize() const override { return m_MinSize; }
    Core::C2DVector GetOffset() const override { return m_Offset; }
    void SetOffset(const Core::C2DVector& offset) override;

    // Marks the cell for measuring, raises the size event and lays out the parent (a root
    // arranges itself) when layout is enabled.
    virtual void OnSizeChanged();
    // Marks the cell for arranging and arranges it in place when layout is enabled.
    virtual void OnOffsetChanged();

    const Core::C2DDoublePoint& GetOrigin() const { return m_Origin; }
    bool IsSizeDirty() const { return m_SizeDirty.IsDirty(); }

protected:
    // Stores a changed position and raises the position event.
    void UpdatePosition(const Core::C2DPoint& position, bool clearArrangeDirty);

    Core::CDirty m_SizeDirty;
    Core::CDirty m_ArrangeDirty;
    Core::C2DVector m_Offset;
    Core::C2DDoublePoint m_Origin;
    Core::C2DPoint m_Position;
    Core::C2DSize m_Size;
    Core::C2DPoint m_PositionSnapshot;
    Core::C2DSize m_SizeSnapshot;
    IGroupLayoutCell* m_pParent = nullptr;
    ILayoutOptions* m_pOptions = nullptr;
    mutable Core::CEventProvider m_SizeEvent;
    mutable Core::CEventProvider m_PositionEvent;
    bool m_bNotificationsOn = true;
    bool m_bLayoutEnabled = false;
    bool m_bDisplayed = true;
    bool m_bDisplayChanged = false;
    bool m_bScalingChanged = false;
    double m_Scaling = 1.0;
    bool m_bFixedWidth = false;
    bool m_bFixedHeight = false;
    Core::C2DSize m_MaxSize{-1, -1};
    Core::C2DSize m_MinSize{-1, -1};
};

// The cell's size times its scaling, rounded; (0, 0) for null or a scaling <= 0.
Core::C2DSize GetScaledSize(const ILayoutCell* pCell);
// Sets the cell's size from a scaled one through its SetSize (fixed flags and limits act).
void SetScaledSize(ILayoutCell* pCell, const Core::C2DSize& scaledSize);
// The origin of a child at a position inside the group's content area, for a total scaling.
Core::C2DDoublePoint ComputeChildOrigin(double totalScaling, const IGroupLayoutCell& group,
    const Core::C2DDoublePoint& groupOrigin, const Core::C2DPoint& position);

} // namespace Vantry::Layout

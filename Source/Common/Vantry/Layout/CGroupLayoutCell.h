#pragma once

#include <list>
#include <vector>

#include "Vantry/Layout/CBaseGroupLayoutCell.h"

namespace Vantry::Layout {

// Children in a row (horizontal), a column (vertical) or on top of each other (stack). Rows
// and columns can reflow into several lines, be flipped, share free space among flexible
// children and gaps, and align their content as a block. Fractional shares are carried from
// one child to the next so that the integers add up.
class CGroupLayoutCell : public CBaseGroupLayoutCell
{
public:
    CGroupLayoutCell(int requestedWidth, int requestedHeight, int hMargin, int vMargin, int spacing,
        ELayoutType layoutType);
    CGroupLayoutCell(const Core::C2DSize& requestedSize, int hMargin, int vMargin, int spacing,
        ELayoutType layoutType);
    ~CGroupLayoutCell() override;

    void Clear() override;
    void UpdateVisibility() override;
    void Arrange(const Core::C2DDoublePoint& origin, const Core::C2DPoint& position) override;
    void EnableLayout(bool enable, bool layoutNow) override;
    bool EnableNotifications(bool enable) override;
    void ComputeMinSize(bool measure) override;
    ILayoutOptions* AddCell(ILayoutCell* pCell, const CLayoutOptions& options, int ownership) override;
    void RemoveCell(ILayoutCell* pCell, bool destroy) override;
    void SetInsertionPoint(ILayoutCell* pCell) override;
    ILayoutCell* GetInsertionPoint() const override;

    void SetSpacing(int spacing);
    int GetSpacing() const { return m_Spacing; }
    // Negative and non-finite values are refused.
    void SetSpacingFlex(double spacingFlex);
    void SetLayoutType(ELayoutType layoutType);
    ELayoutType GetLayoutType() const { return m_LayoutType; }
    void SetReflow(bool reflow);
    bool GetReflow() const { return m_bReflow; }
    void SetFlip(bool flip);

protected:
    using CElements = std::list<CLayoutElement>;

    // Calls the function with every entry holding a cell, last to first when flipped.
    template <class Function>
    void ForEachChild(Function&& function)
    {
        if (m_bFlip)
        {
            for (auto it = m_Children.rbegin(); it != m_Children.rend(); ++it)
                if (it->pCell)
                    function(*it);
        }
        else
        {
            for (CLayoutElement& element : m_Children)
                if (element.pCell)
                    function(element);
        }
    }

    void ComputeStackMinSize(bool measure);
    void ComputeLineMinSize(bool measure, bool vertical);
    void ComputeReflowMinSize(bool measure, bool vertical);
    // Relative sizes and flex shares; answers nothing, recomputes the content size on change.
    void DistributeSpace();
    void PlaceStack();
    void PlaceLine(bool vertical);
    void PlaceReflow(bool vertical);
    void ArrangeChildAt(ILayoutCell* pCell, double totalScaling, const Core::C2DPoint& position);
    std::vector<char> SwitchChildrenOff();
    void RestoreChildren(const std::vector<char>& states);

    CElements m_Children;
    CElements::iterator m_InsertionPoint;
    int m_Spacing;
    double m_SpacingFlex = 0.0;
    double m_EffectiveSpacing;
    ELayoutType m_LayoutType;
    bool m_bReflow = false;
    bool m_bFlip = false;
};

} // namespace Vantry::Layout

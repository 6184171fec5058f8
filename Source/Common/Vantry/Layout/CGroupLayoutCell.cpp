/*
 * Lays children out as a stack, a row, a column or, with reflow, as wrapped lines. ComputeMinSize
 * works out the content size from the children; Arrange then shares the group's actual size among
 * them in DistributeSpace and hands out positions in one of the Place methods. Measuring and
 * placing walk the children in the same order with the same gap rounding, so they agree on where
 * things fall. The effective spacing and the content size carry results from one step to the next.
 * Rows and columns share their code through main and cross dimensions chosen by a flag.
 */
#include "Vantry/Layout/CGroupLayoutCell.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "Vantry/Layout/LayoutArithmetic.h"

namespace Vantry::Layout {

namespace {

using Int64 = std::int64_t;

// The main and cross dimensions of a row (horizontal) or a column (vertical).
int Main(const Core::C2DSize& size, bool vertical)
{
    return vertical ? size.GetHeight() : size.GetWidth();
}

int Cross(const Core::C2DSize& size, bool vertical)
{
    return vertical ? size.GetWidth() : size.GetHeight();
}

void SetMain(Core::C2DSize& size, bool vertical, int value)
{
    if (vertical)
        size.SetHeight(value);
    else
        size.SetWidth(value);
}

// Callers pass main before cross whatever the direction; the swap for a column happens here. Sums
// are kept in 64 bits until this point and saturate instead of overflowing.
Core::C2DSize MakeSize(Int64 main, Int64 cross, bool vertical)
{
    return vertical ? Core::C2DSize(SaturateToInt(cross), SaturateToInt(main))
                    : Core::C2DSize(SaturateToInt(main), SaturateToInt(cross));
}

Core::C2DPoint MakePoint(Int64 main, Int64 cross, bool vertical)
{
    return vertical ? Core::C2DPoint(SaturateToInt(cross), SaturateToInt(main))
                    : Core::C2DPoint(SaturateToInt(main), SaturateToInt(cross));
}

bool IsMainPositionSet(const CLayoutOptions& options, bool vertical)
{
    return vertical ? options.IsVPositionSet() : options.IsHPositionSet();
}

bool IsCrossPositionSet(const CLayoutOptions& options, bool vertical)
{
    return vertical ? options.IsHPositionSet() : options.IsVPositionSet();
}

int MainPosition(const CLayoutOptions& options, bool vertical)
{
    return vertical ? options.GetVPosition() : options.GetHPosition();
}

int CrossPosition(const CLayoutOptions& options, bool vertical)
{
    return vertical ? options.GetHPosition() : options.GetVPosition();
}

// How far a child reaches across a line: its fixed cross position plus the margin after it
// when set, else the margins given for an unpositioned child.
Int64 CrossExtent(const CLayoutOptions& options, const Core::C2DSize& size, bool vertical, Int64 crossMargin,
    Int64 unpositionedMargins)
{
    // In a row with vertical margin 5, a child 20 high needs 20 + 10 = 30 when unpositioned, but
    // 12 + 20 + 5 = 37 when fixed at 12. The fixed position already contains the leading margin.
    const Int64 cross = Cross(size, vertical);
    if (IsCrossPositionSet(options, vertical))
        return cross + CrossPosition(options, vertical) + crossMargin;
    return cross + unpositionedMargins;
}

// The next gap of a run of fractional gaps, with the fraction carried to the next one.
int NextGap(double spacing, double& carry)
{
    // With spacing 3.3 the shares are 3.3, 3.6 and 2.9, giving gaps 3, 4 and 3: 10 in all for 9.9,
    // where rounding each alone would give 9. The carry must start at 0 and be passed along the
    // whole run.
    const double share = carry + spacing;
    const int gap = RoundToInt(share);
    carry = share - gap;
    return gap;
}

// The position of a child along one axis from its alignment (0 start, 1 center, 2 end):
// inside a span of the given size less two margins.
Int64 AlignedPosition(int align, Int64 span, Int64 size, Int64 margin)
{
    // Results count from the inner edge of the leading margin, which is why the margin is taken
    // off. For span 100, size 40 and margin 10, start gives 0, center 30 - 10 = 20 and end 100 -
    // 40 - 20 = 40. A child larger than the span gets a negative center or end position.
    switch (align)
    {
    case 0:
        return 0;
    case 1:
        return (span - size) / 2 - margin;
    case 2:
        return span - size - 2 * margin;
    default:
        return 0;
    }
}

} // namespace

CGroupLayoutCell::CGroupLayoutCell(int requestedWidth, int requestedHeight, int hMargin, int vMargin, int spacing,
    ELayoutType layoutType)
    : CGroupLayoutCell(Core::C2DSize(requestedWidth, requestedHeight), hMargin, vMargin, spacing, layoutType)
{
}

CGroupLayoutCell::CGroupLayoutCell(const Core::C2DSize& requestedSize, int hMargin, int vMargin, int spacing,
    ELayoutType layoutType)
    : CBaseGroupLayoutCell(hMargin, vMargin)
    , m_InsertionPoint(m_Children.end())
    , m_Spacing(spacing)
    , m_EffectiveSpacing(spacing)
    , m_LayoutType(layoutType)
{
    // Stored directly, because SetRequestedSize would call Update from inside the constructor.
    m_RequestedSize = requestedSize;
}

CGroupLayoutCell::~CGroupLayoutCell()
{
    // Owned cells are deleted without being cleared first, and no Update follows, since the group
    // itself is going away.
    for (CLayoutElement& element : m_Children)
        DropElement(element, false, true);
    m_Children.clear();
    m_InsertionPoint = m_Children.end();
}

void CGroupLayoutCell::Clear()
{
    // The entries leave the list first, so that a pass started by a child's Clear never sees
    // a cell that is being dropped.
    CElements dropped;
    // Splicing moves the list nodes without copying them, so the options that the children point
    // to stay where they are until DropElement cuts the link. The insertion point has to be reset,
    // as it may refer to a node that now belongs to the other list.
    dropped.splice(dropped.end(), m_Children);
    m_InsertionPoint = m_Children.end();
    for (CLayoutElement& element : dropped)
        DropElement(element, true, true);
    dropped.clear();
    Update();
}

void CGroupLayoutCell::UpdateVisibility()
{
    for (CLayoutElement& element : m_Children)
        if (element.pCell)
            element.pCell->UpdateVisibility();
}

void CGroupLayoutCell::EnableLayout(bool enable, bool layoutNow)
{
    // Children are switched without a layout of their own; only the group's call below passes on
    // the caller's wish, so the pass starts from the group when the whole subtree is already
    // switched.
    for (CLayoutElement& element : m_Children)
        if (element.pCell)
            element.pCell->EnableLayout(enable, false);
    CLayoutCell::EnableLayout(enable, layoutNow);
}

bool CGroupLayoutCell::EnableNotifications(bool enable)
{
    for (CLayoutElement& element : m_Children)
        if (element.pCell)
            element.pCell->EnableNotifications(enable);
    return CLayoutCell::EnableNotifications(enable);
}

ILayoutOptions* CGroupLayoutCell::AddCell(ILayoutCell* pCell, const CLayoutOptions& options, int ownership)
{
    if (!pCell)
        return nullptr;
    // The new entry goes before the insertion point, which itself stays put, so cells added in a
    // row keep their order: with A, B and the point after A, adding C and D gives A, C, D, B.
    CLayoutElement& element = *m_Children.emplace(m_InsertionPoint, pCell, options, ownership);
    // The child gets the address of the options inside the entry, the same ones returned to the
    // caller. List nodes do not move, so the pointer holds until the entry is dropped.
    pCell->SetParent(this, &element.options);
    Update();
    // Subscribed after the update, so options changed during that pass do not start another one
    // through the command.
    Subscribe(element);
    return &element.options;
}

void CGroupLayoutCell::RemoveCell(ILayoutCell* pCell, bool destroy)
{
    // Reset to the end even when the cell is not found, since the point may refer to the entry
    // erased below.
    m_InsertionPoint = m_Children.end();
    auto it = std::find_if(m_Children.begin(), m_Children.end(),
        [pCell](const CLayoutElement& element) { return element.pCell == pCell; });
    if (!pCell || it == m_Children.end())
        return;
    // Dropping comes before erasing, because it needs the entry's options to unsubscribe and its
    // cell to detach.
    DropElement(*it, false, destroy);
    m_Children.erase(it);
    Update();
}

void CGroupLayoutCell::SetInsertionPoint(ILayoutCell* pCell)
{
    if (pCell == GetInsertionPoint())
        return;
    // Null means the front. Otherwise new cells go right after the given one, and a cell that is
    // not a child puts the point at the end.
    if (!pCell)
    {
        m_InsertionPoint = m_Children.begin();
        return;
    }
    auto it = std::find_if(m_Children.begin(), m_Children.end(),
        [pCell](const CLayoutElement& element) { return element.pCell == pCell; });
    m_InsertionPoint = it == m_Children.end() ? it : std::next(it);
}

ILayoutCell* CGroupLayoutCell::GetInsertionPoint() const
{
    // Null stands for the front, matching SetInsertionPoint; the test also covers an empty list,
    // where there is no entry before the point to read.
    if (m_InsertionPoint == m_Children.begin())
        return nullptr;
    return std::prev(CElements::const_iterator(m_InsertionPoint))->pCell;
}

void CGroupLayoutCell::SetSpacing(int spacing)
{
    if (spacing == m_Spacing)
        return;
    // The effective spacing is left alone here and picks up the new value at the next measuring
    // pass.
    m_Spacing = spacing;
    Update();
}

void CGroupLayoutCell::SetSpacingFlex(double spacingFlex)
{
    // The value becomes part of the flex total that DistributeSpace divides by, so negative,
    // infinite and NaN values are dropped without notice.
    if (!std::isfinite(spacingFlex) || spacingFlex < 0.0 || spacingFlex == m_SpacingFlex)
        return;
    m_SpacingFlex = spacingFlex;
    Update();
}

void CGroupLayoutCell::SetLayoutType(ELayoutType layoutType)
{
    if (layoutType == m_LayoutType)
        return;
    m_LayoutType = layoutType;
    Update();
}

void CGroupLayoutCell::SetReflow(bool reflow)
{
    if (reflow == m_bReflow)
        return;
    m_bReflow = reflow;
    Update();
}

void CGroupLayoutCell::SetFlip(bool flip)
{
    if (flip == m_bFlip)
        return;
    m_bFlip = flip;
    Update();
}

// Measuring

void CGroupLayoutCell::ComputeMinSize(bool measure)
{
    // Only a measuring pass returns to the configured spacing. DistributeSpace calls this with
    // measure off to refresh the content size, and the spacing it has just stretched must survive
    // that.
    if (measure)
        m_EffectiveSpacing = m_Spacing;
    switch (m_LayoutType)
    {
    case kLayoutStack:
        ComputeStackMinSize(measure);
        break;
    case kLayoutHorizontal:
    case kLayoutVertical:
        if (m_bReflow)
            ComputeReflowMinSize(measure, m_LayoutType == kLayoutVertical);
        else
            ComputeLineMinSize(measure, m_LayoutType == kLayoutVertical);
        break;
    default:
        break;
    }
}

// Children lie over each other, so each dimension is the largest extent any displayed child needs.
// With no displayed child the content is 0x0, margins not counted.
void CGroupLayoutCell::ComputeStackMinSize(bool measure)
{
    Int64 width = 0;
    Int64 height = 0;
    ForEachChild([&](CLayoutElement& element) {
        if (!element.pCell->IsDisplayed())
            return;
        const Core::C2DSize size = GetChildLayoutSize(element, measure);
        const CLayoutOptions& options = element.options;
        // The width is the cross dimension of a column, hence true here and false for the height.
        width = std::max(width, CrossExtent(options, size, true, m_HMargin, 2 * Int64(m_HMargin)));
        height = std::max(height, CrossExtent(options, size, false, m_VMargin, 2 * Int64(m_VMargin)));
    });
    m_ContentSize = Core::C2DSize(SaturateToInt(width), SaturateToInt(height));
}

void CGroupLayoutCell::ComputeLineMinSize(bool measure, bool vertical)
{
    const Int64 mainMargin = vertical ? m_VMargin : m_HMargin;
    const Int64 crossMargin = vertical ? m_HMargin : m_VMargin;
    // Runs along the line from the leading margin. With margin 10, spacing 5 and children of 30
    // and 40 it goes 10, 45, 90; the last gap comes off, giving 85, and the trailing margin makes
    // 95.
    Int64 end = mainMargin;
    Int64 cross = 0;
    int count = 0;
    int gap = 0;
    double carry = 0.0;
    ForEachChild([&](CLayoutElement& element) {
        if (!element.pCell->IsDisplayed())
            return;
        const Core::C2DSize size = GetChildLayoutSize(element, measure);
        const CLayoutOptions& options = element.options;
        // A fixed main position moves the run there, so the children after it follow from that
        // place.
        const Int64 start = IsMainPositionSet(options, vertical) ? MainPosition(options, vertical) : end;
        gap = NextGap(m_EffectiveSpacing, carry);
        end = start + Main(size, vertical) + gap;
        cross = std::max(cross, CrossExtent(options, size, vertical, crossMargin, 2 * crossMargin));
        ++count;
    });
    // The gap after the last displayed child separates nothing. Without any such child no gap was
    // added, and the content is just the two margins.
    if (count > 0)
        end -= gap;
    m_ContentSize = MakeSize(end + mainMargin, cross, vertical);
}

void CGroupLayoutCell::ComputeReflowMinSize(bool measure, bool vertical)
{
    const Int64 mainMargin = vertical ? m_VMargin : m_HMargin;
    const Int64 crossMargin = vertical ? m_HMargin : m_VMargin;
    const bool fit = vertical ? m_bFitHeight : m_bFitWidth;
    const bool fixed = vertical ? m_bFixedHeight : m_bFixedWidth;
    // The length at which lines break: the requested size when the dimension is neither fitted nor
    // fixed, else the maximum if one is set (0 or more), else the size the group has now.
    Int64 wrap;
    if (!fit && !fixed)
        wrap = Main(m_RequestedSize, vertical);
    else if (Main(m_MaxSize, vertical) >= 0)
        wrap = Main(m_MaxSize, vertical);
    else
        wrap = Main(m_Size, vertical);
    const Int64 limit = wrap - 2 * mainMargin;

    Int64 contentMain = 0;
    Int64 totalCross = 0;
    Int64 lineMain = 0;
    Int64 lineCross = 0;
    int inLine = 0;
    int gap = 0;
    bool firstLine = true;
    double carry = 0.0;
    ForEachChild([&](CLayoutElement& element) {
        if (!element.pCell->IsDisplayed())
            return;
        const Core::C2DSize size = GetChildLayoutSize(element, measure);
        const CLayoutOptions& options = element.options;
        const bool positioned = IsMainPositionSet(options, vertical);
        Int64 end;
        // The running length includes the gap after the previous child. With limit 100, spacing 5
        // and children 40, 50 and 30 it is 45, then 100, so the third child breaks. The first
        // child opens a line however long it is.
        if (inLine == 0 || lineMain + Main(size, vertical) > limit)
        {
            // Closes the previous line: its length without the last gap competes for the longest,
            // and its cross size is added up. For the first child these are all 0 and no
            // separating margin is due.
            contentMain = std::max(contentMain, lineMain - gap);
            totalCross += lineCross + (firstLine ? 0 : crossMargin);
            firstLine = false;
            lineCross = 0;
            inLine = 0;
            end = (positioned ? MainPosition(options, vertical) : 0) + Int64(Main(size, vertical));
        }
        else
        {
            end = (positioned ? Int64(MainPosition(options, vertical)) : lineMain) + Main(size, vertical);
        }
        // The carry runs on across line breaks instead of starting again on each line.
        gap = NextGap(m_EffectiveSpacing, carry);
        lineMain = end + gap;
        // Margins are not added for unpositioned children here; the outer pair is added once at
        // the end. Two lines of 20 with cross margin 4 give 20 + 4 + 20 + 8 = 52.
        lineCross = std::max(lineCross, CrossExtent(options, size, vertical, crossMargin, 0));
        ++inLine;
    });
    if (inLine > 0)
        lineMain -= gap;
    m_ContentSize = MakeSize(std::max(contentMain, lineMain) + 2 * mainMargin,
        totalCross + lineCross + 2 * crossMargin, vertical);
}

// Arranging

void CGroupLayoutCell::Arrange(const Core::C2DDoublePoint& origin, const Core::C2DPoint& position)
{
    // A hidden group still arranges its children, at zero, so that the pass reaches the whole
    // subtree; its own origin and position stay as they were.
    if (!IsDisplayedInHierarchy())
    {
        ForEachChild([](CLayoutElement& element) {
            element.pCell->Arrange(Core::C2DDoublePoint(0.0, 0.0), Core::C2DPoint(0, 0));
        });
        return;
    }
    // Must be set before any placing, because ArrangeChildAt derives the children's origins from
    // it.
    m_Origin = origin;
    UpdatePosition(position, true);
    // Children are resized and moved several times below, so their notifications stay off until
    // the final places are known.
    const std::vector<char> states = SwitchChildrenOff();
    // Sizes have to be final before placing, which reads both the children's sizes and the content
    // size refreshed here.
    DistributeSpace();
    switch (m_LayoutType)
    {
    case kLayoutStack:
        PlaceStack();
        break;
    case kLayoutHorizontal:
    case kLayoutVertical:
        if (m_bReflow)
            PlaceReflow(m_LayoutType == kLayoutVertical);
        else
            PlaceLine(m_LayoutType == kLayoutVertical);
        break;
    default:
        break;
    }
    RestoreChildren(states);
}

std::vector<char> CGroupLayoutCell::SwitchChildrenOff()
{
    std::vector<char> states;
    states.reserve(m_Children.size());
    // An entry without a cell also gets a state, so that states and entries stay paired by
    // position.
    for (CLayoutElement& element : m_Children)
        states.push_back(element.pCell && element.pCell->EnableNotifications(false) ? 1 : 0);
    return states;
}

void CGroupLayoutCell::RestoreChildren(const std::vector<char>& states)
{
    auto state = states.begin();
    // Pairs by position alone, so the child list must not change between switching off and
    // restoring.
    for (auto it = m_Children.begin(); it != m_Children.end() && state != states.end(); ++it, ++state)
        if (it->pCell)
            it->pCell->EnableNotifications(*state != 0);
}

void CGroupLayoutCell::DistributeSpace()
{
    const bool stack = m_LayoutType == kLayoutStack;
    const Int64 contentWidth = Int64(m_Size.GetWidth()) - 2 * Int64(m_HMargin);
    const Int64 contentHeight = Int64(m_Size.GetHeight()) - 2 * Int64(m_VMargin);
    // Flex shares of a line add up, the spacing's own share included. In a stack the children do
    // not compete for space, so the largest flex is the measure for the rest.
    double total = m_SpacingFlex;
    bool changed = false;
    ForEachChild([&](CLayoutElement& element) {
        if (!element.pCell->IsDisplayed())
            return;
        const Core::C2DSize scaled = GetScaledSize(element.pCell);
        Core::C2DSize size = scaled;
        const double flex = static_cast<double>(element.options.GetFlex());
        total = stack ? std::max(total, flex) : total + flex;
        // Relative sizes are fractions of the space inside the margins: a group 200 wide with
        // margin 10 gives a child with option 0.5 a width of 90.
        if (element.options.GetWidth() >= 0.0f)
            size.SetWidth(TruncateToInt(contentWidth * static_cast<double>(element.options.GetWidth())));
        if (element.options.GetHeight() >= 0.0f)
            size.SetHeight(TruncateToInt(contentHeight * static_cast<double>(element.options.GetHeight())));
        if (size != scaled)
        {
            SetScaledSize(element.pCell, size);
            changed = true;
        }
    });
    // The leftover below is taken from the content size, which must first reflect the relative
    // sizes just set.
    if (changed)
        ComputeMinSize(false);

    // Without flex there is nothing to divide by. With reflow the space is shared line by line, in
    // the temporary lines that PlaceReflow builds.
    if (total == 0.0 || m_bReflow)
        return;
    changed = false;
    if (stack)
    {
        // Each child closes flex/total of its distance to the content space, in both dimensions.
        // With 100 available and flexes 1 and 2, a child of 40 grows by 60 * 0.5 to 70, while one
        // of 60 with flex 2 reaches 100. Children that are too large shrink the same way.
        const double k = 1.0 / total;
        ForEachChild([&](CLayoutElement& element) {
            const double flex = static_cast<double>(element.options.GetFlex());
            if (!element.pCell->IsDisplayed() || flex == 0.0)
                return;
            const Core::C2DSize scaled = GetScaledSize(element.pCell);
            const Core::C2DSize size(
                SaturateToInt(scaled.GetWidth() + Int64(RoundToInt((contentWidth - scaled.GetWidth()) * (flex * k)))),
                SaturateToInt(
                    scaled.GetHeight() + Int64(RoundToInt((contentHeight - scaled.GetHeight()) * (flex * k)))));
            if (size != scaled)
            {
                SetScaledSize(element.pCell, size);
                changed = true;
            }
        });
    }
    else if (m_LayoutType == kLayoutHorizontal || m_LayoutType == kLayoutVertical)
    {
        const bool vertical = m_LayoutType == kLayoutVertical;
        const Int64 groupMain = Main(m_Size, vertical);
        const Int64 contentMain = Main(m_ContentSize, vertical);
        if (contentMain == groupMain)
            return;
        // Space for one unit of flex, negative when the content is too long, so that children
        // shrink. A group of 300 with content 240 and flexes 1 and 2 gives 20 a unit: the children
        // grow by 20 and 40.
        const double extra = static_cast<double>(groupMain - contentMain) / total;
        int count = 0;
        double carry = 0.0;
        ForEachChild([&](CLayoutElement& element) {
            if (!element.pCell->IsDisplayed())
                return;
            // Counted before the flex test, since children that do not stretch also have gaps
            // beside them.
            ++count;
            const double flex = static_cast<double>(element.options.GetFlex());
            if (flex == 0.0)
                return;
            // The rounding remainder passes to the next flexible child. Three equal shares of 10
            // are 3.33, 3.67 and 3.0, which become 3, 4 and 3, with no pixel lost.
            const double share = flex * extra + carry;
            const int grow = RoundToInt(share);
            carry = share - grow;
            const Core::C2DSize scaled = GetScaledSize(element.pCell);
            Core::C2DSize size = scaled;
            SetMain(size, vertical, SaturateToInt(Int64(Main(scaled, vertical)) + grow));
            if (size != scaled)
            {
                SetScaledSize(element.pCell, size);
                changed = true;
            }
        });
        // Gaps exist only between two or more displayed children. In a row with spacing 5, three
        // children and a gap share of 20, each of the two gaps becomes 20 / 2 + 5 = 15; the
        // remainder carried from the children goes in too.
        if (count - 1 > 0 && m_SpacingFlex != 0.0)
        {
            // A column adds the gaps' share to the configured spacing, a row to the current gap.
            const double base = vertical ? static_cast<double>(m_Spacing) : m_EffectiveSpacing;
            m_EffectiveSpacing = (m_SpacingFlex * extra + carry) / (count - 1) + base;
            changed = true;
        }
    }
    // Brings the content size in line with the new sizes and spacing, as PlaceLine aligns by what
    // is left over.
    if (changed)
        ComputeMinSize(false);
}

void CGroupLayoutCell::ArrangeChildAt(ILayoutCell* pCell, double totalScaling, const Core::C2DPoint& position)
{
    pCell->Arrange(ComputeChildOrigin(totalScaling, *this, m_Origin, position), position);
}

void CGroupLayoutCell::PlaceStack()
{
    const double t = GetTotalScaling();
    ForEachChild([&](CLayoutElement& element) {
        const Core::C2DSize size = GetScaledSize(element.pCell);
        const CLayoutOptions& options = element.options;
        // Fixed positions are given from the group's edge, while children are placed from inside
        // the margin: position 10 with margin 10 becomes 0. AlignedPosition already works that
        // way.
        const Int64 x = options.IsHPositionSet()
            ? Int64(options.GetHPosition()) - m_HMargin
            : AlignedPosition(options.GetHAlign(), m_Size.GetWidth(), size.GetWidth(), m_HMargin);
        const Int64 y = options.IsVPositionSet()
            ? Int64(options.GetVPosition()) - m_VMargin
            : AlignedPosition(options.GetVAlign(), m_Size.GetHeight(), size.GetHeight(), m_VMargin);
        ArrangeChildAt(element.pCell, t, Core::C2DPoint(SaturateToInt(x), SaturateToInt(y)));
    });
}

void CGroupLayoutCell::PlaceLine(bool vertical)
{
    const double t = GetTotalScaling();
    const Int64 mainMargin = vertical ? m_VMargin : m_HMargin;
    const Int64 crossMargin = vertical ? m_HMargin : m_VMargin;
    const Int64 groupMain = Main(m_Size, vertical);
    const Int64 contentMain = Main(m_ContentSize, vertical);
    Int64 next = 0;
    // The content size includes both margins, so none is passed on here. A content of 200 centered
    // in 300 starts at 50; one longer than the group starts below 0 when centered or aligned to
    // the end.
    if (contentMain != groupMain)
        next = AlignedPosition(vertical ? int(m_InternalVAlign) : int(m_InternalHAlign), groupMain, contentMain, 0);
    double carry = 0.0;
    ForEachChild([&](CLayoutElement& element) {
        if (!element.pCell->IsDisplayed())
        {
            // Hidden children are arranged at zero and leave neither room nor a gap in the line.
            element.pCell->Arrange(Core::C2DDoublePoint(0.0, 0.0), Core::C2DPoint(0, 0));
            return;
        }
        const CLayoutOptions& options = element.options;
        if (IsMainPositionSet(options, vertical))
            next = MainPosition(options, vertical) - mainMargin;
        const Core::C2DSize size = GetScaledSize(element.pCell);
        const Int64 cross = IsCrossPositionSet(options, vertical)
            ? CrossPosition(options, vertical) - crossMargin
            : AlignedPosition(vertical ? int(options.GetHAlign()) : int(options.GetVAlign()),
                  Cross(m_Size, vertical), Cross(size, vertical), crossMargin);
        const Core::C2DPoint position = MakePoint(next, cross, vertical);
        ArrangeChildAt(element.pCell, t, position);
        const int gap = NextGap(m_EffectiveSpacing, carry);
        // Goes on from the position actually given, which may have been saturated, and not from
        // the 64-bit value.
        next = Int64(vertical ? position.GetY() : position.GetX()) + Main(size, vertical) + gap;
    });
}

// Lets temporary groups do the work: an outer group holds the lines, each line holds placeholders
// as large as the children, and the resulting sizes and positions are copied back. The real
// children are never added to those groups, so their parent and options links stay intact.
void CGroupLayoutCell::PlaceReflow(bool vertical)
{
    struct SPlaced
    {
        ILayoutCell* pChild;
        CGroupLayoutCell* pLine;
        CGroupLayoutCell* pPlaceholder;
    };

    const double t = GetTotalScaling();
    // Lines are stacked across the main direction, separated by the cross margin.
    CGroupLayoutCell outer(m_Size, m_HMargin, m_VMargin, vertical ? m_HMargin : m_VMargin,
        vertical ? kLayoutHorizontal : kLayoutVertical);
    // Fitting is off in both dimensions, so the outer group keeps this group's size and has room
    // left to align the lines in.
    outer.SetFitSize(false, false);
    outer.SetSize(m_Size);
    outer.SetInternalAlign(m_InternalHAlign, m_InternalVAlign);
    const Int64 limit = Int64(Main(outer.GetSize(), vertical)) - 2 * Int64(vertical ? m_VMargin : m_HMargin);

    std::vector<SPlaced> placed;
    CGroupLayoutCell* pLine = nullptr;
    Int64 lineMain = 0;
    double carry = 0.0;
    ForEachChild([&](CLayoutElement& element) {
        if (!element.pCell->IsDisplayed())
        {
            element.pCell->Arrange(Core::C2DDoublePoint(0.0, 0.0), Core::C2DPoint(0, 0));
            return;
        }
        const Core::C2DSize size = GetScaledSize(element.pCell);
        auto pPlaceholder = std::make_unique<CGroupLayoutCell>(size, 0, 0, 0, kLayoutHorizontal);
        pPlaceholder->SetFitSize(false, false);
        // The same break test as in ComputeReflowMinSize, so a child too long for any line still
        // gets one.
        if (!pLine || lineMain + Main(size, vertical) > limit)
        {
            // A line is as long as the limit and starts with no cross size. Fitting is turned off
            // along it only, so across it the line takes the size of its largest child.
            auto pNewLine = std::make_unique<CGroupLayoutCell>(MakeSize(limit, 0, vertical), 0, 0, m_Spacing, m_LayoutType);
            // Each line stretches its gaps on its own leftover space.
            pNewLine->SetSpacingFlex(m_SpacingFlex);
            if (vertical)
                pNewLine->SetFitHeight(false);
            else
                pNewLine->SetFitWidth(false);
            pNewLine->SetInternalAlign(m_InternalHAlign, m_InternalVAlign);
            pLine = pNewLine.get();
            outer.AddCell(pNewLine.release(), CLayoutOptions(), 1);
            lineMain = 0;
        }
        // Recorded before release empties the pointer. Lines own their placeholders and the outer
        // group owns the lines, so these raw pointers hold until this method returns.
        placed.push_back(SPlaced{element.pCell, pLine, pPlaceholder.get()});
        // The placeholder takes the child's options, so flex, alignment and fixed positions act
        // within the line.
        pLine->AddCell(pPlaceholder.release(), element.options, 1);
        const CLayoutOptions& options = element.options;
        const Int64 start = IsMainPositionSet(options, vertical) ? MainPosition(options, vertical) : lineMain;
        const int gap = NextGap(m_EffectiveSpacing, carry);
        lineMain = start + Main(size, vertical) + gap;
    });
    // Measures and arranges the temporary tree; sizes and positions of the placeholders mean
    // nothing before this.
    outer.Relayout();
    for (const SPlaced& item : placed)
    {
        // The size goes back first, so that the child is arranged with its final size.
        SetScaledSize(item.pChild, GetScaledSize(item.pPlaceholder));
        // A placeholder's position is relative to its line, so the line's own is added: (45, 0) in
        // a line at (0, 24) puts the child at (45, 24). The outer group has this group's size and
        // margins, so the sum holds here unchanged.
        const Core::C2DPoint inLine = item.pPlaceholder->GetPosition();
        const Core::C2DPoint line = item.pLine->GetPosition();
        ArrangeChildAt(item.pChild, t,
            Core::C2DPoint(SaturateToInt(Int64(inLine.GetX()) + line.GetX()),
                SaturateToInt(Int64(inLine.GetY()) + line.GetY())));
    }
}

} // namespace Vantry::Layout

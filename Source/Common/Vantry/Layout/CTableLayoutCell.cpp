/*
 * Lays out cells in rows whose columns line up by the index of the displayed cells. ComputeMinSize
 * finds the widest cell of each column and the height of each row; Arrange applies relative sizes,
 * shares out spare space by flex, measures again and places the cells. Both work on m_Widths and
 * m_Heights, whose lengths must match m_ColumnCount and m_RowCount. New rows and cells go in at
 * two insertion points, and since the cell iterator belongs to the current row's list, it has to
 * be moved whenever another row becomes current.
 */
#include "Vantry/Layout/CTableLayoutCell.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Vantry/Layout/LayoutArithmetic.h"

namespace Vantry::Layout {

namespace {

using Int64 = std::int64_t;

bool HasFixedHeight(const CTableLayoutCell::CRowOptions& options)
{
    // Zero counts as a fixed height; a negative value leaves the height to relativeHeight or to
    // the cells.
    return options.height >= 0;
}

bool HasRelativeHeight(const CTableLayoutCell::CRowOptions& options)
{
    // When a row has both kinds of height, ComputeMinSize and Arrange let the fixed one win.
    return options.relativeHeight >= 0.0;
}

// A cell's position along one axis inside its column or row: start, center or end; 0 for
// other alignment values.
Int64 PlaceInSlot(int align, Int64 start, Int64 slot, Int64 size)
{
    // With start 10, slot 100 and size 40 the results are 10, 40 and 70. A size larger than the
    // slot sticks out on both sides when centered and before the start when aligned to the end.
    switch (align)
    {
    case 0:
        return start;
    case 1:
        return start + (slot - size) / 2;
    case 2:
        return start + slot - size;
    default:
        return 0;
    }
}

} // namespace

// Rows

CTableLayoutCell::CRow::CRow(CTableLayoutCell* pTable, const CRowOptions& options)
    : m_Options(options)
    , m_pTable(pTable)
{
}

CTableLayoutCell::CRow::~CRow()
{
    // The cells are dropped through the table, so a row has to be destroyed while its table still
    // exists. The table's destructor sees to this by calling Clear.
    for (CLayoutElement& element : m_Cells)
        m_pTable->DropElement(element, false, true);
}

void CTableLayoutCell::CRow::Remove()
{
    // The table destroys this row during the call, so no member may be touched afterwards.
    m_pTable->RemoveRow(this);
}

// Table

CTableLayoutCell::CTableLayoutCell(int requestedWidth, int requestedHeight, int hMargin, int vMargin,
    int columnSpacing, int rowSpacing)
    : CBaseGroupLayoutCell(hMargin, vMargin)
    , m_ColumnSpacing(columnSpacing)
    , m_RowSpacing(rowSpacing)
    , m_RowInsertionPoint(m_Rows.end())
{
    // m_CellInsertionPoint has no usable value until the first row is added; AddCell and
    // GetInsertionPoint check for a current row before they use it.
    m_RequestedSize = Core::C2DSize(requestedWidth, requestedHeight);
}

void CTableLayoutCell::SetColumnSpacing(int spacing)
{
    // Clamping comes before the comparison, so a negative value on a spacing of 0 starts no
    // layout.
    spacing = std::max(spacing, 0);
    if (spacing == m_ColumnSpacing)
        return;
    m_ColumnSpacing = spacing;
    Update();
}

CTableLayoutCell::~CTableLayoutCell()
{
    // Clear ends in Update, which must not arrange a table that is being destroyed, so layout is
    // switched off first.
    EnableLayout(false, false);
    CTableLayoutCell::Clear();
}

template <class Function>
void CTableLayoutCell::ForEachCell(Function&& function)
{
    for (const std::unique_ptr<CRow>& pRow : m_Rows)
        for (CLayoutElement& element : pRow->m_Cells)
            if (element.pCell)
                function(element);
}

CTableLayoutCell::CRow* CTableLayoutCell::GetCurrentRow() const
{
    // The insertion point stands behind the current row. At the beginning there is no row before
    // it, either because the table is empty or because rows are to be added at the top.
    if (m_RowInsertionPoint == m_Rows.begin())
        return nullptr;
    return std::prev(CRows::const_iterator(m_RowInsertionPoint))->get();
}

void CTableLayoutCell::ResetInsertionPoints()
{
    m_RowInsertionPoint = m_Rows.end();
    if (CRow* pRow = GetCurrentRow())
        m_CellInsertionPoint = pRow->m_Cells.end();
}

int CTableLayoutCell::LargestCellCount() const
{
    // The counts include hidden cells, so the result is an upper bound for the displayed cells of
    // a row.
    int largest = 0;
    for (const std::unique_ptr<CRow>& pRow : m_Rows)
        largest = std::max(largest, pRow->m_CellCount);
    return largest;
}

void CTableLayoutCell::Clear()
{
    // The rows leave the list before they are destroyed, so that nothing walks them meanwhile.
    CRows dropped;
    dropped.splice(dropped.end(), m_Rows);
    m_ColumnCount = 0;
    m_RowCount = 0;
    m_Widths.clear();
    m_Heights.clear();
    // Splicing keeps iterators attached to the moved rows, so the row insertion point may now lead
    // into the dropped list. It has to be reset before those rows are freed.
    ResetInsertionPoints();
    dropped.clear();
    Update();
}

void CTableLayoutCell::UpdateVisibility()
{
    ForEachCell([](CLayoutElement& element) { element.pCell->UpdateVisibility(); });
}

void CTableLayoutCell::EnableLayout(bool enable, bool layoutNow)
{
    // The children are switched without a layout of their own; the pass that the table may start
    // next covers them.
    ForEachCell([enable](CLayoutElement& element) { element.pCell->EnableLayout(enable, false); });
    CLayoutCell::EnableLayout(enable, layoutNow);
}

bool CTableLayoutCell::EnableNotifications(bool enable)
{
    const bool previous = CLayoutCell::EnableNotifications(enable);
    ForEachCell([enable](CLayoutElement& element) { element.pCell->EnableNotifications(enable); });
    return previous;
}

ITableLayoutRow* CTableLayoutCell::AddRow(const CRowOptions& options)
{
    // Bad values are replaced, not refused. A NaN flex would otherwise spread through the total in
    // Arrange into the share of each flexible row.
    CRowOptions checked = options;
    if (!std::isfinite(checked.flex) || checked.flex < 0.0)
        checked.flex = 0.0;
    if (!std::isfinite(checked.relativeHeight))
        checked.relativeHeight = -1.0;
    // Inserting in front of the iterator leaves it behind the new row, which thus becomes the
    // current one, and rows added in succession keep their order.
    auto it = m_Rows.insert(m_RowInsertionPoint, std::make_unique<CRow>(this, checked));
    m_CellInsertionPoint = (*it)->m_Cells.end();
    ++m_RowCount;
    Update();
    return it->get();
}

void CTableLayoutCell::RemoveRow(ITableLayoutRow* pRow)
{
    auto it = std::find_if(m_Rows.begin(), m_Rows.end(),
        [pRow](const std::unique_ptr<CRow>& pEntry) { return static_cast<ITableLayoutRow*>(pEntry.get()) == pRow; });
    if (!pRow || it == m_Rows.end())
    {
        // A null or unknown row still moves the insertion points, to the end of the last row.
        ResetInsertionPoints();
        return;
    }
    // The row is kept alive until the list, the counts and the insertion points are in order, so
    // its destructor meets a consistent table. The reset is also needed because the row insertion
    // point may be the erased iterator.
    std::unique_ptr<CRow> pRemoved = std::move(*it);
    m_Rows.erase(it);
    --m_RowCount;
    // Removing a row with fewer cells than the widest one cannot change the column count, so the
    // scan is skipped.
    if (pRemoved->m_CellCount == m_ColumnCount)
        m_ColumnCount = LargestCellCount();
    ResetInsertionPoints();
    pRemoved.reset();
    Update();
}

void CTableLayoutCell::SetRowInsertionPoint(ITableLayoutRow* pRow)
{
    if (pRow == GetRowInsertionPoint())
        return;
    auto it = std::find_if(m_Rows.begin(), m_Rows.end(),
        [pRow](const std::unique_ptr<CRow>& pEntry) { return static_cast<ITableLayoutRow*>(pEntry.get()) == pRow; });
    // A null or unknown row puts the point before the first row. There is then no current row, and
    // AddCell returns null until a row is added or chosen.
    m_RowInsertionPoint = (!pRow || it == m_Rows.end()) ? m_Rows.begin() : std::next(it);
    if (CRow* pCurrent = GetCurrentRow())
        m_CellInsertionPoint = pCurrent->m_Cells.end();
}

ITableLayoutRow* CTableLayoutCell::GetRowInsertionPoint() const
{
    return GetCurrentRow();
}

ILayoutOptions* CTableLayoutCell::AddCell(ILayoutCell* pCell, const CLayoutOptions& options, int ownership)
{
    CRow* pRow = GetCurrentRow();
    if (!pCell || !pRow)
        return nullptr;
    // List elements do not move, so the address of the options, given to the cell and to the
    // caller, holds until the element is erased.
    CLayoutElement& element = *pRow->m_Cells.emplace(m_CellInsertionPoint, pCell, options, ownership);
    pCell->SetParent(this, &element.options);
    ++pRow->m_CellCount;
    m_ColumnCount = std::max(m_ColumnCount, pRow->m_CellCount);
    Update();
    Subscribe(element);
    return &element.options;
}

void CTableLayoutCell::RemoveCell(ILayoutCell* pCell, bool destroy)
{
    if (!pCell)
        return;
    CRow* pCurrent = GetCurrentRow();
    for (const std::unique_ptr<CRow>& pRow : m_Rows)
    {
        auto it = std::find_if(pRow->m_Cells.begin(), pRow->m_Cells.end(),
            [pCell](const CLayoutElement& element) { return element.pCell == pCell; });
        if (it == pRow->m_Cells.end())
            continue;
        // The element has to be dropped before it is erased, as dropping works on the entry
        // itself.
        DropElement(*it, false, destroy);
        pRow->m_Cells.erase(it);
        --pRow->m_CellCount;
        m_ColumnCount = LargestCellCount();
        // The insertion point may be the erased element, so it moves to the end of the row. A
        // removal from another row cannot invalidate it.
        if (pRow.get() == pCurrent)
            m_CellInsertionPoint = pRow->m_Cells.end();
        Update();
        return;
    }
}

void CTableLayoutCell::SetInsertionPoint(ILayoutCell* pCell)
{
    if (pCell == GetInsertionPoint())
        return;
    if (!pCell)
    {
        // Null means before the first cell of the current row; the row itself stays current.
        if (CRow* pCurrent = GetCurrentRow())
            m_CellInsertionPoint = pCurrent->m_Cells.begin();
        return;
    }
    for (auto row = m_Rows.begin(); row != m_Rows.end(); ++row)
    {
        std::list<CLayoutElement>& cells = (*row)->m_Cells;
        auto it = std::find_if(
            cells.begin(), cells.end(), [pCell](const CLayoutElement& element) { return element.pCell == pCell; });
        if (it != cells.end())
        {
            // Both points move together, because the cell iterator is valid only for the list of
            // the row that GetCurrentRow returns.
            m_RowInsertionPoint = std::next(row);
            m_CellInsertionPoint = std::next(it);
            return;
        }
    }
    ResetInsertionPoints();
}

ILayoutCell* CTableLayoutCell::GetInsertionPoint() const
{
    const CRow* pRow = GetCurrentRow();
    // Null stands for two cases: no current row, or insertion at the start of the row.
    if (!pRow || m_CellInsertionPoint == pRow->m_Cells.begin())
        return nullptr;
    return std::prev(std::list<CLayoutElement>::const_iterator(m_CellInsertionPoint))->pCell;
}

// Measuring

void CTableLayoutCell::ComputeMinSize(bool measure)
{
    if (m_ColumnCount == 0)
        return;
    // The widths start from zero, but the heights keep their old values: relative heights worked
    // out by Arrange must survive its later calls with measure set to false.
    m_Widths.assign(static_cast<size_t>(m_ColumnCount), 0);
    m_Heights.resize(static_cast<size_t>(m_RowCount), 0);
    size_t i = 0;
    for (const std::unique_ptr<CRow>& pRow : m_Rows)
    {
        const CRowOptions& options = pRow->m_Options;
        const bool sizedByCells = !HasFixedHeight(options) && !HasRelativeHeight(options);
        if (sizedByCells)
            m_Heights[i] = 0;
        size_t j = 0;
        for (CLayoutElement& element : pRow->m_Cells)
        {
            // Only displayed cells advance j, so a hidden cell leaves no gap: with the second of
            // three cells hidden, the third uses the second column.
            if (!element.pCell || !element.pCell->IsDisplayed() || j >= m_Widths.size())
                continue;
            const Core::C2DSize size = GetChildLayoutSize(element, measure);
            m_Widths[j] = std::max(m_Widths[j], size.GetWidth());
            if (sizedByCells)
                m_Heights[i] = std::max(m_Heights[i], size.GetHeight());
            ++j;
        }
        // While measuring, a relative row counts as 0, so that a height from an earlier Arrange
        // does not feed back into the size the table asks for.
        if (HasFixedHeight(options))
            m_Heights[i] = options.height;
        else if (measure && HasRelativeHeight(options))
            m_Heights[i] = 0;
        ++i;
    }

    // The sums are made in 64 bits and saturated at the end. Margins of 5, spacing 10 and columns
    // of 30 and 50 give 10 + 10 + 80 = 100.
    Int64 width = 2 * Int64(m_HMargin) + Int64(m_ColumnCount - 1) * m_ColumnSpacing;
    for (int columnWidth : m_Widths)
        width += columnWidth;
    Int64 height = 2 * Int64(m_VMargin) + Int64(m_RowCount - 1) * m_RowSpacing;
    i = 0;
    for (const std::unique_ptr<CRow>& pRow : m_Rows)
    {
        const CRowOptions& options = pRow->m_Options;
        if (HasFixedHeight(options))
            height += m_Heights[i] = options.height;
        else if (!HasRelativeHeight(options))
            height += m_Heights[i];
        else if (options.relativeHeight > 0.0 && !measure)
            height += m_Heights[i];
        ++i;
    }
    m_ContentSize = Core::C2DSize(SaturateToInt(width), SaturateToInt(height));
}

// Arranging

void CTableLayoutCell::Arrange(const Core::C2DDoublePoint& origin, const Core::C2DPoint& position)
{
    // Under a hidden ancestor the cells are sent to zero, while the table keeps its own origin and
    // position.
    if (!IsDisplayedInHierarchy())
    {
        ForEachCell([](CLayoutElement& element) {
            element.pCell->Arrange(Core::C2DDoublePoint(0.0, 0.0), Core::C2DPoint(0, 0));
        });
        return;
    }
    m_Origin = origin;
    UpdatePosition(position, true);
    std::vector<char> states;
    ForEachCell([&states](CLayoutElement& element) {
        // Cells are resized up to twice below, so their events wait until restore. The earlier
        // states are kept in walking order, and a cell that was already silent stays so for the
        // pass that silenced it.
        states.push_back(element.pCell->EnableNotifications(false) ? 1 : 0);
    });
    auto restore = [this, &states] {
        size_t k = 0;
        ForEachCell([&](CLayoutElement& element) {
            if (k < states.size())
                element.pCell->EnableNotifications(states[k++] != 0);
        });
    };

    // The vectors are out of step when rows or cells were added or removed since the last
    // measuring.
    if (size_t(m_ColumnCount) != m_Widths.size() || size_t(m_RowCount) != m_Heights.size())
    {
        ComputeMinSize(true);
        // ComputeMinSize returns early without columns, so a table whose rows are all empty still
        // differs here and is not arranged.
        if (size_t(m_ColumnCount) != m_Widths.size() || size_t(m_RowCount) != m_Heights.size())
        {
            restore();
            return;
        }
    }

    const Int64 tableWidth = m_Size.GetWidth();
    const Int64 tableHeight = m_Size.GetHeight();
    const Int64 innerWidth = tableWidth - 2 * Int64(m_HMargin);
    const Int64 innerHeight = tableHeight - 2 * Int64(m_VMargin);

    // Relative sizes and the flex of each column.
    std::vector<double> columnFlex(m_Widths.size(), 0.0);
    double rowFlex = 0.0;
    bool changed = false;
    size_t i = 0;
    for (const std::unique_ptr<CRow>& pRow : m_Rows)
    {
        const CRowOptions& options = pRow->m_Options;
        if (HasRelativeHeight(options) && !HasFixedHeight(options))
        {
            // An inner height of 200 and a share of 0.25 give 50. Truncating keeps two halves of
            // 101 at 50 each instead of exceeding the total.
            m_Heights[i] = TruncateToInt(innerHeight * options.relativeHeight);
            changed = true;
        }
        rowFlex += options.flex;
        size_t j = 0;
        for (CLayoutElement& element : pRow->m_Cells)
        {
            if (!element.pCell || !element.pCell->IsDisplayed() || j >= m_Widths.size())
                continue;
            const Core::C2DSize scaled = GetScaledSize(element.pCell);
            Core::C2DSize size = scaled;
            // A relative width is a share of the table's inner width, not of the column, whereas a
            // relative height below is a share of the row's height.
            if (element.options.GetWidth() >= 0.0f)
                size.SetWidth(TruncateToInt(innerWidth * static_cast<double>(element.options.GetWidth())));
            if (element.options.GetHeight() >= 0.0f)
                size.SetHeight(TruncateToInt(m_Heights[i] * static_cast<double>(element.options.GetHeight())));
            if (size != scaled)
            {
                SetScaledSize(element.pCell, size);
                changed = true;
            }
            // The largest flex in a column speaks for the whole column, so the number of rows does
            // not increase its weight.
            columnFlex[j] = std::max(columnFlex[j], static_cast<double>(element.options.GetFlex()));
            ++j;
        }
        ++i;
    }
    // The flex steps need the content size that results from the relative sizes just applied.
    if (changed)
        ComputeMinSize(false);

    // Row flex.
    changed = false;
    if (m_ContentSize.GetHeight() != tableHeight)
    {
        // The space for one unit of flex; it is negative when the content is too tall, and
        // flexible rows then shrink.
        const double extra =
            rowFlex != 0.0 ? static_cast<double>(tableHeight - m_ContentSize.GetHeight()) / rowFlex : 0.0;
        double carry = 0.0;
        i = 0;
        for (const std::unique_ptr<CRow>& pRow : m_Rows)
        {
            const double flex = pRow->m_Options.flex;
            if (flex != 0.0)
            {
                // The rounding error moves on to the next row: 100 spare pixels over three rows of
                // flex 1 become 33, 34 and 33.
                const double share = flex * extra + carry;
                const int grow = RoundToInt(share);
                carry = share - grow;
                m_Heights[i] = SaturateToInt(Int64(m_Heights[i]) + grow);
                changed = true;
            }
            ++i;
        }
    }

    // Column flex.
    double totalColumnFlex = 0.0;
    for (double flex : columnFlex)
        totalColumnFlex += flex;
    const double perFlex = totalColumnFlex != 0.0
        ? static_cast<double>(tableWidth - m_ContentSize.GetWidth()) / totalColumnFlex
        : 0.0;
    i = 0;
    for (const std::unique_ptr<CRow>& pRow : m_Rows)
    {
        // Each row spans all the columns again, so the carried remainder starts afresh.
        double carry = 0.0;
        size_t j = 0;
        for (CLayoutElement& element : pRow->m_Cells)
        {
            if (!element.pCell || !element.pCell->IsDisplayed() || j >= m_Widths.size())
                continue;
            const double flex = static_cast<double>(element.options.GetFlex());
            if (flex != 0.0 && columnFlex[j] > 0.0)
            {
                const double share = flex * perFlex + carry;
                const int grow = RoundToInt(share);
                carry = share - grow;
                const Core::C2DSize scaled = GetScaledSize(element.pCell);
                Core::C2DSize size = scaled;
                // The cell takes its part of the column's width by flex ratio, plus its share of
                // the spare space. In a column of width 80 and flex 2, with 10 per unit, a cell of
                // flex 1 gets 40 + 10 = 50 and one of flex 2 gets 80 + 20 = 100.
                size.SetWidth(SaturateToInt(Int64(RoundToInt(m_Widths[j] * flex / columnFlex[j])) + grow));
                if (element.options.GetHeight() >= 0.0f)
                    size.SetHeight(TruncateToInt(m_Heights[i] * static_cast<double>(element.options.GetHeight())));
                if (size != scaled)
                {
                    SetScaledSize(element.pCell, size);
                    changed = true;
                }
            }
            ++j;
        }
        ++i;
    }
    // Fixed flags and limits can keep a cell from taking the size it was given, so the widths are
    // read back from the cells before placing them.
    if (changed)
        ComputeMinSize(false);

    // Placement.
    const double t = GetTotalScaling();
    Int64 y = 0;
    Int64 x0 = 0;
    // Both heights include the margins, so y is the shift of the content block alone, and
    // ComputeChildOrigin adds the margin. Content of 200 centered in 300 starts at 50.
    if (m_ContentSize.GetHeight() != tableHeight)
        y = PlaceInSlot(m_InternalVAlign, 0, tableHeight, m_ContentSize.GetHeight());
    if (m_ContentSize.GetWidth() != tableWidth)
        x0 = PlaceInSlot(m_InternalHAlign, 0, tableWidth, m_ContentSize.GetWidth());
    i = 0;
    for (const std::unique_ptr<CRow>& pRow : m_Rows)
    {
        Int64 x = x0;
        size_t j = 0;
        for (CLayoutElement& element : pRow->m_Cells)
        {
            if (!element.pCell)
                continue;
            if (!element.pCell->IsDisplayed() || j >= m_Widths.size())
            {
                // A hidden cell is sent to zero and advances neither x nor j, just as in
                // ComputeMinSize.
                element.pCell->Arrange(Core::C2DDoublePoint(0.0, 0.0), Core::C2DPoint(0, 0));
                continue;
            }
            const Core::C2DSize size = GetScaledSize(element.pCell);
            const Int64 px = PlaceInSlot(element.options.GetHAlign(), x, m_Widths[j], size.GetWidth());
            const Int64 py = PlaceInSlot(element.options.GetVAlign(), y, m_Heights[i], size.GetHeight());
            const Core::C2DPoint inTable(SaturateToInt(px), SaturateToInt(py));
            // The origin is computed from the point in the table, but the y of the position is
            // counted from the top of the row: with the row at 60 and the cell at 70, the cell is
            // passed 10.
            element.pCell->Arrange(ComputeChildOrigin(t, *this, m_Origin, inTable),
                Core::C2DPoint(inTable.GetX(), SaturateToInt(py - y)));
            x += Int64(m_Widths[j]) + m_ColumnSpacing;
            ++j;
        }
        y += Int64(m_Heights[i]) + m_RowSpacing;
        ++i;
    }
    restore();
}

} // namespace Vantry::Layout

#pragma once

#include <list>
#include <memory>
#include <vector>

#include "Vantry/Layout/CBaseGroupLayoutCell.h"

namespace Vantry::Layout {

// A row of a table, as callers see it.
class ITableLayoutRow
{
public:
    // Asks the owning table to remove and destroy this row.
    virtual void Remove() = 0;
    virtual ~ITableLayoutRow() = default;
};

// Cells in rows and columns: the n-th displayed cell of every row is in column n; a column is
// as wide as its widest cell and a row as high as its highest cell unless the row has a fixed
// or relative height. Rows share free height by row flex, cells free width by column flex.
class CTableLayoutCell : public CBaseGroupLayoutCell
{
public:
    // Relative height >= 0: a fraction of the table's height less the margins (-1: none);
    // height >= 0: fixed (-1: none); flex: the row's share of free height.
    struct CRowOptions
    {
        double relativeHeight = -1.0;
        int height = -1;
        double flex = 0.0;
    };

    class CRow : public virtual ITableLayoutRow
    {
    public:
        CRow(CTableLayoutCell* pTable, const CRowOptions& options);
        // Unsubscribes the table from each cell's options and deletes the cells it owns.
        ~CRow() override;
        CRow(const CRow&) = delete;
        CRow& operator=(const CRow&) = delete;

        void Remove() override;

        const CRowOptions& GetOptions() const { return m_Options; }

    private:
        friend class CTableLayoutCell;

        std::list<CLayoutElement> m_Cells;
        CRowOptions m_Options;
        int m_CellCount = 0;
        CTableLayoutCell* m_pTable;
    };

    CTableLayoutCell(int requestedWidth, int requestedHeight, int hMargin, int vMargin, int columnSpacing,
        int rowSpacing);
    ~CTableLayoutCell() override;

    void Clear() override;
    void UpdateVisibility() override;
    void Arrange(const Core::C2DDoublePoint& origin, const Core::C2DPoint& position) override;
    void EnableLayout(bool enable, bool layoutNow) override;
    bool EnableNotifications(bool enable) override;
    void ComputeMinSize(bool measure) override;

    virtual void RemoveRow(ITableLayoutRow* pRow);
    virtual void SetRowInsertionPoint(ITableLayoutRow* pRow);
    virtual ITableLayoutRow* GetRowInsertionPoint() const;
    // Refused (null) for a null cell or when there is no row yet.
    ILayoutOptions* AddCell(ILayoutCell* pCell, const CLayoutOptions& options, int ownership) override;
    void RemoveCell(ILayoutCell* pCell, bool destroy) override;
    void SetInsertionPoint(ILayoutCell* pCell) override;
    ILayoutCell* GetInsertionPoint() const override;

    // A new current row, inserted before the row insertion point. A negative or non-finite
    // flex counts as 0 and a non-finite relative height as none.
    ITableLayoutRow* AddRow(const CRowOptions& options);

    // A negative spacing counts as 0; the table updates as when a cell changes.
    void SetColumnSpacing(int spacing);
    int GetColumnSpacing() const { return m_ColumnSpacing; }
    int GetColumnCount() const { return m_ColumnCount; }
    int GetRowCount() const { return m_RowCount; }
    const std::vector<int>& GetColumnWidths() const { return m_Widths; }
    const std::vector<int>& GetRowHeights() const { return m_Heights; }

private:
    using CRows = std::list<std::unique_ptr<CRow>>;

    // The row before the row insertion point, or null.
    CRow* GetCurrentRow() const;
    void ResetInsertionPoints();
    int LargestCellCount() const;
    template <class Function>
    void ForEachCell(Function&& function);

    int m_ColumnSpacing;
    int m_RowSpacing;
    int m_ColumnCount = 0;
    int m_RowCount = 0;
    std::vector<int> m_Widths;
    std::vector<int> m_Heights;
    CRows m_Rows;
    CRows::iterator m_RowInsertionPoint;
    std::list<CLayoutElement>::iterator m_CellInsertionPoint;
};

} // namespace Vantry::Layout

// Table layout: column widths and row heights, fixed, relative and flexible rows, column flex,
// hidden cells, positions counted from the row's top, and row and cell insertion points.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "LayoutTestSupport.h"
#include "Vantry/Layout/CTableLayoutCell.h"

namespace LayoutTest {
namespace {

// The cases fill this struct by position, so reordering its fields changes their meaning. The flex
// acts on the cell's column, and a negative relative height means that none is set.
struct SCell
{
    int width;
    int height;
    float flex = 0.0f;
    float relativeHeight = -1.0f;
    bool hidden = false;
};

struct SRow
{
    CTableLayoutCell::CRowOptions options;
    std::vector<SCell> cells;
};

struct STableCase
{
    const char* name;
    int width; // -1: fits its content
    int height;
    int hMargin;
    int vMargin;
    int spacing;
    std::vector<SRow> rows;
    // Expected results start here. Widths hold one entry per column of the whole table, heights
    // one per row, and the content size includes margins and spacing.
    std::vector<int> widths;
    std::vector<int> heights;
    C2DSize content;
    // Per cell, row after row.
    std::vector<C2DPoint> positions;
    std::vector<C2DSize> sizes = {}; // empty: not checked
};

// The defaults mean no relative height, no fixed height and no share of the free height, so a
// plain Row() is as high as its highest cell.
CTableLayoutCell::CRowOptions Row(double relativeHeight = -1.0, int height = -1, double flex = 0.0)
{
    CTableLayoutCell::CRowOptions options;
    options.relativeHeight = relativeHeight;
    options.height = height;
    options.flex = flex;
    return options;
}

// Builds the table of a case and fills cells with borrowed pointers in row order, the order in
// which the expected positions are listed. The table owns the leaves, so the pointers are valid
// just as long as the returned table.
std::unique_ptr<CTableLayoutCell> BuildTable(const STableCase& c, std::vector<CGroupLayoutCell*>& cells)
{
    auto pTable = std::make_unique<CTableLayoutCell>(c.width, c.height, c.hMargin, c.vMargin, c.spacing, c.spacing);
    pTable->SetFitSize(c.width < 0, c.height < 0);
    // Left and top alignment, here and in each cell's options, keep the positions free of centring
    // shifts. Cell options start out centred.
    pTable->SetInternalAlign(kHAlignLeft, kVAlignTop);
    for (const SRow& row : c.rows)
    {
        // A new row becomes the insertion point, so the cells added next land in it.
        pTable->AddRow(row.options);
        for (const SCell& cell : row.cells)
        {
            CLayoutOptions options = Options(cell.flex, -1.0f, cell.relativeHeight);
            options.SetHAlign(kHAlignLeft);
            options.SetVAlign(kVAlignTop);
            cells.push_back(AddLeaf(*pTable, cell.width, cell.height, options));
            cells.back()->SetDisplay(!cell.hidden);
        }
    }
    // Enabled last, so the finished table is measured without passes over half-built rows.
    pTable->EnableLayout(true, true);
    return pTable;
}

TEST(TableLayoutTest, MeasuresAndPlaces)
{
    // Columns take their widest cell: max(10, 20) and max(30, 10) give 20 + 2 + 30 = 52. A
    // relative row measures against the height inside the margins: 0.5 * (100 - 20) = 40. Row flex
    // splits 40 as 1:3 into 10 and 30, though the content height stays 0. A hidden cell gives up
    // its place, so the row's cells move one column left and the last column is 0 wide. Column
    // flex splits the free 70 into 17.5 and 52.5; the widths come out as 28 and 72, which still
    // add up to 100.
    const std::vector<STableCase> cases = {
        {"columns and rows from their largest cells", -1, -1, 0, 0, 2,
            {{Row(), {{10, 5}, {30, 5}}}, {Row(), {{20, 15}, {10, 5}}}}, {20, 30}, {5, 15}, {52, 22},
            {{0, 0}, {22, 0}, {0, 0}, {22, 0}}},
        {"fixed row height", -1, -1, 1, 1, 0, {{Row(-1.0, 40), {{10, 5}}}}, {10}, {40}, {12, 42}, {{0, 0}}},
        {"relative row height", 50, 100, 0, 10, 0, {{Row(0.5), {{10, 5}}}}, {10}, {40}, {10, 60}, {{0, 0}}},
        {"rows share free height by flex", 50, 40, 0, 0, 0,
            {{Row(0.0, -1, 1.0), {{10, 5, 0.0f, 1.0f}}}, {Row(0.0, -1, 3.0), {{10, 5, 0.0f, 1.0f}}}}, {10},
            {10, 30}, {10, 0}, {{0, 0}, {0, 0}}, {}},
        {"hidden first cell moves the row left", -1, -1, 0, 0, 0,
            {{Row(), {{50, 5, 0.0f, -1.0f, true}, {10, 5}, {20, 5}}}}, {10, 20, 0}, {5}, {30, 5},
            {{0, 0}, {0, 0}, {10, 0}}},
        {"cell positions count from the row's top", -1, -1, 0, 0, 3, {{Row(), {{4, 4}}}, {Row(), {{4, 6}}}},
            {4}, {4, 6}, {4, 13}, {{0, 0}, {0, 0}}},
        {"column flex shares free width", 100, 10, 0, 0, 0, {{Row(), {{10, 5, 1.0f}, {20, 5, 3.0f}}}}, {28, 72},
            {5}, {100, 5}, {{0, 0}, {28, 0}}, {{28, 5}, {72, 5}}},
    };
    for (const STableCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<CGroupLayoutCell*> cells;
        auto pTable = BuildTable(c, cells);
        EXPECT_EQ(pTable->GetColumnWidths(), c.widths);
        EXPECT_EQ(pTable->GetRowHeights(), c.heights);
        EXPECT_EQ(pTable->GetContentSize(), c.content);
        // The loop indexes the positions by cell, so a mismatch has to stop the test here.
        ASSERT_EQ(cells.size(), c.positions.size());
        for (size_t i = 0; i < cells.size(); ++i)
        {
            EXPECT_EQ(cells[i]->GetPosition(), c.positions[i]) << "cell " << i;
            if (!c.sizes.empty())
            {
                EXPECT_EQ(cells[i]->GetSize(), c.sizes[i]) << "cell " << i;
            }
        }
    }
}

TEST(TableLayoutTest, SecondRowOriginCountsFromTheTable)
{
    std::vector<CGroupLayoutCell*> cells;
    auto pTable = BuildTable({"", -1, -1, 2, 1, 3, {{Row(), {{4, 4}}}, {Row(), {{4, 6}}}}, {}, {}, {}, {}, {}}, cells);
    // The position restarts at 0 in each row, while the origin counts from the table: top margin
    // 1, first row 4 and spacing 3 put the second row at y = 8. The left margin of 2 gives x.
    EXPECT_EQ(cells[1]->GetPosition(), C2DPoint(0, 0));
    EXPECT_DOUBLE_EQ(cells[1]->GetOrigin().GetY(), 1 + 4 + 3);
    EXPECT_DOUBLE_EQ(cells[1]->GetOrigin().GetX(), 2);
}

TEST(TableLayoutTest, RowsWithoutCellsArrangeNothing)
{
    auto pTable = std::make_unique<CTableLayoutCell>(0, 0, 3, 3, 0, 0);
    pTable->AddRow(Row());
    pTable->AddRow(Row(-1.0, 20));
    pTable->EnableLayout(true, true);
    // Without a column nothing is measured: the fixed height of 20 yields no row height, and the
    // margins of 3 do not count towards the content size.
    EXPECT_EQ(pTable->GetColumnCount(), 0);
    EXPECT_TRUE(pTable->GetRowHeights().empty());
    EXPECT_EQ(pTable->GetContentSize(), C2DSize(0, 0));
    EXPECT_EQ(pTable->AddCell(nullptr, CLayoutOptions(), 1), nullptr);
    CTableLayoutCell empty(0, 0, 0, 0, 0, 0);
    auto pLeaf = MakeLeaf(1, 1);
    // A table without rows has nowhere to put a cell and returns null. The leaf was passed as not
    // owned, so it remains with the test.
    EXPECT_EQ(empty.AddCell(pLeaf.get(), CLayoutOptions(), 0), nullptr);
}

TEST(TableLayoutTest, NegativeAndNonFiniteFlexIsRefused)
{
    auto pTable = std::make_unique<CTableLayoutCell>(100, 100, 0, 0, 0, 0);
    pTable->SetFitSize(false, false);
    pTable->AddRow(Row(-1.0, -1, -2.0));
    ILayoutOptions* pFirst = pTable->AddCell(MakeLeaf(10, 10).release(), CLayoutOptions(), 1);
    ILayoutOptions* pSecond = pTable->AddCell(MakeLeaf(10, 10).release(), CLayoutOptions(), 1);
    // Neither the NaN height nor the infinite flex may take effect; this row falls back to the
    // height of its cell.
    pTable->AddRow(Row(std::numeric_limits<double>::quiet_NaN(), -1, std::numeric_limits<double>::infinity()));
    pTable->AddCell(MakeLeaf(10, 10).release(), CLayoutOptions(), 1);
    pTable->EnableLayout(true, true);
    // Two negative values are tried, because a negative sum of flex would otherwise turn the
    // division of the free width around.
    pFirst->SetFlex(-1.0f);
    pSecond->SetFlex(-3.0f);
    EXPECT_EQ(pFirst->GetFlex(), 0.0f);
    // The table is 100 x 100, so there is plenty of free space. Columns and rows that stay at 10
    // show that no refused flex received a share.
    EXPECT_EQ(pTable->GetColumnWidths(), (std::vector<int>{10, 10}));
    EXPECT_EQ(pTable->GetRowHeights(), (std::vector<int>{10, 10}));
}

TEST(TableLayoutTest, HugeValuesSaturate)
{
    const int big = std::numeric_limits<int>::max();
    auto pTable = std::make_unique<CTableLayoutCell>(100, 100, big, -big, big, big);
    // The width fits the content and so exposes the saturated sum, while the height stays as
    // requested and must still be 100 after the pass.
    pTable->SetFitSize(true, false);
    pTable->AddRow(Row(-1.0, big, 1e300));
    pTable->AddCell(MakeLeaf(big, big).release(), Options(1e30f, 1e30f, 1e30f), 1);
    pTable->AddCell(MakeLeaf(big, big).release(), Options(1.0f), 1);
    pTable->AddRow(Row(1e300, -1, 1.0));
    CGroupLayoutCell* pScaled = AddLeaf(*pTable, 10, 10, Options(2.0f));
    pScaled->SetScaling(1e300);
    pTable->EnableLayout(true, true);
    EXPECT_EQ(pTable->GetContentSize().GetWidth(), big);
    EXPECT_EQ(pTable->GetSize().GetHeight(), 100);
}

TEST(TableLayoutTest, RowsAndInsertionPoints)
{
    auto pTable = std::make_unique<CTableLayoutCell>(0, 0, 0, 0, 0, 0);
    ITableLayoutRow* pFirst = pTable->AddRow(Row());
    // The leaf widths 1, 2, 4 and 8 differ, so the column widths below tell which cell stands in
    // which column.
    CGroupLayoutCell* pA = AddLeaf(*pTable, 1, 1);
    CGroupLayoutCell* pB = AddLeaf(*pTable, 2, 1);
    ITableLayoutRow* pSecond = pTable->AddRow(Row());
    CGroupLayoutCell* pC = AddLeaf(*pTable, 4, 2);
    EXPECT_EQ(pTable->GetRowInsertionPoint(), pSecond);
    EXPECT_EQ(pTable->GetInsertionPoint(), pC);

    // A cell after A in the first row.
    pTable->SetInsertionPoint(pA);
    // Choosing a cell also selects its row, so the next cell goes into the first row and not into
    // the second.
    EXPECT_EQ(pTable->GetRowInsertionPoint(), pFirst);
    CGroupLayoutCell* pD = AddLeaf(*pTable, 8, 1);
    EXPECT_EQ(pTable->GetColumnCount(), 3);
    pTable->EnableLayout(true, true);
    // The first row is now A, D, B and the second holds C alone. The first column takes max(1, 4)
    // = 4, the next ones 8 and 2, which puts D at 4 and B at 4 + 8 = 12.
    EXPECT_EQ(pTable->GetColumnWidths(), (std::vector<int>{4, 8, 2}));
    EXPECT_EQ(pD->GetPosition().GetX(), 4);
    EXPECT_EQ(pB->GetPosition().GetX(), 12);

    // A row at the front.
    pTable->SetRowInsertionPoint(nullptr);
    EXPECT_EQ(pTable->GetRowInsertionPoint(), nullptr);
    EXPECT_EQ(pTable->GetInsertionPoint(), nullptr);
    ITableLayoutRow* pFront = pTable->AddRow(Row(-1.0, 7));
    CGroupLayoutCell* pE = AddLeaf(*pTable, 1, 1);
    EXPECT_EQ(pTable->GetRowCount(), 3);
    // The leaf is 1 high and centred in a row of 7, so it starts at (7 - 1) / 2 = 3. The old first
    // row now begins at 7.
    EXPECT_EQ(pE->GetOrigin().GetY(), 3.0);
    EXPECT_EQ(pA->GetOrigin().GetY(), 7.0);

    pTable->RemoveCell(pD, true);
    EXPECT_EQ(pTable->GetColumnCount(), 2);
    pFront->Remove();
    EXPECT_EQ(pTable->GetRowCount(), 2);
    // Removing the current row moves the insertion points to the end of the table, the last row
    // and its last cell, and not to the row that followed the removed one.
    EXPECT_EQ(pTable->GetRowInsertionPoint(), pSecond);
    EXPECT_EQ(pTable->GetInsertionPoint(), pC);
    pTable->RemoveRow(pFront);
    EXPECT_EQ(pTable->GetRowCount(), 2);

    // A cell kept by its creator leaves the table with its links cut.
    auto pKept = MakeLeaf(3, 3);
    pTable->AddCell(pKept.get(), CLayoutOptions(), 0);
    pTable->RemoveCell(pKept.get(), true);
    EXPECT_EQ(pKept->GetParent(), nullptr);
    pTable->AddCell(pKept.get(), CLayoutOptions(), 0);
    // The second row is the current one and holds the kept cell. Removing the row deletes the
    // owned C but must merely unlink this cell.
    pTable->RemoveRow(pSecond);
    EXPECT_EQ(pKept->GetParent(), nullptr);
    pKept->SetRequestedSize(C2DSize(9, 9));
    pTable->AddCell(pKept.get(), CLayoutOptions(), 0);
    pTable.reset();
    EXPECT_EQ(pKept->GetParent(), nullptr);
    // The table is gone by now, so a parent link left in place would make this call touch freed
    // memory.
    pKept->SetDisplay(false);
}

} // namespace
} // namespace LayoutTest

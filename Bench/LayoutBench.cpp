/*
 * Times a first layout of a whole tree of cells, and the relayout that follows when one nested
 * leaf asks for another size. STree builds the cells and puts one shared counter on the size event
 * of each, so the events per pass show how far a change spreads. The first benchmark needs a new
 * tree for every pass, while the second lays out one tree, clears the counter and then keeps
 * changing the same leaf.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Vantry/Core/ICommand.h"
#include "Vantry/Layout/CGroupLayoutCell.h"
#include "Vantry/Layout/CTableLayoutCell.h"

// A skin-like tree of about 200 cells: a column holding rows of columns of leaves, a reflowing
// row of 40 leaves and a table of 10 x 6 leaves.

namespace {

using namespace Vantry;
using namespace Vantry::Layout;

// One instance listens to all the cells, so the count is a total for the tree and does not tell
// which cell changed.
class CCounter : public Core::ICommand
{
public:
    void Execute() override { ++m_nRuns; }
    long m_nRuns = 0;
};

// Returns a raw pointer that the caller must add to a parent; STree itself frees nothing but the
// root.
CGroupLayoutCell* NewLeaf(int width, int height)
{
    auto* pLeaf = new CGroupLayoutCell(width, height, 0, 0, 0, kLayoutHorizontal);
    pLeaf->SetFitSize(false, false);
    return pLeaf;
}

// Builds 205 cells: the root, 102 in the nested rows, 41 in the reflowing row and 61 in the table.
// The vector only refers to them and serves to attach and detach the counter.
struct STree
{
    std::unique_ptr<CGroupLayoutCell> pRoot;
    std::vector<ILayoutCell*> cells;
    CGroupLayoutCell* pChangingLeaf = nullptr;
    CCounter sizeEvents;

    STree()
    {
        pRoot = std::make_unique<CGroupLayoutCell>(800, 600, 4, 4, 2, kLayoutVertical);
        pRoot->SetFitSize(false, false);
        Add(pRoot.get());
        CLayoutOptions flexible;
        flexible.SetFlex(1.0f);
        for (int r = 0; r < 6; ++r)
        {
            auto* pRow = new CGroupLayoutCell(0, 0, 2, 2, 3, kLayoutHorizontal);
            pRoot->AddCell(pRow, CLayoutOptions(), 1);
            Add(pRow);
            for (int c = 0; c < 4; ++c)
            {
                auto* pColumn = new CGroupLayoutCell(0, 0, 1, 1, 1, kLayoutVertical);
                // Only the last of the four columns in a row gets the flexible options.
                pRow->AddCell(pColumn, c == 3 ? flexible : CLayoutOptions(), 1);
                Add(pColumn);
                for (int l = 0; l < 3; ++l)
                {
                    CGroupLayoutCell* pLeaf = NewLeaf(20 + 5 * l, 12);
                    pColumn->AddCell(pLeaf, CLayoutOptions(), 1);
                    Add(pLeaf);
                    // Picks a leaf of 30 x 12 in the middle of the nested part, three levels below
                    // the root.
                    if (r == 2 && c == 1 && l == 2)
                        pChangingLeaf = pLeaf;
                }
            }
        }
        auto* pReflow = new CGroupLayoutCell(600, 0, 2, 2, 4, kLayoutHorizontal);
        pReflow->SetFitWidth(false);
        pReflow->SetReflow(true);
        pRoot->AddCell(pReflow, CLayoutOptions(), 1);
        Add(pReflow);
        for (int i = 0; i < 40; ++i)
        {
            // The widths run from 30 to 34 and add up to 1280, more than twice the row's 600, so
            // the leaves cannot fit on one line.
            CGroupLayoutCell* pLeaf = NewLeaf(30 + i % 5, 16);
            pReflow->AddCell(pLeaf, CLayoutOptions(), 1);
            Add(pLeaf);
        }
        auto* pTable = new CTableLayoutCell(0, 0, 2, 2, 3, 3);
        pRoot->AddCell(pTable, CLayoutOptions(), 1);
        Add(pTable);
        for (int r = 0; r < 10; ++r)
        {
            pTable->AddRow(CTableLayoutCell::CRowOptions());
            for (int c = 0; c < 6; ++c)
            {
                // Widths from 10 to 16 that differ within a column: row 3, column 4 gives 12 % 7 =
                // 5, so 15.
                CGroupLayoutCell* pLeaf = NewLeaf(10 + (r * c) % 7, 8);
                pTable->AddCell(pLeaf, CLayoutOptions(), 1);
                Add(pLeaf);
            }
        }
    }

    // The counter is the last member and would be destroyed before the root, so it must leave the
    // cells' events first.
    ~STree()
    {
        for (ILayoutCell* pCell : cells)
            pCell->GetSizeEvent().RemoveAllListeners(&sizeEvents);
    }

    void Add(ILayoutCell* pCell)
    {
        cells.push_back(pCell);
        pCell->GetSizeEvent().AddListener(&sizeEvents);
    }
};

void BM_LayoutFromScratch(benchmark::State& state)
{
    long events = 0;
    long passes = 0;
    size_t cells = 0;
    for (auto _ : state)
    {
        // Building and freeing the tree happen with the clock stopped; only EnableLayout is timed.
        state.PauseTiming();
        auto pTree = std::make_unique<STree>();
        state.ResumeTiming();
        pTree->pRoot->EnableLayout(true, true);
        state.PauseTiming();
        events += pTree->sizeEvents.m_nRuns;
        cells = pTree->cells.size();
        ++passes;
        pTree.reset();
        state.ResumeTiming();
    }
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["size_events_per_pass"] = passes ? static_cast<double>(events) / passes : 0.0;
}
BENCHMARK(BM_LayoutFromScratch)->Unit(benchmark::kMicrosecond);

void BM_RelayoutAfterOneLeafChanges(benchmark::State& state)
{
    STree tree;
    tree.pRoot->EnableLayout(true, true);
    // Drops the events of the first layout, so the average covers relayouts alone.
    tree.sizeEvents.m_nRuns = 0;
    long passes = 0;
    for (auto _ : state)
    {
        // Alternates 40, 30, 40 and so on. The leaf starts at 30, so every pass, the first
        // included, asks for a width other than the current one.
        tree.pChangingLeaf->SetRequestedSize(Core::C2DSize(passes % 2 ? 30 : 40, 12));
        ++passes;
    }
    state.counters["cells"] = static_cast<double>(tree.cells.size());
    state.counters["size_events_per_pass"] = passes ? static_cast<double>(tree.sizeEvents.m_nRuns) / passes : 0.0;
}
BENCHMARK(BM_RelayoutAfterOneLeafChanges)->Unit(benchmark::kMicrosecond);

} // namespace

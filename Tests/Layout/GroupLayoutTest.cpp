// Group layout: rows, columns and stacks with spacing, flex and spacing flex carried from child
// to child, alignment, fixed positions, flip, reflow, hidden children and insertion points.

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "LayoutTestSupport.h"

namespace LayoutTest {
namespace {

// Tests how a group cell measures itself and places its children. Most cases are rows of a table:
// a helper builds a probe group from a row, adds leaf cells, turns layout on once, then compares
// positions, optional sizes and content size. The remaining tests drive groups by hand where the
// sequence of calls matters: overriding the spacing, hiding a root, scaling nested origins and
// moving the insertion point. Expected values are exact integers, so they also pin down rounding.
// INT_MIN marks a coordinate as absent, which leaves 0 usable as a fixed position.
constexpr int kUnset = INT_MIN;

// Filled by position in the table, so a new field belongs at the end; one inserted earlier would
// shift the values of existing rows. Only width and height have no default.
struct SChild
{
    int width;
    int height;
    float flex = 0.0f;
    // A share of the width inside the margins. With 0.25 in a group 110 wide with margins of 5,
    // the child gets (110 - 10) * 0.25 = 25 and its own width of 3 is ignored. The negative
    // default leaves the child's width in force.
    float relativeWidth = -1.0f;
    // Measured from the group's outer edge, while the resulting position counts from inside the
    // margin: 12 with a margin of 4 is expected at 8. The next child follows from there, at 8 + 10
    // + 5 = 23.
    int hPosition = kUnset;
    int vPosition = kUnset;
    bool hidden = false;
    EVAlign vAlign = kVAlignCenter;
    EHAlign hAlign = kHAlignCenter;
};

struct SGroupCase
{
    const char* name;
    ELayoutType type;
    // -1: the group fits its content in that dimension.
    int width;
    // Besides framing the group, the margin across the flow separates reflowed lines: rows 5 high
    // with a vMargin of 2 put the second row at 7.
    int height;
    int hMargin;
    int vMargin;
    int spacing;
    double spacingFlex;
    bool reflow;
    bool flip;
    std::vector<SChild> children;
    // One entry per child, hidden ones included; a hidden child is expected at 0, 0.
    std::vector<C2DPoint> positions;
    // When given, it needs as many entries as there are children, because RunCase checks only the
    // length of positions before indexing.
    std::vector<C2DSize> sizes; // empty: not checked
    // Includes both margins, and a fixed position can enlarge it: in the stack case a 10 wide
    // child fixed at 7 with a margin of 2 gives 7 + 10 + 2 = 19, though the group is 40 wide.
    C2DSize content;
    // Kept last so that rows which do not test it can leave it out.
    EHAlign internalHAlign = kHAlignLeft;
};

void RunCase(const SGroupCase& c)
{
    // Names the table row in every failure message, since all rows share the same assertions.
    SCOPED_TRACE(c.name);
    auto pGroup = std::make_unique<CProbeGroup>(c.width, c.height, c.hMargin, c.vMargin, c.spacing, c.type);
    pGroup->SetFitSize(c.width < 0, c.height < 0);
    pGroup->SetSpacingFlex(c.spacingFlex);
    pGroup->SetReflow(c.reflow);
    pGroup->SetFlip(c.flip);
    pGroup->SetInternalHAlign(c.internalHAlign);
    std::vector<CGroupLayoutCell*> cells;
    for (const SChild& child : c.children)
    {
        CLayoutOptions options = Options(child.flex, child.relativeWidth);
        // The setter is called only for a real value, so the sentinel never reaches the options as
        // a coordinate.
        if (child.hPosition != kUnset)
            options.SetHPosition(child.hPosition);
        if (child.vPosition != kUnset)
            options.SetVPosition(child.vPosition);
        options.SetVAlign(child.vAlign);
        options.SetHAlign(child.hAlign);
        cells.push_back(AddLeaf(*pGroup, child.width, child.height, options));
        cells.back()->SetDisplay(!child.hidden);
    }
    // Layout is turned on only after all settings and children are in place, and the results are
    // read straight afterwards.
    pGroup->EnableLayout(true, true);
    // A fatal assertion, because the loop below indexes positions by child. It leaves only
    // RunCase, so the remaining rows still run.
    ASSERT_EQ(cells.size(), c.positions.size());
    for (size_t i = 0; i < cells.size(); ++i)
    {
        EXPECT_EQ(cells[i]->GetPosition(), c.positions[i]) << "child " << i;
        if (!c.sizes.empty())
        {
            EXPECT_EQ(cells[i]->GetSize(), c.sizes[i]) << "child " << i;
        }
    }
    EXPECT_EQ(pGroup->GetContentSize(), c.content);
}

TEST(GroupLayoutTest, MeasuresAndPlaces)
{
    // Free space is what the children and base spacing leave. Spacing flex: 100 - 60 - 2 * 5 = 30,
    // or 15 more per gap, so gaps are 20 and children start at 0, 30 and 70. Flex shares of 33.33
    // put edges at 33.33 and 66.67, rounded to 33 and 67, which makes the middle child 34 wide.
    // Reflow: 45 + 10 + 45 exactly fills the 100 inside the margins, so only the third child
    // wraps. Centering halves 51 - 10 = 41 down to 20.
    const std::vector<SGroupCase> cases = {
        {"row with spacing", kLayoutHorizontal, -1, -1, 0, 0, 5, 0.0, false, false, {{10, 4}, {20, 4}, {30, 4}},
            {{0, 0}, {15, 0}, {40, 0}}, {}, {70, 4}},
        {"flex shares carry their fractions", kLayoutHorizontal, 100, 10, 0, 0, 0, 0.0, false, false,
            {{0, 10, 1.0f}, {0, 10, 1.0f}, {0, 10, 1.0f}}, {{0, 0}, {33, 0}, {67, 0}},
            {{33, 10}, {34, 10}, {33, 10}}, {100, 10}},
        {"spacing flex widens the gaps", kLayoutHorizontal, 100, 10, 0, 0, 5, 1.0, false, false,
            {{10, 10}, {20, 10}, {30, 10}}, {{0, 0}, {30, 0}, {70, 0}}, {}, {100, 10}},
        {"spacing flex in a column", kLayoutVertical, 10, 100, 0, 0, 5, 1.0, false, false,
            {{10, 10}, {10, 20}, {10, 30}}, {{0, 0}, {0, 30}, {0, 70}}, {}, {10, 100}},
        {"flex acts inside each reflowed row", kLayoutHorizontal, 100, 50, 0, 2, 0, 0.0, true, false,
            {{30, 5, 1.0f}, {30, 5}, {50, 5}}, {{0, 0}, {70, 0}, {0, 7}}, {{70, 5}, {30, 5}, {50, 5}}, {60, 16}},
        {"one child keeps its spacing", kLayoutHorizontal, 100, 10, 0, 0, 5, 1.0, false, false, {{10, 10}},
            {{0, 0}}, {}, {10, 10}},
        {"empty row", kLayoutHorizontal, -1, -1, 4, 3, 5, 0.0, false, false, {}, {}, {}, {8, 0}},
        {"empty column", kLayoutVertical, -1, -1, 4, 3, 5, 0.0, false, false, {}, {}, {}, {0, 6}},
        {"empty stack", kLayoutStack, -1, -1, 4, 3, 5, 0.0, false, false, {}, {}, {}, {0, 0}},
        {"fixed position counts from the outer edge", kLayoutHorizontal, -1, -1, 4, 0, 5, 0.0, false, false,
            {{10, 2}, {10, 2, 0.0f, -1.0f, 12}, {10, 2}}, {{0, 0}, {8, 0}, {23, 0}}, {}, {41, 2}},
        {"flip places the last child first", kLayoutHorizontal, -1, -1, 0, 0, 1, 0.0, false, true,
            {{10, 2}, {20, 2}, {30, 2}}, {{52, 0}, {31, 0}, {0, 0}}, {}, {62, 2}},
        {"flipped column", kLayoutVertical, -1, -1, 0, 0, 0, 0.0, false, true, {{2, 10}, {2, 20}},
            {{0, 20}, {0, 0}}, {}, {2, 30}},
        {"reflow wraps past the line limit", kLayoutHorizontal, 104, 100, 2, 3, 10, 0.0, true, false,
            {{45, 8}, {45, 8}, {45, 8}}, {{0, 0}, {55, 0}, {0, 11}}, {}, {104, 25}},
        {"reflowed column", kLayoutVertical, 100, 50, 1, 0, 0, 0.0, true, false,
            {{5, 30}, {7, 30}}, {{0, 0}, {6, 0}}, {}, {15, 30}},
        {"hidden child takes no slot", kLayoutHorizontal, -1, -1, 0, 0, 5, 0.0, false, false,
            {{10, 2}, {99, 2, 0.0f, -1.0f, kUnset, kUnset, true}, {10, 2}}, {{0, 0}, {0, 0}, {15, 0}}, {},
            {25, 2}},
        {"cross alignment in a row", kLayoutHorizontal, -1, 20, 0, 2, 0, 0.0, false, false,
            {{5, 4, 0.0f, -1.0f, kUnset, kUnset, false, kVAlignTop},
                {5, 4, 0.0f, -1.0f, kUnset, kUnset, false, kVAlignCenter},
                {5, 4, 0.0f, -1.0f, kUnset, kUnset, false, kVAlignBottom},
                {5, 4, 0.0f, -1.0f, kUnset, 9}},
            {{0, 0}, {0 + 5, 6}, {10, 12}, {15, 7}}, {}, {20, 15}},
        {"content block aligned right", kLayoutHorizontal, 50, 10, 0, 0, 0, 0.0, false, false, {{10, 10}},
            {{40, 0}}, {}, {10, 10}, kHAlignRight},
        {"content block centered", kLayoutHorizontal, 51, 10, 0, 0, 0, 0.0, false, false, {{10, 10}},
            {{20, 0}}, {}, {10, 10}, kHAlignCenter},
        {"relative width of the content area", kLayoutHorizontal, 110, 10, 5, 0, 0, 0.0, false, false,
            {{3, 10, 0.0f, 0.25f}, {3, 10}}, {{0, 0}, {25, 0}}, {{25, 10}, {3, 10}}, {38, 10}},
        {"stack aligns each child", kLayoutStack, 40, 30, 2, 1, 0, 0.0, false, false,
            {{10, 10, 0.0f, -1.0f, kUnset, kUnset, false, kVAlignTop, kHAlignLeft},
                {10, 10, 0.0f, -1.0f, kUnset, kUnset, false, kVAlignBottom, kHAlignRight},
                {10, 10}, {10, 10, 0.0f, -1.0f, 7, 5}},
            {{0, 0}, {26, 18}, {13, 9}, {5, 4}}, {}, {19, 16}},
        {"stack flex fills the content area", kLayoutStack, 40, 30, 2, 1, 0, 0.0, false, false,
            {{10, 10, 1.0f}}, {{0, 0}}, {{36, 28}}, {36 + 4, 28 + 2}},
        {"negative free space shrinks flexible children", kLayoutHorizontal, 30, 10, 0, 0, 0, 0.0, false, false,
            {{20, 10, 1.0f}, {20, 10, 1.0f}}, {{0, 0}, {15, 0}}, {{15, 10}, {15, 10}}, {30, 10}},
    };
    for (const SGroupCase& c : cases)
        RunCase(c);
}

TEST(GroupLayoutTest, FractionalSpacingIsCarried)
{
    auto pGroup = std::make_unique<CProbeGroup>(48, 10, 0, 0, 0, kLayoutHorizontal);
    pGroup->SetFitSize(false, false);
    std::vector<CGroupLayoutCell*> cells;
    for (int i = 0; i < 4; ++i)
        cells.push_back(AddLeaf(*pGroup, 10, 10));
    pGroup->EnableLayout(true, true);
    // Overrides the spacing by hand, so the measure and the arrange pass are then run explicitly.
    // Four children and three gaps need 40 + 7.5 = 47.5, reported as a whole 48.
    pGroup->SetEffectiveSpacing(2.5);
    pGroup->ComputeMinSize(false);
    EXPECT_EQ(pGroup->GetContentSize(), C2DSize(48, 10));
    pGroup->Relayout();
    // Unrounded starts are 0, 12.5, 25 and 37.5, with halves going up. Rounding the spacing to 3
    // first would give 0, 13, 26 and 39.
    const std::vector<int> expected = {0, 13, 25, 38};
    for (size_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(cells[i]->GetPosition().GetX(), expected[i]);

    // Spacing flex gives 8 / 3 per gap; the carry keeps the last child ending at 48.
    pGroup->SetSpacingFlex(1.0);
    EXPECT_NEAR(pGroup->GetEffectiveSpacing(), 8.0 / 3.0, 1e-12);
    // Starts are now 12.67, 25.33 and 38, which round to the same integers, so the spacing check
    // above is what shows that the new value took effect.
    for (size_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(cells[i]->GetPosition().GetX(), expected[i]);
}

TEST(GroupLayoutTest, GroupNotDisplayedArrangesEveryChildAtZero)
{
    auto pRoot = MakeGroup(kLayoutHorizontal, 100, 10);
    auto* pGroup = new CGroupLayoutCell(0, 0, 3, 3, 2, kLayoutHorizontal);
    pRoot->AddCell(pGroup, CLayoutOptions(), 1);
    // Probe cells expose the position and origin last passed to them, which can differ from what
    // the cell stores.
    auto* pFirst = new CProbeGroup(10, 4, 0, 0, 0, kLayoutHorizontal);
    auto* pSecond = new CProbeGroup(10, 4, 0, 0, 0, kLayoutHorizontal);
    for (CProbeGroup* pCell : {pFirst, pSecond})
    {
        pCell->SetFitSize(false, false);
        pGroup->AddCell(pCell, CLayoutOptions(), 1);
    }
    pRoot->EnableLayout(true, true);
    EXPECT_EQ(pSecond->lastPosition, C2DPoint(12, 0));
    // The inner group's margin of 3 plus the child's position of 12; the root adds no margin of
    // its own.
    EXPECT_EQ(pSecond->lastOrigin, C2DDoublePoint(15.0, 3.0));
    // Hiding the root must reach grandchildren, as the probes sit two levels down.
    pRoot->SetDisplay(false);
    for (CProbeGroup* pCell : {pFirst, pSecond})
    {
        EXPECT_EQ(pCell->lastPosition, C2DPoint(0, 0));
        EXPECT_EQ(pCell->lastOrigin, C2DDoublePoint(0.0, 0.0));
        // A group arranged while hidden keeps what it stored.
        EXPECT_NE(pCell->GetOrigin(), C2DDoublePoint(0.0, 0.0));
    }
}

TEST(GroupLayoutTest, ChildOriginsFollowScalingAndOffset)
{
    auto pRoot = MakeGroup(kLayoutHorizontal, 100, 10, 2, 1, 4);
    pRoot->SetScaling(2.0);
    auto* pGroup = new CGroupLayoutCell(0, 0, 1, 0, 0, kLayoutHorizontal);
    pRoot->AddCell(pGroup, Options(), 1);
    AddLeaf(*pGroup, 5, 5);
    CGroupLayoutCell* pLeaf = AddLeaf(*pGroup, 5, 5);
    pGroup->SetOffset(C2DVector(3, 0));
    pRoot->LayoutAt(C2DDoublePoint(0.5, 0.0));
    // The inner group sits at the root's content edge: origin 0.5 + 2 * 2; its second child at
    // 1 + 5 inside it, and the offset of 3 scaled by 2.
    EXPECT_EQ(pLeaf->GetPosition(), C2DPoint(5, 0));
    // Comes to 4.5 + 12 + 6 = 22.5. The position stays 5 because neither scaling nor offset enters
    // it, only the origin.
    EXPECT_DOUBLE_EQ(pLeaf->GetOrigin().GetX(), 4.5 + (1 + 5) * 2.0 + 3 * 2.0);
    // Scaling was set on the root alone, so the inner group gets its factor from its parent.
    EXPECT_DOUBLE_EQ(pGroup->GetTotalScaling(), 2.0);
}

TEST(GroupLayoutTest, InsertionPoint)
{
    auto pGroup = MakeGroup(kLayoutHorizontal, 0, 0);
    // Widths are distinct powers of two, so each x coordinate reveals exactly which cells come
    // before it.
    CGroupLayoutCell* pA = AddLeaf(*pGroup, 1, 1);
    CGroupLayoutCell* pB = AddLeaf(*pGroup, 2, 1);
    EXPECT_EQ(pGroup->GetInsertionPoint(), pB);
    pGroup->SetInsertionPoint(pA);
    EXPECT_EQ(pGroup->GetInsertionPoint(), pA);
    // New cells go in after the insertion point, which then moves to them: C lands after A, and D
    // after C rather than directly after A.
    CGroupLayoutCell* pC = AddLeaf(*pGroup, 4, 1);
    CGroupLayoutCell* pD = AddLeaf(*pGroup, 8, 1);
    EXPECT_EQ(pGroup->GetInsertionPoint(), pD);
    // A null insertion point means the front, so the next cell goes ahead of all others.
    pGroup->SetInsertionPoint(nullptr);
    EXPECT_EQ(pGroup->GetInsertionPoint(), nullptr);
    CGroupLayoutCell* pE = AddLeaf(*pGroup, 16, 1);
    pGroup->EnableLayout(true, true);
    // Order E A C D B.
    EXPECT_EQ(pE->GetPosition().GetX(), 0);
    EXPECT_EQ(pA->GetPosition().GetX(), 16);
    EXPECT_EQ(pC->GetPosition().GetX(), 17);
    EXPECT_EQ(pD->GetPosition().GetX(), 21);
    EXPECT_EQ(pB->GetPosition().GetX(), 29);
    // Passing null still has an effect: the insertion point moves from E, the cell just added, to
    // B, the last one in order.
    pGroup->RemoveCell(nullptr, true);
    EXPECT_EQ(pGroup->GetInsertionPoint(), pB);

    pGroup->SetInsertionPoint(pA);
    // The insertion point is left on A just before clearing. The cells added next must line up as
    // F, G without relying on A.
    pGroup->Clear();
    CGroupLayoutCell* pF = AddLeaf(*pGroup, 1, 1);
    CGroupLayoutCell* pG = AddLeaf(*pGroup, 1, 1);
    EXPECT_EQ(pGroup->GetInsertionPoint(), pG);
    EXPECT_EQ(pG->GetPosition().GetX(), 1);
    EXPECT_EQ(pF->GetPosition().GetX(), 0);
    EXPECT_EQ(pGroup->AddCell(nullptr, CLayoutOptions(), 1), nullptr);
}

TEST(GroupLayoutTest, UnknownLayoutTypeMeasuresAndPlacesNothing)
{
    auto pGroup = std::make_unique<CGroupLayoutCell>(0, 0, 1, 1, 0, static_cast<ELayoutType>(7));
    CGroupLayoutCell* pLeaf = AddLeaf(*pGroup, 10, 10);
    pGroup->EnableLayout(true, true);
    // Neither the margins of 1 nor the 10 by 10 child count towards the size.
    EXPECT_EQ(pGroup->GetContentSize(), C2DSize(0, 0));
    EXPECT_EQ(pLeaf->GetPosition(), C2DPoint(0, 0));
}

} // namespace
} // namespace LayoutTest

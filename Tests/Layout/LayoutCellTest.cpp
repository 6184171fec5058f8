// Cells and options: sizes and limits, scaling, rounding, the re-layout trigger with its
// coalesced events, display in the hierarchy, and the links of dropped cells.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "LayoutTestSupport.h"
#include "Vantry/Layout/LayoutArithmetic.h"

namespace LayoutTest {
namespace {

// The two ends of the int range, which the saturating cases below expect in place of an overflowed
// value.
constexpr int kMaxInt = std::numeric_limits<int>::max();
constexpr int kMinInt = std::numeric_limits<int>::min();

TEST(LayoutArithmeticTest, RoundsHalfAwayFromZeroAndSaturates)
{
    struct SCase
    {
        double value;
        int rounded;
        int truncated;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Halves move away from zero, so -2.5 rounds to -3 but truncates to -2. NaN has no nearest int
    // and becomes 0. The last case separates the two functions near the limit: 2147483646.6 rounds
    // up to 2147483647, the largest int, while truncating drops the fraction and stays one below
    // it.
    const std::vector<SCase> cases = {
        {2.5, 3, 2}, {-2.5, -3, -2}, {-0.4, 0, 0}, {-0.0, 0, 0}, {0.49, 0, 0}, {1.5, 2, 1}, {-1.5, -2, -1},
        {1e30, kMaxInt, kMaxInt}, {-1e30, kMinInt, kMinInt}, {inf, kMaxInt, kMaxInt}, {-inf, kMinInt, kMinInt},
        {nan, 0, 0}, {2147483646.6, kMaxInt, 2147483646}};
    for (const SCase& c : cases)
    {
        EXPECT_EQ(RoundToInt(c.value), c.rounded) << c.value;
        EXPECT_EQ(TruncateToInt(c.value), c.truncated) << c.value;
    }
}

TEST(LayoutCellTest, SetSizeTakesFreeDimensionsThenLimits)
{
    struct SCase
    {
        const char* name;
        C2DSize requested;
        C2DSize maximum;
        C2DSize minimum;
        bool fixedWidth;
        C2DSize expected;
    };
    // The limits apply in a fixed order, maximum first and minimum last. In the first case the
    // width 50 is cut to 40 and then raised to 45, while the height has no limit and stays 50. A
    // negative limit switches that limit off, so even the negative width -3 passes through
    // unchanged.
    const std::vector<SCase> cases = {
        {"minimum wins over a smaller maximum", {50, 50}, {40, -1}, {45, -1}, false, {45, 50}},
        {"maximum", {50, 50}, {40, 30}, {-1, -1}, false, {40, 30}},
        {"minimum", {5, 5}, {-1, -1}, {10, 8}, false, {10, 8}},
        {"negative limits mean none", {-3, 70}, {-5, -2}, {-7, -1}, false, {-3, 70}},
        {"fixed width keeps the width", {10, 20}, {-1, -1}, {-1, -1}, true, {30, 20}},
    };
    for (const SCase& c : cases)
    {
        auto pCell = MakeLeaf(0, 0);
        // The fixed width has to be in place before SetSize. The later request for 10 x 20 then
        // changes the height alone and gives 30 x 20; the 99 passed here as height has no effect
        // on the result.
        if (c.fixedWidth)
            pCell->SetFixedWidth(C2DSize(30, 99));
        pCell->SetMaxSize(c.maximum);
        pCell->SetMinSize(c.minimum);
        pCell->SetSize(c.requested);
        EXPECT_EQ(pCell->GetSize(), c.expected) << c.name;
    }
}

TEST(LayoutCellTest, FixedWidthIgnoresLimitsAndSignalsOnlyRealChanges)
{
    auto pCell = MakeLeaf(0, 0);
    pCell->SetMaxSize(C2DSize(5, -1));
    CEventCounter sizes(pCell->GetSizeEvent());
    pCell->SetFixedWidth(C2DSize(30, 77));
    // The maximum width of 5 does not cut a fixed width, and the height stays 0 because
    // SetFixedWidth takes just the width from its argument.
    EXPECT_EQ(pCell->GetSize(), C2DSize(30, 0));
    EXPECT_EQ(sizes.Count(), 1);
    // This size differs from the previous one in its height alone, which is ignored, so nothing
    // changes and no second event may be raised.
    pCell->SetFixedWidth(C2DSize(30, 12));
    EXPECT_EQ(sizes.Count(), 1);
    // No layout pass has run on this cell, so the changed size is still marked as waiting for one.
    EXPECT_TRUE(pCell->IsSizeDirty());
}

TEST(LayoutCellTest, ScaledSizes)
{
    struct SCase
    {
        double scaling;
        C2DSize size;
        C2DSize scaled;
        C2DSize setScaled;
        C2DSize stored;
    };
    // Reading multiplies by the scaling and writing divides by it, both with rounding. At 2.0, 11
    // x 7 reads as 22 x 14, and writing 23 x 15 gives 11.5 and 7.5, stored as 12 x 8. A scaling of
    // zero or below yields 0 in both directions, which avoids dividing by zero. At 1e300 the
    // product saturates and the quotient rounds to 0. At 0.5 a width of -3 becomes -1.5 and rounds
    // away from zero to -2.
    const std::vector<SCase> cases = {
        {2.0, {11, 7}, {22, 14}, {23, 15}, {12, 8}},
        {0.0, {11, 7}, {0, 0}, {23, 15}, {0, 0}},
        {-2.0, {11, 7}, {0, 0}, {23, 15}, {0, 0}},
        {1e300, {11, 7}, {kMaxInt, kMaxInt}, {23, 15}, {0, 0}},
        {0.5, {-3, 4}, {-2, 2}, {-3, 5}, {-6, 10}},
    };
    for (const SCase& c : cases)
    {
        auto pCell = MakeLeaf(0, 0);
        pCell->SetScaling(c.scaling);
        pCell->SetSize(c.size);
        EXPECT_EQ(GetScaledSize(pCell.get()), c.scaled) << c.scaling;
        SetScaledSize(pCell.get(), c.setScaled);
        EXPECT_EQ(pCell->GetSize(), c.stored) << c.scaling;
    }
    // Both helpers accept a null cell: the getter reports an empty size and the setter does
    // nothing.
    EXPECT_EQ(GetScaledSize(nullptr), C2DSize(0, 0));
    SetScaledSize(nullptr, C2DSize(1, 1));
}

TEST(LayoutCellTest, NonFiniteScalingIsRefused)
{
    auto pCell = MakeLeaf(0, 0);
    pCell->SetScaling(3.0);
    // A refused value must leave the last good scaling of 3.0 in place; once stored, a NaN would
    // spread through each product computed from it.
    pCell->SetScaling(std::numeric_limits<double>::quiet_NaN());
    pCell->SetScaling(std::numeric_limits<double>::infinity());
    EXPECT_EQ(pCell->GetScaling(), 3.0);
}

TEST(LayoutCellTest, ChildOriginCountsMarginsScalingAndTheGroupsOffset)
{
    auto pGroup = MakeGroup(kLayoutHorizontal, 0, 0, 4, 3);
    pGroup->SetOffset(C2DVector(5, 1));
    // The margin and the position are added before scaling, so x is 1.5 + (4 + 10) * 2 + 5 * 2 =
    // 39.5 and y is 2 + (3 + 20) * 2 + 1 * 2 = 50. The group's offset of (5, 1) is scaled here as
    // well.
    const C2DDoublePoint origin = ComputeChildOrigin(2.0, *pGroup, C2DDoublePoint(1.5, 2.0), C2DPoint(10, 20));
    EXPECT_DOUBLE_EQ(origin.GetX(), 1.5 + 14 * 2.0 + 10.0);
    EXPECT_DOUBLE_EQ(origin.GetY(), 2.0 + 23 * 2.0 + 2.0);
    // With the group's own scaling at 0 the offset is added as it stands, while the margin still
    // takes the passed factor: 4 * 2 + 5 = 13.
    pGroup->SetScaling(0.0);
    const C2DDoublePoint unscaled = ComputeChildOrigin(2.0, *pGroup, C2DDoublePoint(), C2DPoint());
    EXPECT_DOUBLE_EQ(unscaled.GetX(), 8.0 + 5.0);
}

TEST(LayoutOptionsTest, SettersRaiseTheEventOnlyForChanges)
{
    struct SCase
    {
        const char* name;
        std::function<void(CLayoutOptions&)> set;
        int events;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A position starts out unset, so setting it to 0 is a change even though the number looks
    // like a default. Centre is the starting alignment, so setting it again is silent. Negative
    // flex is refused, but a negative width or one above 1 is accepted and reported. NaN needs its
    // own check, since it compares unequal to itself and would look like a change at each call.
    const std::vector<SCase> cases = {
        {"h position 0 on fresh options", [](CLayoutOptions& o) { o.SetHPosition(0); }, 1},
        {"v position twice", [](CLayoutOptions& o) { o.SetVPosition(0); o.SetVPosition(0); }, 1},
        {"same alignment", [](CLayoutOptions& o) { o.SetHAlign(kHAlignCenter); o.SetVAlign(kVAlignCenter); }, 0},
        {"flex twice", [](CLayoutOptions& o) { o.SetFlex(2.0f); o.SetFlex(2.0f); }, 1},
        {"negative flex", [](CLayoutOptions& o) { o.SetFlex(-1.0f); }, 0},
        {"non-finite flex", [nan, inf](CLayoutOptions& o) { o.SetFlex(nan); o.SetFlex(inf); }, 0},
        {"non-finite width and height", [nan, inf](CLayoutOptions& o) { o.SetWidth(nan); o.SetHeight(inf); }, 0},
        {"negative width", [](CLayoutOptions& o) { o.SetWidth(-0.5f); }, 1},
        {"width above 100 %", [](CLayoutOptions& o) { o.SetWidth(1.5f); }, 1},
    };
    for (const SCase& c : cases)
    {
        CLayoutOptions options;
        // The counter listens to fresh options, so it sees just the events raised by the case's
        // setter.
        CEventCounter changes(options.GetChangedEvent());
        c.set(options);
        EXPECT_EQ(changes.Count(), c.events) << c.name;
    }
    CLayoutOptions options;
    options.SetFlex(2.0f);
    options.SetFlex(-3.0f);
    options.SetWidth(0.25f);
    // As with the negative flex above, a refused value keeps the earlier one instead of resetting
    // the option to its default.
    options.SetWidth(nan);
    EXPECT_EQ(options.GetFlex(), 2.0f);
    EXPECT_EQ(options.GetWidth(), 0.25f);
    CLayoutOptions copy(options);
    EXPECT_EQ(copy.GetFlex(), 2.0f);
    // Copying must carry over that the position was not set; a copy that reported position 0 as
    // set would be placed differently.
    EXPECT_FALSE(copy.IsHPositionSet());
}

TEST(LayoutCellTest, DisplayedInHierarchy)
{
    auto pRoot = MakeGroup(kLayoutHorizontal, 100, 100);
    CGroupLayoutCell* pMiddle = AddLeaf(*pRoot, 10, 10);
    CGroupLayoutCell* pLeaf = AddLeaf(*pMiddle, 5, 5);
    EXPECT_TRUE(pLeaf->IsDisplayedInHierarchy());
    pMiddle->SetDisplay(false);
    // Hiding the middle group leaves the leaf's own flag alone. The hierarchy query takes the
    // parents into account, so showing the group again needs no change to its children.
    EXPECT_TRUE(pLeaf->IsDisplayed());
    EXPECT_FALSE(pLeaf->IsDisplayedInHierarchy());
    EXPECT_EQ(pLeaf->GetParent(), pMiddle);
}

TEST(LayoutCellTest, RelativeChildKeepsItsWidthAcrossUpdate)
{
    auto pRoot = MakeGroup(kLayoutHorizontal, 100, 20);
    // Built directly and not through MakeLeaf or MakeGroup, because those turn the fit flags off
    // and this child's height has to follow its content.
    auto* pChild = new CGroupLayoutCell(0, 0, 0, 0, 0, kLayoutHorizontal);
    pRoot->AddCell(pChild, Options(0.0f, 0.5f), 1);
    CGroupLayoutCell* pInner = AddLeaf(*pChild, 10, 5);
    pRoot->EnableLayout(true, true);
    // The width is half of the root's 100, and the height of 5 comes from the inner leaf.
    EXPECT_EQ(pChild->GetSize(), C2DSize(50, 5));
    pInner->SetRequestedSize(C2DSize(80, 5));
    // The wider leaf starts an update from below. The child must keep the 50 that its parent gave
    // it and report the 80 as content size; taking the content width here would undo the relative
    // width.
    EXPECT_EQ(pChild->GetSize(), C2DSize(50, 5));
    EXPECT_EQ(pChild->GetContentSize(), C2DSize(80, 5));
}

TEST(LayoutCellTest, NestedUpdateRaisesEachSizeEventOnceAfterThePass)
{
    auto pOuter = std::make_unique<CGroupLayoutCell>(0, 0, 1, 1, 0, kLayoutHorizontal);
    auto* pMiddle = new CGroupLayoutCell(0, 0, 1, 1, 0, kLayoutVertical);
    auto* pInner = new CGroupLayoutCell(0, 0, 1, 1, 0, kLayoutHorizontal);
    pOuter->AddCell(pMiddle, CLayoutOptions(), 1);
    pMiddle->AddCell(pInner, CLayoutOptions(), 1);
    CGroupLayoutCell* pLeaf = AddLeaf(*pInner, 10, 10);
    pOuter->EnableLayout(true, true);
    // Each of the three groups adds a margin of 1 on both sides: 10 becomes 12, then 14, then 16.
    EXPECT_EQ(pOuter->GetSize(), C2DSize(16, 16));

    std::vector<std::string> seen;
    // The counters are created after the first pass, so they start at zero for the change under
    // test. Being declared after the tree, they are also destroyed before it, and their
    // destructors need the cells' events to be alive.
    CEventCounter outer(pOuter->GetSizeEvent());
    CEventCounter middle(pMiddle->GetSizeEvent());
    CEventCounter inner(pInner->GetSizeEvent());
    // Every listener sees the settled tree.
    auto record = [&](const char* name) {
        // Each entry joins the listener's name with the outer width at the moment of the call,
        // which shows both the order of the events and the state that the listener could see.
        return [&seen, &pOuter, name] { seen.push_back(std::string(name) + std::to_string(pOuter->GetSize().GetWidth())); };
    };
    outer.SetAction(record("outer"));
    middle.SetAction(record("middle"));
    inner.SetAction(record("inner"));
    pLeaf->SetRequestedSize(C2DSize(20, 20));
    EXPECT_EQ(inner.Count(), 1);
    EXPECT_EQ(middle.Count(), 1);
    EXPECT_EQ(outer.Count(), 1);
    // The leaf grew by 10, so the outer width goes from 16 to 26. The inner listener runs first
    // and already reads 26, which proves that the events wait until the whole pass is done.
    EXPECT_EQ(seen, (std::vector<std::string>{"inner26", "middle26", "outer26"}));
}

TEST(LayoutCellTest, OptionChangesRelayTheParentOnce)
{
    auto pRoot = std::make_unique<CProbeGroup>(100, 10, 0, 0, 0, kLayoutHorizontal);
    pRoot->SetFitSize(false, false);
    CGroupLayoutCell* pLeaf = AddLeaf(*pRoot, 10, 10);
    // The returned pointer leads to the options held by the group, so changing them through it
    // reaches the group. The local CLayoutOptions was just a template.
    ILayoutOptions* pOptions = pRoot->AddCell(MakeLeaf(10, 10).release(), CLayoutOptions(), 1);
    pRoot->EnableLayout(true, true);
    ASSERT_NE(pOptions, nullptr);
    const int before = pRoot->arranges;
    // A new flex value costs one pass of the parent. The first leaf has flex 0 and stays 10 wide
    // while its neighbour may take the free width. Setting the same value again raises no event
    // and so starts no pass.
    pOptions->SetFlex(1.0f);
    EXPECT_EQ(pRoot->arranges, before + 1);
    EXPECT_EQ(pLeaf->GetSize().GetWidth(), 10);
    pOptions->SetFlex(1.0f);
    EXPECT_EQ(pRoot->arranges, before + 1);
}

TEST(LayoutCellTest, BuildingDoesNoLayoutUntilEnabled)
{
    auto pRoot = std::make_unique<CProbeGroup>(0, 0, 2, 2, 1, kLayoutHorizontal);
    AddLeaf(*pRoot, 10, 10);
    AddLeaf(*pRoot, 10, 10);
    pRoot->SetSpacing(3);
    // Adding cells and changing the spacing must stay cheap while the tree is being built: no pass
    // runs and the size remains 0 x 0.
    EXPECT_EQ(pRoot->arranges, 0);
    EXPECT_EQ(pRoot->GetSize(), C2DSize(0, 0));
    pRoot->EnableLayout(true, true);
    EXPECT_EQ(pRoot->arranges, 1);
    // The width is 2 + 10 + 3 + 10 + 2 = 27, using the new spacing of 3 and not the 1 given at
    // construction; the height is 2 + 10 + 2 = 14.
    EXPECT_EQ(pRoot->GetSize(), C2DSize(27, 14));
    // With layout enabled, one setter call means one more pass.
    pRoot->SetOffset(C2DVector(1, 1));
    EXPECT_EQ(pRoot->arranges, 2);
}

TEST(LayoutCellTest, HugeScalingAndRelativeSizesSaturate)
{
    // Margins and spacing sit at the ends of the int range, so adding plain ints here would
    // overflow, which is undefined behaviour in C++. The reflow and type changes send the same
    // extremes through the other layouts. The root has its fit flags off, so its size must come
    // out as the requested 100 x 100.
    auto pRoot = MakeGroup(kLayoutHorizontal, 100, 100, kMaxInt, kMinInt, kMaxInt);
    AddLeaf(*pRoot, kMaxInt, kMaxInt, Options(1.0f, 1e30f));
    CGroupLayoutCell* pScaled = AddLeaf(*pRoot, 10, 10, Options(1e30f));
    pScaled->SetScaling(1e300);
    AddLeaf(*pRoot, 10, 10);
    pRoot->SetReflow(true);
    pRoot->EnableLayout(true, true);
    pRoot->SetReflow(false);
    pRoot->SetLayoutType(kLayoutVertical);
    pRoot->SetLayoutType(kLayoutStack);
    EXPECT_EQ(pRoot->GetSize(), C2DSize(100, 100));
}

// Dropped cells lose their links: their next Update must not reach the old group or its
// freed options (AddressSanitizer reports any such access).
TEST(LayoutCellTest, DroppedCellsNeverReachTheirFormerGroup)
{
    struct SCase
    {
        const char* name;
        // The group is passed as a reference to its owning pointer so that the last case can
        // destroy it.
        std::function<void(std::unique_ptr<CProbeGroup>&, CGroupLayoutCell*)> drop;
    };
    const std::vector<SCase> cases = {
        {"removed", [](std::unique_ptr<CProbeGroup>& g, CGroupLayoutCell* c) { g->RemoveCell(c, false); }},
        {"removed with delete, not owned",
            [](std::unique_ptr<CProbeGroup>& g, CGroupLayoutCell* c) { g->RemoveCell(c, true); }},
        {"detached", [](std::unique_ptr<CProbeGroup>&, CGroupLayoutCell* c) { c->Detach(); }},
        {"cleared", [](std::unique_ptr<CProbeGroup>& g, CGroupLayoutCell*) { g->Clear(); }},
        {"group destroyed", [](std::unique_ptr<CProbeGroup>& g, CGroupLayoutCell*) { g.reset(); }},
    };
    for (const SCase& c : cases)
    {
        auto pGroup = std::make_unique<CProbeGroup>(0, 0, 0, 0, 0, kLayoutHorizontal);
        auto pChild = MakeLeaf(10, 10);
        // The final 0 leaves ownership with the test, so the child outlives each kind of drop,
        // including the removal that asks for deletion.
        pGroup->AddCell(pChild.get(), Options(0.0f, 0.5f), 0);
        pGroup->EnableLayout(true, true);
        c.drop(pGroup, pChild.get());
        EXPECT_EQ(pChild->GetParent(), nullptr) << c.name;
        // The count is taken after the drop, because the drop itself may run a pass. What follows
        // must not add another.
        const int arranges = pGroup ? pGroup->arranges : 0;
        // Each of these setters could start an update in a linked cell; after the drop they must
        // act on the child alone.
        pChild->SetRequestedSize(C2DSize(30, 30));
        pChild->SetDisplay(false);
        EXPECT_TRUE(pChild->IsDisplayedInHierarchy() == false) << c.name;
        pChild->SetFixedSize(C2DSize(1, 1));
        // Without a parent there is no outer factor left to multiply in, so the total is the
        // cell's own 1.0.
        EXPECT_EQ(pChild->GetTotalScaling(), 1.0) << c.name;
        if (pGroup)
        {
            EXPECT_EQ(pGroup->arranges, arranges) << c.name;
            EXPECT_EQ(pGroup->GetInsertionPoint(), nullptr) << c.name;
        }
    }
}

TEST(LayoutCellTest, ClearClearsChildGroupsAndDeletesOwnedCells)
{
    auto pRoot = MakeGroup(kLayoutHorizontal, 0, 0);
    auto pKept = std::make_unique<CGroupLayoutCell>(0, 0, 0, 0, 0, kLayoutHorizontal);
    // The kept group is not owned, so Clear must cut its link and empty it but leave the object
    // alive. The leaf added to the root two lines below is owned and is deleted.
    pRoot->AddCell(pKept.get(), CLayoutOptions(), 0);
    AddLeaf(*pKept, 3, 3);
    AddLeaf(*pRoot, 3, 3);
    pRoot->EnableLayout(true, true);
    pRoot->Clear();
    EXPECT_EQ(pRoot->GetInsertionPoint(), nullptr);
    EXPECT_EQ(pKept->GetInsertionPoint(), nullptr);
    EXPECT_EQ(pKept->GetParent(), nullptr);
}

} // namespace
} // namespace LayoutTest

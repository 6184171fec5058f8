// Light widgets without a view: the tree, state, invalidation and registrations, over a fake
// host widget and a counting input manager.

#include "DragDropTestSupport.h"
#include "LightWidgetTestSupport.h"

#include <cmath>
#include <limits>
#include <memory>

#include "Support/CommandTestSupport.h"

using namespace ::LightWidgets;
using DragDropTest::CTestMouseEvent;
using DragDropTest::CTextsIterator;

namespace {

// A drop target accepting fixed formats everywhere.
class CFormatsDropTarget : public IDragDropTarget
{
public:
    explicit CFormatsDropTarget(std::vector<std::string> formats) : m_Formats(std::move(formats)) {}
    bool HitTest(const C2DPoint&) const override { return true; }
    // Each call allocates a new iterator that this class does not keep, so the caller has to
    // delete it.
    Containers::IConstValueIterator<const char*>* BuildSupportedTypesIterator() const override
    {
        return new CTextsIterator(m_Formats);
    }
    // The drag callbacks are stubs that refuse everything, since the registration test depends on
    // the format list alone.
    DragDropOperation OnDragEnter(System::IClipboard&, const IMouseEvent&, int) override { return DragDropOperationNone; }
    DragDropOperation OnDragOver(System::IClipboard&, const IMouseEvent&, int) override { return DragDropOperationNone; }
    void OnDragLeave() override {}
    DragDropOperation OnPrepareDrop(System::IClipboard&, const IMouseEvent&, int) override
    {
        return DragDropOperationNone;
    }
    DragDropOperation OnDrop(System::IClipboard&, const IMouseEvent&, int) override { return DragDropOperationNone; }

private:
    std::vector<std::string> m_Formats;
};

// The children's order, as names given by the map.
std::string Order(CLightWidget& parent, const std::map<ILightWidget*, std::string>& names)
{
    std::string order;
    std::unique_ptr<Containers::I2WaysIterator<ILightWidget>> pChildren(parent.GetChildren());
    // A child missing from the map makes at() throw, so an unexpected child fails the test instead
    // of being skipped.
    for (pChildren->Begin(); !pChildren->IsEnd(); pChildren->Next())
        order += names.at(pChildren->GetValue());
    return order;
}

// Counts the rectangles raised by a widget's redraw event.
class CRedrawNotes : public Core::TIArgCommand<const C2DRectangle&>
{
public:
    std::vector<C2DRectangle> rectangles;
    void Execute(const C2DRectangle& rectangle) override { rectangles.push_back(rectangle); }
};

class LightWidgetTest : public ::testing::Test
{
protected:
    // root (100 x 100, hosted) > parent (at 10,10, 50 x 50) > child (at 5,5, 10 x 10)
    void SetUp() override
    {
        // The root is hosted before the children join, so they enter a tree that already has a
        // manager. The child ends up at 10 + 5 = (15, 15) in host coordinates, the base of the
        // rectangles expected below.
        root.SetHost(&host, &manager);
        root.AddChild(&parent, false, nullptr);
        parent.SetPosition(C2DPoint(10, 10));
        parent.AddChild(&child, false, nullptr);
        child.SetPosition(C2DPoint(5, 5));
        // Building the tree may itself invalidate areas; the tests count from an empty list.
        host.invalidated.clear();
    }
    void TearDown() override
    {
        // None of the fixture's widgets is owned, so these calls only cut links. The host goes
        // last, once no child hangs below the root.
        parent.RemoveAllChildren();
        root.RemoveAllChildren();
        root.SetHost(nullptr, nullptr);
    }

    // Members are destroyed in reverse order, so the host and manager outlive the widgets that
    // refer to them.
    CHostWidget host;
    CCountingManager manager;
    CTestLightWidget root {C2DSize(100, 100)};
    CTestLightWidget parent {C2DSize(50, 50)};
    CTestLightWidget child {C2DSize(10, 10)};
};

} // namespace

// Disabled wins over mouse over, which wins over focused. The steps build on each other: the mouse
// entering while the child is disabled leaves the state alone but is remembered, so enabling it
// goes straight to mouse over.
TEST_F(LightWidgetTest, StateFollowsTheRule)
{
    const CTestMouseEvent event;
    Private::CDummyEvent placeholder;
    child.SetFocus(true);
    // The focus event is delivered by hand, so that the focused state is there to fall back on
    // when the mouse leaves.
    child.GetKeyboardTarget().OnFocusIn(placeholder);
    const struct
    {
        const char* step;
        std::function<void()> action;
        IWidgetBase::EWidgetState state;
    } steps[] = {
        {"mouse over an enabled focused widget", [&] { child.GetMouseTarget().OnMouseEnter(event); },
         IWidgetBase::kMouseOver},
        {"the mouse leaves", [&] { child.GetMouseTarget().OnMouseLeave(placeholder); }, IWidgetBase::kFocused},
        {"disabled", [&] { child.SetEnabled(false); }, IWidgetBase::kDisabled},
        {"mouse over while disabled", [&] { child.GetMouseTarget().OnMouseEnter(event); }, IWidgetBase::kDisabled},
        {"enabled with the mouse over", [&] { child.SetEnabled(true); }, IWidgetBase::kMouseOver},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.step);
        s.action();
        EXPECT_EQ(s.state, child.GetStateValue().GetValue());
    }
}

// NaN compares false with everything, so a clamp made of plain comparisons can let it through. The
// expected 1.0 also shows that a real number was stored, as NaN would not equal itself.
TEST_F(LightWidgetTest, OpacityIsClampedAndNaNIsOpaque)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float given;
        float stored;
    } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}, {nan, 1.0f}, {0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.given);
        child.SetOpacity(c.given);
        EXPECT_EQ(c.stored, child.GetOpacity());
    }
    child.SetOpacity(0.5f);
    // The recursive graphics are a second way to set the opacity and must apply the same rule.
    // Each pass starts from 0.5, so reaching 1.0 shows that the call took effect.
    for (float given : {nan, 2.0f})
    {
        SCOPED_TRACE(given);
        child.SetCaching(true);
        EXPECT_TRUE(child.GetRecursiveGraphics().SetOpacity(given));
        EXPECT_EQ(1.0f, child.GetOpacity());
        child.SetOpacity(0.5f);
    }
}

TEST_F(LightWidgetTest, AddingAnExistingChildChangesOnlyItsOwnedFlag)
{
    CTestLightWidget a, b;
    const std::map<ILightWidget*, std::string> names {{&child, "c"}, {&a, "a"}, {&b, "b"}};
    parent.AddChild(&a, false, nullptr);
    parent.AddChild(&b, false, nullptr);
    // Passing null for the sibling puts a new child last, but here the child is already present
    // and keeps its first place: "cab", not "abc".
    parent.AddChild(&child, true, nullptr);
    EXPECT_EQ("cab", Order(parent, names));
    // RemoveChild returns the owned flag and hands the widget back undeleted. The call is also
    // needed for cleanup: left owned, this fixture member would be deleted by RemoveAllChildren in
    // TearDown.
    EXPECT_TRUE(parent.RemoveChild(&child)) << "now owned";
    EXPECT_FALSE(parent.RemoveChild(&a));
    EXPECT_FALSE(parent.RemoveChild(&b));
}

// Only a real sibling decides the place. Null, the added widget itself and a widget from elsewhere
// all fall back to the end of the list.
TEST_F(LightWidgetTest, InsertionAfterASibling)
{
    CTestLightWidget a, b, stranger, added;
    const std::map<ILightWidget*, std::string> names {{&a, "a"}, {&b, "b"}, {&added, "n"}};
    const struct
    {
        const char* name;
        ILightWidget* pAfter;
        const char* order;
    } cases[] = {{"a sibling", &a, "anb"}, {"null", nullptr, "abn"}, {"the child itself", &added, "abn"},
                 {"a stranger", &stranger, "abn"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTestLightWidget box;
        box.AddChild(&a, false, nullptr);
        box.AddChild(&b, false, nullptr);
        box.AddChild(&added, false, c.pAfter);
        EXPECT_EQ(c.order, Order(box, names));
        // The three widgets serve all the cases and outlive the box, so they are released before
        // it goes.
        box.RemoveAllChildren();
    }
}

TEST_F(LightWidgetTest, RemovingChildren)
{
    CTestLightWidget stranger;
    // False covers two situations: the widget is not a child at all, as here, or it is a child
    // that was not owned.
    EXPECT_FALSE(parent.RemoveChild(&stranger));
    int deletions = 0;
    auto* pOwned = new CTestLightWidget();
    pOwned->pDeletions = &deletions;
    parent.AddChild(pOwned, true, nullptr);
    EXPECT_TRUE(parent.RemoveChild(pOwned));
    // Removing an owned child passes ownership back to the caller, which is why the test deletes
    // it itself. Deleting it inside RemoveChild would make that second delete invalid.
    EXPECT_EQ(0, deletions);
    EXPECT_EQ(nullptr, pOwned->GetParent());
    delete pOwned;
    EXPECT_EQ(1, deletions);
}

TEST_F(LightWidgetTest, DeletionIsAnnouncedOnceWhileTheEventsStillExist)
{
    auto* pWidget = new CTestLightWidget();
    parent.AddChild(pWidget, true, nullptr);
    int announced = 0;
    TestSupport::CFunctionCommand onDeleted(
        [&]
        {
            // The captured pointer is usable here only because the announcement comes before the
            // widget's members are destroyed. Leaving another of its events from inside the
            // handler is what a real listener might do.
            ++announced;
            // The widget's own events are still there to be left.
            pWidget->GetMouseMoveEvent().RemoveAllListeners(nullptr);
        });
    pWidget->GetDeletedEvent().AddListener(&onDeleted);
    parent.RemoveAllChildren();
    EXPECT_EQ(announced, 1);
}

TEST_F(LightWidgetTest, BringToFrontKeepsTheOwnedFlag)
{
    // A widget without a parent has no siblings to pass, so the call must do nothing.
    root.BringToFront();
    EXPECT_EQ(nullptr, root.GetParent());
    int deletions = 0;
    auto* pFront = new CTestLightWidget();
    pFront->pDeletions = &deletions;
    CTestLightWidget other;
    const std::map<ILightWidget*, std::string> names {{&child, "c"}, {pFront, "f"}, {&other, "o"}};
    parent.AddChild(pFront, true, nullptr);
    parent.AddChild(&other, false, nullptr);
    pFront->BringToFront();
    // Moving to the front means moving to the end of the list: "cfo" becomes "cof".
    EXPECT_EQ("cof", Order(parent, names));
    parent.RemoveChild(&other);
    parent.RemoveAllChildren();
    // Taking the widget out and putting it back with a false flag would leave this count at 0.
    EXPECT_EQ(1, deletions) << "still owned";
    // RemoveAllChildren also unlinked the fixture's child, so the tree is put back together.
    parent.AddChild(&child, false, nullptr);
}

// The child is offered itself, its parent and its grandparent, then the same loop is tried from
// the other side with SetParent. Each request must leave the tree as it was, because a climb
// through parents would not end in a loop.
TEST_F(LightWidgetTest, CyclesAreRefused)
{
    const std::map<ILightWidget*, std::string> names {{&child, "c"}};
    child.AddChild(&child, false, nullptr);
    child.AddChild(&parent, false, nullptr);
    child.AddChild(&root, false, nullptr);
    parent.SetParent(&child, false, nullptr);
    EXPECT_EQ(&root, parent.GetParent());
    EXPECT_EQ(&parent, child.GetParent());
    EXPECT_EQ("c", Order(parent, names));
    std::unique_ptr<Containers::I2WaysIterator<ILightWidget>> pChildren(child.GetChildren());
    pChildren->Begin();
    EXPECT_TRUE(pChildren->IsEnd());
}

TEST_F(LightWidgetTest, DeletedSubtreesAreReportedBeforeTheyGo)
{
    // Owned children deleted by RemoveAllChildren are reported first.
    auto* pBox = new CTestLightWidget(C2DSize(20, 20));
    auto* pInner = new CTestLightWidget(C2DSize(5, 5));
    pBox->AddChild(pInner, true, nullptr);
    parent.AddChild(pBox, true, nullptr);
    // The address is taken as the interface type before the deletion. Afterwards it is only
    // compared with the reported ones, not followed.
    ILightWidget* const pInnerWidget = pInner;
    pInner->SetFocus(true);
    manager.capture = pInner;
    // Without focus really being held, the null check after the deletion would prove nothing.
    ASSERT_EQ(pInner, manager.focus);
    // Cleared so that an entry found later must come from the deletion below.
    manager.removed.clear();
    // The focused widget is a grandchild, so the report has to cover the whole deleted subtree and
    // not just the direct child.
    parent.RemoveAllChildren();
    EXPECT_EQ(nullptr, manager.focus);
    EXPECT_EQ(nullptr, manager.capture);
    EXPECT_NE(std::find(manager.removed.begin(), manager.removed.end(), pInnerWidget), manager.removed.end());
    EXPECT_EQ(nullptr, child.GetParent()) << "a surviving child's parent is cleared";
}

TEST_F(LightWidgetTest, AnUnownedChildOutlivingItsParentIsNotShown)
{
    // The survivor keeps no parent for IsShown and GetHostWidget to climb.
    CTestLightWidget survivor;
    {
        // The inner scope ends the box's life while the survivor is still its child, so the box's
        // destructor has to clear the survivor's parent.
        CTestLightWidget box;
        parent.AddChild(&box, false, nullptr);
        box.AddChild(&survivor, false, nullptr);
        EXPECT_TRUE(survivor.IsShown());
        parent.RemoveChild(&box);
    }
    EXPECT_FALSE(survivor.IsShown());
    EXPECT_EQ(nullptr, survivor.GetParent());
    EXPECT_EQ(nullptr, survivor.GetHostWidget());
    // There is nothing to expect here; the call only has to return without following a parent that
    // is gone.
    survivor.Invalidate(C2DRectangle(0, 0, 5, 5));
}

// Each level adds its position and clips. Inside: (1, 2) + (5, 5) + (10, 10) gives (16, 17).
// Clipped: (40, 40) becomes (45, 45) in the 50 x 50 parent, which leaves 5 x 5, then (55, 55) in
// the root. Rectangles with no positive area stop before even the widget's own listeners.
TEST_F(LightWidgetTest, InvalidationClimbsToTheHost)
{
    CRedrawNotes own;
    child.GetRedrawEvent().AddListener(&own);
    const struct
    {
        const char* name;
        C2DRectangle rectangle;
        std::vector<C2DRectangle> host;
        size_t own;
    } cases[] = {
        {"zero width", C2DRectangle(0, 0, 0, 5), {}, 0},
        {"zero height", C2DRectangle(0, 0, 5, 0), {}, 0},
        {"negative", C2DRectangle(0, 0, -5, 5), {}, 0},
        {"inside", C2DRectangle(1, 2, 3, 4), {C2DRectangle(16, 17, 3, 4)}, 1},
        {"clipped to the parent", C2DRectangle(40, 40, 20, 20), {C2DRectangle(55, 55, 5, 5)}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        host.invalidated.clear();
        own.rectangles.clear();
        child.Invalidate(c.rectangle);
        EXPECT_EQ(c.host, host.invalidated);
        EXPECT_EQ(c.own, own.rectangles.size());
    }
    // The root's position is not added, as its coordinates are passed to the host as they are: (1,
    // 1) stays (1, 1) and does not become (8, 8).
    root.SetPosition(C2DPoint(7, 7));
    host.invalidated.clear();
    root.Invalidate(C2DRectangle(1, 1, 2, 2));
    EXPECT_EQ(std::vector<C2DRectangle>({C2DRectangle(1, 1, 2, 2)}), host.invalidated) << "unchanged from a root";
    root.SetPosition(C2DPoint());

    child.SetVisible(false);
    // Hiding may raise invalidations of its own, so both records are emptied and only the explicit
    // call counts.
    host.invalidated.clear();
    own.rectangles.clear();
    child.Invalidate(C2DRectangle(1, 1, 2, 2));
    EXPECT_TRUE(host.invalidated.empty()) << "a hidden widget stops before its parent";
    EXPECT_EQ(1u, own.rectangles.size()) << "its own listeners still hear it";
    child.SetVisible(true);
    Core::TIArgCommand<const C2DRectangle&>* pOwn = &own;
    // The listener is a local object, so it leaves the event before it goes out of scope.
    child.GetRedrawEvent().RemoveListener(pOwn, false);
}

// The move reports the old place (15, 15) and the new one, 10 + 20 = (30, 30). After the resize
// the child reaches from 20 to 60 in a parent 50 high, so only 30 of its 40 points remain in the
// new area.
TEST_F(LightWidgetTest, MovingAndResizingInvalidateOldAndNewAreas)
{
    child.SetPosition(C2DPoint(20, 20));
    EXPECT_EQ(std::vector<C2DRectangle>({C2DRectangle(15, 15, 10, 10), C2DRectangle(30, 30, 10, 10)}),
              host.invalidated);
    host.invalidated.clear();
    TestSupport::CFunctionCommand sizeEvents;
    child.GetSizeEvent().AddListener(&sizeEvents);
    child.SetSize(C2DSize(4, 40));
    EXPECT_EQ(std::vector<C2DRectangle>({C2DRectangle(30, 30, 10, 10), C2DRectangle(30, 30, 4, 30)}),
              host.invalidated);
    EXPECT_EQ(1, sizeEvents.GetRuns());
    Core::ICommand* pCommand = &sizeEvents;
    child.GetSizeEvent().RemoveListener(pCommand, false);
}

TEST_F(LightWidgetTest, RegistrationsFollowTheManagerExactly)
{
    CFormatsDropTarget target({"text", "url"});
    CDragDropSourceBase source;
    CTestLightWidget other(C2DSize(10, 10));
    parent.AddChild(&other, false, nullptr);
    child.AddDropTarget(&target);
    other.AddDropTarget(&target);
    child.AddDragSource(&source);
    // One target added to two widgets counts twice for each format. Comparing whole maps also
    // catches an entry left behind with a count of 0.
    EXPECT_EQ((std::map<std::string, int> {{"text", 2}, {"url", 2}}), manager.formats);
    EXPECT_EQ(1, manager.dragSources);

    // A move between two parents of one tree registers nothing again.
    child.SetParent(&root, false, nullptr);
    other.BringToFront();
    EXPECT_EQ((std::map<std::string, int> {{"text", 2}, {"url", 2}}), manager.formats);
    EXPECT_EQ(1, manager.dragSources);

    // To another manager and back: the subtree's registrations move once.
    CHostWidget otherHost;
    CCountingManager otherManager;
    CTestLightWidget otherRoot(C2DSize(100, 100));
    otherRoot.SetHost(&otherHost, &otherManager);
    // The child now hangs below the root, so the parent takes only the other widget with it: one
    // registration of each format moves and one stays.
    parent.SetParent(&otherRoot, false, nullptr);
    EXPECT_EQ((std::map<std::string, int> {{"text", 1}, {"url", 1}}), manager.formats);
    EXPECT_EQ((std::map<std::string, int> {{"text", 1}, {"url", 1}}), otherManager.formats);
    // The parent returns before the local root, manager and host are destroyed.
    parent.SetParent(&root, false, nullptr);
    EXPECT_EQ((std::map<std::string, int> {{"text", 2}, {"url", 2}}), manager.formats);
    // An empty map, rather than zero counts, is required once the last registration has gone.
    EXPECT_TRUE(otherManager.formats.empty());

    // The source and target are locals, so they are withdrawn from the widgets before the test
    // ends.
    child.RemoveDragSource(&source);
    child.RemoveDropTarget(&target);
    other.RemoveDropTarget(&target);
    EXPECT_TRUE(manager.formats.empty());
    EXPECT_EQ(0, manager.dragSources);
    parent.RemoveChild(&other);
    // Restores the fixture's tree, with the child below the parent again.
    child.SetParent(&parent, false, nullptr);
}

TEST_F(LightWidgetTest, TheRecursiveHitTestAsksChildrenInTheirCoordinates)
{
    // With the parent's own graphics set to miss, a hit can only come from the child.
    parent.graphics.hits = false;
    child.graphics.hits = false;
    // This hole lies away from the points asked, so the first miss is due to the hits flag alone.
    child.graphics.hole = C2DPoint(-1, -1);
    EXPECT_FALSE(parent.GetRecursiveGraphics().HitTest(C2DPoint(6, 6)));
    child.graphics.hits = true;
    child.graphics.hole = C2DPoint(1, 1);
    EXPECT_FALSE(parent.GetRecursiveGraphics().HitTest(C2DPoint(6, 6))) << "the child's (1, 1)";
    // The child at (5, 5) is asked about (2, 1), just beside its hole, and so it hits.
    EXPECT_TRUE(parent.GetRecursiveGraphics().HitTest(C2DPoint(7, 6)));
}

// The far edges are outside: in the 10 x 10 child, 9 is the last point inside and 10 the first
// beyond.
TEST_F(LightWidgetTest, HitTestStaysInsideTheSize)
{
    const struct
    {
        C2DPoint point;
        bool inside;
    } cases[] = {{C2DPoint(0, 0), true}, {C2DPoint(9, 9), true}, {C2DPoint(10, 0), false}, {C2DPoint(0, 10), false},
                 {C2DPoint(-1, 0), false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point.GetX() << "," << c.point.GetY());
        EXPECT_EQ(c.inside, child.HitTest(c.point));
    }
}

TEST_F(LightWidgetTest, PositionsFarOffScreenStayHarmless)
{
    // Five short of the largest int, so adding the child's size of 10 or the parent's offset of 10
    // would overflow.
    const int far = std::numeric_limits<int>::max() - 5;
    child.SetPosition(C2DPoint(far, far));
    EXPECT_TRUE(host.invalidated.size() == 1u) << "only the old area";
    host.invalidated.clear();
    child.Move(C2DPoint(100, 100));
    // The move adds 100 to each coordinate, and the sum stops at the largest int instead of
    // wrapping to a negative position.
    EXPECT_EQ(C2DPoint(std::numeric_limits<int>::max(), std::numeric_limits<int>::max()), child.GetPosition());
    child.Invalidate(C2DRectangle(0, 0, 10, 10));
    EXPECT_TRUE(host.invalidated.empty());
    // Adding the parent's 10 must stop at the same limit.
    EXPECT_EQ(C2DPoint(std::numeric_limits<int>::max(), std::numeric_limits<int>::max()), child.GetAbsolutePosition());
    // In the child's coordinates the point asked below is far + far, about twice the largest int.
    // Plain signed arithmetic would overflow there, which C++ leaves undefined.
    child.SetPosition(C2DPoint(-far, -far));
    parent.graphics.hits = false;
    EXPECT_TRUE(parent.GetRecursiveGraphics().HitTest(C2DPoint(far, far))) << "asked without overflow";
}

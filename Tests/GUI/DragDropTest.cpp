// Drag-and-drop sources and targets, their operation rules, the lists and routing of a widget,
// and the conversions to and from Cocoa's drag operations.

#include <gtest/gtest.h>

#include "DragDropTestSupport.h"
#include "Vantry/GUI/CWidgetDragDrop.h"
#include "Vantry/GUI/DragDropDispatch.h"

#include <memory>

using namespace DragDropTest;
using Vantry::Core::C2DPoint;

namespace {

// A clipboard without content.
class CEmptyClipboard : public System::IClipboard
{
public:
    bool Clear() override { return true; }
    bool SetData(const void*, int, const char*) override { return false; }
    bool HasFormat(const char*) override { return false; }
    int GetChangeCount() override { return 0; }
    // With no buffer to read, CTestReceiver::LoadData still counts the call and returns its
    // configured answer, so drops can succeed in these tests without data.
    Core::IConstBuffer* GetData(const char*) override { return nullptr; }
    Containers::IConstValueIterator<const char*>* CreateFormatsIterator() override { return nullptr; }
};

// One receiver to register with the target, and the answer it gives when asked whether it can
// load.
struct ReceiverSpec
{
    // A bit mask: 1 is copy, 2 is move, 4 is link.
    int operations;
    bool canLoad;
};

struct OperationCase
{
    // Becomes the suffix of the test name, so it must be unique in the table and free of spaces
    // and punctuation.
    const char* name;
    int allowed;
    std::vector<ReceiverSpec> receivers;
    std::set<int> modifiers;
    int expected;
};

// The modifier kinds as CTestMouseEvent numbers them.
const int kAlt = 0;
const int kCtrl = 3;

// Empty because it only binds the parameter type that TEST_P and the table share.
class OperationRuleTest : public ::testing::TestWithParam<OperationCase>
{
};

TEST_P(OperationRuleTest, EnterOverAndPrepareChooseAlike)
{
    const OperationCase& c = GetParam();
    // The target is given raw pointers. The receivers are declared before it and so outlive it,
    // and growth of the vector moves the owning pointers but not the objects.
    std::vector<std::unique_ptr<CTestReceiver>> receivers;
    CDragDropTargetBase target;
    for (const ReceiverSpec& spec : c.receivers)
    {
        receivers.push_back(std::make_unique<CTestReceiver>(std::vector<std::string>{"a.b"}, spec.canLoad));
        target.AddDataReceiver(receivers.back().get(), spec.operations);
    }
    CEmptyClipboard clipboard;
    const CTestMouseEvent event(C2DPoint(1, 1), c.modifiers);
    // The three calls run on one target in the order of a real drag, so the later ones also show
    // that the earlier ones left nothing behind that changes the choice.
    EXPECT_EQ(target.OnDragEnter(clipboard, event, c.allowed), c.expected);
    EXPECT_EQ(target.OnDragOver(clipboard, event, c.allowed), c.expected);
    EXPECT_EQ(target.OnPrepareDrop(clipboard, event, c.allowed), c.expected);
    EXPECT_EQ(target.GetOperation(), c.expected);
    EXPECT_EQ(target.IsActive(), c.expected != 0);
    // Up to this point receivers are merely asked whether they could load; loading belongs to
    // OnDrop.
    for (const auto& receiver : receivers)
        EXPECT_EQ(receiver->loadCalls, 0);
}

// The rows follow one rule: the masks of the receivers that can load are ORed and then ANDed with
// the allowed operations. From the result Alt picks copy, else Ctrl picks link, else the order is
// move, copy, link. In ReceiversOperationsAreOred, 1 and 4 give 5, 5 & 7 stays 5, and Ctrl picks
// 4. In AltWithoutCopyMoves, 7 & 6 is 6, which has no copy bit, so Alt has no effect and move (2)
// wins.
INSTANTIATE_TEST_SUITE_P(
    Table, OperationRuleTest,
    ::testing::Values(OperationCase{"CopyWithAlt", 3, {{3, true}}, {kAlt}, 1},
                      OperationCase{"LinkWithCtrl", 7, {{7, true}}, {kCtrl}, 4},
                      OperationCase{"AltBeforeCtrl", 7, {{7, true}}, {kAlt, kCtrl}, 1},
                      OperationCase{"MoveByDefault", 3, {{3, true}}, {}, 2},
                      OperationCase{"AltWithoutCopyMoves", 6, {{7, true}}, {kAlt}, 2},
                      OperationCase{"CopyAsFallback", 5, {{5, true}}, {}, 1},
                      OperationCase{"LinkAsLastFallback", 4, {{7, true}}, {}, 4},
                      OperationCase{"NothingAllowed", 0, {{7, true}}, {}, 0},
                      OperationCase{"CopyOnlyReceiverNeverMoves", 7, {{1, true}}, {}, 1},
                      OperationCase{"ReceiversOperationsAreOred", 7, {{1, true}, {4, true}}, {kCtrl}, 4},
                      OperationCase{"RefusingReceiverDoesNotCount", 7, {{2, false}, {1, true}}, {}, 1},
                      OperationCase{"NoReceiverCanLoad", 7, {{7, false}}, {}, 0},
                      OperationCase{"NoReceivers", 7, {}, {}, 0},
                      OperationCase{"ReceiverOutsideAllowed", 2, {{1, true}}, {}, 0}),
    [](const ::testing::TestParamInfo<OperationCase>& param) { return std::string(param.param.name); });

TEST(DragDropTargetTest, LeavingClearsTheOperationAndTheActiveFlagWithTheirEvents)
{
    CTestReceiver receiver({"a.b"});
    CDragDropTargetBase target;
    target.AddDataReceiver(&receiver, 3);
    std::vector<std::string> log;
    CNamedCommand onActive("active", &log), onOperation("operation", &log);
    target.GetActiveEvent().AddListener(&onActive);
    target.GetOperationEvent().AddListener(&onOperation);
    CEmptyClipboard clipboard;
    const CTestMouseEvent event;
    EXPECT_EQ(target.OnDragEnter(clipboard, event, 3), DragDropOperationMove);
    EXPECT_EQ(target.OnDragOver(clipboard, event, 3), DragDropOperationMove);
    // One pair of events for two calls: OnDragOver chose Move again, so nothing changed and
    // nothing was announced. Join also empties the log, so the next check sees just the events of
    // leaving.
    EXPECT_EQ(Join(log), "operation, active");
    target.OnDragLeave();
    EXPECT_EQ(Join(log), "operation, active");
    EXPECT_FALSE(target.IsActive());
    EXPECT_EQ(target.GetOperation(), DragDropOperationNone);
}

// Unlike hovering, a drop takes its answer from the offered operations alone. The receiver that
// loads is registered for copy, yet the offer 3 (copy and move) without modifiers yields move.
TEST(DragDropTargetTest, DropChoosesFromTheOfferedOperationsWhenAReceiverLoaded)
{
    CTestReceiver copyOnly({"a.b"});
    CTestReceiver refusing({"a.b"}, false);
    CDragDropTargetBase target;
    target.AddDataReceiver(&copyOnly, DragDropOperationCopy);
    target.AddDataReceiver(&refusing, 7);
    CEmptyClipboard clipboard;
    EXPECT_EQ(target.OnDrop(clipboard, CTestMouseEvent(), 3), DragDropOperationMove);
    EXPECT_EQ(copyOnly.loadCalls, 1);
    // A receiver that says it cannot load is not asked to load.
    EXPECT_EQ(refusing.loadCalls, 0);
    // The drop was not preceded by OnDragEnter; the state must be clear afterwards all the same.
    EXPECT_FALSE(target.IsActive());
    EXPECT_EQ(target.GetOperation(), DragDropOperationNone);
}

TEST(DragDropTargetTest, DropAnswersNoneWhenNothingWasLoaded)
{
    // Says it can load, but its LoadData returns false. Hovering therefore promises a move, and
    // the failure shows only at the drop, which must still end the active state.
    CTestReceiver failing({"a.b"}, true, false);
    CDragDropTargetBase target;
    target.AddDataReceiver(&failing, 7);
    CEmptyClipboard clipboard;
    const CTestMouseEvent event;
    ASSERT_EQ(target.OnDragEnter(clipboard, event, 7), DragDropOperationMove);
    EXPECT_EQ(target.OnDrop(clipboard, event, 7), DragDropOperationNone);
    EXPECT_EQ(failing.loadCalls, 1);
    EXPECT_FALSE(target.IsActive());
}

TEST(DragDropTargetTest, ReceiversSharingAFormatListItOnce)
{
    CTestReceiver first({"public.utf8-plain-text", "b.format"});
    CTestReceiver second({"a.format", "b.format"});
    CDragDropTargetBase target;
    EXPECT_TRUE(target.AddDataReceiver(&first, 1));
    EXPECT_TRUE(target.AddDataReceiver(&second, 2));
    // A null receiver is refused and leaves the list of formats as it was.
    EXPECT_FALSE(target.AddDataReceiver(nullptr, 2));
    // The formats come out sorted, not in the order they were added, and b.format appears once
    // although both receivers name it.
    EXPECT_EQ(Texts(target.BuildSupportedTypesIterator()),
              (std::vector<std::string>{"a.format", "b.format", "public.utf8-plain-text"}));
}

TEST(DragDropSourceTest, BeginAndEndOfAMoveRunTheMoveCommandsInOrder)
{
    std::vector<std::string> log;
    CNamedCommand first("first", &log), second("second", &log), onActive("active", &log), onOperation("op", &log);
    CDragDropSourceBase source;
    source.AddMoveCommand(&first);
    source.AddMoveCommand(&second);
    source.GetActiveEvent().AddListener(&onActive);
    source.GetOperationEvent().AddListener(&onOperation);
    // No allowed operations were set, so this is also the default: copy and move, but not link.
    EXPECT_EQ(source.BeginDrag(CTestMouseEvent()), DragDropOperationCopy | DragDropOperationMove);
    EXPECT_TRUE(source.IsActive());
    source.EndDrag(DragDropOperationMove);
    // The first "active, op" comes from BeginDrag. EndDrag runs the commands in the order they
    // were added and resets the source afterwards, which gives the second pair. A source announces
    // active before operation, the reverse of a target.
    EXPECT_EQ(Join(log), "active, op, first, second, active, op");
    EXPECT_FALSE(source.IsActive());
    EXPECT_EQ(source.GetOperation(), DragDropOperationNone);
}

// The operations a source allows, the operation the drag ended with, and whether the move commands
// should have run.
struct EndCase
{
    int allowed;
    DragDropOperation ended;
    bool movesRun;
};

TEST(DragDropSourceTest, MoveCommandsRunOnlyAfterAnAllowedMove)
{
    // The second row ends with a move although only copy (1) was allowed, so the commands must not
    // run. The last two rows allow a move but end with something else.
    for (const EndCase& c : {EndCase{3, DragDropOperationMove, true}, EndCase{1, DragDropOperationMove, false},
                             EndCase{3, DragDropOperationCopy, false}, EndCase{7, DragDropOperationNone, false}})
    {
        std::vector<std::string> log;
        CNamedCommand move("move", &log);
        // A new source for each row, so commands and allowed operations do not carry over.
        CDragDropSourceBase source;
        source.SetAllowedOperations(c.allowed);
        source.AddMoveCommand(&move);
        EXPECT_EQ(source.BeginDrag(CTestMouseEvent()), c.allowed);
        source.EndDrag(c.ended);
        EXPECT_EQ(!log.empty(), c.movesRun) << c.allowed << " " << c.ended;
        EXPECT_FALSE(source.IsActive());
        EXPECT_EQ(source.GetOperation(), DragDropOperationNone);
    }
}

TEST(DragDropSourceTest, TheFirstProviderOfAFormatKeepsIt)
{
    CTestProvider first({{"b.format", "1"}, {"a.format", "1"}});
    CTestProvider second({{"b.format", "2"}, {"c.format", "2"}});
    CTestProvider nothing({});
    // The provider now answers null instead of an empty iterator; the source must refuse it
    // without reading formats.
    nothing.noFormats = true;
    CDragDropSourceBase source;
    EXPECT_TRUE(source.AddDataProvider(&first));
    EXPECT_TRUE(source.AddDataProvider(&second));
    EXPECT_FALSE(source.AddDataProvider(&first));
    EXPECT_FALSE(source.AddDataProvider(&nothing));
    // b.format is offered by both providers but listed once, and the list is sorted.
    EXPECT_EQ(Texts(source.GetFormats()), (std::vector<std::string>{"a.format", "b.format", "c.format"}));
    EXPECT_TRUE(source.HasFormat("c.format"));
    EXPECT_FALSE(source.HasFormat("d.format"));
    EXPECT_FALSE(source.HasFormat(nullptr));
    CEmptyClipboard clipboard;
    // The result is not checked because this clipboard refuses data. CTestProvider notes a request
    // before it writes, so the log still shows which provider was asked.
    source.SaveDataForType(clipboard, "b.format");
    EXPECT_EQ(first.requests, std::vector<std::string>{"b.format"});
    EXPECT_TRUE(second.requests.empty());
    EXPECT_FALSE(source.SaveDataForType(clipboard, "d.format"));
}

TEST(DragDropSourceTest, HitTestFollowsTheEnabledState)
{
    CDragDropSourceBase source;
    // The base source has no bounds of its own: even a point with a negative coordinate hits while
    // the source is enabled.
    EXPECT_TRUE(source.HitTest(C2DPoint(-5, 7)));
    EXPECT_EQ(source.GetDragImageOffset(), C2DPoint(0, 0));
    EXPECT_EQ(source.GetDragImage(), nullptr);
    source.SetEnabled(false);
    EXPECT_FALSE(source.HitTest(C2DPoint(0, 0)));
}

TEST(DragDropListsTest, AddingAndRemoving)
{
    CDragDropSourceBase a, b;
    CDragDropLists lists;
    EXPECT_FALSE(lists.RemoveDragSource(&a));
    EXPECT_FALSE(lists.AddDragSource(nullptr));
    EXPECT_TRUE(lists.AddDragSource(&a));
    EXPECT_TRUE(lists.AddDragSource(&b));
    // Adding an entry twice is allowed and keeps both. The list then holds a, b, a, and removing a
    // takes out just the first one, which leaves b, a.
    EXPECT_TRUE(lists.AddDragSource(&a));
    EXPECT_TRUE(lists.RemoveDragSource(&a));
    EXPECT_EQ(lists.GetSources(), (std::vector<IDragDropSource*>{&b, &a}));
    EXPECT_FALSE(lists.RemoveDropTarget(nullptr));
}

TEST(DragDropListsTest, TheNewestAcceptingEntryWins)
{
    CDragDropSourceBase olderSource, newerSource;
    CDragDropTargetBase olderTarget, newerTarget;
    CDragDropLists lists;
    // Empty lists give null rather than an error.
    EXPECT_EQ(FindAcceptingDragSource(lists, C2DPoint(0, 0)), nullptr);
    EXPECT_EQ(FindDropTargetAt(lists, C2DPoint(0, 0)), nullptr);
    lists.AddDragSource(&olderSource);
    lists.AddDragSource(&newerSource);
    lists.AddDropTarget(&olderTarget);
    lists.AddDropTarget(&newerTarget);
    EXPECT_EQ(FindAcceptingDragSource(lists, C2DPoint(0, 0)), &newerSource);
    EXPECT_EQ(FindDropTargetAt(lists, C2DPoint(0, 0)), &newerTarget);
    // Disabled entries stay in the lists but are passed over, so the search falls back to the
    // older ones and finally to null.
    newerSource.SetEnabled(false);
    newerTarget.SetEnabled(false);
    EXPECT_EQ(FindAcceptingDragSource(lists, C2DPoint(0, 0)), &olderSource);
    EXPECT_EQ(FindDropTargetAt(lists, C2DPoint(0, 0)), &olderTarget);
    olderSource.SetEnabled(false);
    olderTarget.SetEnabled(false);
    EXPECT_EQ(FindAcceptingDragSource(lists, C2DPoint(0, 0)), nullptr);
    EXPECT_EQ(FindDropTargetAt(lists, C2DPoint(0, 0)), nullptr);
}

// Two logging targets share one receiver and one log, so a test can read the calls to both targets
// in the order they happened. The target under the pointer is kept in current, which the routing
// functions take as their first argument.
class DragRoutingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        first.AddDataReceiver(&receiver, 7);
        second.AddDataReceiver(&receiver, 7);
    }
    // Declared before the targets because they are given its address.
    std::vector<std::string> log;
    CTestReceiver receiver{{"a.b"}};
    CLoggingTarget first{"first", &log};
    CLoggingTarget second{"second", &log};
    CCurrentDropTarget current;
    CEmptyClipboard clipboard;
    CTestMouseEvent event;
};

TEST_F(DragRoutingTest, SwitchingTargetsLeavesTheOldOneBeforeEnteringTheNew)
{
    EXPECT_EQ(DragEnter(current, &first, clipboard, event, 3), DragDropOperationMove);
    // The same target is still current, so this is an over and not a second enter. Only copy is
    // offered now, so the operation changes from move to copy.
    EXPECT_EQ(DragOver(current, &first, clipboard, event, 1), DragDropOperationCopy);
    // The pointer reached another target without a DragEnter call. The routing leaves the first
    // target and enters the second, and the answer comes from that enter; the log has no "second
    // over".
    EXPECT_EQ(DragOver(current, &second, clipboard, event, 3), DragDropOperationMove);
    EXPECT_EQ(GetCurrentTarget(current), &second);
    // No target under the pointer counts as leaving the current one.
    EXPECT_EQ(DragOver(current, nullptr, clipboard, event, 3), DragDropOperationNone);
    EXPECT_EQ(GetCurrentTarget(current), nullptr);
    EXPECT_EQ(DragEnter(current, &first, clipboard, event, 3), DragDropOperationMove);
    DragLeave(current);
    // With no current target this must do nothing: the log ends with a single "first leave".
    DragLeave(current);
    EXPECT_EQ(Join(log), "first enter 2, first over 1, first leave, second enter 2, second leave, first enter 2, "
                         "first leave");
    EXPECT_EQ(DragEnter(current, nullptr, clipboard, event, 3), DragDropOperationNone);
}

TEST_F(DragRoutingTest, ARefusedPreparationForgetsTheTarget)
{
    DragEnter(current, &first, clipboard, event, 3);
    // Preparing on another target first switches to it, so the log shows a leave and an enter
    // before the prepare. With nothing allowed the answer is none and the target is dropped,
    // without a leave call to it.
    EXPECT_EQ(PrepareDrop(current, &second, clipboard, event, 0), DragDropOperationNone);
    EXPECT_EQ(GetCurrentTarget(current), nullptr);
    // No target is current and none is given, so the drop answers none and adds nothing to the
    // log.
    EXPECT_EQ(Drop(current, nullptr, clipboard, event, 3), DragDropOperationNone);
    EXPECT_EQ(Join(log), "first enter 2, first leave, second enter 0, second prepare 0");
}

TEST_F(DragRoutingTest, ADropGoesToTheCurrentTargetAndForgetsIt)
{
    DragEnter(current, &first, clipboard, event, 3);
    EXPECT_EQ(PrepareDrop(current, &first, clipboard, event, 3), DragDropOperationMove);
    EXPECT_EQ(GetCurrentTarget(current), &first);
    EXPECT_EQ(Drop(current, &first, clipboard, event, 3), DragDropOperationMove);
    EXPECT_EQ(GetCurrentTarget(current), nullptr);
    EXPECT_EQ(receiver.loadCalls, 1);
    // No "first leave" follows the drop: the target resets itself in OnDrop, and the routing just
    // forgets it.
    EXPECT_EQ(Join(log), "first enter 2, first prepare 2, first drop 2");
}

TEST(DragOperationConversionTest, SourceMasksToAllowedOperations)
{
    // Several Cocoa bits can mean the same operation: Delete counts as a move, and Generic alone
    // stands for all three, 1 | 2 | 4 = 7. Private adds nothing.
    const std::pair<NSDragOperation, int> cases[] = {
        {NSDragOperationNone, 0},
        {NSDragOperationCopy, 1},
        {NSDragOperationLink, 4},
        {NSDragOperationMove, 2},
        {NSDragOperationDelete, 2},
        {NSDragOperationGeneric, 7},
        {NSDragOperationPrivate, 0},
        {NSDragOperationCopy | NSDragOperationMove, 3},
        {NSDragOperationEvery, 7},
    };
    for (const auto& [mask, allowed] : cases)
        EXPECT_EQ(DragOperationsFromMask(mask), allowed) << mask;
}

TEST(DragOperationConversionTest, AllowedOperationsToMasks)
{
    // Move also brings Delete, while Generic is added only when all three operations are allowed.
    // Converting back gives the starting value: 3 becomes Copy, Move and Delete, which read as 1 |
    // 2 | 2 = 3.
    const std::pair<int, NSDragOperation> cases[] = {
        {0, NSDragOperationNone},
        {1, NSDragOperationCopy},
        {4, NSDragOperationLink},
        {2, NSDragOperationMove | NSDragOperationDelete},
        {3, NSDragOperationCopy | NSDragOperationMove | NSDragOperationDelete},
        {7, NSDragOperationCopy | NSDragOperationLink | NSDragOperationMove | NSDragOperationDelete |
                NSDragOperationGeneric},
    };
    for (const auto& [allowed, mask] : cases)
        EXPECT_EQ(MaskFromDragOperations(allowed), mask) << allowed;
}

TEST(DragOperationConversionTest, TargetAnswersAndEndingOperations)
{
    // A target's answer must be exactly one known operation. Combinations such as 3 or 5, the
    // unknown bit 8 and negative values become none.
    const std::pair<int, NSDragOperation> answers[] = {
        {0, NSDragOperationNone}, {1, NSDragOperationCopy}, {2, NSDragOperationMove}, {4, NSDragOperationLink},
        {3, NSDragOperationNone}, {5, NSDragOperationNone}, {8, NSDragOperationNone}, {-1, NSDragOperationNone},
    };
    for (const auto& [answer, operation] : answers)
        EXPECT_EQ(DragOperationFromAnswer(answer), operation) << answer;
    // Here Generic means none, although in a source mask it allows everything. Delete still counts
    // as a move, so ending a drag with it can run the source's move commands.
    const std::pair<NSDragOperation, DragDropOperation> ended[] = {
        {NSDragOperationNone, DragDropOperationNone},    {NSDragOperationCopy, DragDropOperationCopy},
        {NSDragOperationLink, DragDropOperationLink},    {NSDragOperationMove, DragDropOperationMove},
        {NSDragOperationDelete, DragDropOperationMove},  {NSDragOperationGeneric, DragDropOperationNone},
        {NSDragOperationPrivate, DragDropOperationNone},
    };
    for (const auto& [operation, result] : ended)
        EXPECT_EQ(DragOperationFromEnded(operation), result) << operation;
}

} // namespace

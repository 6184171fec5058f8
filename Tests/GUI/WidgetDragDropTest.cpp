// Drag and drop through native widgets: the drag start, the drag image, a whole session
// between views of one window, the registered types, drags from outside, and sessions that
// outlive the widget, its source or its target.

#include "DragDropTestSupport.h"
#include "WidgetTestSupport.h"

#include <CoreGraphics/CGImage.h>

#include "Vantry/GUI/Conversions.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/System/CClipboard.h"
#include "Vantry/System/ClipboardText.h"

using namespace DragDropTest;
using namespace WidgetTest;
using Vantry::Core::C2DPoint;
using Vantry::Core::C2DSize;

namespace {

// Runs drags from the mouse press to the drop and checks what source, targets, receivers and
// provider recorded. The fixture puts three widgets in one window, with a drag source on the first
// and a drop target on each of the others. StartDrag opens a session from the first widget, MoveTo
// carries it over the window, and a drop or an end outside finishes it. The targets write to one
// shared log and the provider notes its requests, so the order of calls can be compared as text.
// TearDown ends a running session before it takes the widgets apart.
const char* const kText = "public.utf8-plain-text";
const char* const kLegacy = "Morlin Private Format";

std::string PasteboardType(const char* format)
{
    CFStringRef type = System::ClipboardFormatToPasteboardType(format);
    Core::CCharString converted;
    System::CFStringToCharString(type, converted);
    // The conversion hands over a reference of its own, released once the characters have been
    // copied.
    CFRelease(type);
    return converted.GetString();
}

std::vector<std::string> RegisteredTypes(NSView* view)
{
    std::vector<std::string> types;
    id array = Msg<id>(view, "registeredDraggedTypes");
    for (NSUInteger i = 0, n = Msg<NSUInteger>(array, "count"); i < n; ++i)
    {
        Core::CCharString text;
        // NSString and CFStringRef are toll-free bridged, so the array's elements can be read as
        // Core Foundation strings.
        System::CFStringToCharString(reinterpret_cast<CFStringRef>(Msg<id>(array, "objectAtIndex:", i)), text);
        types.push_back(text.GetString());
    }
    return types;
}

// Asking by name gives the same shared pasteboard each time, which is why the fixture resets the
// pasteboards before and after each test.
NSPasteboard* DragPasteboard()
{
    return static_cast<NSPasteboard*>(
        ObjcTest::Msg<id>(reinterpret_cast<id>(objc_getClass("NSPasteboard")), "pasteboardWithName:",
                          reinterpret_cast<id>(NSDragPboard)));
}

// A source with a custom picture offset.
class COffsetSource : public CDragDropSourceBase
{
public:
    C2DPoint offset{0, 0};
    Core::C2DPoint GetDragImageOffset() const override { return offset; }
};

// Three widgets side by side in the 200 x 100 window: the source's, then two targets'.
class WidgetDragDropTest : public WidgetWindowTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, since the widgets below are created inside its content view.
        WidgetWindowTest::SetUp();
        NSDraggingTestReset();
        NSPasteboardTestResetAll();
        // The widgets cover x 0 to 60, 70 to 130 and 140 to 200. The gaps between them belong to
        // no widget, and one test drags into the gap at 65.
        for (auto [widget, x] : {std::pair{&sourceWidget, 0}, std::pair{&leftWidget, 70}, std::pair{&rightWidget, 140}})
        {
            *widget = std::make_unique<CTestWidget>();
            (*widget)->SetPosition(C2DPoint(x, 0));
            (*widget)->SetSize(C2DSize(60, 100));
            ASSERT_TRUE((*widget)->CreateNativeNSView(static_cast<NSView*>(content)));
        }
        source = std::make_unique<COffsetSource>();
        source->AddDataProvider(&provider);
        ASSERT_TRUE(sourceWidget->AddDragSource(source.get()));
        for (auto* pReceiver : {&leftReceiver, &rightReceiver, &rightLegacyReceiver})
            pReceiver->checksClipboard = true;
        // The mask 7 contains both copy (1) and move (2), the numbers that appear in the log, so
        // the modifier keys decide which of them the target answers.
        leftTarget->AddDataReceiver(&leftReceiver, 7);
        rightTarget->AddDataReceiver(&rightReceiver, 7);
        // With a receiver for each format the right target loads both from a single drop, while
        // the left one takes only text.
        rightTarget->AddDataReceiver(&rightLegacyReceiver, 7);
        ASSERT_TRUE(leftWidget->AddDropTarget(leftTarget.get()));
        ASSERT_TRUE(rightWidget->AddDropTarget(rightTarget.get()));
    }
    void TearDown() override
    {
        // A session that a test left running ends here, while widgets, source and targets are
        // still in place.
        NSDraggingTestReset();
        // Some tests destroy a widget, a source or a target themselves, so each pointer is checked
        // before use.
        if (leftWidget && leftTarget)
            leftWidget->RemoveDropTarget(leftTarget.get());
        if (rightWidget && rightTarget)
            rightWidget->RemoveDropTarget(rightTarget.get());
        if (sourceWidget && source)
            sourceWidget->RemoveDragSource(source.get());
        sourceWidget.reset();
        leftWidget.reset();
        rightWidget.reset();
        NSPasteboardTestResetAll();
        WidgetWindowTest::TearDown();
    }
    bool Mouse(NSEventType type, double x, double y)
    {
        return NSEventTestInjectMouse(static_cast<NSWindow*>(window), type, CGPointMake(x, y), 1, 0);
    }
    // Presses in the source's widget and drags far enough.
    void StartDrag()
    {
        // The pointer moves 10 units, well past the distance at which a drag starts. A failing
        // ASSERT leaves only this helper, and the calling test carries on.
        ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDown, 30, 50));
        ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDragged, 40, 50));
        ASSERT_TRUE(NSDraggingTestSessionRunning());
    }
    NSDragOperation MoveTo(double x, double y, NSEventModifierFlags modifiers = 0)
    {
        return NSDraggingTestMoveTo(static_cast<NSWindow*>(window), CGPointMake(x, y), modifiers);
    }

    // Members are destroyed in reverse order, so the log, the provider and the receivers outlive
    // the source and targets that point to them, and the widgets go first.
    std::vector<std::string> log;
    CTestProvider provider{{{kText, "plain"}, {kLegacy, "legacy"}}};
    std::unique_ptr<COffsetSource> source;
    CTestReceiver leftReceiver{{kText}};
    CTestReceiver rightReceiver{{kText}};
    CTestReceiver rightLegacyReceiver{{kLegacy}};
    std::unique_ptr<CLoggingTarget> leftTarget = std::make_unique<CLoggingTarget>("left", &log);
    std::unique_ptr<CLoggingTarget> rightTarget = std::make_unique<CLoggingTarget>("right", &log);
    std::unique_ptr<CTestWidget> sourceWidget, leftWidget, rightWidget;
};

TEST_F(WidgetDragDropTest, ADragStartsOnlyMoreThanTwoUnitsFromThePress)
{
    struct Case
    {
        double dx, dy;
        bool starts;
    };
    // The distance counts per axis: (2, 2) is about 2.8 units away in a straight line and still
    // starts nothing, while 3 units along one axis are enough.
    for (const Case& c : {Case{2, 2, false}, Case{-2, -2, false}, Case{3, 0, true}, Case{0, -3, true}})
    {
        ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDown, 30, 50));
        ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDragged, 30 + c.dx, 50 + c.dy));
        EXPECT_EQ(NSDraggingTestSessionRunning(), c.starts) << c.dx << " " << c.dy;
        EXPECT_EQ(source->IsActive(), c.starts);
        // The press gives the widget the capture, and a starting drag takes it away again.
        EXPECT_EQ(sourceWidget->HasCapture(), !c.starts);
        // Ends the session of the cases that started one, so the next press begins without a drag.
        NSDraggingTestEndOutside();
        ASSERT_TRUE(Mouse(NSEventTypeLeftMouseUp, 30 + c.dx, 50 + c.dy));
    }
}

TEST_F(WidgetDragDropTest, AReleaseForgetsThePress)
{
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDown, 30, 50));
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseUp, 30, 50));
    // The pointer moves 10 units, enough to start a drag if the press were still remembered.
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDragged, 40, 50));
    EXPECT_FALSE(NSDraggingTestSessionRunning());
}

TEST_F(WidgetDragDropTest, TheDragImageIsPlacedAtTheSourcesOffsetWithItsOwnSize)
{
    Graphics::CColorDrawer picture(Graphics::RGBColor{200, 10, 10}, true);
    picture.SetSize(C2DSize(20, 10));
    source->SetDragImage(&picture);
    for (const C2DPoint& offset : {C2DPoint(0, 0), C2DPoint(5, 7)})
    {
        source->offset = offset;
        StartDrag();
        CGRect frame{};
        CGImageRef image = nullptr;
        ASSERT_EQ(NSDraggingTestItemCount(), 1u);
        ASSERT_TRUE(NSDraggingTestItemFrame(0, &frame, &image));
        // The offset is in the widget's coordinates and the item's frame in the view's, so the
        // expected rectangle goes through the framework's conversion first.
        const NSRect expected = Private::FrameworkRectToView(sourceWidget->GetNativeHandle(),
                                                             Core::C2DRectangle(offset, C2DSize(20, 10)));
        EXPECT_TRUE(CGRectEqualToRect(frame, expected)) << offset.GetX();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(CGImageGetWidth(image), 20u);
        EXPECT_EQ(CGImageGetHeight(image), 10u);
        NSDraggingTestEndOutside();
        // Releases the button so that the next offset starts from a new press.
        Mouse(NSEventTypeLeftMouseUp, 40, 50);
    }
}

TEST_F(WidgetDragDropTest, WithoutAPictureTheItemHasNoContents)
{
    StartDrag();
    CGImageRef image = nullptr;
    ASSERT_TRUE(NSDraggingTestItemFrame(0, nullptr, &image));
    EXPECT_EQ(image, nullptr);
}

TEST_F(WidgetDragDropTest, AWholeSessionBetweenTwoViews)
{
    for (const bool option : {false, true})
    {
        std::vector<std::string> moves;
        CNamedCommand firstMove("first move", &moves), secondMove("second move", &moves);
        // A source local to each round keeps the move commands, which are locals too, away from
        // the fixture's source.
        CDragDropSourceBase withMoves;
        withMoves.AddDataProvider(&provider);
        withMoves.AddMoveCommand(&firstMove);
        withMoves.AddMoveCommand(&secondMove);
        // The fixture's source leaves the widget first, so only the one with the move commands can
        // answer the drag.
        sourceWidget->RemoveDragSource(source.get());
        sourceWidget->AddDragSource(&withMoves);
        provider.requests.clear();
        rightReceiver.loaded.clear();
        rightLegacyReceiver.loaded.clear();

        StartDrag();
        NSPasteboard* pasteboard = DragPasteboard();
        ASSERT_EQ(NSPasteboardTestTypeCount(pasteboard), 2u);
        // The provider keeps its formats in a map, and a capital M sorts before a small p, so the
        // legacy type comes first.
        EXPECT_EQ(NSPasteboardTestTypeAt(pasteboard, 0), PasteboardType(kLegacy));
        EXPECT_EQ(NSPasteboardTestTypeAt(pasteboard, 1), PasteboardType(kText));
        // Starting the drag only announces the types; the provider is asked for data when a
        // receiver loads it.
        EXPECT_TRUE(provider.requests.empty());

        // The option key asks for a copy. Without it the same target answers move one unit further
        // on.
        EXPECT_EQ(MoveTo(100, 50, NSEventModifierFlagOption), NSDragOperationCopy);
        EXPECT_EQ(MoveTo(101, 50), NSDragOperationMove);
        EXPECT_EQ(MoveTo(170, 50), NSDragOperationMove);
        const NSEventModifierFlags held = option ? NSEventModifierFlags(NSEventModifierFlagOption) : 0;
        const NSDragOperation expected = option ? NSDragOperationCopy : NSDragOperationMove;
        // Only the modifiers of this last move differ between the two rounds, and they decide what
        // the drop does.
        EXPECT_EQ(MoveTo(171, 50, held), expected);
        EXPECT_EQ(NSDraggingTestDrop(), expected);
        const int operation = option ? 1 : 2;
        const std::string op = std::to_string(operation);
        // The target is entered with the operation of the move that reached it, and each further
        // move is logged as over. With option held the right target is entered with 2, then gets
        // over, prepare and drop with 1.
        EXPECT_EQ(Join(log), "left enter 1, left over 2, left leave, right enter 2, right over " + op + ", right prepare " +
                                 op + ", right drop " + op);
        EXPECT_EQ(rightReceiver.loaded, std::vector<std::string>{"plain"});
        EXPECT_EQ(rightLegacyReceiver.loaded, std::vector<std::string>{"legacy"});
        // Each type was asked for once, under its format name.
        EXPECT_EQ(provider.requests, (std::vector<std::string>{kText, kLegacy}));
        // The move commands run in the order they were added, and only if the drop was a move;
        // after a copy the source keeps its data.
        EXPECT_EQ(Join(moves), option ? "" : "first move, second move");
        EXPECT_FALSE(withMoves.IsActive());
        EXPECT_EQ(withMoves.GetOperation(), DragDropOperationNone);
        EXPECT_FALSE(rightTarget->IsActive());
        EXPECT_FALSE(NSDraggingTestSessionRunning());
        // This source ends with the round, so the widget must let go of it before the fixture's
        // source returns.
        sourceWidget->RemoveDragSource(&withMoves);
        sourceWidget->AddDragSource(source.get());
        Mouse(NSEventTypeLeftMouseUp, 40, 50);
    }
}

TEST_F(WidgetDragDropTest, ADragEndingOutsideRunsNoMoveCommand)
{
    std::vector<std::string> moves;
    CNamedCommand move("move", &moves);
    source->AddMoveCommand(&move);
    StartDrag();
    EXPECT_EQ(MoveTo(100, 50), NSDragOperationMove);
    NSDraggingTestEndOutside();
    EXPECT_EQ(Join(log), "left enter 2, left leave");
    // No target took the data, so a command that removes the original must not run.
    EXPECT_TRUE(moves.empty());
    EXPECT_FALSE(source->IsActive());
    EXPECT_EQ(source->GetOperation(), DragDropOperationNone);
}

TEST_F(WidgetDragDropTest, AProviderThatWritesNothingGivesNoData)
{
    provider.writes = false;
    StartDrag();
    EXPECT_EQ(MoveTo(170, 50), NSDragOperationMove);
    // The operation is agreed from the offered types, so the drop still reports a move although no
    // data arrives.
    EXPECT_EQ(NSDraggingTestDrop(), NSDragOperationMove);
    EXPECT_TRUE(rightReceiver.loaded.empty());
    // Both formats were asked for, so the missing data comes from the provider and not from a
    // request left out.
    EXPECT_EQ(provider.requests, (std::vector<std::string>{kText, kLegacy}));
}

TEST_F(WidgetDragDropTest, RemovingATargetLeavesTheOtherTargetsTypesRegistered)
{
    CTestReceiver other({"com.example.other", kText});
    CDragDropTargetBase second;
    second.AddDataReceiver(&other, 1);
    NSView* view = rightWidget->GetNativeHandle();
    // Both targets accept text, but its type may appear only once in the view's list: the older
    // target gives legacy and text, the newer one adds only its own type.
    ASSERT_TRUE(rightWidget->AddDropTarget(&second));
    // Each target's formats in text order.
    EXPECT_EQ(RegisteredTypes(view), (std::vector<std::string>{PasteboardType(kLegacy), PasteboardType(kText),
                                                               "com.example.other"}));
    EXPECT_TRUE(rightWidget->RemoveDropTarget(rightTarget.get()));
    // The text type stays because the remaining target still wants it. Dropping all types of the
    // removed target would cut that one off from text drags.
    EXPECT_EQ(RegisteredTypes(view), (std::vector<std::string>{"com.example.other", PasteboardType(kText)}));
    // A target that is no longer on the widget is reported with false.
    EXPECT_FALSE(rightWidget->RemoveDropTarget(rightTarget.get()));
    EXPECT_TRUE(rightWidget->RemoveDropTarget(&second));
    EXPECT_TRUE(RegisteredTypes(view).empty());
    // The target is off the widget already, and TearDown skips the empty pointer.
    rightTarget.reset();
}

TEST_F(WidgetDragDropTest, TargetsAddedBeforeTheViewIsMadeAreRegisteredWithIt)
{
    CTestWidget widget;
    CDragDropTargetBase target;
    CTestReceiver receiver({"com.example.early"});
    target.AddDataReceiver(&receiver, 1);
    ASSERT_TRUE(widget.AddDropTarget(&target));
    widget.SetSize(C2DSize(10, 10));
    ASSERT_TRUE(widget.CreateNativeNSView(static_cast<NSView*>(content)));
    EXPECT_EQ(RegisteredTypes(widget.GetNativeHandle()), std::vector<std::string>{"com.example.early"});
    // The target is declared after the widget and so destroyed before it, which means it has to be
    // taken off first.
    widget.RemoveDropTarget(&target);
}

TEST_F(WidgetDragDropTest, TheNewestTargetOfAWidgetTakesTheDrag)
{
    CLoggingTarget newer("newer", &log);
    // This target allows only copy, so a copy answer without any modifier shows that it was asked
    // and not the older one, which would answer move.
    newer.AddDataReceiver(&rightReceiver, 1);
    rightWidget->AddDropTarget(&newer);
    StartDrag();
    EXPECT_EQ(MoveTo(170, 50), NSDragOperationCopy);
    // Disabling the target in mid-drag makes the next move leave it and enter the older target of
    // the same widget.
    newer.SetEnabled(false);
    EXPECT_EQ(MoveTo(171, 50), NSDragOperationMove);
    EXPECT_EQ(Join(log), "newer enter 1, newer leave, right enter 2");
    NSDraggingTestEndOutside();
    rightWidget->RemoveDropTarget(&newer);
}

// The mends: a session outliving what it points to reaches none of it.
TEST_F(WidgetDragDropTest, ASessionOutlivingTheWidgetAndItsSourceReachesNeither)
{
    std::vector<std::string> moves;
    CNamedCommand move("move", &moves);
    auto pProvider = std::make_unique<CTestProvider>(std::map<std::string, std::string>{{kText, "plain"}});
    source->AddMoveCommand(&move);
    source->AddDataProvider(pProvider.get());
    StartDrag();
    // Widget, source and provider go one after another while the session runs, and none of them is
    // taken off first.
    sourceWidget.reset();
    source.reset();
    pProvider.reset();
    // The target would accept the type, but with the widget gone nothing offers an operation any
    // more, so the drop loads nothing.
    EXPECT_EQ(MoveTo(170, 50), NSDragOperationNone);
    EXPECT_EQ(NSDraggingTestDrop(), NSDragOperationNone);
    EXPECT_TRUE(rightReceiver.loaded.empty());
    EXPECT_TRUE(moves.empty());
    EXPECT_FALSE(NSDraggingTestSessionRunning());
}

TEST_F(WidgetDragDropTest, ARemovedSourceIsAskedForNothing)
{
    StartDrag();
    EXPECT_TRUE(sourceWidget->RemoveDragSource(source.get()));
    source.reset();
    // The source's widget still exists, so the operation is agreed as usual; only the data is
    // missing, because nobody is left to provide it.
    EXPECT_EQ(MoveTo(170, 50), NSDragOperationMove);
    EXPECT_EQ(NSDraggingTestDrop(), NSDragOperationMove);
    EXPECT_TRUE(rightReceiver.loaded.empty());
    EXPECT_TRUE(provider.requests.empty());
}

TEST_F(WidgetDragDropTest, ARemovedCurrentTargetIsNotLeft)
{
    StartDrag();
    EXPECT_EQ(MoveTo(170, 50), NSDragOperationMove);
    EXPECT_TRUE(rightWidget->RemoveDropTarget(rightTarget.get()));
    // The target is destroyed while it was the one under the pointer, so a late leave call would
    // reach freed memory.
    rightTarget.reset();
    EXPECT_EQ(MoveTo(100, 50), NSDragOperationMove);
    // The log goes from entering right straight to entering left, without a leave for the removed
    // target.
    EXPECT_EQ(Join(log), "right enter 2, left enter 2");
    NSDraggingTestEndOutside();
}

struct ForeignCase
{
    const char* name;
    const char* type;        // offered by the other application
    // The operations the other application permits; the answer below is what the target makes of
    // them.
    NSDragOperation mask;
    NSDragOperation answer;
    int loads;
};

// The fixture is not parameterized itself, so the parameter interface is added as a second base.
class ForeignDragTest : public WidgetDragDropTest, public ::testing::WithParamInterface<ForeignCase>
{
};

TEST_P(ForeignDragTest, ADragFromOutsideReachesTheTargetByItsTypes)
{
    const ForeignCase& c = GetParam();
    CTestReceiver foreign({"com.other.thing"});
    foreign.checksClipboard = true;
    CLoggingTarget target("foreign", &log);
    target.AddDataReceiver(&foreign, 7);
    // The fixture's target stays on the widget too, but the newer one is asked first.
    leftWidget->AddDropTarget(&target);
    // A pasteboard of its own stands for the other application's data and leaves the shared drag
    // pasteboard alone.
    NSPasteboard* pasteboard = static_cast<NSPasteboard*>(
        Msg<id>(reinterpret_cast<id>(objc_getClass("NSPasteboard")), "pasteboardWithUniqueName"));
    // A case without a type leaves the pasteboard empty, so the target finds nothing to accept.
    if (c.type)
    {
        ASSERT_GT(NSPasteboardTestPutForeign(pasteboard, c.type, "bytes", 5), 0);
    }
    ASSERT_TRUE(NSDraggingTestBeginForeign(pasteboard, c.mask));
    EXPECT_EQ(MoveTo(100, 50), c.answer);
    NSDraggingTestDrop();
    EXPECT_EQ(foreign.loadCalls, c.loads);
    if (c.loads)
    {
        EXPECT_EQ(foreign.loaded, std::vector<std::string>{"bytes"});
    }
    leftWidget->RemoveDropTarget(&target);
}

// A generic mask is answered with move, while a private mask alone gives no operation. The last
// argument uses the name field as test name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, ForeignDragTest,
    ::testing::Values(ForeignCase{"OwnTypeText", "com.other.thing", NSDragOperationCopy, NSDragOperationCopy, 1},
                      ForeignCase{"GenericMask", "com.other.thing", NSDragOperationGeneric, NSDragOperationMove, 1},
                      ForeignCase{"NoOperation", "com.other.thing", NSDragOperationNone, NSDragOperationNone, 0},
                      ForeignCase{"PrivateOnly", "com.other.thing", NSDragOperationPrivate, NSDragOperationNone, 0},
                      ForeignCase{"OtherType", "com.other.else", NSDragOperationCopy, NSDragOperationNone, 0},
                      ForeignCase{"NotAnIdentifier", "not an identifier!", NSDragOperationCopy, NSDragOperationNone,
                                  0},
                      ForeignCase{"EmptyPasteboard", nullptr, NSDragOperationCopy, NSDragOperationNone, 0}),
    [](const ::testing::TestParamInfo<ForeignCase>& param) { return std::string(param.param.name); });

TEST_F(WidgetDragDropTest, APointOutsideEveryViewReachesNoTarget)
{
    StartDrag();
    // The first point lies in the gap between the source and the left widget, the second far
    // outside the 200 x 100 window.
    EXPECT_EQ(MoveTo(65, 50), NSDragOperationNone);
    EXPECT_EQ(MoveTo(500, 500), NSDragOperationNone);
    EXPECT_EQ(NSDraggingTestDrop(), NSDragOperationNone);
    EXPECT_TRUE(log.empty());
}

} // namespace

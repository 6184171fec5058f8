// Drag sessions of the application kit: registered types, pasteboard items whose data is
// provided on first read, and the messages of a session driven over a window.

#include "AppKitTestFixture.h"

#include <AppKit/AppKit.h>
#include <AppKit/AppKitTestHooks.h>

#include <string>
#include <vector>

using namespace AppKitTest;
using ObjcTest::Add;
using ObjcTest::ClassObject;
using ObjcTest::UniqueName;

namespace {

// The destination, source and provider methods are plain functions with no access to the fixture,
// so they report through this one log. Its order across all three roles is what the tests compare;
// SetUp empties it and restores the answers below, so a test may change them freely.
std::vector<std::string> g_log;
NSDragOperation g_sourceMask = NSDragOperationCopy | NSDragOperationMove;
// Returned for both entering and updating, so a test cannot make the two differ without changing
// this between moves.
NSDragOperation g_destinationAnswer = NSDragOperationMove;
BOOL g_prepareAnswer = YES;

std::string Text(id string)
{
    // A nil string gets a visible marker, because building a std::string from a null character
    // pointer is undefined.
    return string ? Msg<const char*>(string, "UTF8String") : "<nil>";
}

id Str(const char* text)
{
    return Msg<id>(ClassObject("NSString"), "stringWithUTF8String:", text);
}

id Array(std::initializer_list<const char*> texts)
{
    // The capacity is a hint, not a limit. The array comes from a convenience constructor, so
    // callers do not release it.
    id array = Msg<id>(ClassObject("NSMutableArray"), "arrayWithCapacity:", NSUInteger(4));
    for (const char* text : texts)
        Msg<void>(array, "addObject:", Str(text));
    return array;
}

std::string List(id array)
{
    std::string out;
    // The comma goes before every element but the first, so an empty array gives "" and the tests
    // can compare against that.
    for (NSUInteger i = 0, n = Msg<NSUInteger>(array, "count"); i < n; ++i)
        out += std::string(i ? "," : "") + Text(Msg<id>(array, "objectAtIndex:", i));
    return out;
}

// The views name themselves through an instance variable.
const char* ViewName(id view)
{
    // The variable holds a bare pointer to the characters, not a copy. It stays null if the class
    // has no variable of this name, and appending that to a string would be undefined, so these
    // functions belong on views made by NewView.
    void* name = nullptr;
    object_getInstanceVariable(view, "name", &name);
    return static_cast<const char*>(name);
}

NSDragOperation Entered(id self, SEL, id info)
{
    // The mask is logged as a decimal sum of its bits: copy (1) and move (16) together appear as
    // "entered 17".
    g_log.push_back(std::string(ViewName(self)) + " entered " +
                    std::to_string(Msg<NSDragOperation>(info, "draggingSourceOperationMask")));
    return g_destinationAnswer;
}

NSDragOperation Updated(id self, SEL, id info)
{
    // The location is in window coordinates, not the view's: a move to x 121 logs 121 although
    // outer starts at x 100. The fraction is cut off by the conversion to int.
    const CGPoint location = Msg<CGPoint>(info, "draggingLocation");
    g_log.push_back(std::string(ViewName(self)) + " updated " + std::to_string(int(location.x)));
    return g_destinationAnswer;
}

void Exited(id self, SEL, id)
{
    g_log.push_back(std::string(ViewName(self)) + " exited");
}

BOOL Prepare(id self, SEL, id)
{
    g_log.push_back(std::string(ViewName(self)) + " prepare");
    return g_prepareAnswer;
}

BOOL Perform(id self, SEL, id info)
{
    // Reading the data comes before the log line is written. When the data is still only promised,
    // this read calls Provide, so "provide ..." stands before "perform ..." in the log.
    id data = Msg<id>(Msg<id>(info, "draggingPasteboard"), "dataForType:", Str("com.example.text"));
    g_log.push_back(std::string(ViewName(self)) + " perform " +
                    (data ? std::string(static_cast<const char*>(Msg<const void*>(data, "bytes")),
                                        Msg<NSUInteger>(data, "length"))
                          : "<no data>"));
    return YES;
}

Class DestinationClass()
{
    // The static makes the class once per process, however many views are created. It is never
    // disposed, so its views may be released at any time.
    static Class cls = [] {
        Class c = objc_allocateClassPair(reinterpret_cast<Class>(ClassObject("NSView")),
                                         UniqueName("DraggingDestinationView").c_str(), 0);
        // The alignment is given as a power of two: 3 means 8 bytes, right for a pointer. Instance
        // variables can only be added before the class is registered.
        class_addIvar(c, "name", sizeof(void*), 3, "^v");
        // The encoding must match the function's signature: an unsigned 64-bit result, then self,
        // the selector and one object. The BOOL methods below use "c" for their result and the
        // exit message "v".
        Add(c, "draggingEntered:", Entered, "Q@:@");
        Add(c, "draggingUpdated:", Updated, "Q@:@");
        Add(c, "draggingExited:", Exited, "v@:@");
        Add(c, "prepareForDragOperation:", Prepare, "c@:@");
        Add(c, "performDragOperation:", Perform, "c@:@");
        objc_registerClassPair(c);
        return c;
    }();
    return cls;
}

NSDragOperation SourceMask(id, SEL, id, NSDraggingContext context)
{
    // The context is logged as a number, 1 being a drag inside the application; hence the "source
    // mask 1" in the expectations.
    g_log.push_back("source mask " + std::to_string(context));
    return g_sourceMask;
}

void WillBegin(id, SEL, id, CGPoint)
{
    g_log.push_back("source begins");
}

void Moved(id, SEL, id, CGPoint)
{
    g_log.push_back("source moved");
}

void Ended(id, SEL, id, CGPoint, NSDragOperation operation)
{
    g_log.push_back("source ended " + std::to_string(operation));
}

void Provide(id, SEL, id pasteboard, id, id type)
{
    // Logged before the data is set, so the number of these lines is the number of times the
    // pasteboard really asked. The bytes name their type, which lets a drop prove that it received
    // the data of the type it wanted.
    g_log.push_back("provide " + Text(type));
    const std::string bytes = "data of " + Text(type);
    id data = Msg<id>(ClassObject("NSData"), "dataWithBytes:length:", static_cast<const void*>(bytes.data()),
                      NSUInteger(bytes.size()));
    // The data goes to the pasteboard passed in; the item argument is left unnamed and unused.
    Msg<BOOL>(pasteboard, "setData:forType:", data, type);
}

void Finished(id, SEL, id)
{
    g_log.push_back("finished");
}

Class HelperClass()
{
    // One helper object plays two parts, dragging source and data provider, so the messages of
    // both land in the same log. Its class is registered once, like the destination class.
    static Class cls = [] {
        Class c = objc_allocateClassPair(reinterpret_cast<Class>(ClassObject("NSObject")),
                                         UniqueName("DraggingHelper").c_str(), 0);
        Add(c, "draggingSession:sourceOperationMaskForDraggingContext:", SourceMask, "Q@:@q");
        // The point is passed by value as a struct of two doubles, which the encoding has to spell
        // out.
        Add(c, "draggingSession:willBeginAtPoint:", WillBegin, "v@:@{CGPoint=dd}");
        Add(c, "draggingSession:movedToPoint:", Moved, "v@:@{CGPoint=dd}");
        Add(c, "draggingSession:endedAtPoint:operation:", Ended, "v@:@{CGPoint=dd}Q");
        Add(c, "pasteboard:item:provideDataForType:", Provide, "v@:@@@");
        Add(c, "pasteboardFinishedWithDataProvider:", Finished, "v@:@");
        objc_registerClassPair(c);
        return c;
    }();
    return cls;
}

std::string TakeLog()
{
    std::string all;
    // Joins the lines with "; " and then empties the log, so each expectation covers just the
    // messages since the previous call.
    for (const std::string& line : g_log)
        all += (all.empty() ? "" : "; ") + line;
    g_log.clear();
    return all;
}

class NSDraggingTest : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        // Sessions and pasteboards outlive a single test, so both are reset here and again in
        // TearDown. ADragNeedsAWindowAndOneAtATime, for one, ends with its drag still running.
        NSDraggingTestReset();
        NSPasteboardTestResetAll();
        g_log.clear();
        g_sourceMask = NSDragOperationCopy | NSDragOperationMove;
        g_destinationAnswer = NSDragOperationMove;
        g_prepareAnswer = YES;
        window = NewWindow(CGRectMake(0, 0, 300, 100));
        Msg(window, "makeKeyAndOrderFront:", nil);
        id content = Msg<id>(window, "contentView");
        // In window coordinates outer spans x 100 to 300, inner x 110 to 160 and y 10 to 60, and
        // origin x 0 to 100. So (120, 30) and (150, 50) lie in inner, (250, 50) in outer alone and
        // (50, 50) in origin.
        outer = NewView("outer", CGRectMake(100, 0, 200, 100));
        inner = NewView("inner", CGRectMake(10, 10, 50, 50));
        Msg(outer, "addSubview:", inner);
        Msg(content, "addSubview:", outer);
        origin = NewView("origin", CGRectMake(0, 0, 100, 100));
        Msg(content, "addSubview:", origin);
        helper = Msg<id>(Msg<id>(AsObject(HelperClass()), "alloc"), "init");
    }
    void TearDown() override
    {
        NSDraggingTestReset();
        NSPasteboardTestResetAll();
        // NewView returns an owned reference that the fixture keeps after adding the view to the
        // window, so it is given back here.
        for (id view : {inner, outer, origin})
            Msg(view, "release");
        Msg(helper, "release");
        Msg(window, "close");
        AppKitTestBase::TearDown();
    }
    static id AsObject(Class cls) { return reinterpret_cast<id>(cls); }
    static id NewView(const char* name, CGRect frame)
    {
        id view = Msg<id>(Msg<id>(AsObject(DestinationClass()), "alloc"), "initWithFrame:", frame);
        // Only the pointer is stored, so the name must outlive the view; the callers pass string
        // literals. The const_cast serves the runtime's void* parameter, and nothing writes
        // through it.
        object_setInstanceVariable(view, "name", const_cast<char*>(name));
        return view;
    }
    // Starts a drag from the origin view with one item offering the types.
    id Begin(std::initializer_list<const char*> types)
    {
        id item = Msg<id>(Msg<id>(ClassObject("NSPasteboardItem"), "alloc"), "init");
        // The types are promised without any data. The helper is asked later, when a type is first
        // read from the pasteboard.
        EXPECT_TRUE(Msg<BOOL>(item, "setDataProvider:forTypes:", helper, Array(types)));
        id dragging = Msg<id>(Msg<id>(ClassObject("NSDraggingItem"), "alloc"), "initWithPasteboardWriter:", item);
        // The frame has four different numbers so that a swapped coordinate would show when the
        // drop test reads it back.
        Msg(dragging, "setDraggingFrame:contents:", CGRectMake(1, 2, 3, 4), nil);
        id items = Msg<id>(ClassObject("NSArray"), "arrayWithObject:", dragging);
        id session = Msg<id>(origin, "beginDraggingSessionWithItems:event:source:", items, nil, helper);
        // Begin gives up its own references once the session has started. Later reads must still
        // reach the provider, so the item may not depend on this function keeping it alive.
        Msg(dragging, "release");
        Msg(item, "release");
        return session;
    }
    NSDragOperation MoveTo(double x, double y, NSEventModifierFlags modifiers = 0)
    {
        // Takes a point in window coordinates and returns the operation that results from the
        // move.
        return NSDraggingTestMoveTo(static_cast<NSWindow*>(window), CGPointMake(x, y), modifiers);
    }
    static id DragPasteboard()
    {
        return Msg<id>(ClassObject("NSPasteboard"), "pasteboardWithName:", reinterpret_cast<id>(NSDragPboard));
    }

    id window = nil;
    id outer = nil;
    id inner = nil;
    id origin = nil;
    id helper = nil;
};

TEST_F(NSDraggingTest, RegisteredTypesAddInOrderAndUnregisteringClearsThem)
{
    EXPECT_EQ(List(Msg<id>(inner, "registeredDraggedTypes")), "");
    Msg(inner, "registerForDraggedTypes:", Array({"a.b", "c.d"}));
    // The second call overlaps the first in "c.d". Registration merges, so the type keeps its
    // first place and is not listed twice.
    Msg(inner, "registerForDraggedTypes:", Array({"c.d", "e.f"}));
    EXPECT_EQ(List(Msg<id>(inner, "registeredDraggedTypes")), "a.b,c.d,e.f");
    Msg(inner, "unregisterDraggedTypes");
    EXPECT_EQ(List(Msg<id>(inner, "registeredDraggedTypes")), "");
}

TEST_F(NSDraggingTest, ItemDataIsProvidedOnFirstReadAndTheProviderIsFinishedWithTheNextDrag)
{
    ASSERT_NE(Begin({"com.example.text", "com.example.other"}), nil);
    id pasteboard = DragPasteboard();
    EXPECT_EQ(List(Msg<id>(pasteboard, "types")), "com.example.text,com.example.other");
    // The source is asked for its mask before it hears that the session begins, and offering the
    // types calls no provider.
    EXPECT_EQ(TakeLog(), "source mask 1; source begins");
    id data = Msg<id>(pasteboard, "dataForType:", Str("com.example.text"));
    ASSERT_NE(data, nil);
    // The second read must be answered from the data already provided, and a type that was never
    // offered must not reach the provider. Three reads therefore leave one "provide" line.
    Msg<id>(pasteboard, "dataForType:", Str("com.example.text"));
    EXPECT_EQ(Msg<id>(pasteboard, "dataForType:", Str("com.example.missing")), nil);
    EXPECT_EQ(TakeLog(), "provide com.example.text");
    // Ending the drag does not finish the provider, as the promised data may still be read from
    // the pasteboard. The new declaration below replaces the contents, and that is what releases
    // the provider.
    NSDraggingTestEndOutside();
    EXPECT_EQ(TakeLog(), "source ended 0");
    Msg<NSInteger>(pasteboard, "declareTypes:owner:", Array({"x.y"}), nil);
    EXPECT_EQ(TakeLog(), "finished");
}

TEST_F(NSDraggingTest, ASessionEntersTheDeepestRegisteredViewAndDrops)
{
    Msg(outer, "registerForDraggedTypes:", Array({"com.example.text"}));
    // Inner takes a type that the drag does not carry. At (120, 30) inner is the deepest view, but
    // the search has to pass over it and settle on outer.
    Msg(inner, "registerForDraggedTypes:", Array({"com.example.unrelated"}));
    ASSERT_NE(Begin({"com.example.text"}), nil);
    TakeLog();
    CGRect frame{};
    ASSERT_EQ(NSDraggingTestItemCount(), 1u);
    ASSERT_TRUE(NSDraggingTestItemFrame(0, &frame, nullptr));
    EXPECT_TRUE(CGRectEqualToRect(frame, CGRectMake(1, 2, 3, 4)));
    // Origin is not registered, so no destination hears of this move, yet the source is still
    // asked for its mask and told of the move.
    EXPECT_EQ(MoveTo(50, 50), NSDragOperationNone);
    EXPECT_EQ(MoveTo(120, 30), NSDragOperationMove);
    // Option would narrow the mask to copy, but the result is still the move that outer answers:
    // the view's answer comes back as given.
    EXPECT_EQ(MoveTo(121, 30, NSEventModifierFlagOption), NSDragOperationMove);
    EXPECT_EQ(TakeLog(), "source mask 1; source moved; source mask 1; source moved; outer entered 17; "
                         "source mask 1; source moved; outer updated 121");
    // A drop prepares, performs and then ends. The promised data is first read during the perform
    // step, and 16 is the move operation reported to the source.
    EXPECT_EQ(NSDraggingTestDrop(), NSDragOperationMove);
    EXPECT_EQ(TakeLog(), "outer prepare; provide com.example.text; outer perform data of com.example.text; "
                         "source ended 16");
    EXPECT_FALSE(NSDraggingTestSessionRunning());
}

TEST_F(NSDraggingTest, ModifiersNarrowTheSourceMask)
{
    struct Case
    {
        NSEventModifierFlags modifiers;
        NSDragOperation mask;
    };
    // With every operation allowed by the source, the mask that the destination sees is decided by
    // the modifier alone.
    g_sourceMask = NSDragOperationEvery;
    Msg(outer, "registerForDraggedTypes:", Array({"com.example.text"}));
    for (const Case& c : {Case{0, NSDragOperationEvery}, Case{NSEventModifierFlagOption, NSDragOperationCopy},
                          Case{NSEventModifierFlagControl, NSDragOperationLink},
                          Case{NSEventModifierFlagCommand, NSDragOperationGeneric}})
    {
        // Each case runs two sessions, because the entry line is thrown away in the first to look
        // at updating and leaving. The second looks at the entry and its mask. Each has to end
        // before the next may begin.
        ASSERT_NE(Begin({"com.example.text"}), nil);
        MoveTo(150, 50, c.modifiers);
        // Drops the lines of the beginning and the entry. The second move stays in outer, so it
        // gives an update and not another entry.
        g_log.clear();
        MoveTo(250, 50, c.modifiers);
        NSDraggingTestEndOutside();
        EXPECT_EQ(TakeLog(), "source mask 1; source moved; outer updated 250; outer exited; source ended 0");
        ASSERT_NE(Begin({"com.example.text"}), nil);
        g_log.clear();
        MoveTo(150, 50, c.modifiers);
        EXPECT_EQ(TakeLog(), "source mask 1; source moved; outer entered " + std::to_string(c.mask));
        NSDraggingTestEndOutside();
    }
}

TEST_F(NSDraggingTest, ARefusedPreparationOrNoOperationEndsWithNone)
{
    Msg(outer, "registerForDraggedTypes:", Array({"com.example.text"}));
    g_prepareAnswer = NO;
    ASSERT_NE(Begin({"com.example.text"}), nil);
    MoveTo(150, 50);
    g_log.clear();
    EXPECT_EQ(NSDraggingTestDrop(), NSDragOperationNone);
    // After a refused preparation there is neither a perform nor an exit message; the source just
    // hears operation 0.
    EXPECT_EQ(TakeLog(), "outer prepare; source ended 0");
    // With no operation agreed, the drop skips the preparation altogether and the view gets an
    // exit instead.
    g_destinationAnswer = NSDragOperationNone;
    ASSERT_NE(Begin({"com.example.text"}), nil);
    MoveTo(150, 50);
    g_log.clear();
    EXPECT_EQ(NSDraggingTestDrop(), NSDragOperationNone);
    EXPECT_EQ(TakeLog(), "outer exited; source ended 0");
}

TEST_F(NSDraggingTest, ADragFromOutsideOffersThePreparedPasteboard)
{
    Msg(outer, "registerForDraggedTypes:", Array({"com.example.text"}));
    id pasteboard = Msg<id>(ClassObject("NSPasteboard"), "pasteboardWithUniqueName");
    // The length 3 leaves out the terminating zero, and "perform abc" below confirms that exactly
    // these bytes arrive.
    ASSERT_GT(NSPasteboardTestPutForeign(static_cast<NSPasteboard*>(pasteboard), "com.example.text", "abc", 3), 0);
    ASSERT_TRUE(NSDraggingTestBeginForeign(static_cast<NSPasteboard*>(pasteboard), NSDragOperationCopy));
    // A second drag is refused while the first is running.
    EXPECT_FALSE(NSDraggingTestBeginForeign(static_cast<NSPasteboard*>(pasteboard), NSDragOperationCopy));
    EXPECT_EQ(MoveTo(150, 50), NSDragOperationMove);
    EXPECT_EQ(NSDraggingTestDrop(), NSDragOperationMove);
    // There is no source object in this drag, so no source lines appear, and the data is already
    // present, so there is no "provide" either. The 1 is the copy mask passed at the beginning.
    EXPECT_EQ(TakeLog(), "outer entered 1; outer prepare; outer perform abc");
}

TEST_F(NSDraggingTest, ADragNeedsAWindowAndOneAtATime)
{
    id loose = NewView("loose", CGRectMake(0, 0, 10, 10));
    // The item has no writer, which is enough here, since both calls that use it are refused.
    id item = Msg<id>(Msg<id>(ClassObject("NSDraggingItem"), "alloc"), "initWithPasteboardWriter:", nil);
    id items = Msg<id>(ClassObject("NSArray"), "arrayWithObject:", item);
    // This view was never added to a window, so no session can start from it.
    EXPECT_EQ(Msg<id>(loose, "beginDraggingSessionWithItems:event:source:", items, nil, helper), nil);
    ASSERT_NE(Begin({"com.example.text"}), nil);
    EXPECT_EQ(Msg<id>(origin, "beginDraggingSessionWithItems:event:source:", items, nil, helper), nil);
    Msg(item, "release");
    Msg(loose, "release");
}

} // namespace

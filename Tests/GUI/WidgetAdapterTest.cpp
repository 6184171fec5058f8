// Foreign views as widgets: adoption, letting go, the host widget and the child iterator.

#include "WidgetTestSupport.h"

#include "Vantry/GUI/CWidgetAdapter.h"
#include "Vantry/GUI/CWidgetIterator.h"

#include <memory>
#include <string>
#include <vector>

using namespace Vantry;
using namespace Vantry::GUI;
using namespace WidgetTest;
using AppKitTest::Probe;
using Core::C2DSize;

namespace {

// Turns foreign NSViews into widgets and checks both the link and its end. GetWidgetForView gives
// a view a generated subclass and an adapter; the link ends with Detach, Close, deletion of the
// adapter or the view's own dealloc. Tests make a view with NewForeign, which leaves them one
// reference to balance, and compare class pointers and adapter look-ups before and after. Later
// tests build on adoption, with an adapter serving as host widget and a child iterator that adopts
// foreign views while it walks.
Class AdapterForeignClass()
{
    return AppKitTest::Impl::ViewClass();
}

// A foreign view (retain count 1) that fills itself.
id NewForeign(CGRect frame, Probe& probe)
{
    return AppKitTest::NewView(frame, &probe);
}

class WidgetAdapterTest : public WidgetWindowTest
{
protected:
    // NewForeign hands out the address of this probe, so a test sets the log or the flipped flag
    // before it makes its view and reads the draw count afterwards.
    Probe probe = AppKitTest::Filled("foreign", {0, 1, 0, 1});
};

} // namespace

TEST_F(WidgetAdapterTest, AForeignViewIsAdoptedOnceAndKeepsItsInstanceLayout)
{
    id view = NewForeign(CGRectMake(0, 0, 40, 30), probe);
    IWidget* pAdapter = GetWidgetForView(static_cast<NSView*>(view));
    ASSERT_NE(pAdapter, nullptr);
    // The second call has to find the adapter made by the first instead of adopting the view
    // again.
    EXPECT_EQ(GetWidgetForView(static_cast<NSView*>(view)), pAdapter);
    EXPECT_EQ(static_cast<IWidget*>(CWidgetBase::WidgetFromNativeView(static_cast<NSView*>(view))), pAdapter);
    EXPECT_EQ(pAdapter->GetNativeHandle(), view);
    EXPECT_EQ(pAdapter->GetSize(), C2DSize(40, 30));

    Class adapted = object_getClass(view);
    EXPECT_EQ(class_getSuperclass(adapted), AdapterForeignClass());
    // The object was allocated for its own class. A subclass put on it afterwards may not add
    // instance variables, since they would lie beyond the allocated memory.
    EXPECT_EQ(class_getInstanceSize(adapted), class_getInstanceSize(AdapterForeignClass()));
    const std::string name = class_getName(adapted);
    // rfind with position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(name.rfind("GUIWidgetAdapter_0x", 0), 0u) << name;
    EXPECT_NE(name.find("_AppKitTestProbeView"), std::string::npos) << name;
    // class_getInstanceMethod also searches superclasses, so equal methods mean that the adapter
    // class inherits drawRect: and does not override it.
    EXPECT_EQ(class_getInstanceMethod(adapted, sel_registerName("drawRect:")),
              class_getInstanceMethod(AdapterForeignClass(), sel_registerName("drawRect:")))
        << "the foreign view keeps drawing itself";
    Msg(view, "release");
}

TEST_F(WidgetAdapterTest, TheAdapterGoesWithItsView)
{
    std::vector<std::string> log;
    probe.log = &log;
    id view = NewForeign(CGRectMake(0, 0, 40, 30), probe);
    Msg(content, "addSubview:", view);
    // The superview retained the view, so after this release it holds the only reference.
    Msg(view, "release");
    auto* pAdapter = dynamic_cast<CWidgetRoot*>(GetWidgetForView(static_cast<NSView*>(view)));
    ASSERT_NE(pAdapter, nullptr);
    CCounter deleted(pAdapter->GetDeletedEvent());
    CCounter closed(pAdapter->GetCloseEvent());
    Msg(view, "removeFromSuperview"); // the last reference
    // The events belong to the adapter, which went with the view, so both counters drop their link
    // before they go out of scope.
    closed.Forget();
    deleted.Forget();
    EXPECT_EQ(closed.Count(), 1);
    EXPECT_EQ(deleted.Count(), 1);
    EXPECT_EQ(Private::FindWidgetAdapter(static_cast<NSView*>(view)), nullptr);
    EXPECT_NE(std::find(log.begin(), log.end(), "foreign dealloc"), log.end()) << "its own dealloc ran";
}

TEST_F(WidgetAdapterTest, DetachGivesTheViewItsOwnClassBack)
{
    id view = NewForeign(CGRectMake(0, 0, 40, 30), probe);
    auto* pAdapter = dynamic_cast<CWidgetAdapter*>(GetWidgetForView(static_cast<NSView*>(view)));
    ASSERT_NE(pAdapter, nullptr);
    pAdapter->Detach();
    // This asks through the class message, whereas the other checks read the object's class
    // pointer with object_getClass. Both have to name the foreign class.
    EXPECT_EQ(Msg<Class>(view, "class"), AdapterForeignClass());
    EXPECT_EQ(pAdapter->GetNativeHandle(), nullptr);
    EXPECT_EQ(CWidgetBase::WidgetFromNativeView(static_cast<NSView*>(view)), nullptr);
    EXPECT_EQ(pAdapter->GetSize(), C2DSize(40, 30)) << "alive, answering from its members";
    // Detaching an adapter that has no view any more must do no harm.
    pAdapter->Detach();

    // The view can be adopted again; an adapter deleted while it holds its view lets it go.
    IWidget* pAgain = GetWidgetForView(static_cast<NSView*>(view));
    ASSERT_NE(pAgain, nullptr);
    EXPECT_NE(object_getClass(view), AdapterForeignClass());
    // Two adapters exist here, but only this one holds the view; the first has been empty since
    // its Detach.
    delete pAgain;
    EXPECT_EQ(object_getClass(view), AdapterForeignClass());
    EXPECT_EQ(CWidgetBase::WidgetFromNativeView(static_cast<NSView*>(view)), nullptr);
    // No view's dealloc will take this adapter along any more, so the test deletes it.
    delete pAdapter;
    Msg(view, "release");
}

TEST_F(WidgetAdapterTest, ViewsThatAreNotForeignOrNotViews)
{
    EXPECT_EQ(GetWidgetForView(nullptr), nullptr);
    id object = Msg<id>(Msg<id>(ClassObject("NSObject"), "alloc"), "init");
    // The cast hides a plain NSObject, so the refusal has to come from a check at run time. The
    // next line shows that its class was not touched either.
    EXPECT_EQ(GetWidgetForView(static_cast<NSView*>(object)), nullptr);
    EXPECT_EQ(object_getClass(object), objc_getClass("NSObject"));
    Msg(object, "release");

    CTestWidget widget;
    ASSERT_TRUE(widget.CreateNativeNSView(static_cast<NSView*>(content)));
    NSView* own = widget.GetNativeHandle();
    Class ownClass = object_getClass(own);
    // A view that already belongs to a widget leads to that widget; no adapter is made and the
    // class stays.
    EXPECT_EQ(GetWidgetForView(own), static_cast<IWidget*>(&widget));
    EXPECT_EQ(object_getClass(own), ownClass);

    // An adapter made over a framework view stays without one and leaves the view alone.
    auto* pAdapter = new CWidgetAdapter(own);
    EXPECT_EQ(pAdapter->GetNativeHandle(), nullptr);
    EXPECT_EQ(object_getClass(own), ownClass);
    EXPECT_EQ(CWidgetBase::WidgetFromNativeView(own), static_cast<CWidgetBase*>(&widget));
    delete pAdapter;
    // Deleting the adapter must not clear the view's link to its real widget.
    EXPECT_EQ(CWidgetBase::WidgetFromNativeView(own), static_cast<CWidgetBase*>(&widget));
}

TEST_F(WidgetAdapterTest, AnAdoptedViewOfAFlippedClassStillDrawsItself)
{
    probe.flipped = true;
    id view = NewForeign(CGRectMake(0, 0, 40, 30), probe);
    Msg(content, "addSubview:", view);
    Msg(view, "release");
    ASSERT_NE(GetWidgetForView(static_cast<NSView*>(view)), nullptr);
    // The adapter class must pass on the view's own answer, or its drawing would be turned upside
    // down.
    EXPECT_TRUE(Msg<BOOL>(view, "isFlipped"));
    Msg(window, "display");
    EXPECT_EQ(probe.draws, 1);
    Msg(view, "removeFromSuperview");
}

TEST_F(WidgetAdapterTest, AWidgetInAForeignViewHasItsAdapterAsHost)
{
    id host = NewForeign(CGRectMake(0, 0, 120, 80), probe);
    Msg(content, "addSubview:", host);
    Msg(host, "release");
    CTestWidget widget;
    EXPECT_EQ(widget.GetHostWidget(), nullptr) << "no view yet";
    widget.SetSize(C2DSize(50, 40));
    ASSERT_TRUE(widget.CreateNativeNSView(static_cast<NSView*>(host)));
    // The widget's superview is foreign and was never adopted by the test, so asking for the host
    // is what creates the adapter.
    IWidget* pHost = widget.GetHostWidget();
    ASSERT_NE(pHost, nullptr);
    EXPECT_EQ(pHost->GetNativeHandle(), host);
    EXPECT_EQ(widget.GetHostWidget(), pHost);
    {
        CCounter sizes(pHost->GetSizeEvent());
        // The message goes straight to the foreign view, so the event shows that the adapter
        // notices size changes it did not cause.
        Msg(host, "setFrameSize:", CGSizeMake(150, 90));
        EXPECT_EQ(sizes.Count(), 1);
        EXPECT_EQ(pHost->GetSize(), C2DSize(150, 90));
    }
    widget.Close();
    // The test gave up its own reference at the start, so this frees the host and its adapter goes
    // with it. The widget was closed first and is no longer inside.
    Msg(host, "removeFromSuperview");
}

namespace {

// The views the iterator answers, walked forwards from Begin or backwards from Last.
std::vector<id> Walk(IWidget& widget, bool includeForeignViews, bool backwards)
{
    std::unique_ptr<CWidgetIterator> iterator(widget.CreateChildIterator(includeForeignViews));
    std::vector<id> seen;
    backwards ? iterator->Last() : iterator->Begin();
    // The longest expected walk has four views. The guard turns an iterator that never ends into a
    // failed comparison instead of a hanging test.
    for (int guard = 0; !iterator->IsEnd() && guard < 10; ++guard)
    {
        seen.push_back(iterator->GetValue()->GetNativeHandle());
        backwards ? iterator->Previous() : iterator->Next();
    }
    return seen;
}

} // namespace

TEST_F(WidgetAdapterTest, TheIteratorWalksWidgetsAndOptionallyForeignViews)
{
    // The foreign views' probes outlive the widgets, whose views still hold the foreign ones.
    Probe other = AppKitTest::Filled("other", {0, 0, 1, 1});
    CTestWidget parent;
    parent.SetSize(C2DSize(200, 100));
    ASSERT_TRUE(parent.CreateNativeNSView(static_cast<NSView*>(content)));
    CTestWidget a;
    CTestWidget b;
    ASSERT_TRUE(a.CreateIn(static_cast<IWidget*>(&parent)));
    id f1 = NewForeign(CGRectMake(0, 0, 10, 10), probe);
    id f2 = NewForeign(CGRectMake(20, 0, 10, 10), other);
    Msg(parent.GetNativeHandle(), "addSubview:", f1);
    Msg(parent.GetNativeHandle(), "addSubview:", f2);
    // Creating b after the foreign views puts them between the two widgets, so the subviews are a,
    // f1, f2, b and a walk without foreign views has to skip over the middle.
    ASSERT_TRUE(b.CreateIn(static_cast<IWidget*>(&parent)));
    id va = a.GetNativeHandle();
    id vb = b.GetNativeHandle();

    struct Case
    {
        bool foreign;
        bool backwards;
        std::vector<id> expected;
    };
    const Case cases[] = {
        {false, false, {va, vb}},
        {false, true, {vb, va}},
        {true, false, {va, f1, f2, vb}},
        {true, true, {vb, f2, f1, va}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "foreign " << c.foreign << ", backwards " << c.backwards);
        EXPECT_EQ(Walk(parent, c.foreign, c.backwards), c.expected);
    }
    EXPECT_NE(Private::FindWidgetAdapter(static_cast<NSView*>(f1)), nullptr) << "adopted by the walk";

    // The subviews are read again at every step: a view removed meanwhile is not visited.
    std::unique_ptr<CWidgetIterator> iterator(parent.CreateChildIterator(true));
    iterator->Begin();
    ASSERT_FALSE(iterator->IsEnd());
    EXPECT_EQ(iterator->GetValue(), static_cast<IWidget*>(&a));
    // The test still holds its own reference, so f1 leaves the parent without being deallocated.
    // Next then goes from a straight to f2.
    Msg(f1, "removeFromSuperview");
    iterator->Next();
    ASSERT_FALSE(iterator->IsEnd());
    EXPECT_EQ(iterator->GetValue()->GetNativeHandle(), f2);
    // b would still follow f2, so the end reached here comes from Close and not from running out
    // of views.
    iterator->Close();
    EXPECT_TRUE(iterator->IsEnd());

    Msg(f1, "release");
    Msg(f2, "release");
}

TEST_F(WidgetAdapterTest, AWidgetWithoutViewHasNoChildren)
{
    CTestWidget widget;
    for (bool foreign : {false, true})
    {
        std::unique_ptr<CWidgetIterator> iterator(widget.CreateChildIterator(foreign));
        iterator->Last();
        EXPECT_TRUE(iterator->IsEnd());
        iterator->Begin();
        EXPECT_TRUE(iterator->IsEnd());
        // Stepping from the end of an empty walk has to stay at the end.
        iterator->Previous();
        EXPECT_TRUE(iterator->IsEnd());
    }
}

TEST_F(WidgetAdapterTest, ClosingAnAdapterLetsItsViewGo)
{
    std::vector<std::string> log;
    probe.log = &log;
    // Held by the test and by its superview, then by its superview alone.
    for (bool held : {true, false})
    {
        SCOPED_TRACE(held);
        log.clear();
        id view = NewForeign(CGRectMake(0, 0, 40, 30), probe);
        Msg(content, "addSubview:", view);
        // Without this reference the superview is the sole owner, so Close frees the view by
        // taking it out of its superview.
        if (!held)
            Msg(view, "release");
        auto* pAdapter = dynamic_cast<CWidgetAdapter*>(GetWidgetForView(static_cast<NSView*>(view)));
        ASSERT_NE(pAdapter, nullptr);
        {
            // The inner scope ends the counter while the adapter, which owns the event, still
            // exists.
            CCounter closed(pAdapter->GetCloseEvent());
            pAdapter->Close();
            EXPECT_EQ(closed.Count(), 1);
        }
        EXPECT_EQ(pAdapter->GetNativeHandle(), nullptr);
        EXPECT_EQ(Private::FindWidgetAdapter(static_cast<NSView*>(view)), nullptr);
        if (held)
        {
            EXPECT_EQ(object_getClass(view), AdapterForeignClass());
            EXPECT_EQ(Msg<id>(view, "superview"), nil);
            Msg(view, "release");
        }
        // The held view is deallocated by the release above, the other one already inside Close.
        EXPECT_NE(std::find(log.begin(), log.end(), "foreign dealloc"), log.end());
        // Unlike an adapter whose view is deallocated while adopted, a closed one stays alive and
        // is the test's to delete.
        delete pAdapter;
    }
}

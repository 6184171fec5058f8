// The editor of a hosted VST3 plug-in over the test module's view, opened in a headless
// NSView: the size read around attaching, reopening, closing, the view's resize requests,
// views that cannot attach, the frame's interfaces and its lifetime.

#include "Support/ViewsAsEditorParents.h"
#include "AudioVST3Host/VST3HostTestSupport.h"
#include "Platform/AppKitTestFixture.h"
#include "Support/HostedEditorOnXTestSupport.h"

#include "Vantry/Audio/VST3Host/CVST3EditorAdapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace VST3EditorAdapterTest {

using namespace VST3HostTest;
using namespace Steinberg;
using AppKitTest::ClassObject;
using AppKitTest::Msg;
using Vantry::Audio::VST3Host::CVST3EditorAdapter;

// A view taking "NSView" parents (or the types given), 640 x 480 before attaching and
// 800 x 600 once attached.
TestVST3ViewConfig EditorTestView(int32_t types = kTestVST3ViewNSView)
{
    TestVST3ViewConfig config{};
    config.platformTypes = types;
    config.sizeBefore = {0, 0, 640, 480};
    config.sizeAttached = {0, 0, 800, 600};
    return config;
}

// Counts the recorded calls that begin with the prefix, so "view.attached" also finds
// "view.attached NSView", whatever type follows.
int EditorTestCount(const std::vector<std::string>& calls, const std::string& prefix)
{
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& call) {
        // Searching backwards from position 0 can only match at the start of the string, which
        // makes this a starts-with test.
        return call.rfind(prefix, 0) == 0;
    }));
}

// Flags its own deletion.
class CProbeEditorAdapter : public CVST3EditorAdapter
{
public:
    CProbeEditorAdapter(IPlugView* pView, bool& deleted) : CVST3EditorAdapter(pView), m_deleted(deleted) {}
    ~CProbeEditorAdapter() override { m_deleted = true; }

private:
    // A reference to the test's own flag, written by the destructor, so the flag must outlive the
    // last reference to the adapter.
    bool& m_deleted;
};

// Holds what the tests share: a module controller that makes the views and records their calls, a
// counter on the adapter's size event, and a plain parent view. Each test ends its own adapter,
// usually through Finish.
class VST3EditorAdapter : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        // The alloc leaves one reference with the fixture, which TearDown gives back. The frame is
        // larger than the 800 x 600 the test view takes once attached.
        m_parent = Msg<id>(Msg<id>(ClassObject("NSView"), "alloc"), "initWithFrame:", CGRectMake(0, 0, 1000, 800));
    }

    void TearDown() override
    {
        Msg(m_parent, "release");
        AppKitTestBase::TearDown();
    }

    // A view of the controller as configured, with one reference for the caller.
    IPlugView* MakeView(const TestVST3ViewConfig& config)
    {
        // The configuration is handed over before createView, so the view made next behaves as the
        // test asked.
        m_controller.Module().SetView(&config);
        IPlugView* view = m_controller.Get()->createView(Vst::kEditorViewType);
        // A non-fatal check, since the ASSERT macros return without a value and cannot be used in
        // a function that returns one.
        EXPECT_NE(view, nullptr);
        return view;
    }

    // An adapter holding the only reference to a view so configured; its size event watched.
    CVST3EditorAdapter* MakeAdapter(const TestVST3ViewConfig& config = EditorTestView())
    {
        IPlugView* view = MakeView(config);
        auto* adapter = new CVST3EditorAdapter(view);
        // The adapter took its own reference in the constructor. Dropping this one leaves the
        // adapter as the sole holder, so detaching destroys the view.
        view->release();
        m_sizes.Watch(adapter->GetSizeEvent());
        // Creating the view leaves calls in the record; clearing them lets a test compare the
        // whole list with what its own steps caused.
        m_controller.Module().ClearCalls();
        return adapter;
    }

    // Adapter and view refer to each other: the adapter holds the view, and the view holds the
    // adapter as its frame. DetachView breaks that circle, and a release that returns 0 proves the
    // view gave its reference back. Only for tests that kept no reference to the view.
    static void Finish(CVST3EditorAdapter* adapter)
    {
        adapter->DetachView();
        EXPECT_EQ(adapter->release(), 0u);
    }

    NSView* Parent() const { return reinterpret_cast<NSView*>(m_parent); }
    int Subviews() const { return static_cast<int>(Msg<NSUInteger>(Msg<id>(m_parent, "subviews"), "count")); }
    std::vector<std::string> Calls() const { return m_controller.Module().Calls(); }

    static void ExpectSize(const CVST3EditorAdapter& adapter, int width, int height)
    {
        EXPECT_EQ(adapter.GetSize().GetWidth(), width);
        EXPECT_EQ(adapter.GetSize().GetHeight(), height);
    }

    // Counts from the moment MakeAdapter returns and is not reset by Open or Close, so tests
    // compare running totals or differences.
    CVST3EventCount m_sizes;
    CTestVST3Controller m_controller;
    id m_parent = nullptr;
};

TEST_F(VST3EditorAdapter, OpenReadsTheSizeBeforeAndAfterAttaching)
{
    CVST3EditorAdapter* adapter = MakeAdapter();
    EXPECT_TRUE(adapter->Open(Parent()));
    // One event for 640 x 480, read before attaching, and one for 800 x 600, read afterwards.
    EXPECT_EQ(m_sizes.Count(), 2);
    ExpectSize(*adapter, 800, 600);
    // The adapter puts one view of its own into the parent and takes it out again when it
    // detaches.
    EXPECT_EQ(Subviews(), 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"view.isPlatformTypeSupported NSView", "view.getSize",
                                                 "view.attached NSView", "view.getSize"}));

    // Detaching an open editor also closes it: the view is told it was removed, the child view
    // goes, and the size falls to 0 x 0, which is the third event.
    adapter->DetachView();
    EXPECT_EQ(EditorTestCount(Calls(), "view.removed"), 1);
    EXPECT_EQ(Subviews(), 0);
    ExpectSize(*adapter, 0, 0);
    EXPECT_EQ(m_sizes.Count(), 3);
    EXPECT_EQ(adapter->release(), 0u);
    EXPECT_EQ(Calls().back(), "view.destroy");
    EXPECT_EQ(m_controller.Module().LiveObjects(), 2) << "the factory and the controller";
}

TEST_F(VST3EditorAdapter, OpenTwiceRemovesBeforeAttachingAgain)
{
    CVST3EditorAdapter* adapter = MakeAdapter();
    ASSERT_TRUE(adapter->Open(Parent()));
    m_controller.Module().ClearCalls();
    EXPECT_TRUE(adapter->Open(Parent()));
    // The type is asked for before the old attachment is undone, and the removal comes before the
    // new size reading. Attaching again without that removal would give the view two attachments
    // and the parent two child views.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"view.isPlatformTypeSupported NSView", "view.removed",
                                                 "view.getSize", "view.attached NSView", "view.getSize"}));
    EXPECT_EQ(Subviews(), 1);
    ExpectSize(*adapter, 800, 600);
    Finish(adapter);
}

TEST_F(VST3EditorAdapter, CloseWithoutOpenCallsNothing)
{
    CVST3EditorAdapter* adapter = MakeAdapter();
    adapter->Close();
    // The size is already 0 x 0, so closing changes nothing and fires no event.
    EXPECT_EQ(m_sizes.Count(), 0);
    const ViewRect rect{0, 0, 300, 200};
    // The frame is set as soon as the adapter exists, so the view can ask for a size before any
    // Open. Closing then takes 300 x 200 back to 0 x 0, a second event, but a view that was not
    // attached is not told it was removed.
    EXPECT_EQ(m_controller.Module().ViewRequestResize(kTestVST3ResizeOwnView, &rect), kResultOk);
    EXPECT_EQ(m_sizes.Count(), 1);
    adapter->Close();
    EXPECT_EQ(m_sizes.Count(), 2);
    ExpectSize(*adapter, 0, 0);
    EXPECT_EQ(EditorTestCount(Calls(), "view.removed"), 0);
    Finish(adapter);
}

TEST_F(VST3EditorAdapter, ResizeRequestsOfTheView)
{
    CVST3EditorAdapter* adapter = MakeAdapter();
    ASSERT_TRUE(adapter->Open(Parent()));
    constexpr int32 kMin = std::numeric_limits<int32>::min();
    constexpr int32 kMax = std::numeric_limits<int32>::max();
    struct SRequest
    {
        TestVST3ResizeRequest request;
        ViewRect rect;
        tresult result;
        int width;
        int height;
        // The size events this one request adds, not the running total.
        int events;
    };
    // The rows run in order on one adapter, so a refused request is expected to leave the size of
    // the row before. Only the extent counts: 410 - 10 by 320 - 20 gives 400 x 300, and the same
    // extent at another origin fires nothing. A reversed side becomes 0, as in 40 - 100 = -60. In
    // the last row the width, kMax - kMin, does not fit in 32 bits and must still end at the
    // limit, while the height is negative and becomes 0.
    const SRequest requests[] = {
        {kTestVST3ResizeOwnView, {10, 20, 410, 320}, kResultOk, 400, 300, 1},
        {kTestVST3ResizeOwnView, {0, 0, 400, 300}, kResultOk, 400, 300, 0},
        {kTestVST3ResizeOtherView, {0, 0, 100, 100}, kInvalidArgument, 400, 300, 0},
        {kTestVST3ResizeNoRectangle, {0, 0, 100, 100}, kInvalidArgument, 400, 300, 0},
        {kTestVST3ResizeOwnView, {100, 50, 40, 350}, kResultOk, 0, 300, 1},
        // A huge size is clamped.
        {kTestVST3ResizeOwnView, {kMin, kMax, kMax, kMin}, kResultOk,
         Vantry::Audio::Plugin::CHostedEditorParent::kMaxSide, 0, 1},
    };
    for (const SRequest& each : requests)
    {
        SCOPED_TRACE(each.rect.left);
        const int before = m_sizes.Count();
        EXPECT_EQ(m_controller.Module().ViewRequestResize(each.request, &each.rect), each.result);
        ExpectSize(*adapter, each.width, each.height);
        EXPECT_EQ(m_sizes.Count() - before, each.events);
    }
    // The adapter takes the requested size without calling the view back about it.
    EXPECT_EQ(EditorTestCount(Calls(), "view.onSize"), 0);
    Finish(adapter);
}

// A view whose attach failed is never told it was removed.
TEST_F(VST3EditorAdapter, FailedAttachIsNotFollowedByRemoved)
{
    TestVST3ViewConfig config = EditorTestView();
    config.failAttached = 1;
    CVST3EditorAdapter* adapter = MakeAdapter(config);
    EXPECT_FALSE(adapter->Open(Parent()));
    // The size read before the attempt stays after the failure, until Close clears it. The child
    // view made for the attempt is already gone.
    ExpectSize(*adapter, 640, 480);
    EXPECT_EQ(Subviews(), 0);
    adapter->Close();
    ExpectSize(*adapter, 0, 0);
    // A failed attach does not bar another try: the view is asked to attach again, which makes the
    // two calls counted below.
    EXPECT_FALSE(adapter->Open(Parent()));
    adapter->DetachView();
    EXPECT_EQ(EditorTestCount(Calls(), "view.removed"), 0);
    EXPECT_EQ(EditorTestCount(Calls(), "view.attached"), 2);
    EXPECT_EQ(adapter->release(), 0u);
}

// Modules of other makers on Linux offer only the X11 type: no editor opens.
TEST_F(VST3EditorAdapter, ViewWithoutNSViewDoesNotOpen)
{
    CVST3EditorAdapter* adapter = MakeAdapter(EditorTestView(kTestVST3ViewX11));
    EXPECT_FALSE(adapter->Open(Parent()));
    adapter->Close();
    // The refusal comes right after the type query, before any size is read, and Close adds no
    // call.
    EXPECT_EQ(Calls(), std::vector<std::string>{"view.isPlatformTypeSupported NSView"});
    EXPECT_EQ(m_sizes.Count(), 0);
    Finish(adapter);
}

TEST_F(VST3EditorAdapter, NoParentOrNoViewDoesNotOpen)
{
    CVST3EditorAdapter* adapter = MakeAdapter();
    EXPECT_FALSE(adapter->Open(nullptr));
    // Without a parent the view is not even asked about its type.
    EXPECT_TRUE(Calls().empty());
    Finish(adapter);

    auto* empty = new CVST3EditorAdapter(nullptr);
    EXPECT_FALSE(empty->Open(Parent()));
    empty->Close();
    ViewRect rect{0, 0, 10, 10};
    // Here the adapter's own view is null too, so comparing the two pointers alone would accept
    // this request. It must be refused and leave the size at 0 x 0.
    EXPECT_EQ(empty->resizeView(nullptr, &rect), kInvalidArgument);
    ExpectSize(*empty, 0, 0);
    Finish(empty);
}

TEST_F(VST3EditorAdapter, FailingGetSizeKeepsTheSize)
{
    TestVST3ViewConfig config = EditorTestView();
    config.failGetSize = 1;
    CVST3EditorAdapter* adapter = MakeAdapter(config);
    // The size is not a condition for opening: attaching goes ahead, the size keeps its 0 x 0, and
    // no event fires.
    EXPECT_TRUE(adapter->Open(Parent()));
    ExpectSize(*adapter, 0, 0);
    EXPECT_EQ(m_sizes.Count(), 0);
    Finish(adapter);
}

TEST_F(VST3EditorAdapter, ScaleFactorChangesNothing)
{
    CVST3EditorAdapter* adapter = MakeAdapter();
    ASSERT_TRUE(adapter->Open(Parent()));
    m_controller.Module().ClearCalls();
    // Opening has already fired events, so the check compares against this count instead of zero.
    const int events = m_sizes.Count();
    adapter->SetScaleFactor(2.0);
    adapter->Idle();
    ExpectSize(*adapter, 800, 600);
    EXPECT_EQ(m_sizes.Count(), events);
    EXPECT_TRUE(Calls().empty());
    Finish(adapter);
}

TEST_F(VST3EditorAdapter, FrameAnswersIPlugFrameAndFUnknownOnly)
{
    CVST3EditorAdapter* adapter = MakeAdapter();
    IPlugFrame* frame = adapter;
    for (const InterfaceId* iid : {&IPlugFrame::iid, &FUnknown::iid})
    {
        void* obj = nullptr;
        EXPECT_EQ(frame->queryInterface(*iid, &obj), kResultOk);
        ASSERT_NE(obj, nullptr);
        // The view's reference, ours and the one just taken.
        EXPECT_EQ(adapter->addRef(), 4u);
        EXPECT_EQ(adapter->release(), 3u);
        static_cast<FUnknown*>(obj)->release();
    }
    for (const InterfaceId* iid : {&IPlugView::iid, &Vst::IComponentHandler::iid, &Vst::IEditController::iid})
    {
        // Starts non-null so that the check below shows a refused query clears the pointer.
        void* obj = adapter;
        EXPECT_EQ(frame->queryInterface(*iid, &obj), kNoInterface);
        EXPECT_EQ(obj, nullptr);
    }
    Finish(adapter);
}

// Both orders of letting go. First the test keeps the view, so the view's frame reference outlives
// the test's own release of the adapter. Then the adapter holds the only view reference, so
// detaching ends the view and the test's release is the last.
TEST_F(VST3EditorAdapter, DeletedAtTheLastReleaseEvenWhenTheViewHoldsTheFrame)
{
    bool deleted = false;
    IPlugView* view = MakeView(EditorTestView());
    auto* adapter = new CProbeEditorAdapter(view, deleted);
    ASSERT_TRUE(adapter->Open(Parent()));
    adapter->DetachView();
    // The view is still alive through the test's reference and holds the adapter, so 1 remains
    // until the view is released.
    EXPECT_EQ(adapter->release(), 1u);
    EXPECT_FALSE(deleted);
    view->release();
    EXPECT_TRUE(deleted);

    deleted = false;
    view = MakeView(EditorTestView());
    adapter = new CProbeEditorAdapter(view, deleted);
    view->release();
    adapter->DetachView();
    EXPECT_FALSE(deleted);
    EXPECT_EQ(adapter->release(), 0u);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(m_controller.Module().LiveObjects(), 2) << "the factory and the controller";
}

// On Linux a view taking "X11EmbedWindowID" parents is attached to an X11 child window of the
// view's window, only while an X display shows the windows; the child follows the view's size.
class VST3EditorAdapterOnX : public VST3EditorAdapter
{
protected:
    void TearDown() override
    {
        // Closed here because members are destroyed only after TearDown, which would be later than
        // the base fixture's teardown.
        m_X.Close();
        VST3EditorAdapter::TearDown();
    }
    // The size of the window's one child window on the server; 0 x 0 without one.
    std::pair<int, int> ChildSize() const
    {
        m_X.Sync();
        Window root = 0;
        Window parent = 0;
        Window* pChildren = nullptr;
        unsigned count = 0;
        const auto top = Window(NSWindowTestXWindow(m_X.Window()));
        std::pair<int, int> size{0, 0};
        // XQueryTree returns zero on failure. Exactly one child is required, so a leftover second
        // window would also show as 0 x 0 and fail a size check.
        if (XQueryTree(m_X.xvfb.Connection(), top, &root, &parent, &pChildren, &count) && count == 1)
        {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(m_X.xvfb.Connection(), pChildren[0], &attributes))
                size = {attributes.width, attributes.height};
        }
        // Xlib allocates the list of children and leaves it to the caller to free; it is null when
        // there are none.
        if (pChildren)
            XFree(pChildren);
        return size;
    }

    HostedEditorOnXTest::CEditorHostOnX m_X;
};

TEST_F(VST3EditorAdapterOnX, HeadlessTheViewIsNotAttached)
{
    NSWindowTestResetPresenter();
    CVST3EditorAdapter* adapter = MakeAdapter(EditorTestView(kTestVST3ViewX11));
    EXPECT_FALSE(adapter->Open(m_X.ShownContent()));
    // The view accepts the type, but with no display there is no X window to attach it to, so Open
    // stops before the attach and the size stays 0 x 0.
    EXPECT_EQ(EditorTestCount(Calls(), "view.attached"), 0);
    ExpectSize(*adapter, 0, 0);
    Finish(adapter);
}

TEST_F(VST3EditorAdapterOnX, TheViewIsAttachedToAChildWindowThatFollowsItsSize)
{
    if (!m_X.Present())
        GTEST_SKIP() << "Xvfb could not be started";
    CVST3EditorAdapter* adapter = MakeAdapter(EditorTestView(kTestVST3ViewX11));
    ASSERT_TRUE(adapter->Open(m_X.ShownContent()));
    // The same order of calls as with an NSView parent, but the adapter asks for and attaches with
    // the X11 type.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"view.isPlatformTypeSupported X11EmbedWindowID", "view.getSize",
                                                 "view.attached X11EmbedWindowID", "view.getSize"}));
    ExpectSize(*adapter, 800, 600);
    EXPECT_EQ(ChildSize(), std::make_pair(800, 600));
    const ViewRect rect{10, 20, 410, 320};
    EXPECT_EQ(m_controller.Module().ViewRequestResize(kTestVST3ResizeOwnView, &rect), kResultOk);
    // The child on the server follows the request, 410 - 10 by 320 - 20, without the editor being
    // reopened.
    EXPECT_EQ(ChildSize(), std::make_pair(400, 300));
    adapter->Close();
    // Closing takes the child window away, which ChildSize reports as 0 x 0.
    EXPECT_EQ(ChildSize(), std::make_pair(0, 0));
    Finish(adapter);
}

} // namespace VST3EditorAdapterTest

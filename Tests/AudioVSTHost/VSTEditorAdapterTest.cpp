// The editor of a hosted VST 2 plug-in, opened in a headless NSView: the size read around
// opening, reopening and closing, polling until the plug-in reports its size itself, sizes the
// plug-in sends (from the main thread and from a thread of its own), and closing on destruction.

#include "Support/ViewsAsEditorParents.h"
#include "AudioVSTHost/VSTAdapterTestSupport.h"
#include "AudioVSTHost/VSTHostTestSupport.h"
#include "Platform/AppKitTestFixture.h"
#include "Support/HostedEditorOnXTestSupport.h"

#include "Vantry/Audio/VSTHost/CVSTEditorAdapter.h"

#include <AppKit/NSViewX11.h>
#include <CoreFoundation/CFRunLoopTestHooks.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace VSTEditorAdapterTest {

using namespace VSTAdapterTest;
using AppKitTest::ClassObject;
using AppKitTest::Msg;
using Vantry::Audio::VSTHost::CVSTEditorAdapter;
using Vantry::Core::C2DSize;

// Checks the adapter of a hosted plug-in's editor from two sides: the opcodes the plug-in records,
// and the size and size events the host sees. The fixture makes a parent view, a plug-in with the
// editor flag and a counter on the editor's size event. A test sets the rectangle the plug-in will
// answer, opens the editor and compares the recorded calls and the size. A size sent from the
// plug-in's own thread shows only after the run loop has been run. The derived fixture repeats the
// opening in a shown X11 window and asks the X server about the child window.
class VSTEditorAdapter : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        // alloc gives this fixture its own reference to the view, which TearDown releases.
        m_parent = Msg<id>(Msg<id>(ClassObject("NSView"), "alloc"), "initWithFrame:", CGRectMake(0, 0, 1000, 800));
        TestVST2Config config = m_Bundle.DefaultConfig();
        // Set before the plug-in is made: the tests need the non-null editor asserted below.
        config.flags |= effFlagsHasEditor;
        m_pAdapter = m_Bundle.Create(config);
        ASSERT_NE(m_pAdapter, nullptr);
        ASSERT_NE(m_pAdapter->GetEditor(), nullptr);
        m_pSizes = std::make_unique<VSTHostTest::CVSTEventCounter>(Editor().GetSizeEvent());
        // Last step, so that a test's record starts empty, without the calls made while the
        // plug-in was created.
        m_Bundle.ClearCalls(Effect());
    }
    void TearDown() override
    {
        // The counter holds a reference to the editor's size event and takes its listener off on
        // destruction, so it must go before the adapter that owns the editor.
        m_pSizes.reset();
        m_pAdapter.reset();
        // Sizes still posted to the main run loop are delivered here, while the parent view lives,
        // and not during a later test.
        CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
        Msg(m_parent, "release");
        AppKitTestBase::TearDown();
    }

    // Usable from the end of SetUp until TearDown resets the adapter; the pointer is not checked
    // here.
    CVSTEditorAdapter& Editor() { return *m_pAdapter->GetVSTEditor(); }
    AEffect* Effect() { return m_pAdapter->GetEffect(); }
    NSView* Parent() const { return reinterpret_cast<NSView*>(m_parent); }
    // The editor calls the plug-in received, and the record cleared.
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls = m_Bundle.Calls(Effect());
        m_Bundle.ClearCalls(Effect());
        return calls;
    }
    // ERect lists top, left, bottom, right, so {0, 0, 300, 400} is 400 wide and 300 high. With
    // onceOpen the plug-in gives the rectangle only after its editor was opened.
    void SetRect(const ERect& rect, bool onceOpen = false)
    {
        m_Bundle.setEditorRect(Effect(), &rect, onceOpen ? 1 : 0);
    }
    void ExpectSize(int width, int height)
    {
        EXPECT_EQ(Editor().GetSize(), C2DSize(width, height))
            << Editor().GetSize().GetWidth() << " x " << Editor().GetSize().GetHeight();
    }

    // Members are destroyed in reverse order, so the bundle outlives the adapter and the adapter
    // outlives the counter, as in TearDown.
    CVSTTestBundle m_Bundle{kPlainBundle};
    std::unique_ptr<CVSTPluginAdapter> m_pAdapter;
    std::unique_ptr<VSTHostTest::CVSTEventCounter> m_pSizes;
    id m_parent = nil;
};

// The rectangle is asked for twice because a plug-in may know its size only once it is open; the
// second answer decides.
const std::vector<std::string> kEditorOpenCalls = {"effEditGetRect 0 0 0", "effEditOpen 0 0 0",
    "effEditGetRect 0 0 0"};

// A plug-in that made no view (no rectangle, or an empty one, once open): the editor is closed
// again and Open fails.
TEST_F(VSTEditorAdapter, OpenWithoutARectangleOrWithAnEmptyOneClosesAndFails)
{
    // Top equals bottom and left equals right, so the size is 20 - 20 by 10 - 10. The corner away
    // from zero shows that the extent makes it empty, not zero fields.
    const ERect empty{10, 20, 10, 20};
    // The cast gives both list elements one type, which the braced list needs; null stands for a
    // plug-in that gives no rectangle.
    for (const ERect* pRect : {static_cast<const ERect*>(nullptr), &empty})
    {
        m_Bundle.setEditorRect(Effect(), pRect, 0);
        EXPECT_FALSE(Editor().Open(Parent()));
        std::vector<std::string> expected = kEditorOpenCalls;
        expected.push_back("effEditClose 0 0 0");
        EXPECT_EQ(TakeCalls(), expected);
        // The plug-in did receive the view, so the failure was decided after effEditOpen and not
        // before it.
        EXPECT_EQ(m_Bundle.editorParent(Effect()), static_cast<void*>(Parent()));
        EXPECT_FALSE(m_Bundle.editorIsOpen(Effect()));
        ExpectSize(0, 0);
        // The size was 0 x 0 before and stays so, hence no event.
        EXPECT_EQ(m_pSizes->Count(), 0);
        // The failed Open has already sent effEditClose, so a further Close must not send a second
        // one.
        Editor().Close();
        EXPECT_TRUE(TakeCalls().empty());
    }
}

TEST_F(VSTEditorAdapter, AHugeRectangleIsClamped)
{
    // 20000 wide and 30000 high: both sides exceed the limit and each is cut to 8192.
    SetRect(ERect{0, 0, 30000, 20000});
    EXPECT_TRUE(Editor().Open(Parent()));
    ExpectSize(8192, 8192);
    // The limit holds for the scaled size too; doubling does not carry it past 8192.
    Editor().SetScaleFactor(2.0);
    ExpectSize(8192, 8192);
}

TEST_F(VSTEditorAdapter, TheRectangleGivesTheSize)
{
    SetRect(ERect{0, 0, 300, 400});
    EXPECT_TRUE(Editor().Open(Parent()));
    ExpectSize(400, 300);
    EXPECT_EQ(m_pSizes->Count(), 1);
    Editor().Close();

    // A plug-in that chooses its size while opening.
    SetRect(ERect{10, 20, 110, 220}, true);
    EXPECT_TRUE(Editor().Open(Parent()));
    // 220 - 20 wide and 110 - 10 high: the rectangle's position is dropped.
    ExpectSize(200, 100);
}

TEST_F(VSTEditorAdapter, OpeningTwiceClosesFirst)
{
    SetRect(ERect{0, 0, 300, 400});
    EXPECT_TRUE(Editor().Open(Parent()));
    // Drops the first opening's calls, so the comparison below covers the second Open alone.
    TakeCalls();
    EXPECT_TRUE(Editor().Open(Parent()));
    std::vector<std::string> expected = {"effEditClose 0 0 0"};
    expected.insert(expected.end(), kEditorOpenCalls.begin(), kEditorOpenCalls.end());
    EXPECT_EQ(TakeCalls(), expected);
    ExpectSize(400, 300);
    // 400 x 300, 0 x 0 on closing, 400 x 300 again.
    EXPECT_EQ(m_pSizes->Count(), 3);
}

TEST_F(VSTEditorAdapter, CloseSendsOnlyWhatAnOpenEditorNeeds)
{
    Editor().Close();
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(m_pSizes->Count(), 0);

    SetRect(ERect{0, 0, 300, 400});
    EXPECT_TRUE(Editor().Open(Parent()));
    TakeCalls();
    Editor().Close();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"effEditClose 0 0 0"}));
    EXPECT_FALSE(m_Bundle.editorIsOpen(Effect()));
    ExpectSize(0, 0);
    // One event for 400 x 300 on opening and one for the return to 0 x 0.
    EXPECT_EQ(m_pSizes->Count(), 2);
    Editor().Close();
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(VSTEditorAdapter, IdlePollsUntilThePluginReportsItsSize)
{
    SetRect(ERect{0, 0, 300, 400});
    EXPECT_TRUE(Editor().Open(Parent()));
    TakeCalls();
    // While polling, each Idle also asks for the rectangle, to notice a size the plug-in changed
    // without telling the host.
    const std::vector<std::string> polling = {"effIdle 0 0 0", "effEditIdle 0 0 0", "effEditGetRect 0 0 0"};
    const std::vector<std::string> reported = {"effIdle 0 0 0", "effEditIdle 0 0 0"};
    // The order matters: the question is matched by case, so "SizeWindow" is refused and polling
    // goes on, while "sizeWindow" is accepted and ends it. Asked the other way round, the first
    // step would already have stopped the polling.
    const struct
    {
        const char* text;
        intptr_t answer;
        std::vector<std::string> idleCalls;
    } steps[] = {{"SizeWindow", 0, polling}, {"sizeWindow", 1, reported}};
    for (const auto& step : steps)
    {
        EXPECT_EQ(m_Bundle.callHost(Effect(), audioMasterCanDo, 0, 0, const_cast<char*>(step.text), 0.0f),
            step.answer);
        Editor().Idle();
        EXPECT_EQ(TakeCalls(), step.idleCalls) << step.text;
    }
    // A rectangle the plug-in changes is no longer read.
    SetRect(ERect{0, 0, 50, 60});
    Editor().Idle();
    // The new rectangle would have given 60 x 50.
    ExpectSize(400, 300);
}

TEST_F(VSTEditorAdapter, TheSizeThePluginSendsFiresOnce)
{
    SetRect(ERect{0, 0, 300, 400});
    EXPECT_TRUE(Editor().Open(Parent()));
    EXPECT_EQ(m_pSizes->Count(), 1);
    // Both requests are answered with 1, but the second brings no change of size and so no event:
    // the count goes from 1 to 2, not 3.
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(m_Bundle.callHost(Effect(), audioMasterSizeWindow, 500, 200, nullptr, 0.0f), 1);
    ExpectSize(500, 200);
    EXPECT_EQ(m_pSizes->Count(), 2);
    // A plug-in that has sent a size itself needs no polling, even without having asked about
    // "sizeWindow".
    EXPECT_FALSE(Editor().IsPolling());
}

TEST_F(VSTEditorAdapter, ASizeSentFromThePluginsThreadArrivesOnTheMainThread)
{
    SetRect(ERect{0, 0, 300, 400});
    EXPECT_TRUE(Editor().Open(Parent()));
    // Starts as the id of no thread, so the comparison at the end also proves that the listener
    // ran.
    std::thread::id firedOn;
    TestSupport::CFunctionCommand record([&] { firedOn = std::this_thread::get_id(); });
    Editor().GetSizeEvent().AddListener(&record);
    EXPECT_EQ(m_Bundle.callHostFromThread(Effect(), audioMasterSizeWindow, 500, 200, nullptr, 0.0f), 1);
    // Posted, not applied on the plug-in's thread.
    ExpectSize(400, 300);
    // Polling ends as soon as the request arrives, before the size itself is applied.
    EXPECT_FALSE(Editor().IsPolling());
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    ExpectSize(500, 200);
    EXPECT_EQ(m_pSizes->Count(), 2);
    EXPECT_EQ(firedOn, std::this_thread::get_id());
    // The command lives in this function while the editor lives until TearDown, so it must be
    // taken off before the test returns.
    Vantry::Core::ICommand* pRecord = &record;
    Editor().GetSizeEvent().RemoveListener(pRecord, false);
}

TEST_F(VSTEditorAdapter, ASizeStillOnItsWayWhenTheEditorClosesIsDropped)
{
    SetRect(ERect{0, 0, 300, 400});
    EXPECT_TRUE(Editor().Open(Parent()));
    EXPECT_EQ(m_Bundle.callHostFromThread(Effect(), audioMasterSizeWindow, 500, 200, nullptr, 0.0f), 1);
    // Closed before the run loop runs, so the posted size meets a closed editor. Were it applied,
    // the size would be 500 x 200 and a third event would fire.
    Editor().Close();
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    ExpectSize(0, 0);
    // Opened at 400 x 300, closed to 0 x 0.
    EXPECT_EQ(m_pSizes->Count(), 2);
}

TEST_F(VSTEditorAdapter, DestroyingAnOpenEditorClosesIt)
{
    // An effect apart from the fixture's: it outlives the editor, so its record can still be read
    // after the delete.
    VSTHostTest::CVSTTestEffect effect;
    auto* pEditor = new CVSTEditorAdapter(effect.Effect());
    const ERect rect{0, 0, 300, 400};
    TestVST2SetEditorRect(effect.Effect(), &rect, 0);
    EXPECT_TRUE(pEditor->Open(Parent()));
    effect.ClearCalls();
    delete pEditor;
    EXPECT_EQ(effect.Calls(), (std::vector<std::string>{"effEditClose 0 0 0"}));
}

// On Linux the plug-in is handed an X11 child window of the view's window, only while an X
// display shows the windows.
class VSTEditorAdapterOnX : public VSTEditorAdapter
{
protected:
    void TearDown() override
    {
        // As a member, the X host would otherwise close only in the destructor, after
        // AppKitTestBase::TearDown has run.
        m_X.Close();
        VSTEditorAdapter::TearDown();
    }

    HostedEditorOnXTest::CEditorHostOnX m_X;
};

TEST_F(VSTEditorAdapterOnX, HeadlessNothingIsOpened)
{
    // With the presenter reset, Open has to give up before its first call to the plug-in.
    NSWindowTestResetPresenter();
    SetRect(ERect{0, 0, 300, 400});
    EXPECT_FALSE(Editor().Open(m_X.ShownContent()));
    EXPECT_TRUE(TakeCalls().empty()) << "no editor opcode, not even effEditGetRect";
    ExpectSize(0, 0);
}

TEST_F(VSTEditorAdapterOnX, TheEditorOpensInAChildWindowThatFollowsItsSize)
{
    if (!m_X.Present())
        GTEST_SKIP() << "Xvfb could not be started";
    NSView* content = m_X.ShownContent();
    SetRect(ERect{0, 0, 300, 400});
    ASSERT_TRUE(Editor().Open(content));
    // What the plug-in received as its parent is an X window id carried in a pointer, not the
    // view.
    const auto child = Window(reinterpret_cast<std::uintptr_t>(m_Bundle.editorParent(Effect())));
    ASSERT_NE(child, 0u);
    EXPECT_TRUE(NSViewX11ChildWindowExists(child));
    // X requests are queued, so they are synchronised before the server is asked about their
    // result.
    m_X.Sync();
    Display* x = m_X.xvfb.Connection();
    Window root = 0;
    Window parent = 0;
    Window* pChildren = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(x, child, &root, &parent, &pChildren, &count));
    // XQueryTree allocates the list of children, which the caller frees; it is null when there are
    // none.
    if (pChildren)
        XFree(pChildren);
    EXPECT_EQ(parent, Window(NSWindowTestXWindow(m_X.Window())));
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(x, child, &attributes));
    EXPECT_EQ(attributes.width, 400);
    EXPECT_EQ(attributes.height, 300);

    // The plug-in's own size.
    EXPECT_EQ(m_Bundle.callHost(Effect(), audioMasterSizeWindow, 500, 200, nullptr, 0.0f), 1);
    m_X.Sync();
    ASSERT_TRUE(XGetWindowAttributes(x, child, &attributes));
    EXPECT_EQ(attributes.width, 500);
    EXPECT_EQ(attributes.height, 200);

    Editor().Close();
    EXPECT_FALSE(NSViewX11ChildWindowExists(child));
}

// A plug-in that gives its size only once open: the editor's window and view take that size
// after the child window was made, in either order, and the child sits at the view's corner,
// the content's top-left.
TEST_F(VSTEditorAdapterOnX, ALateSizedEditorsChildSitsAtTheContentsOrigin)
{
    if (!m_X.Present())
        GTEST_SKIP() << "Xvfb could not be started";
    for (const bool windowFirst : {true, false})
    {
        SCOPED_TRACE(windowFirst);
        id content = reinterpret_cast<id>(m_X.ShownContent());
        // Empty at first, since the size is not known until the plug-in is open.
        id view = Msg<id>(Msg<id>(ClassObject("NSView"), "alloc"), "initWithFrame:", CGRectMake(0, 0, 0, 0));
        Msg(content, "addSubview:", view);
        // The superview keeps its own reference, so this one from alloc can go.
        Msg(view, "release");
        SetRect(ERect{0, 0, 300, 400}, true);
        ASSERT_TRUE(Editor().Open(reinterpret_cast<NSView*>(view)));
        ExpectSize(400, 300);
        const auto child = Window(reinterpret_cast<std::uintptr_t>(m_Bundle.editorParent(Effect())));
        ASSERT_NE(child, 0u);
        // What the editor's window does on the size event.
        const auto fitWindow = [&] { Msg(reinterpret_cast<id>(m_X.Window()), "setContentSize:", CGSizeMake(400, 300)); };
        const auto fitView = [&] { Msg(view, "setFrame:", CGRectMake(0, 0, 400, 300)); };
        if (windowFirst)
            fitWindow();
        fitView();
        if (!windowFirst)
            fitWindow();
        m_X.Sync();
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(m_X.xvfb.Connection(), child, &attributes));
        // X counts y from the top, AppKit by default from the bottom. A 300-high view at 0 in a
        // 300-high content puts the child at 300 - 300 = 0; a child left where the empty view lay
        // would be at the bottom edge.
        EXPECT_EQ(std::vector<int>({attributes.x, attributes.y, attributes.width, attributes.height}),
                  std::vector<int>({0, 0, 400, 300}));
        Editor().Close();
        // The X host is closed and brought up again so that the second order does not start from a
        // window already fitted to 400 x 300.
        m_X.Close();
        ASSERT_TRUE(m_X.Present());
    }
}

} // namespace VSTEditorAdapterTest

// The window of a hosted plug-in's editor: opening and reopening around the editor, titles,
// the content following the editor's size, the idle timer on the driven clock, keys re-sent to
// the forward widget, owners, failures and destruction.

#include "Support/ViewsAsEditorParents.h"
#include "AudioPluginHost/PluginEditorWindowTestSupport.h"

#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/GUI/CWidget.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace PluginEditorWindowTest {

using namespace PluginEditorWindowTestSupport;
using Vantry::Audio::DSP::CFilterProductInfo;
using Vantry::Audio::PluginHost::CPluginEditorWindow;
using Vantry::Core::C2DSize;
namespace GUI = Vantry::GUI;

// Sent with the text "a" for each injected key. The logs tell events apart only by down and up, so
// one key is enough for these tests.
constexpr unsigned short kEditorWindowAKeyCode = 0;

// Reads the titles the test hook has recorded for the native window, oldest first, so a title that
// was soon replaced still shows up. The window must be created when this is called.
std::vector<std::string> EditorWindowTitles(const GUI::IWindow& window)
{
    std::vector<std::string> titles;
    NSWindow* native = window.GetOwnNativeWindow();
    for (size_t i = 0; i < NSWindowTestTitleCount(native); ++i)
        titles.emplace_back(NSWindowTestTitleAt(native, i));
    return titles;
}

// Keys it takes are logged, and may be sent back to a window.
class CEditorWindowKeyLog : public GUI::CKeyboardTarget
{
public:
    CEditorWindowKeyLog() : GUI::CKeyboardTarget(nullptr) {}
    // Accepts each key, so a key offered to this target ends in the log and is not passed over.
    bool WantsKey(const GUI::IKeyEvent&) override { return true; }
    void OnKeyDown(const GUI::IKeyEvent& event) override { Handle("down;", event); }
    void OnKeyUp(const GUI::IKeyEvent& event) override { Handle("up;", event); }

    // Gives back the one retain that Handle took for each kept event.
    ~CEditorWindowKeyLog() override
    {
        for (id event : events)
            AppKitTest::Msg(event, "release");
    }
    // A copy would hold the same event pointers and release each of them a second time.
    CEditorWindowKeyLog(const CEditorWindowKeyLog&) = delete;
    CEditorWindowKeyLog& operator=(const CEditorWindowKeyLog&) = delete;

    // One entry per handled key, in order, so a single string comparison checks both the number
    // and the sequence.
    std::string log;
    // Not owned. The window must still exist when a key arrives; null means keys are only logged.
    NSWindow* sendBackTo = nullptr;
    // The native events taken, retained.
    bool keepEvents = false;
    std::vector<id> events;
    // Called as the last step of Handle, so it may destroy the window that forwarded the key.
    std::function<void()> onKey;

private:
    void Handle(const char* what, const GUI::IKeyEvent& event)
    {
        // Logged before the event is sent on, because sendEvent: can lead back into this method
        // through the window's forwarding. A key sent back once more therefore reads "down;down;",
        // with the outer entry first.
        log += what;
        // The retain keeps the event usable after the handler has returned, when a test replays
        // it.
        if (keepEvents)
            events.push_back(AppKitTest::Msg<id>(event.GetNativeEvent().GetNSEvent(), "retain"));
        if (sendBackTo)
            AppKitTest::Msg(sendBackTo, "sendEvent:", event.GetNativeEvent().GetNSEvent());
        if (onKey)
            onKey();
    }
};

// An owner: a framework window whose own keyboard target logs the keys it gets.
class CEditorOwnerWindow : public GUI::CFrameWindow
{
public:
    GUI::IKeyboardTarget* GetKeyboardTarget() override { return &keys; }
    CEditorWindowKeyLog keys;
};

// The owner must already be created, since the view is taken from its native window. Widgets
// placed in this view belong to the owner's window, which is how an editor window finds its owner.
NSView* EditorOwnerContentView(const GUI::IWindow& owner)
{
    return static_cast<NSView*>(AppKitTest::Msg<id>(owner.GetOwnNativeWindow(), "contentView"));
}

// A widget in the owner's content view whose keys are logged.
class CEditorForwardWidget : public GUI::CWidget
{
public:
    bool CreateNativeView(GUI::IWidget* pParent) override { return CreateInParentWidget(pParent); }
    GUI::IKeyboardTarget* GetKeyboardTarget() override { return &keys; }
    CEditorWindowKeyLog keys;
};

class PluginEditorWindow : public AppKitTestBase
{
protected:
    // Event state is reset after the base set-up and again before the base tear-down, so that no
    // injected key or front window carries over from one test to the next.
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        NSEventTestReset();
    }
    void TearDown() override
    {
        NSEventTestReset();
        AppKitTestBase::TearDown();
    }

    // Moves the clock first and then runs the loop, so timers that have become due fire inside
    // this call. Advance(500) adds 500 * 1000000 = 500000000 ticks. Tests that count idle calls
    // step one period at a time and do not rely on a long jump firing once for each period passed.
    static void Advance(int ms)
    {
        DarwinAdvanceClock(uint64_t(ms) * kEditorWindowMs);
        CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    }
    // Measures the content view and not the window's frame, so the title bar does not count.
    // Fractions are cut off by the cast to int.
    static C2DSize ContentSize(const GUI::IWindow& window)
    {
        const CGRect content =
            AppKitTest::MsgRect(AppKitTest::Msg<id>(window.GetOwnNativeWindow(), "contentView"), "frame");
        return C2DSize(static_cast<int>(content.size.width), static_cast<int>(content.size.height));
    }
    // Compares the two sides separately so that a failure names the one that is wrong.
    static void ExpectSize(const C2DSize& size, int width, int height)
    {
        EXPECT_EQ(size.GetWidth(), width);
        EXPECT_EQ(size.GetHeight(), height);
    }

    // Starts at 1000000 ms, which is 1000000000000 ticks. As a fixture member it is in place
    // before SetUp and outlives the windows and timers a test makes.
    DarwinDrivenClockScope m_Clock{1000000 * kEditorWindowMs};
    CFilterProductInfo m_Info{"Maker", "Echo"};
};

TEST_F(PluginEditorWindow, OpensTheEditorInAStyledWindowAndTitlesIt)
{
    // Declared before the window, here and in the other tests, so that it is destroyed after it:
    // the window's destructor still calls Close on the editor and removes its size listener.
    CFakePluginEditor editor;
    CPluginEditorWindow window(nullptr);
    window.SetTitlePrefix("Slot 1: ");
    EXPECT_TRUE(window.SetEditor(&editor, &m_Info, nullptr));
    ASSERT_TRUE(window.IsCreated());
    EXPECT_TRUE(window.IsVisible());
    // The whole list is compared, so a first opening must not call Close or SetScaleFactor on the
    // editor.
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"Open"}));
    EXPECT_EQ(editor.parent, AppKitTest::Msg<id>(window.GetOwnNativeWindow(), "contentView"));
    // The 400 by 300 comes from the fake's openSize, which Open reports through the size event.
    ExpectSize(ContentSize(window), 400, 300);
    // Exactly two titles are allowed: the placeholder, then prefix and product name together. A
    // step that set the name without its prefix would add a third.
    EXPECT_EQ(EditorWindowTitles(window), (std::vector<std::string>{"Loading...", "Slot 1: Echo"}));

    id native = window.GetOwnNativeWindow();
    const NSUInteger style = AppKitTest::Msg<NSUInteger>(native, "styleMask");
    // The mask has no resizable bit and the zoom button is disabled, which leaves the size to the
    // editor.
    EXPECT_EQ(style, NSUInteger(NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                                NSWindowStyleMaskMiniaturizable));
    EXPECT_FALSE(AppKitTest::Msg<BOOL>(AppKitTest::Msg<id>(native, "standardWindowButton:",
                                                           NSUInteger(NSWindowZoomButton)),
                                       "isEnabled"));
    // Without a parent the level is the normal one; an owned window takes its owner's level
    // instead.
    EXPECT_EQ(AppKitTest::Msg<NSInteger>(native, "level"), NSInteger(NSNormalWindowLevel));
    window.Close();
    EXPECT_FALSE(window.IsCreated());
    EXPECT_EQ(editor.openViews, 0);
}

TEST_F(PluginEditorWindow, SettingTheSameEditorAgainReopensItInAFreshWindow)
{
    CFakePluginEditor editor;
    CPluginEditorWindow window(nullptr);
    ASSERT_TRUE(window.SetEditor(&editor, &m_Info, nullptr));
    id first = window.GetOwnNativeWindow();
    // Keeps the old native window alive past the reopening. Otherwise its address could be used
    // again for the new window, and the comparison and the visibility query below would mean
    // nothing.
    AppKitTest::Msg(first, "retain");
    window.SetTitlePrefix("A: ");
    editor.calls.clear();
    ASSERT_TRUE(window.SetEditor(&editor, nullptr, nullptr));
    EXPECT_NE(window.GetOwnNativeWindow(), first);
    EXPECT_FALSE(AppKitTest::Msg<BOOL>(first, "isVisible"));
    AppKitTest::Msg(first, "release");
    // Counts only Close calls that found a view, so a further Close on an editor already closed
    // does not disturb it.
    EXPECT_EQ(editor.viewsClosed, 1);
    EXPECT_EQ(editor.openViews, 1);
    ASSERT_FALSE(editor.calls.empty());
    EXPECT_EQ(editor.calls.back(), "Open");
    // The null product info gives the name "Plug-In", while the prefix set on the first window
    // carries over to the second.
    EXPECT_EQ(EditorWindowTitles(window), (std::vector<std::string>{"Loading...", "A: Plug-In"}));
    // The editor was attached twice, yet a second listener would handle each size change twice.
    EXPECT_EQ(editor.SizeListeners(), 1);
    ExpectSize(ContentSize(window), 400, 300);
    window.Close();
}

TEST_F(PluginEditorWindow, TheContentFollowsTheSizesTheEditorReports)
{
    CFakePluginEditor editor;
    CPluginEditorWindow window(nullptr);
    ASSERT_TRUE(window.SetEditor(&editor, &m_Info, nullptr));
    editor.sizeAtIdle = {640, 480};
    // The fake clears this flag when it resizes, so the change happens in one idle call only, from
    // inside the timer's callback.
    editor.resizeAtIdle = true;
    Advance(CPluginEditorWindow::kIdlePeriodMs);
    EXPECT_EQ(editor.idles, 1);
    ExpectSize(ContentSize(window), 640, 480);
    const struct
    {
        int width;
        int height;
    } sizes[] = {{200, 100}, {0, 0}, {1, 1}, {40000, 30000}, {800, 600}};
    // Each size differs from the one before, starting from 640 by 480, because the fake fires no
    // event for an equal size. The empty and the very large size show that the content is not
    // clamped.
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(size.width);
        editor.SetSize({size.width, size.height});
        ExpectSize(ContentSize(window), size.width, size.height);
    }
    window.Close();
}

TEST_F(PluginEditorWindow, ReshowingAfterTheCloseBoxKeepsOneIdleTimer)
{
    CFakePluginEditor editor;
    CPluginEditorWindow window(nullptr);
    ASSERT_TRUE(window.SetEditor(&editor, &m_Info, nullptr));
    // Closes through the native close button and not through Close, so the window has to notice a
    // closing it did not start.
    ASSERT_TRUE(NSWindowTestPressCloseButton(window.GetOwnNativeWindow()));
    EXPECT_FALSE(window.IsCreated());
    EXPECT_EQ(editor.openViews, 0);
    Advance(500);
    EXPECT_EQ(editor.idles, 0) << "no timer while the window is closed";
    EXPECT_EQ(editor.SizeListeners(), 1) << "the editor stays attached";

    ASSERT_TRUE(window.SetEditor(&editor, &m_Info, nullptr));
    // Ten steps of one period must give ten idle calls; a timer left from the first showing would
    // make it twenty.
    for (int i = 0; i < 10; ++i)
        Advance(CPluginEditorWindow::kIdlePeriodMs);
    EXPECT_EQ(editor.idles, 10);
    window.Close();
    Advance(500);
    EXPECT_EQ(editor.idles, 10);
}

TEST_F(PluginEditorWindow, AnEqualTitlePrefixLeavesTheTitleAlone)
{
    CFakePluginEditor editor;
    CPluginEditorWindow window(nullptr);
    window.SetTitlePrefix("X ");
    ASSERT_TRUE(window.SetEditor(&editor, &m_Info, nullptr));
    const size_t titles = NSWindowTestTitleCount(window.GetOwnNativeWindow());
    // The recorded count shows that no title was set at all, which comparing the text could not
    // tell from setting the same one again.
    window.SetTitlePrefix("X ");
    EXPECT_EQ(NSWindowTestTitleCount(window.GetOwnNativeWindow()), titles);
    window.SetTitlePrefix("Y ");
    EXPECT_EQ(EditorWindowTitles(window).back(), "Y Echo");
    // A null prefix counts as no prefix, leaving the bare product name.
    window.SetTitlePrefix(nullptr);
    EXPECT_STREQ(window.GetTitle(), "Echo");
    window.Close();
}

TEST_F(PluginEditorWindow, AnEditorThatDoesNotOpenLeavesNoWindowAndStaysAttached)
{
    CFakePluginEditor editor;
    editor.refuseOpen = true;
    CFakePluginEditor other;
    CPluginEditorWindow window(nullptr);
    EXPECT_FALSE(window.SetEditor(&editor, &m_Info, nullptr));
    EXPECT_FALSE(window.IsCreated());
    // The failed editor keeps its listener, so the next SetEditor still has an old editor to
    // detach.
    EXPECT_EQ(editor.SizeListeners(), 1);
    Advance(500);
    EXPECT_EQ(editor.idles, 0);

    editor.calls.clear();
    EXPECT_TRUE(window.SetEditor(&other, &m_Info, nullptr));
    EXPECT_EQ(editor.SizeListeners(), 0);
    ASSERT_FALSE(editor.calls.empty());
    // Detaching closes the old editor even though it never showed a view.
    EXPECT_EQ(editor.calls.front(), "Close");
    window.Close();
}

TEST_F(PluginEditorWindow, ANullEditorOrAParentWithoutWindowDetachesTheOldOne)
{
    // Both cases make SetEditor fail before a new editor is opened, but only after the old one has
    // been let go.
    for (const bool nullEditor : {true, false})
    {
        SCOPED_TRACE(nullEditor ? "null editor" : "parent without window");
        CFakePluginEditor editor;
        CFakePluginEditor next;
        CEditorForwardWidget parent; // never created
        CPluginEditorWindow window(nullptr);
        ASSERT_TRUE(window.SetEditor(&editor, &m_Info, nullptr));
        Vantry::Audio::Plugin::IPluginEditor* pNext = nullptr;
        GUI::IWidget* pParent = nullptr;
        if (!nullEditor)
        {
            pNext = &next;
            pParent = &parent;
        }
        EXPECT_FALSE(window.SetEditor(pNext, &m_Info, pParent));
        EXPECT_FALSE(window.IsCreated());
        EXPECT_EQ(editor.SizeListeners(), 0);
        EXPECT_EQ(editor.openViews, 0);
        EXPECT_EQ(next.SizeListeners(), 0);
        // No call at all reached the new editor: the parent's missing window is found before Open
        // is tried.
        EXPECT_TRUE(next.calls.empty());
        Advance(500);
        EXPECT_EQ(editor.idles + next.idles, 0);
    }
}

TEST_F(PluginEditorWindow, AnOwnedWindowClosesWithItsOwner)
{
    CEditorOwnerWindow owner;
    ASSERT_TRUE(owner.Create(static_cast<NSWindow*>(nullptr)));
    // Set before the editor window opens, so that the level compared below can only come from the
    // owner.
    AppKitTest::Msg(owner.GetOwnNativeWindow(), "setLevel:", NSInteger(NSFloatingWindowLevel));
    CEditorForwardWidget host;
    ASSERT_TRUE(host.CreateNativeNSView(EditorOwnerContentView(owner)));
    CFakePluginEditor editor;
    CPluginEditorWindow window(nullptr);
    ASSERT_TRUE(window.SetEditor(&editor, &m_Info, &host));
    // The owner is found through the host widget, which sits in the owner's content view.
    EXPECT_EQ(window.GetOwner(), owner.GetOwnNativeWindow());
    EXPECT_EQ(AppKitTest::Msg<NSInteger>(window.GetOwnNativeWindow(), "level"), NSInteger(NSFloatingWindowLevel));
    owner.Close();
    EXPECT_FALSE(window.IsCreated());
    EXPECT_EQ(editor.openViews, 0);
    Advance(500);
    EXPECT_EQ(editor.idles, 0);
}

TEST_F(PluginEditorWindow, WithoutForwardWidgetKeysTakeTheWindowsOwnWay)
{
    CEditorOwnerWindow owner;
    ASSERT_TRUE(owner.Create(static_cast<NSWindow*>(nullptr)));
    CEditorForwardWidget host;
    ASSERT_TRUE(host.CreateNativeNSView(EditorOwnerContentView(owner)));
    CFakePluginEditor editor;
    CPluginEditorWindow window(nullptr);
    ASSERT_TRUE(window.SetEditor(&editor, &m_Info, &host));
    // Injected keys go to the front window, so the editor window must be in front before the first
    // one.
    window.BringToFront();
    EXPECT_TRUE(NSEventTestInjectKey(NSEventTypeKeyDown, "a", nullptr, kEditorWindowAKeyCode, 0));
    EXPECT_TRUE(NSEventTestInjectKey(NSEventTypeKeyUp, "a", nullptr, kEditorWindowAKeyCode, 0));
    EXPECT_EQ(owner.keys.log, "down;up;") << "unwanted keys go on to the owner";
    window.Close();
    owner.Close();
}

TEST_F(PluginEditorWindow, KeysAreResentToTheForwardWidgetAtMostTwicePerChain)
{
    for (const bool sendBack : {false, true})
    {
        SCOPED_TRACE(sendBack ? "sent back" : "taken");
        CEditorOwnerWindow owner;
        ASSERT_TRUE(owner.Create(static_cast<NSWindow*>(nullptr)));
        CEditorForwardWidget forward;
        ASSERT_TRUE(forward.CreateNativeNSView(EditorOwnerContentView(owner)));
        CFakePluginEditor editor;
        CPluginEditorWindow window(&forward);
        ASSERT_TRUE(window.SetEditor(&editor, &m_Info, &forward));
        if (sendBack)
            forward.keys.sendBackTo = window.GetOwnNativeWindow();
        window.BringToFront();
        EXPECT_TRUE(NSEventTestInjectKey(NSEventTypeKeyDown, "a", nullptr, kEditorWindowAKeyCode, 0));
        EXPECT_TRUE(NSEventTestInjectKey(NSEventTypeKeyUp, "a", nullptr, kEditorWindowAKeyCode, 0));
        // A third key after two finished chains shows that the limit is counted afresh for each
        // key.
        EXPECT_TRUE(NSEventTestInjectKey(NSEventTypeKeyDown, "a", nullptr, kEditorWindowAKeyCode, 0));
        // Sent back, one key goes window, widget, window, widget, window, and is not forwarded a
        // third time. That is two entries per key, so three keys give six; a widget that keeps the
        // key gives three.
        EXPECT_EQ(forward.keys.log, sendBack ? "down;down;up;up;down;down;" : "down;up;down;");
        // Even the key that comes back after the second forwarding does not go on to the owner.
        EXPECT_EQ(owner.keys.log, "");
        window.Close();
        forward.Close();
        owner.Close();
    }
}

// The forward widget's handling may delete the window (its owner drops the plug-in).
TEST_F(PluginEditorWindow, AForwardedKeyMayDeleteTheWindow)
{
    CEditorOwnerWindow owner;
    ASSERT_TRUE(owner.Create(static_cast<NSWindow*>(nullptr)));
    CEditorForwardWidget forward;
    ASSERT_TRUE(forward.CreateNativeNSView(EditorOwnerContentView(owner)));
    CFakePluginEditor editor;
    auto window = std::make_unique<CPluginEditorWindow>(&forward);
    ASSERT_TRUE(window->SetEditor(&editor, &m_Info, &forward));
    // Destroys the window while it is still forwarding the key, so the code that sent the key must
    // not touch the window's members afterwards.
    forward.keys.onKey = [&] { window.reset(); };
    window->BringToFront();
    EXPECT_TRUE(NSEventTestInjectKey(NSEventTypeKeyDown, "a", nullptr, kEditorWindowAKeyCode, 0));
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(forward.keys.log, "down;");
    // The destructor ran to its end inside the key handler and detached the editor.
    EXPECT_EQ(editor.SizeListeners(), 0);
    forward.Close();
    owner.Close();
}

TEST_F(PluginEditorWindow, SendNativeEventHandsKeysToTheWidgetsView)
{
    CEditorOwnerWindow owner;
    ASSERT_TRUE(owner.Create(static_cast<NSWindow*>(nullptr)));
    CEditorForwardWidget target;
    ASSERT_TRUE(target.CreateNativeNSView(EditorOwnerContentView(owner)));
    CEditorForwardWidget unmade;
    // The owner serves as a source of real native events, which are kept here and replayed to the
    // widgets below.
    owner.keys.keepEvents = true;
    owner.BringToFront();
    EXPECT_TRUE(NSEventTestInjectKey(NSEventTypeKeyDown, "a", nullptr, kEditorWindowAKeyCode, 0));
    EXPECT_TRUE(NSEventTestInjectKey(NSEventTypeKeyUp, "a", nullptr, kEditorWindowAKeyCode, 0));
    // Stops the test if an event is missing, since the loop would otherwise check less than a down
    // and an up.
    ASSERT_EQ(owner.keys.events.size(), 2u);
    for (id event : owner.keys.events)
    {
        target.SendNativeEvent(static_cast<NSEvent*>(event));
        // A widget without a native view has nothing to hand the event to, and the call does
        // nothing.
        unmade.SendNativeEvent(static_cast<NSEvent*>(event));
    }
    target.SendNativeEvent(nullptr);
    EXPECT_EQ(target.keys.log, "down;up;");
    EXPECT_EQ(unmade.keys.log, "");
    target.Close();
    owner.Close();
}

TEST_F(PluginEditorWindow, DestructionClosesTheEditorAndLeavesNoListener)
{
    CFakePluginEditor editor;
    {
        CPluginEditorWindow window(nullptr);
        ASSERT_TRUE(window.SetEditor(&editor, &m_Info, nullptr));
        // Drops the Open entry, so the list checked after the scope holds just what the destructor
        // did.
        editor.calls.clear();
    }
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"Close"}));
    EXPECT_EQ(editor.openViews, 0);
    EXPECT_EQ(editor.SizeListeners(), 0);
    // Close left the size at 0 by 0, so this is a real change and fires the event. A listener left
    // behind would be called for a window that no longer exists.
    editor.SetSize({50, 50});
    Advance(500);
    EXPECT_EQ(editor.idles, 0);
}

} // namespace PluginEditorWindowTest

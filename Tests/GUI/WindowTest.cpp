// Framework windows: stored state and creation, the style flags, closing, keys, owners, modal
// runs and the content widget.

#include "WidgetTestSupport.h"

#include <CoreFoundation/CFRunLoopTestHooks.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "FakeFrameworkObjects.h"
#include "Support/PictureCompare.h"
#include "Support/SceneChecks.h"
#include "Vantry/Core/TIArgCommand.h"
#include "Vantry/GUI/CWindow.h"
#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/GUI/NativeViewOperations.h"

using namespace Vantry;
using namespace Vantry::GUI;
using namespace WidgetTest;
using Core::C2DPoint;
using Core::C2DSize;

namespace {

// Exercises CGenericWindow through CTestWindow, whose native window kind, events target and
// keyboard target are chosen by each test, and checks both the window object and its native
// window. Event order is checked by letting listeners append marks to one string. Actions inside a
// modal run are queued with AppKitTestScriptAction, which must happen before RunModal is called or
// before the main loop reaches a deferred start. Deferred work shows its effect after
// RunUntilIdle, and the fixture fails a test that leaves a queued action unused.
constexpr unsigned short kEscapeKeyCode = 53;
constexpr unsigned short kAKeyCode = 0;

// Opens or refuses, and counts the closings.
class CRecordingEventsTarget : public CNativeWidgetEventsHandler
{
public:
    CRecordingEventsTarget() : CNativeWidgetEventsHandler(nullptr) {}
    bool OnOpen(const IWindowCreateEvent& event) override
    {
        openRect = event.GetRect();
        // Runs before the answer is given, so a test can look at the window while its opening is
        // still undecided. An empty function is skipped.
        if (whileOpening)
            whileOpening();
        return openAnswer;
    }
    // Counts calls to the target, independently of the listeners of the window's close event.
    void OnClose(const IEvent&) override { ++closes; }

    bool openAnswer = true;
    std::function<void()> whileOpening;
    Core::C2DRectangle openRect;
    int closes = 0;
};

// Takes every key when wanted, and hands it to the handler.
class CRecordingKeyboardTarget : public CKeyboardTarget
{
public:
    CRecordingKeyboardTarget() : CKeyboardTarget(nullptr) {}
    bool WantsKey(const IKeyEvent&) override
    {
        // Counts the question and not the answer, so a count of 0 proves that a key was dealt with
        // before the target was consulted.
        ++asked;
        return wants;
    }
    void OnKeyDown(const IKeyEvent& event) override { Handle("down", event); }
    void OnKeyUp(const IKeyEvent& event) override { Handle("up", event); }

    bool wants = true;
    int asked = 0;
    std::string log;
    std::function<void(const IKeyEvent&)> handler;

private:
    // The log is written before the handler is called, because the handler may send the same key
    // round again or destroy the window it came from. A key that comes back would thus appear as a
    // second entry.
    void Handle(const char* what, const IKeyEvent& event)
    {
        log += what;
        log += ";";
        if (handler)
            handler(event);
    }
};

// A window whose native window is made by a chosen operation, with replaceable targets.
class CTestWindow : public CGenericWindow
{
public:
    enum class EKind
    {
        Generic,
        Titled,
        ClosablePanel,
        Panel
    };

    // Read when the native window is made, so it has to be set before Create.
    EKind kind = EKind::Titled;
    CRecordingEventsTarget events;
    IKeyboardTarget* pKeyboardTarget = nullptr;

    bool CreateNativeWindow(NSWindow* parent) override
    {
        switch (kind)
        {
        case EKind::Titled:
            return CreateTitledWindow(parent);
        case EKind::ClosablePanel:
            return CreateClosablePanel(parent);
        case EKind::Panel:
            return CreatePanel(parent);
        case EKind::Generic:
            break;
        }
        // Reached for Generic alone, since the other kinds return from the switch. Here the style
        // flags decide the class and the mask.
        return CGenericWindow::CreateNativeWindow(parent);
    }
    // Replaces the target that is asked on opening and told on closing, so each window records its
    // own openings and can refuse them.
    IWidgetEventsTarget* GetEventsTarget() override { return &events; }
    IKeyboardTarget* GetKeyboardTarget() override
    {
        // Without a target from the test, the window behaves as the framework class does; the key
        // forwarding test relies on this for its dialog.
        return pKeyboardTarget ? pKeyboardTarget : CGenericWindow::GetKeyboardTarget();
    }
    id Native() const { return GetOwnNativeWindow(); }
};

// Appends its mark to a log each time the event fires.
class CMark : public Core::ICommand
{
public:
    // Keeps the log and the mark as plain pointers, so both must outlive this object. Marks on
    // several events that share one log show the order between those events.
    CMark(Core::IEventProvider& provider, std::string* pLog, const char* mark)
        : m_pProvider(&provider), m_pLog(pLog), m_Mark(mark)
    {
        provider.AddListener(this);
    }
    // Unregisters through the stored provider, so a mark must be destroyed before the window whose
    // event it listens to.
    ~CMark() override
    {
        Core::ICommand* pSelf = this;
        m_pProvider->RemoveListener(pSelf, false);
    }
    CMark(const CMark&) = delete;
    CMark& operator=(const CMark&) = delete;
    void Execute() override { *m_pLog += m_Mark; }

private:
    Core::IEventProvider* m_pProvider;
    std::string* m_pLog;
    const char* m_Mark;
};

// The counterpart of CMark for events that pass an argument. The event itself is ignored; its
// arrival is what counts.
class CInputMark : public Core::TIArgCommand<const IEvent&>
{
public:
    CInputMark(Core::TIArgEventProvider<const IEvent&>& provider, std::string* pLog, const char* mark)
        : m_pProvider(&provider), m_pLog(pLog), m_Mark(mark)
    {
        provider.AddListener(this);
    }
    ~CInputMark() override
    {
        Core::TIArgCommand<const IEvent&>* pSelf = this;
        m_pProvider->RemoveListener(pSelf, false);
    }
    CInputMark(const CInputMark&) = delete;
    CInputMark& operator=(const CInputMark&) = delete;
    void Execute(const IEvent&) override { *m_pLog += m_Mark; }

private:
    Core::TIArgEventProvider<const IEvent&>* m_pProvider;
    std::string* m_pLog;
    const char* m_Mark;
};

// Asks the native window and not the framework's cached values, so the window must have been
// created.
CGRect WindowFrame(const IWindow& window)
{
    return AppKitTest::MsgRect(window.GetOwnNativeWindow(), "frame");
}

// The frame's top edge measured down from the top of the 1080-point screen.
double TopFromScreenTop(const IWindow& window)
{
    const CGRect frame = WindowFrame(window);
    // Cocoa's y runs upwards from the bottom of the screen. A frame at y 830 with height 200 ends
    // at 1030, which is 50 below the top.
    return 1080 - (frame.origin.y + frame.size.height);
}

// Copies the records of window sessions in the order they were made and leaves out other kinds of
// modal run.
std::vector<AppKitModalRecord> WindowSessions()
{
    std::vector<AppKitModalRecord> sessions;
    for (const AppKitModalRecord& record : AppKitTestModalRecords())
        if (record.kind == AppKitModalKind::Window)
            sessions.push_back(record);
    return sessions;
}

class WindowTest : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        NSEventTestReset();
        AppKitTestResetModal();
    }
    void TearDown() override
    {
        // Work still waiting gets its turn before the check below, since a deferred modal start
        // may be what uses up a queued action.
        CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
        // An action left over means that the modal run it was written for never took place.
        EXPECT_EQ(AppKitTestScriptPending(), 0u);
        AppKitTestResetModal();
        NSEventTestReset();
        AppKitTestBase::TearDown();
    }
    static void RunUntilIdle() { CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode); }
    static bool IsButtonHidden(id window, NSUInteger which)
    {
        id button = Msg<id>(window, "standardWindowButton:", which);
        // A window without a title bar has no such button at all, which counts as hidden here.
        return !button || Msg<BOOL>(button, "isHidden");
    }
};

} // namespace

TEST_F(WindowTest, OpacityIsClampedAndNotifiedOnChange)
{
    CTestWindow window;
    CCounter changes(window.GetOpacityChangedEvent());
    const struct
    {
        float given;
        float stored;
        // A running total. NAN leaves the 0 from the previous case in place and raises no event,
        // unlike the widget, which turns it into 1.
        int events;
    } cases[] = {{1.5f, 1.0f, 0}, {-0.2f, 0.0f, 1}, {NAN, 0.0f, 1}, {0.5f, 0.5f, 2}, {0.5f, 0.5f, 2}};
    for (const auto& c : cases)
    {
        window.SetOpacity(c.given);
        EXPECT_EQ(window.GetOpacity(), c.stored) << c.given;
        EXPECT_EQ(changes.Count(), c.events) << c.given;
    }
    // All values above were stored without a native window; creation must apply the last of them.
    ASSERT_TRUE(window.Create(static_cast<NSWindow*>(nullptr)));
    EXPECT_DOUBLE_EQ(Msg<double>(window.Native(), "alphaValue"), 0.5);
    EXPECT_TRUE(window.IsTransparent());
    window.SetOpacity(2.0f);
    EXPECT_DOUBLE_EQ(Msg<double>(window.Native(), "alphaValue"), 1.0);
    EXPECT_FALSE(window.IsTransparent());
    window.Close();
}

TEST_F(WindowTest, StateStoredBeforeCreationIsApplied)
{
    CTestWindow window;
    window.SetTitle("Settings");
    window.SetPosition(C2DPoint(100, 50));
    window.SetSize(C2DSize(300, 200));
    window.SetVisible(false);
    EXPECT_FALSE(window.IsCreated());
    EXPECT_EQ(window.GetPosition(), C2DPoint(100, 50));
    // Without a native window there is no content area to measure, so the size is empty even
    // though a window size is stored.
    EXPECT_EQ(window.GetContentSize(), C2DSize());
    EXPECT_EQ(window.GetContentWidget(), nullptr);
    CCounter opened(window.GetOpenEvent());
    ASSERT_TRUE(window.Create(static_cast<NSWindow*>(nullptr)));
    EXPECT_EQ(opened.Count(), 1);
    // The events target receives the stored place and size, so it can judge the opening by where
    // the window will appear.
    EXPECT_EQ(window.events.openRect, Core::C2DRectangle(C2DPoint(100, 50), C2DSize(300, 200)));
    const CGRect frame = WindowFrame(window);
    EXPECT_DOUBLE_EQ(frame.origin.x, 100);
    EXPECT_DOUBLE_EQ(TopFromScreenTop(window), 50);
    EXPECT_TRUE(CGSizeEqualToSize(frame.size, CGSizeMake(300, 200)));
    EXPECT_EQ(window.GetPosition(), C2DPoint(100, 50));
    EXPECT_EQ(window.GetSize(), C2DSize(300, 200));
    // The stored size is that of the whole frame, so the content gets what the title bar leaves:
    // 200 - 22 = 178.
    EXPECT_EQ(window.GetContentSize(), C2DSize(300, 178)) << "a 22-point title bar";
    EXPECT_STREQ(Msg<const char*>(Msg<id>(window.Native(), "title"), "UTF8String"), "Settings");
    EXPECT_FALSE(Msg<BOOL>(window.Native(), "isVisible"));
    EXPECT_FALSE(window.IsShown());
    window.SetVisible(true);
    EXPECT_TRUE(window.IsShown());
    window.Close();
    // Read without a native window, so these values come from what the window object itself keeps.
    EXPECT_EQ(window.GetPosition(), C2DPoint(100, 50)) << "the state survives closing";
    EXPECT_STREQ(window.GetTitle(), "Settings");
}

TEST_F(WindowTest, TheTitleSetBeforeOpeningIsReadInTheOpenEvent)
{
    CTestWindow window;
    window.SetTitle("Spectra");
    std::string seen = "(not opened)";
    // Called from OnOpen, before creation has finished. The title must already be readable then
    // and must not be replaced by the new native window's own.
    window.events.whileOpening = [&] { seen = window.GetTitle(); };
    ASSERT_TRUE(window.Create(static_cast<NSWindow*>(nullptr)));
    EXPECT_EQ(seen, "Spectra");
    EXPECT_STREQ(window.GetTitle(), "Spectra");
    EXPECT_STREQ(Msg<const char*>(Msg<id>(window.Native(), "title"), "UTF8String"), "Spectra");
    window.Close();
}

TEST_F(WindowTest, TitlesAndPlacesFromOutsideAreAppliedAsTheyStand)
{
    CTestWindow window;
    // A null title is accepted and stored as an empty string, so GetTitle still gives a valid
    // pointer.
    window.SetTitle(nullptr);
    EXPECT_STREQ(window.GetTitle(), "");
    window.SetTitle("\xff\xfe broken");
    // Both the place and the size below go beyond the 1080-point screen. They must come back
    // unchanged, without being fitted to it.
    window.SetPosition(C2DPoint(-40, 5000));
    window.SetSize(C2DSize(4000, 3000));
    ASSERT_TRUE(window.Create(static_cast<NSWindow*>(nullptr)));
    EXPECT_STREQ(window.GetTitle(), "") << "invalid UTF-8 gives the empty title";
    EXPECT_EQ(window.GetPosition(), C2DPoint(-40, 5000));
    EXPECT_EQ(window.GetSize(), C2DSize(4000, 3000));
    window.Close();
}

TEST_F(WindowTest, SetSizeKeepsTheTopEdgeAndFrameChangesUpdateTheCaches)
{
    CTestWindow window;
    window.SetPosition(C2DPoint(10, 20));
    window.SetSize(C2DSize(200, 100));
    ASSERT_TRUE(window.Create(static_cast<NSWindow*>(nullptr)));
    std::string log;
    CMark frame(window.GetFrameChangedEvent(), &log, "frame;");
    CMark size(window.GetSizeEvent(), &log, "size;");
    CInputMark change(window.GetInputEvent(), &log, "change;");
    // Growing by 50 with a fixed Cocoa origin would push the top edge up. The bottom therefore has
    // to go down from y = 1080 - 20 - 100 = 960 to 910, which is why a resize is followed by a
    // move.
    window.SetSize(C2DSize(260, 150));
    EXPECT_DOUBLE_EQ(TopFromScreenTop(window), 20);
    EXPECT_EQ(log, "frame;size;change;frame;change;") << "resized, then moved to keep the top edge";

    log.clear();
    window.Move(C2DPoint(5, 7));
    // A plain move raises no size event: (10, 20) + (5, 7) = (15, 27).
    EXPECT_EQ(log, "frame;change;");
    EXPECT_EQ(window.GetPosition(), C2DPoint(15, 27));

    // Cocoa moves and resizes the window by itself: the caches follow.
    log.clear();
    Msg(window.Native(), "setFrame:display:", CGRectMake(300, 400, 120, 80), NO);
    EXPECT_EQ(log, "frame;size;change;frame;change;");
    window.Close();
    // Read after closing, so the values can no longer come from the native window. The bottom at
    // 400 plus the height of 80 gives 480, hence a position 600 below the top.
    EXPECT_EQ(window.GetSize(), C2DSize(120, 80));
    EXPECT_EQ(window.GetPosition(), C2DPoint(300, 1080 - 480));
}

TEST_F(WindowTest, StyleFlagsChooseTheClassTheMaskAndTheButtons)
{
    struct SCase
    {
        CTestWindow::EKind kind;
        std::uint32_t flags;
        const char* superclass;
        // The AppKit mask as a sum: titled 1, closable 2, miniaturizable 4, resizable 8, utility
        // panel 16. So 27 is a titled, closable and resizable panel: 1 + 2 + 8 + 16.
        NSUInteger style;
        bool closeHidden, miniaturizeHidden, zoomHidden, zoomEnabled;
    };
    using K = CTestWindow::EKind;
    // Rows that differ in one flag show what it adds to the mask. From 0x60 to 0x61 the style
    // grows from 17 to 19, closable; from 0x61 to 0x63 by 4, miniaturizable; from 0x61 to 0x65 by
    // 8, resizable.
    const SCase cases[] = {
        {K::Generic, 0x41, "NSPanel", 18, true, true, true, false}, // untitled: no buttons at all
        {K::Generic, 0x40, "NSPanel", 16, true, true, true, false},
        {K::Generic, 0xA0, "NSWindow", 9, false, false, false, false},
        {K::Generic, 0x61, "NSPanel", 19, false, true, true, true},
        {K::Generic, 0x63, "NSPanel", 23, false, false, true, true},
        {K::Generic, 0x65, "NSPanel", 27, false, false, false, true},
        {K::Generic, 0x60, "NSPanel", 17, true, true, true, true},
        {K::Generic, 0x24, "NSWindow", 9, false, false, false, true},
        {K::Generic, 0xFFFF0038, "NSWindow", 1, false, false, false, false}, // unknown bits ignored
        {K::Titled, 0, "NSWindow", 3, false, false, false, true},
        {K::ClosablePanel, 0, "NSPanel", 19, false, true, true, true},
        {K::Panel, 0, "NSPanel", 17, false, true, true, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " flags 0x" << std::hex << c.flags);
        CTestWindow window;
        window.kind = c.kind;
        // Set for each kind, but the last three rows pass 0 and still expect different masks,
        // because their create operations choose the style themselves.
        window.SetStyleFlags(c.flags);
        window.SetSize(C2DSize(120, 80));
        ASSERT_TRUE(window.Create(static_cast<NSWindow*>(nullptr)));
        id native = window.Native();
        Class cls = object_getClass(native);
        // The native window is an instance of a class made at run time, so the expected AppKit
        // class is found one level up.
        EXPECT_EQ(class_getSuperclass(cls), objc_getClass(c.superclass));
        const std::string name = class_getName(cls);
        EXPECT_EQ(name.rfind("CWindow_", 0), 0u) << name;
        // Compares the end of the name, one character longer than the superclass name to include
        // the underscore: the last 8 characters for NSPanel.
        EXPECT_EQ(name.substr(name.size() - std::string(c.superclass).size() - 1), std::string("_") + c.superclass);
        EXPECT_EQ(Msg<NSUInteger>(native, "styleMask"), c.style);
        EXPECT_EQ(IsButtonHidden(native, NSWindowCloseButton), c.closeHidden);
        EXPECT_EQ(IsButtonHidden(native, NSWindowMiniaturizeButton), c.miniaturizeHidden);
        EXPECT_EQ(IsButtonHidden(native, NSWindowZoomButton), c.zoomHidden);
        // Untitled windows have no zoom button, so for them the enabled state is not compared.
        if (id zoom = Msg<id>(native, "standardWindowButton:", NSUInteger(NSWindowZoomButton)))
        {
            EXPECT_EQ(Msg<BOOL>(zoom, "isEnabled") != NO, c.zoomEnabled);
        }
        window.Close();
    }
}

TEST_F(WindowTest, TheRunTimeClassHasItsFourteenMethodsAndItsTwoVariables)
{
    CTestWindow window;
    ASSERT_TRUE(window.Create(static_cast<NSWindow*>(nullptr)));
    Class cls = object_getClass(window.Native());
    unsigned count = 0;
    // Lists the methods that this class adds itself, without inherited ones. The array belongs to
    // the caller and is released with free.
    Method* methods = class_copyMethodList(cls, &count);
    std::vector<std::string> names;
    for (unsigned i = 0; i < count; ++i)
        names.push_back(sel_getName(method_getName(methods[i])));
    free(methods);
    std::vector<std::string> expected = {
        "keyDown:", "keyUp:", "cancelOperation:", "acceptsFirstResponder", "canBecomeKeyWindow", "becomeKeyWindow",
        "resignKeyWindow", "windowShouldClose:", "CWindowBase_OnWillClose:", "CWindowBase_OnParentWillClose:",
        "dealloc", "CWindowBase_OnResized:", "CWindowBase_OnMoved:", "CWindowBase_GetOwningWindow"};
    // The runtime's list keeps no order.
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    // Both variables hold plain pointers, encoded as "^v". Objective-C does not retain what they
    // point to, so the window object has to manage the link itself.
    for (const char* ivar : {"m_VantryGuiIsNullWindow", "m_GUIWindowBaseMember"})
    {
        Ivar variable = class_getInstanceVariable(cls, ivar);
        ASSERT_NE(variable, nullptr) << ivar;
        EXPECT_STREQ(ivar_getTypeEncoding(variable), "^v");
    }
    EXPECT_FALSE(Private::IsNullWindow(static_cast<NSWindow*>(window.Native())));
    // The way back from a native window to its framework object, which code that is handed just an
    // NSWindow depends on.
    EXPECT_EQ(Private::GetWindowOfNativeWindow(static_cast<NSWindow*>(window.Native())), &window);
    window.Close();
}

TEST_F(WindowTest, TheCloseButtonOfAHideOnCloseWindowHidesItAndEndsTheModalRun)
{
    CTestWindow window;
    window.SetHideOnClose(true);
    ASSERT_TRUE(window.Create(static_cast<NSWindow*>(nullptr)));
    CCounter closed(window.GetCloseEvent());
    // Starts as true, so the false expected below also proves that the queued action ran.
    bool pressed = true;
    // Must be queued before RunModal, which does not return until the run is over.
    AppKitTestScriptAction(AppKitModalKind::Window,
                           [&] { pressed = NSWindowTestPressCloseButton(static_cast<NSWindow*>(window.Native())); });
    window.RunModal();
    EXPECT_FALSE(pressed) << "windowShouldClose: answered NO";
    const std::vector<AppKitModalRecord> sessions = WindowSessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_FALSE(sessions[0].abandoned) << "the run was stopped";
    EXPECT_FALSE(window.IsInModalRun());
    EXPECT_TRUE(window.IsCreated());
    EXPECT_FALSE(window.IsVisible());
    EXPECT_FALSE(Msg<BOOL>(window.Native(), "isVisible"));
    // Hiding is not closing: the window stays created and the close event waits for the explicit
    // Close below.
    EXPECT_EQ(closed.Count(), 0);
    window.Close();
    EXPECT_EQ(closed.Count(), 1);
}

TEST_F(WindowTest, TheCloseButtonClosesTheWindowAndFlushesTheInvoker)
{
    CTestWindow window;
    ASSERT_TRUE(window.Create(static_cast<NSWindow*>(nullptr)));
    std::string log;
    CMark user(window.GetUserCloseEvent(), &log, "user;");
    CMark closed(window.GetCloseEvent(), &log, "closed;");
    CFunctionCommand pending([&] { log += "pending;"; });
    // Queued for the main loop, which this test does not run before the button is pressed. The
    // command can thus get into the log early only by being flushed.
    ASSERT_TRUE(window.GetThreadInvoker().InvokeAsync(&pending, false));
    EXPECT_TRUE(NSWindowTestPressCloseButton(static_cast<NSWindow*>(window.Native())));
    // The order is fixed: the user's request first, then the queued commands while the window
    // still exists, then the close event.
    EXPECT_EQ(log, "user;pending;closed;");
    EXPECT_EQ(window.events.closes, 1);
    EXPECT_FALSE(window.IsCreated());
    EXPECT_EQ(window.GetOwnNativeWindow(), nullptr);
    // Gives the loop a chance to run the flushed command again, which must not happen.
    RunUntilIdle();
    EXPECT_EQ(pending.GetRuns(), 1) << "the flushed command runs once";
    EXPECT_FALSE(window.GetThreadInvoker().InvokeAsync(&pending, false)) << "the invoker forgot its thread";

    // Closed again, the window can be made again.
    window.Close();
    EXPECT_EQ(log, "user;pending;closed;");
    // Closing leaves the window object reusable; a second creation needs no new object.
    ASSERT_TRUE(window.Create(static_cast<NSWindow*>(nullptr)));
    window.Close();
    EXPECT_EQ(log, "user;pending;closed;closed;") << "Close is not the user's";
}

TEST_F(WindowTest, CreationIsRefusedByTheEventsTargetAndByANullWindowParent)
{
    // Counts are compared with this starting value, so windows that exist already do not matter.
    const size_t windows = AppKitTestWindowCount();
    CTestWindow refused;
    refused.events.openAnswer = false;
    CCounter opened(refused.GetOpenEvent());
    EXPECT_FALSE(refused.Create(static_cast<NSWindow*>(nullptr)));
    EXPECT_FALSE(refused.IsCreated());
    // A refused window raises no open event, whereas the refused widget in the widget tests does.
    EXPECT_EQ(opened.Count(), 0);
    EXPECT_EQ(AppKitTestWindowCount(), windows);

    CTestWindow parent;
    ASSERT_TRUE(parent.Create(static_cast<NSWindow*>(nullptr)));
    auto* parentNative = static_cast<NSWindow*>(parent.Native());
    Private::SetNullWindow(parentNative, true);
    CTestWindow child;
    EXPECT_FALSE(child.Create(parentNative));
    EXPECT_FALSE(child.IsCreated());
    // The parent accounts for the one extra window, so the rejected child left no native window
    // behind.
    EXPECT_EQ(AppKitTestWindowCount(), windows + 1);
    Private::SetNullWindow(parentNative, false);
    // The same child can be created once the mark is taken off its parent: the failed attempt left
    // nothing behind that prevents it.
    EXPECT_TRUE(child.Create(parentNative));
    child.Close();
    parent.Close();
}

TEST_F(WindowTest, EscapeClosesACloseOnEscapeWindowBeforeAnyKeyTarget)
{
    CRecordingKeyboardTarget keys;
    CTestWindow window;
    window.pKeyboardTarget = &keys;
    window.SetCloseOnEscape(true);
    ASSERT_TRUE(window.Create(static_cast<NSWindow*>(nullptr)));
    // Injected keys go to the key window, so the window must have the focus first.
    window.BringToFront();
    ASSERT_TRUE(window.HasFocus());
    EXPECT_TRUE(NSEventTestInjectKey(NSEventTypeKeyDown, "\x1b", nullptr, kEscapeKeyCode, 0));
    EXPECT_FALSE(window.IsCreated());
    // The target would accept the key, but it is not even asked: closing on Escape comes first.
    EXPECT_EQ(keys.asked, 0);
    EXPECT_EQ(keys.log, "");
}

TEST_F(WindowTest, KeysTheWindowWantsGoToItsKeyboardTarget)
{
    CRecordingKeyboardTarget keys;
    CTestWindow window;
    window.pKeyboardTarget = &keys;
    ASSERT_TRUE(window.Create(static_cast<NSWindow*>(nullptr)));
    window.BringToFront();
    // Without SetCloseOnEscape, Escape is a key like any other and reaches the target.
    EXPECT_TRUE(NSEventTestInjectKey(NSEventTypeKeyDown, "\x1b", nullptr, kEscapeKeyCode, 0));
    EXPECT_TRUE(NSEventTestInjectKey(NSEventTypeKeyUp, "a", nullptr, kAKeyCode, 0));
    EXPECT_EQ(keys.log, "down;up;");
    EXPECT_TRUE(window.IsCreated()) << "Escape without close on Escape";
    window.Close();
}

// The owner either sends the key back, which the guard drops, or destroys the window.
TEST_F(WindowTest, AnUnhandledKeyGoesOnceToTheOwner)
{
    for (const NSEventType type : {NSEventTypeKeyDown, NSEventTypeKeyUp})
        for (const bool destroy : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "type " << type << (destroy ? ", destroyed" : ", sent back"));
            const std::string once = type == NSEventTypeKeyDown ? "down;" : "up;";
            CRecordingKeyboardTarget ownerKeys;
            CTestWindow owner;
            owner.pKeyboardTarget = &ownerKeys;
            ASSERT_TRUE(owner.Create(static_cast<NSWindow*>(nullptr)));
            // Held by a pointer so that the owner's key handler can destroy the dialog while the
            // dialog is still forwarding the key.
            auto dialog = std::make_unique<CTestWindow>();
            ASSERT_TRUE(dialog->Create(&owner));
            // For an owned window GetNativeWindow answers with the owner's native window, while
            // GetOwnNativeWindow, used by Native, gives its own.
            EXPECT_EQ(dialog->GetNativeWindow(), owner.Native());
            // Runs inside the dialog's own key handling. Sending the event back enters the dialog
            // a second time; without a guard the two windows would pass the key to each other
            // without end.
            ownerKeys.handler = [&](const IKeyEvent& key) {
                if (destroy)
                    dialog.reset();
                else
                    Msg(dialog->Native(), "sendEvent:", key.GetNativeEvent().GetNSEvent());
            };
            dialog->BringToFront();
            EXPECT_TRUE(NSEventTestInjectKey(type, "a", nullptr, kAKeyCode, 0));
            // One entry means that the key that was sent back did not reach the owner again.
            EXPECT_EQ(ownerKeys.log, once);
            if (destroy)
            {
                EXPECT_EQ(dialog, nullptr);
            }
            else
            {
                // The guard is clear again: the next key is forwarded too.
                EXPECT_TRUE(NSEventTestInjectKey(type, "a", nullptr, kAKeyCode, 0));
                EXPECT_EQ(ownerKeys.log, once + once);
                dialog->Close();
            }
            owner.Close();
        }
}

TEST_F(WindowTest, AnOwnedWindowClosesWithItsOwnerAndTakesItsLevel)
{
    CTestWindow owner;
    ASSERT_TRUE(owner.Create(static_cast<NSWindow*>(nullptr)));
    // Raised before the owned window is created, because the level is taken over when the owner is
    // set.
    Msg(owner.Native(), "setLevel:", NSInteger(NSFloatingWindowLevel));
    CTestWindow owned;
    ASSERT_TRUE(owned.Create(&owner));
    EXPECT_EQ(Msg<NSInteger>(owned.Native(), "level"), NSInteger(NSFloatingWindowLevel));
    EXPECT_EQ(owned.GetOwner(), owner.Native());
    // The owner can also be found from the native window alone, without the framework object.
    EXPECT_EQ(Private::GetOwnerOfNativeWindow(static_cast<NSWindow*>(owned.Native())), owner.Native());
    EXPECT_EQ(Msg<id>(owned.Native(), "parentWindow"), nil) << "not a child window";

    CTestWindow higher;
    ASSERT_TRUE(higher.Create(static_cast<NSWindow*>(nullptr)));
    Msg(higher.Native(), "setLevel:", NSInteger(5));
    // Sets the owner after creation. The floating level, 3 in AppKit, lies below 5, so taking it
    // over would lower the window.
    higher.SetOwnerWindow(static_cast<NSWindow*>(owner.Native()));
    EXPECT_EQ(Msg<NSInteger>(higher.Native(), "level"), 5) << "the level is only raised";

    // Both windows follow, whether the owner was given at creation or set later.
    owner.Close();
    EXPECT_FALSE(owned.IsCreated());
    EXPECT_FALSE(higher.IsCreated());
}

TEST_F(WindowTest, AChildWindowIsRemovedFromItsParent)
{
    CTestWindow parent;
    ASSERT_TRUE(parent.Create(static_cast<NSWindow*>(nullptr)));
    CTestWindow child;
    ASSERT_TRUE(child.Create(static_cast<NSWindow*>(nullptr)));
    // The true makes a real Cocoa child window; ownership alone leaves parentWindow nil.
    child.SetOwner(static_cast<NSWindow*>(parent.Native()), true);
    EXPECT_EQ(Msg<id>(child.Native(), "parentWindow"), parent.Native());
    EXPECT_EQ(child.GetOwner(), parent.Native());
    child.Close();
    // A closed child must be taken off its parent's list, or the parent would keep hold of a
    // closed window.
    EXPECT_EQ(Msg<NSUInteger>(Msg<id>(parent.Native(), "childWindows"), "count"), 0u);

    ASSERT_TRUE(child.Create(static_cast<NSWindow*>(nullptr)));
    child.SetOwner(static_cast<NSWindow*>(parent.Native()), true);
    // A null owner undoes both relations, so closing the former parent no longer closes this
    // window.
    child.SetOwner(nullptr, false);
    EXPECT_EQ(Msg<NSUInteger>(Msg<id>(parent.Native(), "childWindows"), "count"), 0u);
    EXPECT_EQ(child.GetOwner(), nullptr);
    parent.Close();
    EXPECT_TRUE(child.IsCreated()) << "no longer a child";
    child.Close();
}

TEST_F(WindowTest, RunModalEndsWhenAScriptedActionClosesTheWindow)
{
    CTestWindow window;
    window.SetTitle("Dialog");
    ASSERT_TRUE(window.Create(static_cast<NSWindow*>(nullptr)));
    bool inRun = false;
    AppKitTestScriptAction(AppKitModalKind::Window, [&] {
        // Read inside the run, since the flag is expected to be false again by the time RunModal
        // returns.
        inRun = window.IsInModalRun();
        window.Close();
    });
    window.RunModal();
    EXPECT_TRUE(inRun);
    EXPECT_FALSE(window.IsInModalRun());
    EXPECT_FALSE(window.IsCreated());
    const std::vector<AppKitModalRecord> sessions = WindowSessions();
    ASSERT_EQ(sessions.size(), 1u);
    // The session record carries the window's title, which ties the run to this window.
    EXPECT_EQ(sessions[0].messageText, "Dialog");
    EXPECT_FALSE(sessions[0].abandoned);
    // No action is queued for this call. It must return without starting a session, because the
    // window was closed.
    window.RunModal();
    EXPECT_EQ(WindowSessions().size(), 1u) << "no run without a native window";
}

TEST_F(WindowTest, SetModalStartsASessionLaterThatSetModalFalseStops)
{
    CTestWindow window;
    ASSERT_TRUE(window.Create(static_cast<NSWindow*>(nullptr)));
    // Queued first because the session starts later, from the main loop, and needs an action that
    // ends it.
    AppKitTestScriptAction(AppKitModalKind::Window, [&] { window.SetModal(false); });
    window.SetModal(true);
    EXPECT_TRUE(WindowSessions().empty()) << "the caller returns at once";
    RunUntilIdle();
    const std::vector<AppKitModalRecord> sessions = WindowSessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_FALSE(sessions[0].abandoned);
    // SetModal(false) inside the session both stops it and clears the state.
    EXPECT_FALSE(window.IsModal());
    window.Close();
}

TEST_F(WindowTest, AWindowClosedBeforeItsDeferredModalStartGetsNoSession)
{
    {
        CTestWindow window;
        ASSERT_TRUE(window.Create(static_cast<NSWindow*>(nullptr)));
        window.SetModal(true);
        window.Close();
        // The start requested by SetModal is still on its way when the window closes. Running the
        // loop delivers it, and it has to find out that the window is gone.
        RunUntilIdle();
        EXPECT_TRUE(WindowSessions().empty());
    }
    {
        auto window = std::make_unique<CTestWindow>();
        ASSERT_TRUE(window->Create(static_cast<NSWindow*>(nullptr)));
        window->SetModal(true);
        // Here the window object itself no longer exists, so the deferred start must not touch it
        // when the loop gets there.
        window.reset();
        RunUntilIdle();
        EXPECT_TRUE(WindowSessions().empty());
    }
    {
        // Closed and made again while the first start is on its way: one session at most.
        CTestWindow window;
        ASSERT_TRUE(window.Create(static_cast<NSWindow*>(nullptr)));
        window.SetModal(true);
        window.Close();
        ASSERT_TRUE(window.Create(static_cast<NSWindow*>(nullptr)));
        window.SetModal(true);
        // A single action for two requested starts. The session it ends closes the window, which
        // leaves nothing for another start to show.
        AppKitTestScriptAction(AppKitModalKind::Window, [&] { window.Close(); });
        RunUntilIdle();
        EXPECT_EQ(WindowSessions().size(), 1u);
    }
}

TEST_F(WindowTest, TheContentFollowsTheContentWidgetsSize)
{
    id host = AppKitTest::NewWindow(CGRectMake(0, 0, 400, 300));
    // Declared outside the inner block, so the window that shows the widget without owning it is
    // destroyed first.
    CTestWidget widget;
    widget.SetSize(C2DSize(160, 90));
    ASSERT_TRUE(widget.CreateNativeNSView(static_cast<NSView*>(Msg<id>(host, "contentView"))));
    {
        CTestWindow window;
        window.SetPosition(C2DPoint(30, 40));
        window.SetSize(C2DSize(50, 50));
        ASSERT_TRUE(window.Create(static_cast<NSWindow*>(nullptr)));
        // Takes the widget's view out of the host window. The content then changes from the
        // window's size to the widget's 160 by 90.
        window.SetContentWidget(&widget, 0);
        EXPECT_EQ(window.GetContentWidget(), static_cast<IWidget*>(&widget));
        EXPECT_EQ(Msg<id>(window.Native(), "contentView"), widget.GetNativeHandle());
        EXPECT_EQ(window.GetContentSize(), C2DSize(160, 90));
        const double top = TopFromScreenTop(window); // "setContentSize:" keeps the frame's origin
        // The widget leads and the window follows: the frame grows downwards, so its top edge
        // stays where it was.
        widget.SetSize(C2DSize(220, 130));
        EXPECT_EQ(window.GetContentSize(), C2DSize(220, 130));
        EXPECT_DOUBLE_EQ(TopFromScreenTop(window), top) << "the top edge stays";
        window.SetSize(C2DSize(100, 60));
        // The other direction: a height of 60 less the 22-point title bar leaves 38 for the
        // widget.
        EXPECT_EQ(widget.GetSize(), C2DSize(100, 38)) << "the content view follows the window";
        window.Close();
    }
    Msg(host, "close");
}

TEST_F(WindowTest, ReplacingAnOwnedContentWidgetDestroysIt)
{
    CTestWindow window;
    auto* pOwned = new CTestWidget;
    CCounter deleted(pOwned->GetDeletedEvent());
    // The widget, and its event with it, is destroyed before the counter. Without this the
    // counter's destructor would unregister from an event that is gone.
    deleted.Forget();
    window.SetContentWidget(pOwned, 1);
    // Setting the same owned widget again must not destroy it, as replacing it with another one
    // does.
    window.SetContentWidget(pOwned, 1);
    EXPECT_EQ(deleted.Count(), 0) << "the same widget stays";
    CTestWidget kept;
    window.SetContentWidget(&kept, 0);
    EXPECT_EQ(deleted.Count(), 1);
    kept.SetSize(C2DSize(10, 10)); // not created: nothing to follow
    // The widget kept is declared after the window and destroyed before it, so the window has to
    // let go of the pointer here.
    window.SetContentWidget(nullptr, 0);
}

TEST_F(WindowTest, CreationInsideWidgetsAndWindowsUsesTheirNativeWindow)
{
    id host = AppKitTest::NewWindow(CGRectMake(0, 0, 200, 100));
    CTestWidget hostWidget;
    ASSERT_TRUE(hostWidget.CreateNativeNSView(static_cast<NSView*>(Msg<id>(host, "contentView"))));
    {
        GUIFakes::CFakeLightWidget light;
        CTestWindow inLight;
        EXPECT_FALSE(inLight.Create(static_cast<ILightWidget*>(&light))) << "no host widget";
        light.hostWidget = &hostWidget;
        // The earlier failure does not spoil the window; with a host widget the same object is
        // created, this time through its IChildCreate interface.
        ASSERT_TRUE(static_cast<IChildCreate&>(inLight).CreateIn(static_cast<ILightWidget*>(&light)));
        EXPECT_EQ(inLight.GetOwner(), host);

        CTestWindow inWidget;
        ASSERT_TRUE(inWidget.Create(static_cast<IWidget*>(&hostWidget)));
        EXPECT_EQ(inWidget.GetOwner(), host);

        CTestWindow inWindow;
        ASSERT_TRUE(inWindow.Create(static_cast<IWindow*>(&inLight)));
        // The owner is the native window of inLight itself, not the host window that owns inLight
        // in turn.
        EXPECT_EQ(inWindow.GetOwner(), inLight.Native());
        CTestWindow orphan;
        CTestWindow inNothing;
        // A window that was never created has no native window to offer, so creation inside it
        // fails.
        EXPECT_FALSE(inNothing.Create(static_cast<IWindow*>(&orphan)));
    }
    Msg(host, "close");
}

TEST_F(WindowTest, DestroyingAnOpenWindowClosesItsNativeWindow)
{
    const size_t windows = AppKitTestWindowCount();
    auto window = std::make_unique<CTestWindow>();
    ASSERT_TRUE(window->Create(static_cast<NSWindow*>(nullptr)));
    EXPECT_EQ(AppKitTestWindowCount(), windows + 1);
    bool destroyed = false;
    CFunctionCommand onDestroyed([&] { destroyed = true; });
    window->GetDestroyEvent().AddListener(&onDestroyed);
    // Destroyed while still open. The destroy event must be raised, and the count checked below
    // shows that the native window went with the object.
    window.reset();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(AppKitTestWindowCount(), windows);
}

// A listener of the closing events, or a command flushed from the invoker while closing,
// destroys the window: the window is destroyed once and nothing touches it afterwards.
TEST_F(WindowTest, AWindowMayBeDestroyedFromItsOwnClosingEvents)
{
    enum class EWhere
    {
        UserCloseEvent,
        FlushedCommand,
        CloseEvent
    };
    for (const EWhere where : {EWhere::UserCloseEvent, EWhere::FlushedCommand, EWhere::CloseEvent})
    {
        for (const bool button : {true, false})
        {
            // The user close event belongs to the button; Close does not raise it, so this
            // combination would never destroy the window.
            if (where == EWhere::UserCloseEvent && !button)
                continue;
            // Gives each combination its own number, for example 1 * 2 + 0 = 2 for the flushed
            // command with Close.
            SCOPED_TRACE(static_cast<int>(where) * 2 + (button ? 1 : 0));
            const size_t windows = AppKitTestWindowCount();
            auto* pWindow = new CTestWindow;
            ASSERT_TRUE(pWindow->Create(static_cast<NSWindow*>(nullptr)));
            int destroyed = 0;
            int closedAfter = 0;
            CFunctionCommand onDestroyed([&] { ++destroyed; });
            // Deletes the window while its own closing code is still on the call stack. That code
            // must notice this before it uses any member again.
            CFunctionCommand destroy([&] {
                delete pWindow;
                pWindow = nullptr;
            });
            CFunctionCommand later([&] { ++closedAfter; });
            pWindow->GetDestroyEvent().AddListener(&onDestroyed);
            switch (where)
            {
            case EWhere::UserCloseEvent:
                pWindow->GetUserCloseEvent().AddListener(&destroy);
                break;
            case EWhere::FlushedCommand:
                // Waits in the invoker until closing flushes it, so the destruction falls between
                // the user's request and the close event.
                ASSERT_TRUE(pWindow->GetThreadInvoker().InvokeAsync(&destroy, false));
                break;
            case EWhere::CloseEvent:
                pWindow->GetCloseEvent().AddListener(&destroy);
                break;
            }
            // A listener after the destroying one is not run on a destroyed window.
            pWindow->GetCloseEvent().AddListener(&later);
            if (button)
                EXPECT_TRUE(NSWindowTestPressCloseButton(static_cast<NSWindow*>(pWindow->Native())));
            else
                pWindow->Close();
            EXPECT_EQ(pWindow, nullptr);
            EXPECT_EQ(destroyed, 1);
            // In the close event case this listener is next in line after the destroying one, so
            // the event must stop its round once the window is gone.
            EXPECT_EQ(closedAfter, 0);
            // Delivers anything that closing left in the main loop; it must not reach the
            // destroyed window.
            RunUntilIdle();
            EXPECT_EQ(AppKitTestWindowCount(), windows);
        }
    }
}

TEST_F(WindowTest, AModalRunMayDestroyItsWindow)
{
    auto window = std::make_unique<CTestWindow>();
    ASSERT_TRUE(window->Create(static_cast<NSWindow*>(nullptr)));
    // Destroys the window while its RunModal is still running, so the code after the session must
    // not rely on the object.
    AppKitTestScriptAction(AppKitModalKind::Window, [&] { window.reset(); });
    window->RunModal();
    EXPECT_EQ(window, nullptr);
    ASSERT_EQ(WindowSessions().size(), 1u);
    EXPECT_FALSE(WindowSessions()[0].abandoned) << "the destroyed window stopped its run";
}

TEST_F(WindowTest, FocusFollowsTheKeyWindow)
{
    CTestWindow window;
    ASSERT_TRUE(window.Create(static_cast<NSWindow*>(nullptr)));
    CCounter focus(window.GetFocusChangedEvent());
    window.SetFocus(true);
    EXPECT_TRUE(window.HasFocus());
    EXPECT_EQ(focus.Count(), 1);
    // A window cannot hand its focus to nobody, so false is ignored, unlike for a widget, which
    // then gives up being first responder.
    window.SetFocus(false);
    EXPECT_TRUE(window.HasFocus()) << "false changes nothing";
    window.ShowTopMost();
    EXPECT_EQ(Msg<NSInteger>(window.Native(), "level"), 1000);
    window.Close();
    // The state must be cleared by closing, since a window without a native window cannot be the
    // key window.
    EXPECT_FALSE(window.HasFocus());
}

TEST(WindowSceneTest, TheWindowScenesShowTheirContentWidgets)
{
    // The function is called for scenes whose names begin with "window-". An ASSERT that fails in
    // it leaves just that call, so the remaining scenes are still checked.
    const int seen = SceneChecks::CheckScenes("window-", [](const SnapshotScenes::Scene& scene, NSWindow* window) {
        ASSERT_NE(Private::GetWindowOfNativeWindow(window), nullptr);
        IWidget* pContent = Private::GetWindowOfNativeWindow(window)->GetContentWidget();
        ASSERT_NE(pContent, nullptr);
        EXPECT_EQ(Msg<id>(window, "contentView"), pContent->GetNativeHandle());
        EXPECT_TRUE(PictureCompare::MatchesReference(window, "GUI", scene.name));
    });
    // Guards against a test that passes because no scene matched the prefix.
    EXPECT_EQ(seen, 2);
    // Puts back the screen settings, so that a scene's screen does not carry over into later
    // tests.
    NSScreenTestResetScreen();
}

/*
 * Drives application-modal sessions and alert panels through Objective-C messages and checks their
 * return values, run-loop effects and records. A test usually queues a scripted action first and
 * then calls runModalForWindow: or runModal, which blocks; the action runs inside the session and
 * normally stops it or sets up what will. Methods registered at run time write through a global
 * pointer into the fixture's log, so that pointer is valid only between SetUp and TearDown.
 * Records are read by absolute index, which requires the modal state to be reset before each test.
 */
#include "AppKitTestFixture.h"

#include <CoreFoundation/CFRunLoopTestHooks.h>
#include <Darwin/DarwinTestHooks.h>

#include <string>
#include <vector>

using namespace AppKitTest;

namespace {

using Log = std::vector<std::string>;

// Objective-C method implementations here are plain functions without access to the fixture, so
// they reach its log through this pointer. It is null outside a test, and Ping then records
// nothing.
Log* s_log = nullptr;

// Records whether an argument came along, so that two queued calls of the same selector can be
// told apart in the log.
void Ping(id, SEL, id argument)
{
    if (s_log)
        s_log->push_back(argument ? "ping arg" : "ping");
}

id App()
{
    return Msg<id>(ClassObject("NSApplication"), "sharedApplication");
}

void StopWithFive(id, SEL, id)
{
    Msg(App(), "stopModalWithCode:", NSInteger(5));
}

// A plain object answering "ping:" and "stopWithFive:".
id NewModalTarget()
{
    // A class name can be registered only once per process, so the class is built on the first
    // call and shared by all later ones.
    static Class cls = [] {
        Class c = objc_allocateClassPair(objc_getClass("NSObject"), "ModalTestTarget", 0);
        // The encoding "v@:@" means a void return, then self, the selector and one object
        // argument; it has to match the signature of the function.
        class_addMethod(c, sel_registerName("ping:"), reinterpret_cast<IMP>(Ping), "v@:@");
        class_addMethod(c, sel_registerName("stopWithFive:"), reinterpret_cast<IMP>(StopWithFive), "v@:@");
        objc_registerClassPair(c);
        return c;
    }();
    // The caller owns the new object and has to release it.
    return Msg<id>(Msg<id>(reinterpret_cast<id>(cls), "alloc"), "init");
}

// Wraps one mode in an array for the "modes:" argument. CFArray is toll-free bridged to NSArray,
// so the cast is enough; the caller owns the array and releases it with CFRelease.
id Modes(CFStringRef mode)
{
    const void* values[] = {mode};
    return static_cast<id>(const_cast<void*>(static_cast<const void*>(
        CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks))));
}

// Returns a CFString usable as an NSString. It follows the Create rule: the caller must CFRelease
// it.
id String(const char* text)
{
    return static_cast<id>(const_cast<void*>(static_cast<const void*>(
        CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8))));
}

class ModalTest : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        // Tests compare the whole record list and index it from 0, so nothing may be left over
        // from an earlier session.
        AppKitTestResetModal();
        s_log = &log;
        window = NewWindow(CGRectMake(0, 0, 200, 100));
    }
    void TearDown() override
    {
        Msg(window, "close");
        // Work still queued in the default mode runs now, while the log it may write to is still
        // attached.
        CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
        // Checked before the reset below, so a scripted action that no session took up makes the
        // test fail.
        EXPECT_EQ(AppKitTestScriptPending(), 0u);
        AppKitTestResetModal();
        // The log is a member and dies with the fixture; a later Ping through this pointer would
        // write into a destroyed vector.
        s_log = nullptr;
        AppKitTestBase::TearDown();
    }

    // An alert with two buttons (retain count 1).
    id NewAlert()
    {
        id alert = Msg<id>(Msg<id>(ClassObject("NSAlert"), "alloc"), "init");
        id message = String("Save changes?");
        id info = String("Your edits will be lost.");
        id save = String("Save");
        id discard = String("Discard");
        Msg(alert, "setMessageText:", message);
        Msg(alert, "setInformativeText:", info);
        Msg(alert, "setAlertStyle:", NSUInteger(NSAlertStyleCritical));
        Msg(alert, "addButtonWithTitle:", save);
        Msg(alert, "addButtonWithTitle:", discard);
        // The alert holds what it needs from the strings, so the references from String are given
        // back here.
        for (id s : {message, info, save, discard})
            CFRelease(s);
        return alert;
    }

    Log log;
    id window = nullptr;
};

TEST_F(ModalTest, ScriptedStopWithCodeEndsTheSession)
{
    // Queued before the call below because that call does not return until the session ends; the
    // action runs from within it.
    AppKitTestScriptAction(AppKitModalKind::Window, [] { Msg(App(), "stopModalWithCode:", NSInteger(5)); });
    EXPECT_EQ(Msg<NSInteger>(App(), "runModalForWindow:", window), 5);
    auto records = AppKitTestModalRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, AppKitModalKind::Window);
    EXPECT_EQ(records[0].answer, 5);
    EXPECT_FALSE(records[0].abandoned);
}

TEST_F(ModalTest, OnlyModalPanelModePerformsRunDuringTheSession)
{
    id target = NewModalTarget();
    // Three calls are queued in order. The first waits in the default mode and would log "ping
    // arg"; the second and third wait in the modal-panel mode, logging "ping" and then stopping
    // the session. The stop comes last so that the ping ahead of it has run.
    AppKitTestScriptAction(AppKitModalKind::Window, [target] {
        id mainThread = Msg<id>(ClassObject("NSThread"), "mainThread");
        id defaultModes = Modes(kCFRunLoopDefaultMode);
        id panelModes = Modes(static_cast<CFStringRef>(static_cast<const void*>(NSModalPanelRunLoopMode)));
        Msg(target, "performSelector:onThread:withObject:waitUntilDone:modes:", sel_registerName("ping:"), mainThread,
            target, NO, defaultModes);
        Msg(target, "performSelector:onThread:withObject:waitUntilDone:modes:", sel_registerName("ping:"), mainThread,
            static_cast<id>(nullptr), NO, panelModes);
        Msg(target, "performSelector:onThread:withObject:waitUntilDone:modes:", sel_registerName("stopWithFive:"),
            mainThread, static_cast<id>(nullptr), NO, panelModes);
        CFRelease(defaultModes);
        CFRelease(panelModes);
    });
    EXPECT_EQ(Msg<NSInteger>(App(), "runModalForWindow:", window), 5);
    EXPECT_EQ(log, (Log{"ping"}));
    // The call queued for the default mode is still waiting; running that mode afterwards adds
    // "ping arg" as the second entry.
    EXPECT_EQ(CFRunLoopTestCountPendingPerforms(CFRunLoopGetMain()), 1);
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    EXPECT_EQ(log, (Log{"ping", "ping arg"}));
    Msg(target, "release");
}

// During a modal window's session, mouse and key events of other windows are dropped.
TEST_F(ModalTest, EventsOfOtherWindowsAreDroppedDuringTheModalSession)
{
    Probe modalProbe, otherProbe;
    // With first-mouse clicks accepted, a view in a window that is not key would normally get the
    // click, so an empty list for the other window can only come from the modal session.
    modalProbe.acceptsFirstMouse = otherProbe.acceptsFirstMouse = true;
    id modalView = NewView(CGRectMake(0, 0, 200, 100), &modalProbe);
    Msg(Msg<id>(window, "contentView"), "addSubview:", modalView);
    // The superview keeps the view alive, so the local pointer stays usable until
    // removeFromSuperview.
    Msg(modalView, "release");
    id other = NewWindow(CGRectMake(300, 0, 100, 100));
    id otherView = NewView(CGRectMake(0, 0, 100, 100), &otherProbe);
    Msg(Msg<id>(other, "contentView"), "addSubview:", otherView);
    Msg(otherView, "release");
    AppKitTestScriptAction(AppKitModalKind::Window, [&] {
        // Each window gets a press, a release and a scroll, the other window first. The modal view
        // must therefore see 3 events and the other view 0.
        for (id target : {other, window})
        {
            auto* w = reinterpret_cast<NSWindow*>(target);
            NSEventTestInjectMouse(w, NSEventTypeLeftMouseDown, CGPointMake(5, 5), 1, 0);
            NSEventTestInjectMouse(w, NSEventTypeLeftMouseUp, CGPointMake(5, 5), 1, 0);
            NSEventTestInjectScroll(w, CGPointMake(5, 5), 0, 1, false);
        }
        Msg(App(), "stopModal");
    });
    Msg(App(), "runModalForWindow:", window);
    EXPECT_TRUE(otherProbe.events.empty());
    EXPECT_EQ(modalProbe.events.size(), 3u);
    // The press in the other window did not take key status away.
    EXPECT_TRUE(Msg<BOOL>(window, "isKeyWindow"));
    // After the session the other window takes clicks again.
    NSEventTestInjectMouse(reinterpret_cast<NSWindow*>(other), NSEventTypeLeftMouseDown, CGPointMake(5, 5), 1, 0);
    NSEventTestInjectMouse(reinterpret_cast<NSWindow*>(other), NSEventTypeLeftMouseUp, CGPointMake(5, 5), 1, 0);
    // Only the new press and release count. Had the three earlier events been held back instead of
    // dropped, this would be 5.
    EXPECT_EQ(otherProbe.events.size(), 2u);
    NSEventTestReset();
    // The views were given the addresses of local probes, so they leave their windows before those
    // probes go out of scope.
    Msg(modalView, "removeFromSuperview");
    Msg(otherView, "removeFromSuperview");
    Msg(other, "close");
}

TEST_F(ModalTest, SessionWithoutStopIsAbandoned)
{
    bool ran = false;
    // The action runs but neither stops the session nor leaves work that would, so the session
    // ends with the cancel response and is marked abandoned instead of blocking the test.
    AppKitTestScriptAction(AppKitModalKind::Window, [&ran] { ran = true; });
    EXPECT_EQ(Msg<NSInteger>(App(), "runModalForWindow:", window), NSModalResponseCancel);
    EXPECT_TRUE(ran);
    auto records = AppKitTestModalRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].abandoned);
    // Unscripted: the default answer at once.
    EXPECT_EQ(Msg<NSInteger>(App(), "runModalForWindow:", window), NSModalResponseCancel);
    EXPECT_FALSE(AppKitTestModalRecords()[1].scripted);
}

// Stopping or aborting with no session running must return normally and leave no record behind.
TEST_F(ModalTest, StopWithoutSessionIsOnlyReported)
{
    Msg(App(), "stopModal");
    Msg(App(), "abortModal");
    EXPECT_TRUE(AppKitTestModalRecords().empty());
}

TEST_F(ModalTest, AlertAnswersTheScriptedButtonAndIsRecorded)
{
    id alert = NewAlert();
    // The index counts from 0 in the order the buttons were added, so 1 is "Discard" and yields
    // NSAlertSecondButtonReturn. The script serves one run only: the second runModal falls back to
    // the first button.
    AppKitTestScriptAlertButton(1);
    EXPECT_EQ(Msg<NSInteger>(alert, "runModal"), NSAlertSecondButtonReturn);
    EXPECT_EQ(Msg<NSInteger>(alert, "runModal"), NSAlertFirstButtonReturn); // unscripted
    auto records = AppKitTestModalRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, AppKitModalKind::Alert);
    EXPECT_EQ(records[0].messageText, "Save changes?");
    EXPECT_EQ(records[0].informativeText, "Your edits will be lost.");
    EXPECT_EQ(records[0].style, NSInteger(NSAlertStyleCritical));
    EXPECT_EQ(records[0].buttons, (std::vector<std::string>{"Save", "Discard"}));
    EXPECT_TRUE(records[0].scripted);
    EXPECT_FALSE(records[1].scripted);
    EXPECT_EQ(records[1].answer, NSAlertFirstButtonReturn);
    id panel = Msg<id>(alert, "window");
    ASSERT_NE(panel, nullptr);
    // The panel still exists after the run but is no longer on screen.
    EXPECT_FALSE(Msg<BOOL>(panel, "isVisible"));
    Msg(alert, "release");
}

void StopWithMinusOne(CFRunLoopTimerRef, void*)
{
    // The code -1 differs from the alert's button codes and from the cancel response, so the
    // result proves that the timer ended the run.
    Msg(App(), "stopModalWithCode:", NSInteger(-1));
}

TEST_F(ModalTest, TimedAlertEndsWhenTheDrivenClockPassesItsTimer)
{
    // Opened before the fire date is computed, so that the date and the later advance refer to the
    // same clock.
    DarwinDrivenClockScope clock;
    CFRunLoopTimerRef timer =
        CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent() + 3, 0, 0, 0, StopWithMinusOne, nullptr);
    // The common modes include the modal-panel mode. In the default mode alone the timer could not
    // fire while the alert runs.
    CFRunLoopAddTimer(CFRunLoopGetMain(), timer, kCFRunLoopCommonModes);
    id alert = NewAlert();
    bool visible = false;
    AppKitTestScriptAction(AppKitModalKind::Alert, [&visible, alert] {
        visible = Msg<BOOL>(Msg<id>(alert, "window"), "isVisible");
        // 3100 * 1000000 nanoseconds are 3.1 seconds, just past the timer's 3. The product exceeds
        // a 32-bit int, hence the 64-bit cast. The action itself stops nothing; the timer does.
        DarwinAdvanceClock(uint64_t(3100) * 1000000);
    });
    EXPECT_EQ(Msg<NSInteger>(alert, "runModal"), -1);
    EXPECT_TRUE(visible);
    CFRunLoopTimerInvalidate(timer);
    CFRelease(timer);
    Msg(alert, "release");
}

TEST_F(ModalTest, AlertPanelIsShownWithItsButtonsWhileItRuns)
{
    id alert = NewAlert();
    uint32_t firstButton = 0, secondButton = 0;
    int darkTextPixels = 0;
    // The picture is taken inside the session because the panel is hidden once runModal returns.
    AppKitTestScriptAction(AppKitModalKind::Alert, [&, alert] {
        cairo_surface_t* content = NSWindowTestCopyContent(reinterpret_cast<NSWindow*>(Msg<id>(alert, "window")));
        // A failed ASSERT leaves only this lambda. The stop below is then skipped, and the check
        // on runModal's result fails as well.
        ASSERT_NE(content, nullptr);
        // Cairo requires a flush before the pixel memory is read directly.
        cairo_surface_flush(content);
        auto pixel = [content](int x, int y) {
            const unsigned char* data = cairo_image_surface_get_data(content);
            // Rows are stride bytes apart, which may be more than width * 4, so the stride is
            // asked for. The mask drops the top byte and keeps the three colour bytes.
            return *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(content) + x * 4) &
                   0xffffffu;
        };
        firstButton = pixel(400, 130);  // the rightmost button, near its corner
        secondButton = pixel(300, 130);
        // The message text, in the system font, darkens its band above the informative text.
        for (int y = 16; y < 34; ++y)
            for (int x = 16; x < 200; ++x)
                darkTextPixels += (pixel(x, y) & 0xffu) < 0x40u ? 1 : 0;
        cairo_surface_destroy(content);
        Msg(App(), "stopModalWithCode:", NSInteger(NSAlertSecondButtonReturn));
    });
    EXPECT_EQ(Msg<NSInteger>(alert, "runModal"), NSAlertSecondButtonReturn);
    EXPECT_EQ(firstButton, 0x3373e6u);
    EXPECT_EQ(secondButton, 0xffffffu);
    EXPECT_GT(darkTextPixels, 20);
    Msg(alert, "release");
}

TEST_F(ModalTest, SendActionWithNilTargetClimbsTheResponderChain)
{
    Probe probe;
    id view = NewView(CGRectMake(0, 0, 10, 10), &probe);
    id target = NewModalTarget();
    Msg(Msg<id>(window, "contentView"), "addSubview:", view);
    // Set before makeFirstResponder:, which a view that declines first-responder status would make
    // fail. A nil target is looked up from the key window's first responder, so both steps are
    // needed.
    probe.acceptsFirstResponder = true;
    Msg(window, "makeKeyAndOrderFront:", static_cast<id>(nullptr));
    Msg<BOOL>(window, "makeFirstResponder:", view);
    // Nobody in the chain answers "ping:"; a target that does takes it.
    EXPECT_FALSE(Msg<BOOL>(App(), "sendAction:to:from:", sel_registerName("ping:"), static_cast<id>(nullptr), view));
    EXPECT_TRUE(Msg<BOOL>(App(), "sendAction:to:from:", sel_registerName("ping:"), target, view));
    // A single entry shows that the nil-target send reached nobody; "arg" is there because the
    // view was passed as sender.
    EXPECT_EQ(log, (Log{"ping arg"}));
    // The chain from the first responder reaches the window's "cancelOperation:" and passes it on.
    EXPECT_TRUE(Msg<BOOL>(App(), "sendAction:to:from:", sel_registerName("cancelOperation:"),
                          static_cast<id>(nullptr), view));
    Msg(view, "removeFromSuperview"); // the probe goes with the test
    Msg(view, "release");
    Msg(target, "release");
}

TEST_F(ModalTest, PerformOnMainThreadKeepsReceiverAndArgumentUntilItRuns)
{
    id target = NewModalTarget();
    id argument = String("argument");
    Msg(target, "performSelectorOnMainThread:withObject:waitUntilDone:", sel_registerName("ping:"), argument, NO);
    // Both references are dropped while the call is still queued. Only what the queued call itself
    // retains keeps the receiver and the argument alive until the run loop gets to it.
    Msg(target, "release");
    CFRelease(argument);
    EXPECT_TRUE(log.empty());
    CFRunLoopTestRunUntilIdle(static_cast<CFStringRef>(static_cast<const void*>(NSModalPanelRunLoopMode)));
    EXPECT_EQ(log, (Log{"ping arg"})); // the common modes include the modal-panel mode
}

} // namespace

namespace {

// An alert given no button shows and records "OK"; texts of 10,000 characters are wrapped and
// cut within the panel, whose height is bounded.
TEST_F(ModalTest, AlertsWithoutButtonsOrWithHugeTextsStayWithinTheirPanel)
{
    id alert = Msg<id>(Msg<id>(ClassObject("NSAlert"), "alloc"), "init");
    std::string huge(10000, 'W');
    // Spaces land at 7, 20, 33 and so on, leaving words of 12 letters after the first, so the text
    // can be wrapped at word breaks.
    for (size_t i = 7; i < huge.size(); i += 13)
        huge[i] = ' ';
    id message = String(huge.c_str());
    id empty = String("");
    Msg(alert, "setMessageText:", message);
    Msg(alert, "setInformativeText:", message);
    CFRelease(message);
    EXPECT_EQ(Msg<NSInteger>(alert, "runModal"), NSAlertFirstButtonReturn);
    ASSERT_EQ(AppKitTestModalRecords().size(), 1u);
    EXPECT_EQ(AppKitTestModalRecords()[0].buttons, std::vector<std::string>{"OK"});
    id panel = Msg<id>(alert, "window");
    const CGRect content = AppKitTest::MsgRect(Msg<id>(panel, "contentView"), "frame");
    EXPECT_EQ(content.size.width, 420);
    EXPECT_GT(content.size.height, 150) << "grown for the texts";
    EXPECT_LE(content.size.height, 600);
    cairo_surface_t* picture = NSWindowTestCopyContent(reinterpret_cast<NSWindow*>(panel));
    ASSERT_NE(picture, nullptr);
    // The picture is as many pixels high as the content view is high in points.
    EXPECT_EQ(cairo_image_surface_get_height(picture), int(content.size.height));
    cairo_surface_destroy(picture);
    Msg(alert, "setMessageText:", empty);
    Msg(alert, "setInformativeText:", empty);
    CFRelease(empty);
    EXPECT_EQ(Msg<NSInteger>(alert, "runModal"), NSAlertFirstButtonReturn);
    // The panel, grown for the long texts, is back at 150 after a run with empty ones, so its
    // height follows the current texts rather than the largest seen.
    EXPECT_EQ(AppKitTest::MsgRect(Msg<id>(panel, "contentView"), "frame").size.height, 150);
    Msg(alert, "release");
}

} // namespace

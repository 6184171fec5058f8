#pragma once

// Test hooks of the application kit: for test programs and the platform's own tools (auhost
// writes its editor picture with them). Production code never calls them.

#include <AppKit/NSApplication.h>

extern "C" {

// Sets the activation policy, clears the refused policies and the request count.
void NSApplicationTestResetActivationPolicy(NSApplicationActivationPolicy policy);
// From now on setActivationPolicy: answers NO for that policy.
void NSApplicationTestRefuseActivationPolicy(NSApplicationActivationPolicy policy);
// setActivationPolicy: messages received since the last reset.
unsigned NSApplicationTestActivationPolicyRequests(void);
}

#include <AppKit/NSPasteboard.h>

#include <stddef.h>
#include <string>

extern "C" {
// Empties every named pasteboard (the general one included); change counts keep running.
void NSPasteboardTestResetAll(void);
// Puts bytes under one type as another application would: declares that type alone,
// stores the bytes and returns the new change count (-1 for bad arguments).
NSInteger NSPasteboardTestPutForeign(NSPasteboard* pasteboard, const char* type, const void* bytes, size_t length);
// The pasteboard's types in order.
size_t NSPasteboardTestTypeCount(NSPasteboard* pasteboard);
const char* NSPasteboardTestTypeAt(NSPasteboard* pasteboard, size_t index);
}

// The bytes stored under the type; false when none are.
bool NSPasteboardTestBytesForType(NSPasteboard* pasteboard, const char* type, std::string* out);

#include <AppKit/NSWindow.h>
#include <cairo.h>

extern "C" {
// GUI calls made off the main thread so far (each class and selector is also reported once
// on standard error).
unsigned long AppKitTestOffMainThreadCalls(void);
// Backing stores clamped to cairo's 32767-pixel limit so far.
unsigned long AppKitTestBackingStoreClamps(void);
// Windows alive.
size_t AppKitTestWindowCount(void);

// The screen's size in points and its backing scale (1 or 2); false (nothing changed) for
// other values. Reset goes back to VANTRY_SCREEN or the default 1920 x 1080 at 1.
bool NSScreenTestSetScreen(double width, double height, double scale);
void NSScreenTestResetScreen(void);
// Reads a VANTRY_SCREEN value; false when it is not one.
bool NSScreenTestParse(const char* text, double* width, double* height, double* scale);

// Presses the window's close button: asks "windowShouldClose:" when the window answers it,
// then closes the window unless it answered NO. True when the window was closed.
bool NSWindowTestPressCloseButton(NSWindow* window);

// The titles the window was given ("setTitle:"), in order: their count, and the one at the
// index (NULL past the last).
size_t NSWindowTestTitleCount(NSWindow* window);
const char* NSWindowTestTitleAt(NSWindow* window, size_t index);

// The X11 presenter: forgets its windows, closes its display and reads VANTRY_PRESENTER and
// DISPLAY again at the next window shown.
void NSWindowTestResetPresenter(void);
// The X window showing the window; 0 when the presenter shows it not.
unsigned long NSWindowTestXWindow(NSWindow* window);
// Copies of the window's pixels the presenter has sent to its X window so far.
unsigned long NSWindowTestScreenCopies(NSWindow* window);

// The window's content, or the visible part of a view of it, brought up to date and copied
// at the backing scale (a new ARGB32 image surface: destroy it); NULL when there is none.
cairo_surface_t* NSWindowTestCopyContent(NSWindow* window);
cairo_surface_t* NSViewTestCopyContent(NSView* view);
// The same written as a PNG file; false when nothing was written.
bool NSWindowTestWritePNG(NSWindow* window, const char* path);
bool NSViewTestWritePNG(NSView* view, const char* path);
// A part of the screen as a new borderless window (retain count 1, released when closed): the
// union of the windows' frames, each window's content (as copied above) at its place, later
// ones over earlier ones, on a grey desktop. Nil without a window.
NSWindow* NSWindowTestNewScreenPicture(NSWindow* const* windows, size_t count);
}

#include <AppKit/NSEvent.h>
#include <CoreGraphics/CGEventSource.h>

extern "C" {
// Injected input, delivered synchronously through the application and the window's
// sendEvent:. Locations are in the window's base coordinates. Each answers false when the
// event was dropped (reported): a window that is not open, or no key window for keys.
// A mouse event of types 1-7 or 25-27 (other types abort); downs and ups change
// +pressedMouseButtons, every one moves +mouseLocation.
bool NSEventTestInjectMouse(NSWindow* window, NSEventType type, CGPoint location, NSInteger clickCount,
                            NSEventModifierFlags modifiers);
bool NSEventTestInjectScroll(NSWindow* window, CGPoint location, double deltaX, double deltaY, bool precise);
// A key down or up (other types abort) to the key window; charactersIgnoringModifiers NULL
// means the same as characters.
bool NSEventTestInjectKey(NSEventType type, const char* characters, const char* charactersIgnoringModifiers,
                          unsigned short keyCode, NSEventModifierFlags modifiers);
// The modifier keys held change to modifiers: "flagsChanged:" to the key window.
bool NSEventTestInjectModifiers(NSEventModifierFlags modifiers);
// Presses or releases a right-hand modifier key (54, 60, 61, 62); false for other keys.
bool NSEventTestSetRightKey(CGKeyCode key, bool down);
// No buttons or modifiers held, the pointer at the origin, no mouse capture.
void NSEventTestReset(void);
}

#include <AppKit/NSTrackingArea.h>

extern "C" {
// The class method name of the current cursor ("arrowCursor" until one is set).
const char* NSCursorTestCurrentName(void);
// Back to the arrow.
void NSCursorTestReset(void);
}

#include <AppKit/NSButton.h>

extern "C" {
// The button type last set on the button's cell (0 for none).
NSUInteger NSButtonTestButtonType(NSButton* button);
}

#include <AppKit/NSAlert.h>
#include <AppKit/NSSavePanel.h>

extern "C" {
// A new panel (retain count 1, released when closed) showing the alert as it stands, as its
// runModal shows it; nil for nil.
NSWindow* NSAlertTestNewPanel(NSAlert* alert);
// Why the panel, answered by a person, refused the last path OK was clicked with ("" when it
// did not).
const char* NSSavePanelTestRefusal(NSSavePanel* panel);
}

#include <functional>
#include <vector>

// The scripted responder: what every modal presentation answers, and what was presented.
enum class AppKitModalKind
{
    Alert,
    Menu,
    Panel,
    Window // runModalForWindow:
};

struct AppKitModalEntry
{
    AppKitModalKind kind = AppKitModalKind::Alert;
    bool cancel = false;             // the default answer
    size_t button = 0;               // alerts: the button's index
    std::vector<NSInteger> choice;   // menus: the chosen item's index, then indices into sub-menus
    std::string path;                // panels: OK with this path (checked as NSSavePanel.h says)
    NSInteger code = 0;              // windows: the code answered
    std::function<void()> action;    // when set: run inside the session, then its loop runs;
                                     // menus with a choice: run while the choice shows (its
                                     // sub-menus open), before the menu closes
};

// An item of a presented menu; the items of sub-menus follow their item, one level deeper.
struct AppKitMenuItemRecord
{
    std::string title;
    NSInteger state = 0;
    bool enabled = true;
    bool separator = false;
    int depth = 0;
};

struct AppKitModalRecord
{
    AppKitModalKind kind = AppKitModalKind::Alert;
    std::string messageText;
    std::string informativeText;
    NSInteger style = 0;
    std::vector<std::string> buttons; // or the titles of a menu's items
    std::vector<AppKitMenuItemRecord> menuItems;
    std::string configuration;
    NSInteger answer = 0;
    bool abandoned = false;
    bool scripted = false;
    bool refused = false; // menus: the choice led to no item to choose (disabled, separator, sub-menu);
                          // panels: the scripted path did not fit (NSSavePanel.h)
    // Panels (messageText holds the title): the folder and file it opened with, the allowed
    // types (allTypes without a list), its flags, and the path a scripted OK carried, resolved.
    std::string directory;
    std::string file;
    bool allTypes = true;
    std::vector<std::string> allowedTypes;
    bool openPanel = false;
    bool treatsPackagesAsDirectories = false;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    std::string path;
};

// Queues an entry; each presentation takes the next entry of its kind.
void AppKitTestScript(AppKitModalEntry entry);
void AppKitTestScriptAlertButton(size_t button);
void AppKitTestScriptAction(AppKitModalKind kind, std::function<void()> action);
// The next menu chooses the item at the path (indices into the menu, then its sub-menus), or
// is dismissed.
void AppKitTestScriptMenuChoice(std::vector<NSInteger> path);
void AppKitTestScriptMenuDismissal(void);
// The next panel answers OK with the path, or is cancelled.
void AppKitTestScriptPanelPath(std::string path);
void AppKitTestScriptPanelCancel(void);
// Entries not yet taken.
size_t AppKitTestScriptPending(void);
// Every presentation so far, in order.
std::vector<AppKitModalRecord> AppKitTestModalRecords(void);
// Empties the script and the records.
void AppKitTestResetModal(void);

#include <AppKit/NSDragging.h>
#include <CoreGraphics/CGImage.h>

extern "C" {
// The drag session: one at a time, started by a view or from outside the process.
bool NSDraggingTestSessionRunning(void);
// A drag from another application over the pasteboard, allowing the mask; false while one runs.
bool NSDraggingTestBeginForeign(NSPasteboard* pasteboard, NSDragOperation mask);
// Moves the running drag to the point of the window (base coordinates) with the modifiers held
// (Option narrows the source's mask to Copy, Control to Link, Command to Generic): the source
// hears of the move, then the destination under the point is entered (the previous one
// exited first) or updated. Answers the destination's operation (none without one).
NSDragOperation NSDraggingTestMoveTo(NSWindow* window, CGPoint location, NSEventModifierFlags modifiers);
// Drops there: a destination that answered an operation is asked to prepare, then to
// perform; otherwise it is exited. The session ends with the operation performed (or none),
// which is answered.
NSDragOperation NSDraggingTestDrop(void);
// Ends the running drag outside any application: exited, ended with none.
void NSDraggingTestEndOutside(void);
// The dragging items of the running session, else of the last one ended: count, frame and
// contents (not retained).
size_t NSDraggingTestItemCount(void);
bool NSDraggingTestItemFrame(size_t index, CGRect* frame, CGImageRef* contents);
// Ends any running drag outside and forgets the last session.
void NSDraggingTestReset(void);
}

#include <AppKit/NSTextField.h>

extern "C" {
// Types the UTF-8 text into the field as the keyboard would, one character at a time
// (first responder or not); false for a nil field.
bool NSTextFieldTestType(NSTextField* field, const char* text);
// The selected bytes of the field's string: start and length.
bool NSTextFieldTestSelection(NSTextField* field, size_t* start, size_t* length);
// Selects the bytes, kept within the string and to whole characters (as a drag over the text
// would).
bool NSTextFieldTestSelect(NSTextField* field, size_t start, size_t length);
// Whether an editing session is open.
bool NSTextFieldTestIsEditing(NSTextField* field);
}

#include <AppKit/NSToolTip.h>

extern "C" {
// The view's tooltip rectangles in the order added.
size_t NSViewTestToolTipCount(NSView* view);
bool NSViewTestToolTipRect(NSView* view, size_t index, CGRect* rect);
}
// The pointer rests at the point of the view (its coordinates): the text the rectangle's
// owner answers; false when no rectangle holds the point or the owner answers nil. The text
// is shown in a small borderless window below the pointer, which replaces the tooltip shown
// before; a hover with no text hides it, and so do a press of a button or a key, the view
// going or leaving its window, and the window closing.
bool NSViewTestHoverToolTip(NSView* view, CGPoint point, std::string* text);

extern "C" {
// The window of the tooltip shown (not retained), or nil.
NSWindow* NSViewTestShownToolTipWindow(void);
// Whether a tooltip is shown in the balloon style: its owner answers "isBalloonToolTip" YES.
bool NSViewTestShownToolTipIsBalloon(void);
// Hands the shown tooltip's window to the caller (retain count 1, released when closed); no
// tooltip is shown afterwards. Nil when none is shown.
NSWindow* NSViewTestTakeToolTipWindow(void);
}

#include <AppKit/NSMenu.h>

extern "C" {
// The window of the menu being tracked (not retained), or nil.
NSWindow* NSMenuTestTrackedWindow(void);
// The windows of the menu being tracked by level (not retained): 0 the menu's own (as above),
// then the sub-menus open on the way to a chosen item, each beside its item; nil past the last.
NSWindow* NSMenuTestTrackedWindowAt(size_t level);
// A new window (retain count 1, released when closed) showing the menu as tracking shows it,
// the item at the index highlighted (none for -1); nil for nil.
NSWindow* NSMenuTestNewWindow(NSMenu* menu, NSInteger highlighted);
}

// Scenes of the application kit alone: plain views filling rectangles, and the controls.

#include "Support/AppKitTestSupport.h"
#include "Support/SnapshotScenes.h"

#include <memory>
#include <string>
#include <vector>

using namespace AppKitTest;

namespace {

// The probes of the scenes' views live as long as the process: the windows may outlive a
// test's scope in the snapshot tool.
Probe* KeptProbe(Probe probe)
{
    static std::vector<std::unique_ptr<Probe>>* kept = new std::vector<std::unique_ptr<Probe>>;
    kept->push_back(std::make_unique<Probe>(std::move(probe)));
    return kept->back().get();
}

id View(id parent, CGRect frame, Color fill, bool flipped, CGRect marker = CGRectZero, Color markerColor = {})
{
    Probe probe;
    probe.fills = true;
    probe.fill = fill;
    probe.flipped = flipped;
    probe.marker = marker;
    probe.markerColor = markerColor;
    id view = NewView(frame, KeptProbe(std::move(probe)));
    Msg(parent, "addSubview:", view);
    Msg(view, "release");
    return view;
}

NSWindow* Window(const SnapshotScenes::Options& options, double width, double height)
{
    width = options.width > 0 ? options.width : width;
    height = options.height > 0 ? options.height : height;
    return reinterpret_cast<NSWindow*>(NewWindow(CGRectMake(0, 0, width, height), NSWindowStyleMaskBorderless));
}

constexpr Color kRed{0.85, 0.2, 0.2, 1};
constexpr Color kGreen{0.2, 0.7, 0.3, 1};
constexpr Color kBlue{0.2, 0.3, 0.85, 1};
constexpr Color kYellow{0.95, 0.8, 0.1, 1};
constexpr Color kBlack{0, 0, 0, 1};

// Unflipped and flipped views nested three deep; each marks its own (0, 0) with a black
// square, so the unflipped ones show it bottom-left and the flipped ones top-left.
NSWindow* NestedViews(const SnapshotScenes::Options& options)
{
    NSWindow* window = Window(options, 64, 48);
    id content = Msg<id>(window, "contentView");
    CGRect mark = CGRectMake(0, 0, 4, 4);
    id outer = View(content, CGRectMake(4, 4, 56, 40), kRed, false, mark, kBlack);
    id flipped = View(outer, CGRectMake(6, 6, 30, 28), kGreen, true, mark, kBlack);
    View(flipped, CGRectMake(8, 6, 16, 12), kBlue, false, mark, kBlack);
    View(outer, CGRectMake(40, 20, 12, 16), kYellow, true, mark, kBlack);
    return window;
}

// The same content as drawn for a scale-2 screen: every point is two pixels.
NSWindow* ScaleTwo(const SnapshotScenes::Options& options)
{
    NSWindow* window = Window(options, 24, 16);
    id content = Msg<id>(window, "contentView");
    id square = View(content, CGRectMake(2, 2, 12, 12), kBlue, false, CGRectMake(0, 0, 1, 1), kBlack);
    View(square, CGRectMake(6, 6, 4, 4), kYellow, true, CGRectMake(0, 0, 1, 1), kBlack);
    return window;
}

// Controls of the window's content (owned by it).
id AddControl(id parent, const char* cls, CGRect frame)
{
    id control = Msg<id>(Msg<id>(ClassObject(cls), "alloc"), "initWithFrame:", frame);
    Msg(parent, "addSubview:", control);
    Msg(control, "release");
    return control;
}

void Send(id receiver, const char* selector, const char* text)
{
    CFStringRef string = CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
    Msg(receiver, selector, string);
    CFRelease(string);
}

id MenuItem(id menu, const char* title)
{
    CFStringRef string = CFStringCreateWithCString(nullptr, title, kCFStringEncodingUTF8);
    id item = Msg<id>(menu, "addItemWithTitle:action:keyEquivalent:", string, static_cast<SEL>(nullptr), CFSTR(""));
    CFRelease(string);
    return item;
}

// One of each control: the default push button, a disabled one, a check box that is on, a
// radio button that is off, a pop-up button showing its second item, and a tab view with
// two tabs whose first shows a blue view.
NSWindow* Controls(const SnapshotScenes::Options& options)
{
    NSWindow* window = Window(options, 320, 200);
    id content = Msg<id>(window, "contentView");
    View(content, CGRectMake(0, 0, 320, 200), {0.93, 0.93, 0.93, 1}, false);

    id ok = AddControl(content, "NSButton", CGRectMake(10, 160, 80, 25));
    Send(ok, "setTitle:", "OK");
    Msg(window, "setDefaultButtonCell:", Msg<id>(ok, "cell"));
    id off = AddControl(content, "NSButton", CGRectMake(100, 160, 80, 25));
    Send(off, "setTitle:", "Off");
    Msg(off, "setEnabled:", NO);
    id check = AddControl(content, "NSButton", CGRectMake(10, 130, 100, 20));
    Msg(check, "setButtonType:", NSUInteger(NSButtonTypeSwitch));
    Send(check, "setTitle:", "Check");
    Msg(check, "setState:", NSInteger(NSControlStateValueOn));
    id radio = AddControl(content, "NSButton", CGRectMake(120, 130, 100, 20));
    Msg(radio, "setButtonType:", NSUInteger(NSButtonTypeRadio));
    Send(radio, "setTitle:", "Radio");

    id popUp = AddControl(content, "NSPopUpButton", CGRectMake(190, 160, 120, 25));
    id menu = Msg<id>(popUp, "menu");
    MenuItem(menu, "First");
    MenuItem(menu, "Second");
    Msg(popUp, "selectItemAtIndex:", NSInteger(1));

    id tabs = AddControl(content, "NSTabView", CGRectMake(10, 10, 300, 110));
    for (const char* label : {"One", "Two"})
    {
        id item = Msg<id>(Msg<id>(ClassObject("NSTabViewItem"), "alloc"), "initWithIdentifier:", static_cast<id>(nullptr));
        Send(item, "setLabel:", label);
        Probe probe;
        probe.fills = true;
        probe.fill = kBlue;
        id view = NewView(CGRectZero, KeptProbe(std::move(probe)));
        Msg(item, "setView:", view);
        Msg(view, "release");
        Msg(tabs, "addTabViewItem:", item);
        Msg(item, "release");
    }
    return window;
}

// Radio buttons off and on; check boxes off, on and mixed.
NSWindow* Buttons(const SnapshotScenes::Options& options)
{
    NSWindow* window = Window(options, 240, 110);
    id content = Msg<id>(window, "contentView");
    View(content, CGRectMake(0, 0, 240, 110), {0.93, 0.93, 0.93, 1}, false);
    struct
    {
        NSUInteger type;
        const char* title;
        NSInteger state;
        CGPoint at;
    } const buttons[] = {
        {NSButtonTypeRadio, "Radio off", NSControlStateValueOff, {10, 80}},
        {NSButtonTypeRadio, "Radio on", NSControlStateValueOn, {10, 50}},
        {NSButtonTypeSwitch, "Check off", NSControlStateValueOff, {115, 80}},
        {NSButtonTypeSwitch, "Check on", NSControlStateValueOn, {115, 50}},
        {NSButtonTypeSwitch, "Check mixed", NSControlStateValueMixed, {115, 20}},
    };
    for (const auto& b : buttons)
    {
        id button = AddControl(content, "NSButton", CGRectMake(b.at.x, b.at.y, 115, 20));
        Msg(button, "setButtonType:", b.type);
        Msg(button, "setAllowsMixedState:", YES);
        Send(button, "setTitle:", b.title);
        Msg(button, "setState:", b.state);
    }
    return window;
}

// A scroll view with both scroll bars over a larger document (a grid of coloured squares),
// scrolled part of the way.
NSWindow* ScrollView(const SnapshotScenes::Options& options)
{
    NSWindow* window = Window(options, 160, 120);
    id content = Msg<id>(window, "contentView");
    View(content, CGRectMake(0, 0, 160, 120), {0.93, 0.93, 0.93, 1}, false);
    id scroll = AddControl(content, "NSScrollView", CGRectMake(10, 10, 140, 100));
    Msg(scroll, "setHasVerticalScroller:", YES);
    Msg(scroll, "setHasHorizontalScroller:", YES);
    id document = NewView(CGRectMake(0, 0, 300, 240), nullptr);
    constexpr Color kColours[] = {kRed, kGreen, kBlue, kYellow};
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 7; ++column)
            View(document, CGRectMake(4 + column * 42, 4 + row * 39, 38, 35), kColours[(row + column) % 4], false);
    Msg(scroll, "setDocumentView:", document);
    Msg(document, "release");
    Msg(Msg<id>(scroll, "contentView"), "scrollToPoint:", CGPointMake(60, 50));
    Msg(scroll, "tile");
    return window;
}

// An alert with a long message, a longer informative text, and a button title too long for
// its panel.
NSWindow* Alert(const SnapshotScenes::Options&)
{
    id alert = Msg<id>(Msg<id>(ClassObject("NSAlert"), "alloc"), "init");
    Send(alert, "setMessageText:", "The spectra file could not be written to the folder you chose");
    Send(alert, "setInformativeText:",
         "The folder is read-only, or the disk is full. Choose another folder, free some space, or "
         "check the folder's permissions, then save again. Nothing of the analysis was lost: the "
         "spectra stay in the editor until you close it.\nA_path_without_any_space_that_is_longer_than_"
         "a_whole_line_of_the_panel_is_cut_between_its_characters");
    Send(alert, "addButtonWithTitle:", "Choose Another Folder");
    Send(alert, "addButtonWithTitle:", "Cancel");
    Send(alert, "addButtonWithTitle:",
         "A button whose title is longer than the whole panel is wide, so that it has to be clipped");
    NSWindow* window = NSAlertTestNewPanel(reinterpret_cast<NSAlert*>(alert));
    Msg(alert, "release");
    return window;
}

// Two text fields in the key window: the first edited, part of its text selected; the second
// not edited, so no selection shows.
NSWindow* TextFields(const SnapshotScenes::Options& options)
{
    NSWindow* window = Window(options, 220, 76);
    Msg(window, "makeKeyAndOrderFront:", static_cast<id>(nullptr));
    id content = Msg<id>(window, "contentView");
    View(content, CGRectMake(0, 0, 220, 76), {0.93, 0.93, 0.93, 1}, false);
    id edited = AddControl(content, "NSTextField", CGRectMake(10, 44, 200, 22));
    Msg(edited, "setBordered:", YES);
    Send(edited, "setStringValue:", "Peak hold: 2.5 s");
    id other = AddControl(content, "NSTextField", CGRectMake(10, 10, 200, 22));
    Msg(other, "setBordered:", YES);
    Send(other, "setStringValue:", "Range: 20 Hz to 20 kHz");
    Msg<BOOL>(window, "makeFirstResponder:", edited);
    NSTextFieldTestSelect(reinterpret_cast<NSTextField*>(edited), 11, 5); // "2.5 s"
    return window;
}

// A long path being edited, scrolled to keep its end, where the caret is (a line), in view;
// a field not edited shows its text from the start.
NSWindow* TextFieldCaret(const SnapshotScenes::Options& options)
{
    NSWindow* window = Window(options, 220, 76);
    Msg(window, "makeKeyAndOrderFront:", static_cast<id>(nullptr));
    id content = Msg<id>(window, "contentView");
    View(content, CGRectMake(0, 0, 220, 76), {0.93, 0.93, 0.93, 1}, false);
    id other = AddControl(content, "NSTextField", CGRectMake(10, 44, 200, 22));
    Msg(other, "setBordered:", YES);
    Send(other, "setStringValue:", "/home/someone/Presets/Default Settings.preset");
    id path = AddControl(content, "NSTextField", CGRectMake(10, 10, 200, 22));
    Msg(path, "setBordered:", YES);
    Send(path, "setStringValue:", "/home/someone/Presets/Morlin Multi/Factory/Wide Dark.preset");
    Msg<BOOL>(window, "makeFirstResponder:", path);
    NSEventTestInjectKey(NSEventTypeKeyDown, "\xEF\x9C\xAB", "\xEF\x9C\xAB", 119, 0); // End
    return window;
}

// The tooltip a view shows while the pointer rests on it: a small window below the pointer.
NSWindow* ToolTip(const SnapshotScenes::Options& options)
{
    NSWindow* host = Window(options, 200, 100);
    id view = AddControl(Msg<id>(host, "contentView"), "NSView", CGRectMake(20, 20, 160, 60));
    CFStringRef text = CFStringCreateWithCString(nullptr, "Peak hold: 2.5 s (click to reset)", kCFStringEncodingUTF8);
    Msg<NSToolTipTag>(view, "addToolTipRect:owner:userData:", CGRectMake(0, 0, 160, 60), text,
                      static_cast<void*>(nullptr));
    std::string shown;
    NSViewTestHoverToolTip(reinterpret_cast<NSView*>(view), CGPointMake(40, 30), &shown);
    NSWindow* tip = NSViewTestTakeToolTipWindow();
    Msg(host, "close");
    CFRelease(text); // the owner of the rectangle, which is not retained
    return tip;
}

// A pop-up menu as it shows while tracked: the highlighted item, an item that is on, a
// separator, a disabled item and one with a sub-menu.
NSWindow* PopUpMenu(const SnapshotScenes::Options&)
{
    id menu = Msg<id>(Msg<id>(ClassObject("NSMenu"), "alloc"), "init");
    MenuItem(menu, "Linear");
    Msg(MenuItem(menu, "Logarithmic"), "setState:", NSInteger(NSControlStateValueOn));
    MenuItem(menu, "Mel scale");
    Msg(menu, "addItem:", Msg<id>(ClassObject("NSMenuItem"), "separatorItem"));
    Msg(menu, "setAutoenablesItems:", NO);
    Msg(MenuItem(menu, "Bark scale (unavailable)"), "setEnabled:", NO);
    id more = MenuItem(menu, "More scales");
    id sub = Msg<id>(Msg<id>(ClassObject("NSMenu"), "alloc"), "init");
    MenuItem(sub, "Octaves");
    Msg(menu, "setSubmenu:forItem:", sub, more);
    Msg(sub, "release");
    NSWindow* window = NSMenuTestNewWindow(reinterpret_cast<NSMenu*>(menu), 2);
    Msg(menu, "release");
    return window;
}

// A pop-up button's menu tracked on its way to an item of a sub-menu, as the screen shows it:
// the button's window, the menu over the button with the sub-menu's item highlighted, and the
// sub-menu open beside that item, its second item highlighted.
NSWindow* PopUpSubMenu(const SnapshotScenes::Options& options)
{
    NSWindow* host = Window(options, 180, 150);
    Msg(host, "makeKeyAndOrderFront:", static_cast<id>(nullptr));
    id content = Msg<id>(host, "contentView");
    View(content, CGRectMake(0, 0, 180, 150), {0.93, 0.93, 0.93, 1}, false);
    id popUp = AddControl(content, "NSPopUpButton", CGRectMake(10, 115, 150, 25));
    id menu = Msg<id>(popUp, "menu");
    MenuItem(menu, "Linear");
    MenuItem(menu, "Logarithmic");
    Msg(menu, "addItem:", Msg<id>(ClassObject("NSMenuItem"), "separatorItem"));
    id more = MenuItem(menu, "More scales");
    id sub = Msg<id>(Msg<id>(ClassObject("NSMenu"), "alloc"), "init");
    for (const char* title : {"Octaves", "Third octaves", "Twelfth octaves"})
        MenuItem(sub, title);
    Msg(menu, "setSubmenu:forItem:", sub, more);
    Msg(sub, "release");
    Msg(popUp, "selectItemAtIndex:", NSInteger(1));

    NSWindow* picture = nullptr;
    AppKitModalEntry entry;
    entry.kind = AppKitModalKind::Menu;
    entry.choice = {3, 1};
    entry.action = [&picture, host] {
        NSWindow* const shown[] = {host, NSMenuTestTrackedWindowAt(0), NSMenuTestTrackedWindowAt(1)};
        picture = NSWindowTestNewScreenPicture(shown, 3);
    };
    AppKitTestScript(std::move(entry));
    Msg(popUp, "mouseDown:", static_cast<id>(nullptr)); // a click on the button
    Msg(host, "close");
    return picture;
}

const SnapshotScenes::Registration s_nested{"appkit-nested-views",
                                            "Nested flipped and unflipped views, each marking its (0, 0)",
                                            NestedViews};
const SnapshotScenes::Registration s_scale2{"appkit-scale-2", "Two nested views in a window at backing scale 2",
                                            ScaleTwo, 2};
const SnapshotScenes::Registration s_controls{"appkit-controls",
                                              "Buttons, a check box, a radio button, a pop-up button and a tab view",
                                              Controls};
const SnapshotScenes::Registration s_buttons{"appkit-buttons", "Radio buttons off and on, check boxes in three states",
                                             Buttons};
const SnapshotScenes::Registration s_scrollView{"appkit-scroll-view",
                                                "A scroll view with both scroll bars, scrolled part of the way",
                                                ScrollView};
const SnapshotScenes::Registration s_alert{"appkit-alert", "An alert with long texts and a long button title",
                                           Alert};

const SnapshotScenes::Registration s_textFields{"appkit-text-field",
                                                "Text fields: one edited with part of its text selected, one not",
                                                TextFields};
const SnapshotScenes::Registration s_textFieldCaret{
    "appkit-text-field-caret", "Text fields: a long path edited at its end, scrolled to show the caret; one not edited",
    TextFieldCaret};
const SnapshotScenes::Registration s_toolTip{"appkit-tooltip", "A tooltip shown below the pointer", ToolTip};
const SnapshotScenes::Registration s_popUpMenu{"appkit-pop-up-menu",
                                               "A pop-up menu while tracked, its third item highlighted", PopUpMenu};
const SnapshotScenes::Registration s_popUpSubMenu{
    "appkit-pop-up-sub-menu", "A pop-up button's menu tracked into a sub-menu, which opens beside its item",
    PopUpSubMenu};

} // namespace

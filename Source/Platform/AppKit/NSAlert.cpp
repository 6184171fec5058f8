// Modal sessions of the application, the scripted responder that answers them, actions sent
// along the responder chain, and alerts.

#include <AppKit/AppKitTestHooks.h>

#include "AppKit/AppKitInternal.h"
#include "AppKit/X11/X11Presenter.h"
#include "CoreFoundation/CFRunLoopInternal.h"
#include "CoreGraphics/CGInternal.h"

#include <CoreText/CTFont.h>
#include <cairo-quartz.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <mutex>
#include <utility>

namespace PlatformImpl {

namespace {

// The data of one alert. The alert owns one through its object, and its panel's content view owns
// a separate copy whose window is null, so that the retained panel has a single owner.
struct AlertState
{
    std::string messageText;
    std::string informativeText;
    NSUInteger style = NSAlertStyleWarning;
    // Empty until a button is added; ButtonTitles then stands in a single "OK" for reading,
    // without storing it here.
    std::vector<std::string> buttons;
    id window = nullptr; // retained
};

// The memory of an NSAlert instance: isa must come first, as the runtime reads it there. The state
// pointer is null until init has run.
struct AlertObject
{
    Class isa;
    AlertState* state;
};

} // namespace

OBJC_BUILTIN_CLASS(NSAlert, "NSAlert", NSObject, NSObject, sizeof(AlertObject), 0);

namespace {

// ---- The scripted responder ------------------------------------------------------------------

struct Script
{
    // Guards both lists. It is not recursive and is held for the list operation alone, never while
    // an entry's action runs, so an action may itself queue entries or present something modal.
    std::mutex lock;
    std::deque<AppKitModalEntry> entries;
    std::vector<AppKitModalRecord> records;
};

Script& TheScript()
{
    // Created at first use and never deleted, so it does not depend on the order in which static
    // objects are built or destroyed.
    static auto* script = new Script;
    return *script;
}

// Takes the oldest entry of the kind and leaves the others in their order: with Menu, Alert, Alert
// queued, an alert gets the second entry and Menu, Alert remain. False, with out untouched, when
// none fits.
bool TakeEntry(AppKitModalKind kind, AppKitModalEntry* out)
{
    Script& script = TheScript();
    std::lock_guard<std::mutex> guard(script.lock);
    for (auto it = script.entries.begin(); it != script.entries.end(); ++it)
        if (it->kind == kind)
        {
            *out = std::move(*it);
            // Erasing invalidates the iterator, so the loop has to be left right after it.
            script.entries.erase(it);
            return true;
        }
    return false;
}

// ---- Modal sessions (main thread) --------------------------------------------------------------

struct Session
{
    // Set by StopWithCode and polled by the loop that runs the session; nothing is interrupted, so
    // the session ends when its loop next looks.
    bool stopped = false;
    NSInteger code = 0;
    id window = nullptr; // the modal window, not retained (its presenter holds it)
};

// The running sessions as a stack, the innermost at the back. The pointers lead to local variables
// of PresentModal and RunModalByHand, so each of these must pop its own before it returns.
std::vector<Session*>& Sessions()
{
    static auto* sessions = new std::vector<Session*>;
    return *sessions;
}

// The stop test in the form RunLoopUntilIdle takes: a plain function whose context is the Session.
bool SessionStopped(void* context)
{
    return static_cast<Session*>(context)->stopped;
}

// Stops the innermost session alone; outer ones go on once it has returned. A second stop before
// the loop notices the first replaces the code. Without a session it reports the selector and
// changes nothing.
void StopWithCode(SEL cmd, NSInteger code)
{
    if (Sessions().empty())
    {
        fprintf(stderr, "NSApplication %s: no modal session is running\n", sel_getName(cmd));
        return;
    }
    Session* session = Sessions().back();
    session->stopped = true;
    session->code = code;
}

void StopModal(id self, SEL cmd)
{
    CheckMainThread(self, cmd);
    StopWithCode(cmd, NSModalResponseStop);
}

void StopModalWithCode(id self, SEL cmd, NSInteger code)
{
    CheckMainThread(self, cmd);
    StopWithCode(cmd, code);
}

void AbortModal(id self, SEL cmd)
{
    CheckMainThread(self, cmd);
    StopWithCode(cmd, NSModalResponseAbort);
}

CFStringRef ModalMode()
{
    // The constant is an Objective-C string and the pointer types are unrelated to C++, so the
    // cast has to go through void*.
    return static_cast<CFStringRef>(static_cast<const void*>(NSModalPanelRunLoopMode));
}

// The answer of a scripted entry that neither cancels nor has an action; PresentModal does not
// come here for those.
NSInteger WindowAnswer(const AppKitModalEntry& entry, AppKitModalRecord&)
{
    return entry.code;
}

// Shows the window, then lets PresentModal find the answer from the script, a person or the
// default, which is NSModalResponseCancel. The window is not ordered out afterwards: that is left
// to the caller.
NSInteger RunModalForWindow(id self, SEL cmd, id window)
{
    CheckMainThread(self, cmd);
    AppKitModalRecord record;
    record.kind = AppKitModalKind::Window;
    if (window)
    {
        // The session and the lambda below hold the window as a plain pointer, and code run in the
        // session may close it; this reference keeps it valid until the answer is in.
        Send(window, Sel("retain"));
        record.messageText = Utf8Of(Send<id>(window, Sel("title")));
        Send(window, Sel("makeKeyAndOrderFront:"), static_cast<id>(nullptr));
    }
    // Stays empty for a nil window, which makes PresentModal skip the run by hand and use the
    // script or the default answer.
    ModalByHand byHand;
    if (window)
        byHand = [window](AppKitModalRecord& shown) {
            return RunModalByHand(window, ModalMode(), NSModalResponseCancel, &shown.abandoned);
        };
    NSInteger answer = PresentModal(std::move(record), NSModalResponseCancel, WindowAnswer, window, byHand);
    if (window)
        Send(window, Sel("release"));
    return answer;
}

void EndSheet(id self, SEL cmd, id, NSInteger)
{
    CheckMainThread(self, cmd); // there are no sheets: the window is left alone
}

// Looks the method up in the object's class without sending it a message; nil gives false.
bool Responds(id object, SEL sel)
{
    return object && class_respondsToSelector(object_getClass(object), sel);
}

// Delivers an action to the first object that implements it: the given target alone, or without
// one the key window's responder chain, the key window, then the application. The answer tells
// whether something received it.
BOOL SendAction(id self, SEL cmd, SEL action, id target, id sender)
{
    CheckMainThread(self, cmd);
    if (!action)
        return NO;
    if (target)
    {
        // A given target that lacks the method ends the search; the responder chain is not tried
        // in its place.
        if (!Responds(target, action))
            return NO;
        Send(target, action, sender);
        return YES;
    }
    if (id window = KeyWindow())
    {
        // With no first responder the walk starts at the window itself.
        id responder = Send<id>(window, Sel("firstResponder"));
        if (!responder)
            responder = window;
        for (; responder; responder = Send<id>(responder, Sel("nextResponder")))
            if (Responds(responder, action))
            {
                Send(responder, action, sender);
                return YES;
            }
        // The chain may end before it reaches the window, so the window is asked once more on its
        // own.
        if (Responds(window, action))
        {
            Send(window, action, sender);
            return YES;
        }
    }
    if (Responds(self, action))
    {
        Send(self, action, sender);
        return YES;
    }
    return NO;
}

// ---- NSAlert ---------------------------------------------------------------------------------

AlertState& AS(id alert)
{
    // Needs an alert that has been through init, since the state pointer is followed without a
    // check; the reference is good until dealloc.
    return *reinterpret_cast<AlertObject*>(alert)->state;
}

id AlertInit(id self, SEL)
{
    auto* alert = reinterpret_cast<AlertObject*>(self);
    // A repeated init keeps the existing state, with its texts and its panel.
    if (!alert->state)
        alert->state = new AlertState;
    return self;
}

void AlertDealloc(id self, SEL sel)
{
    auto* alert = reinterpret_cast<AlertObject*>(self);
    if (AlertState* s = alert->state)
    {
        // The panel was made with setReleasedWhenClosed:NO, so close leaves the alert's reference
        // in place and the release after it gives that up.
        if (s->window)
        {
            Send(s->window, Sel("close"));
            Send(s->window, Sel("release"));
        }
        delete s;
        alert->state = nullptr;
    }
    SendSuper(self, &NSAlert_class, sel);
}

// Only stores the text. A panel already made keeps showing its own copy until layout or runModal
// calls LayOutPanel.
void SetMessageText(id self, SEL, id text)
{
    AS(self).messageText = Utf8Of(text);
}

void SetInformativeText(id self, SEL, id text)
{
    AS(self).informativeText = Utf8Of(text);
}

void SetAlertStyle(id self, SEL, NSUInteger style)
{
    AS(self).style = style;
}

// The order of the calls sets the answers: the first title answers NSAlertFirstButtonReturn, the
// second one more, and so on. No button object is made, so the result is nil.
id AddButtonWithTitle(id self, SEL, id title)
{
    AS(self).buttons.push_back(Utf8Of(title));
    return nullptr;
}

// ---- The alert's panel -------------------------------------------------------------------------

constexpr double kPanelWidth = 420;
constexpr double kPanelHeight = 150; // the least height
// Texts that need more than this are cut off by their boxes in LayOut instead of making the panel
// taller.
constexpr double kMaxPanelHeight = 600;
constexpr double kButtonWidth = 90; // the least width
constexpr double kButtonHeight = 24;
// Kept free on both sides of a title, and the left offset of a title too wide to be centred.
constexpr double kButtonPadding = 12;
constexpr double kButtonGap = 8;
constexpr double kMargin = 16;
constexpr double kMessageSize = 14;
constexpr double kInformativeSize = 11;
constexpr double kButtonTextSize = 12;
constexpr double kTextGap = 10;

// The system font at a size, through CoreText as the platform's alerts draw, as a cairo face.
class AlertFont
{
public:
    // Leaves m_face null when no font or graphics font can be had; Select then answers false and
    // the text is neither measured nor drawn by callers that check it.
    AlertFont(double size, bool bold)
        : m_size(size)
    {
        CTFontRef font = CTFontCreateUIFontForLanguage(kCTFontUIFontSystem, size, nullptr);
        if (font && bold)
        {
            CTFontRef boldFont =
                CTFontCreateCopyWithSymbolicTraits(font, 0.0, nullptr, kCTFontBoldTrait, kCTFontBoldTrait);
            // The regular font is given up only once the bold one exists, so a missing bold
            // variant falls back to regular.
            if (boldFont)
            {
                CFRelease(font);
                font = boldFont;
            }
        }
        if (!font)
            return;
        if (CGFontRef graphicsFont = CTFontCopyGraphicsFont(font, nullptr))
        {
            m_face = cairo_quartz_font_face_create_for_cgfont(graphicsFont);
            CGFontRelease(graphicsFont);
        }
        CFRelease(font);
    }
    ~AlertFont()
    {
        if (m_face)
            cairo_font_face_destroy(m_face);
    }
    // A copy would destroy the same cairo face twice.
    AlertFont(const AlertFont&) = delete;
    AlertFont& operator=(const AlertFont&) = delete;

    // Selects the font; false when there is none.
    bool Select(cairo_t* cr) const
    {
        if (!m_face)
            return false;
        cairo_set_font_face(cr, m_face);
        cairo_set_font_size(cr, m_size);
        return true;
    }
    // Rounded up to whole points: size 14 gives 18.2, so 19, and size 11 gives 14.3, so 15. LayOut
    // and DrawLines both use it, which keeps the box heights and the drawn lines in step.
    double LineHeight() const { return std::ceil(m_size * 1.3); }

private:
    double m_size;
    cairo_font_face_t* m_face = nullptr;
};

// A scratch context for measuring text.
struct Measure
{
    // Measuring paints nothing, so a single pixel is enough.
    Measure()
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1))
        , cr(cairo_create(surface))
    {
    }
    ~Measure()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;
    // Must stay declared before cr: members are initialised in this order, and cr is created on
    // the surface.
    cairo_surface_t* surface;
    cairo_t* cr;
};

double TextWidth(cairo_t* cr, const std::string& text)
{
    cairo_text_extents_t extents{};
    cairo_text_extents(cr, text.c_str(), &extents);
    // The advance, not the inked width, so spaces count too and the result is how far the text
    // moves the pen.
    return extents.x_advance;
}

// The length of the first whole UTF-8 character of the text from the position.
size_t CharacterLength(const std::string& text, size_t at)
{
    // The first byte is taken unseen, then the continuation bytes (10xxxxxx) after it: for C3 A9
    // the result is 2. It is at least 1 even for malformed text, so the cutting loop in WrapText
    // moves on.
    size_t end = at + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end;
    return end - at;
}

// The text broken into lines no wider than the width (in the font selected in cr): at spaces
// where it can, inside a word too long for a line, and at every newline.
std::vector<std::string> WrapText(cairo_t* cr, const std::string& text, double width)
{
    // With room for three equal characters, "ab cdefg" becomes "ab", "cde", "fg": "ab cdefg" is
    // too wide, so "ab" is stored, then the word is built up character by character and cut when
    // "cdef" no longer fits.
    std::vector<std::string> lines;
    size_t start = 0;
    // The <= lets an empty text, or the end after a last newline, still give one empty line: ""
    // gives one line and "a\n" gives two.
    while (start <= text.size())
    {
        size_t newline = text.find('\n', start);
        std::string paragraph = text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
        std::string line;
        size_t at = 0;
        while (at < paragraph.size())
        {
            size_t space = paragraph.find(' ', at);
            std::string word = paragraph.substr(at, space == std::string::npos ? std::string::npos : space - at);
            at = space == std::string::npos ? paragraph.size() : space + 1;
            std::string joined = line.empty() ? word : line + " " + word;
            if (TextWidth(cr, joined) <= width)
            {
                line = joined;
                continue;
            }
            // The word did not fit behind the line, so the line is finished; the loop below then
            // puts the word on a fresh one, whole if it fits there.
            if (!line.empty())
                lines.push_back(line);
            line.clear();
            // A word wider than the line is cut between characters.
            for (size_t i = 0; i < word.size();)
            {
                size_t length = CharacterLength(word, i);
                std::string longer = line + word.substr(i, length);
                // The test for an empty line lets at least one character onto each line, even one
                // wider than the width; without it the loop would never end.
                if (!line.empty() && TextWidth(cr, longer) > width)
                {
                    lines.push_back(line);
                    line.clear();
                    // i has not moved, so the same character is tried again on the empty line.
                    continue;
                }
                line = longer;
                i += length;
            }
        }
        // The rest of the paragraph, or an empty line for an empty paragraph, which keeps blank
        // lines visible.
        lines.push_back(line);
        if (newline == std::string::npos)
            break;
        start = newline + 1;
    }
    return lines;
}

// Where everything of the panel goes (flipped: y runs down).
struct AlertLayout
{
    double height = kPanelHeight;
    std::vector<std::string> messageLines;
    std::vector<std::string> informativeLines;
    CGRect messageBox{};
    CGRect informativeBox{};
    std::vector<CGRect> buttons; // the first rightmost, rows from the bottom
};

std::vector<std::string> ButtonTitles(const AlertState& s)
{
    return s.buttons.empty() ? std::vector<std::string>{"OK"} : s.buttons;
}

// Works out the panel from the state alone. Sizing, drawing and hit testing each call it again, so
// they agree as long as they are given the same state. Buttons get x and width first, and their y
// only when the height is known.
AlertLayout LayOut(const AlertState& s)
{
    AlertLayout layout;
    Measure measure;
    const double textWidth = kPanelWidth - 2 * kMargin;
    AlertFont message(kMessageSize, true);
    AlertFont informative(kInformativeSize, false);
    AlertFont button(kButtonTextSize, false);
    if (message.Select(measure.cr))
        layout.messageLines = WrapText(measure.cr, s.messageText, textWidth);
    if (informative.Select(measure.cr))
        layout.informativeLines = WrapText(measure.cr, s.informativeText, textWidth);
    // Buttons from the right, as wide as their titles (within the panel); a row that is full
    // goes on above.
    std::vector<std::string> titles = ButtonTitles(s);
    std::vector<std::pair<double, int>> placed; // x and row of each button
    button.Select(measure.cr);
    double right = kPanelWidth - kMargin;
    int row = 0;
    for (const std::string& title : titles)
    {
        // A title 45 wide needs 45 + 24 = 69 and gets the least width, 90; one 100 wide gets 124.
        // The upper bound, 420 - 32 = 388, is what fits between the margins.
        double width = std::clamp(std::ceil(TextWidth(measure.cr, title)) + 2 * kButtonPadding, kButtonWidth,
                                  textWidth);
        // Least-width buttons start at x = 314, 216, 118 and 20; the fifth would fall left of the
        // margin and opens row 1 at 314 again. The widest button starts at 404 - 388 = 16 on a
        // fresh row, so one new row is enough.
        if (right - width < kMargin)
        {
            ++row;
            right = kPanelWidth - kMargin;
        }
        placed.emplace_back(right - width, row);
        // The y of 0 is a placeholder, replaced at the end from the row kept in placed.
        layout.buttons.push_back(CGRectMake(right - width, 0, width, kButtonHeight));
        right -= width + kButtonGap;
    }
    const double buttonsHeight = (row + 1) * kButtonHeight + row * kButtonGap;
    const double messageHeight = double(layout.messageLines.size()) * message.LineHeight();
    const double informativeHeight = double(layout.informativeLines.size()) * informative.LineHeight();
    // One line of each text and one row of buttons need 16 + 19 + 10 + 15 + 10 + 24 + 16 = 110,
    // which the clamp raises to 150.
    const double wanted = kMargin + messageHeight + kTextGap + informativeHeight + kTextGap + buttonsHeight + kMargin;
    layout.height = std::clamp(std::ceil(wanted), kPanelHeight, kMaxPanelHeight);
    // The texts share what is left above the buttons; the informative text is cut first.
    const double textBottom = layout.height - kMargin - buttonsHeight - kTextGap;
    // Can be negative when many rows of buttons leave no room, hence the max with 0 where the
    // boxes are made.
    const double messageShown = std::min(messageHeight, textBottom - kMargin);
    layout.messageBox = CGRectMake(kMargin, kMargin, textWidth, std::max(0.0, messageShown));
    // A message that fills the space puts this 10 below textBottom, so the informative box gets
    // height 0 and DrawLines skips it.
    const double informativeTop = kMargin + messageShown + kTextGap;
    layout.informativeBox =
        CGRectMake(kMargin, informativeTop, textWidth, std::max(0.0, std::min(informativeHeight, textBottom - informativeTop)));
    // Row 0 sits on the bottom margin and each further row 32 higher: in a panel 150 high at y =
    // 110, then 78.
    for (size_t i = 0; i < layout.buttons.size(); ++i)
        layout.buttons[i].origin.y =
            layout.height - kMargin - kButtonHeight - placed[i].second * (kButtonHeight + kButtonGap);
    return layout;
}

// Lines of text from the top of the box, clipped to it.
void DrawLines(cairo_t* cr, const AlertFont& font, const std::vector<std::string>& lines, CGRect box)
{
    if (lines.empty() || box.size.height <= 0 || !font.Select(cr))
        return;
    cairo_save(cr);
    cairo_rectangle(cr, box.origin.x, box.origin.y, box.size.width, box.size.height);
    cairo_clip(cr);
    cairo_font_extents_t metrics{};
    cairo_font_extents(cr, &metrics);
    // cairo places text by its baseline, so the first one lies the font's ascent below the top of
    // the box.
    double y = box.origin.y + metrics.ascent;
    for (const std::string& line : lines)
    {
        // Stops at the first line that would begin at or below the bottom edge; a line that begins
        // above it is drawn and clipped.
        if (y - metrics.ascent >= box.origin.y + box.size.height)
            break;
        cairo_move_to(cr, box.origin.x, y);
        cairo_show_text(cr, line.c_str());
        y += font.LineHeight();
    }
    cairo_restore(cr);
}

// Flipped content: the message text, the informative text, then the buttons from the right,
// the first one rightmost, each title centred and clipped to its button.
AlertState* ShownState(id content)
{
    // Stays null for a view that has not been given a state, so those who use the result check it.
    void* shown = nullptr;
    object_getInstanceVariable(content, "shown", &shown);
    return static_cast<AlertState*>(shown);
}

// Redraws the whole panel whatever part was asked for, from the view's own copy of the state, laid
// out afresh.
void DrawAlertContent(id self, SEL, CGRect)
{
    AlertState* shown = ShownState(self);
    id graphics = CurrentGraphicsContext();
    if (!shown || !graphics)
        return;
    const AlertState& s = *shown;
    const AlertLayout layout = LayOut(s);
    const std::vector<std::string> titles = ButtonTitles(s);
    CGContextRef context = Send<CGContextRef>(graphics, Sel("CGContext"));
    CGContextSaveGState(context);
    CGContextSetRGBFillColor(context, 0.93, 0.93, 0.93, 1);
    CGContextFillRect(context, CGRectMake(0, 0, kPanelWidth, layout.height));
    for (size_t i = 0; i < layout.buttons.size(); ++i)
    {
        if (i == 0)
            CGContextSetRGBFillColor(context, 0.2, 0.45, 0.9, 1);
        else
            CGContextSetRGBFillColor(context, 1, 1, 1, 1);
        CGContextFillRect(context, layout.buttons[i]);
    }
    // Text goes straight to the cairo context under the CGContext. The cairo_save and its restore
    // must stay nested inside the CGContext pair, so that clip, font and colour changes do not
    // leak out.
    cairo_t* cr = context->impl->cr;
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    DrawLines(cr, AlertFont(kMessageSize, true), layout.messageLines, layout.messageBox);
    DrawLines(cr, AlertFont(kInformativeSize, false), layout.informativeLines, layout.informativeBox);
    AlertFont buttonFont(kButtonTextSize, false);
    if (buttonFont.Select(cr))
        for (size_t i = 0; i < layout.buttons.size(); ++i)
        {
            const CGRect& box = layout.buttons[i];
            cairo_save(cr);
            cairo_rectangle(cr, box.origin.x + 2, box.origin.y, box.size.width - 4, box.size.height);
            cairo_clip(cr);
            // White on the blue default button, black on the white ones, matching the fills above.
            cairo_set_source_rgb(cr, i == 0 ? 1 : 0, i == 0 ? 1 : 0, i == 0 ? 1 : 0);
            const double width = TextWidth(cr, titles[i]);
            // A title 30 wide in a button of 90 starts at 30, centred. One wider than the button
            // less its padding starts at the padding instead, so its beginning shows and the clip
            // cuts its end.
            const double x = box.size.width - 2 * kButtonPadding >= width
                                 ? box.origin.x + (box.size.width - width) / 2
                                 : box.origin.x + kButtonPadding;
            cairo_move_to(cr, x, box.origin.y + box.size.height - 8);
            cairo_show_text(cr, titles[i].c_str());
            cairo_restore(cr);
        }
    cairo_restore(cr);
    CGContextRestoreGState(context);
}

// Serves isFlipped, isOpaque and acceptsFirstResponder alike. The layout and the hit test count y
// downwards and rely on the flipped answer.
BOOL AnswerYes(id, SEL)
{
    return YES;
}

BOOL AnswerYesTo(id, SEL, id)
{
    return YES;
}

// A click on a button of the panel of a running alert answers that button.
void AlertContentMouseDown(id self, SEL, id event)
{
    AlertState* shown = ShownState(self);
    id window = Send<id>(self, Sel("window"));
    // StopWithCode stops whichever session is innermost, so a panel that is not that session's
    // window must ignore the click; otherwise it would answer for another window.
    if (!shown || !window || ModalSessionWindow() != window)
        return;
    // The layout's rectangles are in the view's flipped coordinates, so the point has to be
    // converted from the window's (a nil view) first.
    const CGPoint point = Send<CGPoint>(self, Sel("convertPoint:fromView:"),
                                        Send<CGPoint>(event, Sel("locationInWindow")), static_cast<id>(nullptr));
    const AlertLayout layout = LayOut(*shown);
    for (size_t i = 0; i < layout.buttons.size(); ++i)
        if (CGRectContainsPoint(layout.buttons[i], point))
        {
            StopWithCode(Sel("stopModalWithCode:"), NSAlertFirstButtonReturn + NSInteger(i));
            return;
        }
}

// Keys of a running alert: Return and Enter press the default (first) button, Space the
// focused one (the first: the panel has no other control), and Escape the button titled
// "Cancel", or the only one.
void AlertContentKeyDown(id self, SEL, id event)
{
    AlertState* shown = ShownState(self);
    id window = Send<id>(self, Sel("window"));
    if (!shown || !window || ModalSessionWindow() != window || !event)
        return;
    const std::vector<std::string> titles = ButtonTitles(*shown);
    const unsigned short key = Send<unsigned short>(event, Sel("keyCode"));
    // Stays -1 for keys without a meaning here, which are dropped without stopping the session.
    NSInteger button = -1;
    if (key == 36 || key == 76 || key == 49) // Return, Enter, Space
        button = 0;
    else if (key == 53) // Escape
    {
        // The title must match exactly. With "Save" and "Cancel", Escape answers the second
        // button; with "Yes" and "No" it does nothing.
        const auto cancel = std::find(titles.begin(), titles.end(), "Cancel");
        if (cancel != titles.end())
            button = NSInteger(cancel - titles.begin());
        else if (titles.size() == 1)
            button = 0;
    }
    if (button >= 0)
        StopWithCode(Sel("stopModalWithCode:"), NSAlertFirstButtonReturn + button);
}

// Declared ahead because dealloc needs the class for its call to super, while building the class
// needs dealloc.
Class AlertContentClass();

void AlertContentDealloc(id self, SEL sel)
{
    delete ShownState(self);
    object_setInstanceVariable(self, "shown", nullptr);
    SendSuper(self, AlertContentClass(), sel);
}

Class AlertContentClass()
{
    // Built once, at first use: a class name can be registered with the runtime a single time.
    static Class cls = [] {
        Class c = objc_allocateClassPair(objc_getClass("NSView"), "NSAlertContentView", 0);
        // The alignment is given as a power of two: 3 means 8 bytes. Instance variables can be
        // added only before objc_registerClassPair.
        class_addIvar(c, "shown", sizeof(void*), 3, "^v"); // a copy of the alert's texts and buttons, owned
        AddMethod(c, "drawRect:", DrawAlertContent, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
        AddMethod(c, "dealloc", AlertContentDealloc, "v@:");
        AddMethod(c, "isFlipped", AnswerYes, "c@:");
        AddMethod(c, "isOpaque", AnswerYes, "c@:");
        AddMethod(c, "mouseDown:", AlertContentMouseDown, "v@:@");
        AddMethod(c, "keyDown:", AlertContentKeyDown, "v@:@");
        AddMethod(c, "acceptsFirstResponder", AnswerYes, "c@:");
        AddMethod(c, "acceptsFirstMouse:", AnswerYesTo, "c@:@"); // a panel's buttons take the first click
        objc_registerClassPair(c);
        return c;
    }();
    return cls;
}

// A new panel (retain count 1) showing a copy of the alert's state, sized to it and titled
// with the message text.
id NewAlertPanel(const AlertState& s)
{
    const double height = LayOut(s).height;
    const CGRect frame = CGRectMake(0, 0, kPanelWidth, height);
    id panel = Send<id>(objc_getClass("NSPanel"), Sel("alloc"));
    panel = Send<id>(panel, Sel("initWithContentRect:styleMask:backing:defer:"), frame,
                     NSUInteger(NSWindowStyleMaskTitled), NSUInteger(NSBackingStoreBuffered), YES);
    id content = Send<id>(reinterpret_cast<id>(AlertContentClass()), Sel("alloc"));
    content = Send<id>(content, Sel("initWithFrame:"), frame);
    // The view gets its own copy, so it can still draw after the alert has changed or is gone. The
    // copied window pointer is cleared because no reference was taken for it.
    AlertState* shown = new AlertState(s);
    shown->window = nullptr;
    object_setInstanceVariable(content, "shown", shown);
    Send(panel, Sel("setContentView:"), content);
    // Balances the alloc; from here on the panel holds the view, whose dealloc deletes the copied
    // state.
    Send(content, Sel("release"));
    id title = AsId(CFStringCreateWithCString(nullptr, s.messageText.c_str(), kCFStringEncodingUTF8));
    Send(panel, Sel("setTitle:"), title);
    CFRelease(title);
    return panel;
}

// Shows the alert's current state in its panel, which grows to hold the wrapped texts and the
// rows of buttons.
void LayOutPanel(id self)
{
    // Needs the panel to exist already; both callers go through AlertWindow first.
    AlertState& s = AS(self);
    id content = Send<id>(s.window, Sel("contentView"));
    if (AlertState* shown = ShownState(content))
    {
        *shown = s;
        // The assignment copied the alert's window pointer as well, which the view does not own.
        shown->window = nullptr;
    }
    const double height = LayOut(s).height;
    // Window and view are resized to the same height that drawing will compute from the copy just
    // made.
    Send(s.window, Sel("setContentSize:"), CGSizeMake(kPanelWidth, height));
    Send(content, Sel("setFrame:"), CGRectMake(0, 0, kPanelWidth, height));
    Send(content, Sel("setNeedsDisplay:"), YES);
    id title = AsId(CFStringCreateWithCString(nullptr, s.messageText.c_str(), kCFStringEncodingUTF8));
    Send(s.window, Sel("setTitle:"), title);
    CFRelease(title);
}

// The alert's panel; it stays with the alert.
id AlertWindow(id self, SEL cmd)
{
    CheckMainThread(self, cmd);
    AlertState& s = AS(self);
    // Made on first demand and reused by later runs, so the caller gets the same window from each
    // call.
    if (!s.window)
    {
        s.window = NewAlertPanel(s);
        // The alert keeps its own reference until AlertDealloc, so closing the panel must not use
        // it up.
        Send(s.window, Sel("setReleasedWhenClosed:"), NO);
    }
    return s.window;
}

void AlertLayOutPanel(id self, SEL cmd)
{
    AlertWindow(self, cmd);
    LayOutPanel(self);
}

NSInteger AlertAnswer(const AppKitModalEntry& entry, AppKitModalRecord&)
{
    return NSAlertFirstButtonReturn + NSInteger(entry.button);
}

// Brings the panel up to date, shows it as key window, gets the answer through PresentModal, then
// hides it and hands the keyboard back. The panel is really shown and drawn for scripted answers
// too.
NSInteger RunAlert(id self, SEL cmd)
{
    CheckMainThread(self, cmd);
    AlertState& s = AS(self);
    id window = AlertWindow(self, cmd);
    LayOutPanel(self);
    Send(window, Sel("center"));
    // The panel takes the keyboard while it runs, and gives it back to the window below.
    id below = KeyWindow();
    // Code run in the session may close this window, so it is held until the keyboard has been
    // offered back.
    if (below)
        Send(below, Sel("retain"));
    Send(window, Sel("makeKeyAndOrderFront:"), static_cast<id>(nullptr));
    Send(window, Sel("makeFirstResponder:"), Send<id>(window, Sel("contentView")));
    Send(window, Sel("displayIfNeeded"));
    AppKitModalRecord record;
    record.kind = AppKitModalKind::Alert;
    // Texts and buttons are recorded as they stand before the session; changes made while it runs
    // do not show in the record.
    record.messageText = s.messageText;
    record.informativeText = s.informativeText;
    record.style = NSInteger(s.style);
    record.buttons = ButtonTitles(s); // an alert given no button shows "OK"
    Send(window, Sel("retain"));
    // Without a script entry or a person the first button is the answer, and likewise when the
    // panel is hidden without a click.
    NSInteger answer = PresentModal(std::move(record), NSAlertFirstButtonReturn, AlertAnswer, window,
                                    [window](AppKitModalRecord& shown) {
                                        return RunModalByHand(window, ModalMode(), NSAlertFirstButtonReturn,
                                                              &shown.abandoned);
                                    });
    Send(window, Sel("release"));
    if (AS(self).window)
        Send(AS(self).window, Sel("orderOut:"), static_cast<id>(nullptr));
    if (below)
    {
        // Looked at only after the panel was ordered out. The window gets the keyboard back if it
        // is still open and visible and no other window has become key in the meantime.
        if (WindowIsAlive(below) && Send<BOOL>(below, Sel("isVisible")) && !KeyWindow())
            Send(below, Sel("makeKeyWindow"));
        Send(below, Sel("release"));
    }
    return answer;
}

void RegisterModalClasses()
{
    objc_getClass("NSObject"); // the built-in classes first
    Class cls = &NSAlert_class;
    _objc_registerBuiltinClass(cls);
    AddMethod(cls, "init", AlertInit, "@@:");
    AddMethod(cls, "dealloc", AlertDealloc, "v@:");
    AddMethod(cls, "setMessageText:", SetMessageText, "v@:@");
    AddMethod(cls, "setInformativeText:", SetInformativeText, "v@:@");
    // The type string must match the C++ function: v for no result, @ for self, : for the
    // selector, Q for the unsigned 64-bit style.
    AddMethod(cls, "setAlertStyle:", SetAlertStyle, "v@:Q");
    AddMethod(cls, "addButtonWithTitle:", AddButtonWithTitle, "@@:@");
    AddMethod(cls, "runModal", RunAlert, "q@:");
    AddMethod(cls, "window", AlertWindow, "@@:");
    AddMethod(cls, "layout", AlertLayOutPanel, "v@:");
}

// The comma expression runs the registration during static initialisation; the value itself is not
// used.
[[maybe_unused]] const bool s_registered = (RegisterModalClasses(), true);

} // namespace

void RegisterApplicationModalMethods(Class app)
{
    AddMethod(app, "runModalForWindow:", RunModalForWindow, "q@:@");
    AddMethod(app, "stopModal", StopModal, "v@:");
    AddMethod(app, "stopModalWithCode:", StopModalWithCode, "v@:q");
    AddMethod(app, "abortModal", AbortModal, "v@:");
    AddMethod(app, "endSheet:returnCode:", EndSheet, "v@:@q");
    // Reads as a BOOL result (c), self (@), the method's selector (:), the action (:), then target
    // and sender (@@).
    AddMethod(app, "sendAction:to:from:", SendAction, "c@::@@");
}

// Nil when no session runs, and also when the innermost one was started without a window.
id ModalSessionWindow()
{
    return Sessions().empty() ? nullptr : Sessions().back()->window;
}

bool PersonPresent()
{
    return X11::IsPresenting();
}

// Runs a session for a person until it is stopped or one of the two windows is no longer visible.
// A null window is left out of that test. A stop code wins even if the window was hidden as well;
// otherwise the abandoned answer is returned.
NSInteger RunModalByHand(id modalWindow, CFStringRef mode, NSInteger abandonedAnswer, bool* abandoned, id watched)
{
    Session session;
    session.window = modalWindow;
    Sessions().push_back(&session);
    // The loop's condition messages this window again and again, so it must outlive whatever the
    // session does to it.
    if (watched)
        Send(watched, Sel("retain"));
    X11::RunUntil(mode, [&] {
        return session.stopped || (modalWindow && !Send<BOOL>(modalWindow, Sel("isVisible"))) ||
               (watched && !Send<BOOL>(watched, Sel("isVisible")));
    });
    if (watched)
        Send(watched, Sel("release"));
    // Sessions started meanwhile have popped themselves before returning here, so the last one is
    // this session.
    Sessions().pop_back();
    if (abandoned)
        *abandoned = !session.stopped;
    return session.stopped ? session.code : abandonedAnswer;
}

// The common path of modal presentations. A queued entry of the kind goes first, then a person if
// byHand is set and windows are being presented, then the default answer. Whichever it was, a
// record is added.
NSInteger PresentModal(AppKitModalRecord record, NSInteger defaultAnswer, const ModalAnswer& answerOf,
                       id modalWindow, const ModalByHand& byHand)
{
    AppKitModalEntry entry;
    if (TakeEntry(record.kind, &entry))
    {
        record.scripted = true;
        if (entry.action && entry.choice.empty()) // a menu's choice runs its action itself
        {
            // Pushed before the action runs, so that a stopModal sent by the action finds a
            // session to stop.
            Session session;
            session.window = modalWindow;
            Sessions().push_back(&session);
            entry.action();
            // Runs only until the loop is idle, so an action that stops nothing ends with the
            // default answer and an abandoned record instead of hanging.
            if (!session.stopped)
                RunLoopUntilIdle(static_cast<CFStringRef>(static_cast<const void*>(NSModalPanelRunLoopMode)), SessionStopped, &session);
            Sessions().pop_back();
            record.abandoned = !session.stopped;
            record.answer = session.stopped ? session.code : defaultAnswer;
        }
        else
            record.answer = entry.cancel ? defaultAnswer : answerOf(entry, record);
    }
    else if (byHand && PersonPresent())
        record.answer = byHand(record);
    else
        record.answer = defaultAnswer;
    // Copied out because the record is moved away below.
    NSInteger answer = record.answer;
    Script& script = TheScript();
    std::lock_guard<std::mutex> guard(script.lock);
    // Added when the presentation ends, so one nested inside another is recorded before the outer
    // one.
    script.records.push_back(std::move(record));
    return answer;
}

} // namespace PlatformImpl

using namespace PlatformImpl;

void AppKitTestScript(AppKitModalEntry entry)
{
    Script& script = TheScript();
    std::lock_guard<std::mutex> guard(script.lock);
    script.entries.push_back(std::move(entry));
}

void AppKitTestScriptAlertButton(size_t button)
{
    AppKitModalEntry entry;
    entry.kind = AppKitModalKind::Alert;
    entry.button = button;
    AppKitTestScript(std::move(entry));
}

// The action decides the answer by stopping the session, for example with stopModalWithCode:. If
// it does not, and nothing run by the loop does, the default answer is given.
void AppKitTestScriptAction(AppKitModalKind kind, std::function<void()> action)
{
    AppKitModalEntry entry;
    entry.kind = kind;
    entry.action = std::move(action);
    AppKitTestScript(std::move(entry));
}

void AppKitTestScriptMenuChoice(std::vector<NSInteger> path)
{
    AppKitModalEntry entry;
    entry.kind = AppKitModalKind::Menu;
    entry.choice = std::move(path);
    AppKitTestScript(std::move(entry));
}

void AppKitTestScriptMenuDismissal(void)
{
    AppKitModalEntry entry;
    entry.kind = AppKitModalKind::Menu;
    // Makes PresentModal return the caller's default answer without asking answerOf.
    entry.cancel = true;
    AppKitTestScript(std::move(entry));
}

size_t AppKitTestScriptPending(void)
{
    Script& script = TheScript();
    std::lock_guard<std::mutex> guard(script.lock);
    return script.entries.size();
}

std::vector<AppKitModalRecord> AppKitTestModalRecords(void)
{
    Script& script = TheScript();
    std::lock_guard<std::mutex> guard(script.lock);
    // A copy made under the lock, so later presentations do not change what the caller holds.
    return script.records;
}

// Running sessions go on: their entries have already been taken out. One that ends after the reset
// still adds its record to the emptied list.
void AppKitTestResetModal(void)
{
    Script& script = TheScript();
    std::lock_guard<std::mutex> guard(script.lock);
    script.entries.clear();
    script.records.clear();
}

extern "C" NSWindow* NSAlertTestNewPanel(NSAlert* alert)
{
    if (!alert)
        return nullptr;
    // A separate panel built from the present state. The alert does not keep it, and its own
    // panel, if there is one, is left as it was.
    return reinterpret_cast<NSWindow*>(NewAlertPanel(AS(reinterpret_cast<id>(alert))));
}

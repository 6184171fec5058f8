// Modal sessions of the application, the scripted responder that answers them, actions sent
// along the responder chain, and alerts.

#include <AppKit/AppKitTestHooks.h>

#include "AppKit/AppKitInternal.h"
#include "CoreFoundation/CFRunLoopInternal.h"
#include "CoreGraphics/CGInternal.h"

#include <CoreText/CTFont.h>
#include <cairo-quartz.h>

#include <cstdio>
#include <deque>
#include <mutex>

namespace PlatformImpl {

namespace {

struct AlertState
{
    std::string messageText;
    std::string informativeText;
    NSUInteger style = NSAlertStyleWarning;
    std::vector<std::string> buttons;
    id window = nullptr; // retained
};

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
    std::mutex lock;
    std::deque<AppKitModalEntry> entries;
    std::vector<AppKitModalRecord> records;
};

Script& TheScript()
{
    static auto* script = new Script;
    return *script;
}

bool TakeEntry(AppKitModalKind kind, AppKitModalEntry* out)
{
    Script& script = TheScript();
    std::lock_guard<std::mutex> guard(script.lock);
    for (auto it = script.entries.begin(); it != script.entries.end(); ++it)
        if (it->kind == kind)
        {
            *out = std::move(*it);
            script.entries.erase(it);
            return true;
        }
    return false;
}

// ---- Modal sessions (main thread) --------------------------------------------------------------

struct Session
{
    bool stopped = false;
    NSInteger code = 0;
};

std::vector<Session*>& Sessions()
{
    static auto* sessions = new std::vector<Session*>;
    return *sessions;
}

bool SessionStopped(void* context)
{
    return static_cast<Session*>(context)->stopped;
}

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

NSInteger WindowAnswer(const AppKitModalEntry& entry, AppKitModalRecord&)
{
    return entry.code;
}

NSInteger RunModalForWindow(id self, SEL cmd, id window)
{
    CheckMainThread(self, cmd);
    AppKitModalRecord record;
    record.kind = AppKitModalKind::Window;
    if (window)
    {
        Send(window, Sel("retain"));
        record.messageText = Utf8Of(Send<id>(window, Sel("title")));
        Send(window, Sel("makeKeyAndOrderFront:"), static_cast<id>(nullptr));
    }
    NSInteger answer = PresentModal(std::move(record), NSModalResponseCancel, WindowAnswer);
    if (window)
        Send(window, Sel("release"));
    return answer;
}

void EndSheet(id self, SEL cmd, id, NSInteger)
{
    CheckMainThread(self, cmd); // there are no sheets: the window is left alone
}

bool Responds(id object, SEL sel)
{
    return object && class_respondsToSelector(object_getClass(object), sel);
}

BOOL SendAction(id self, SEL cmd, SEL action, id target, id sender)
{
    CheckMainThread(self, cmd);
    if (!action)
        return NO;
    if (target)
    {
        if (!Responds(target, action))
            return NO;
        Send(target, action, sender);
        return YES;
    }
    if (id window = KeyWindow())
    {
        id responder = Send<id>(window, Sel("firstResponder"));
        if (!responder)
            responder = window;
        for (; responder; responder = Send<id>(responder, Sel("nextResponder")))
            if (Responds(responder, action))
            {
                Send(responder, action, sender);
                return YES;
            }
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
    return *reinterpret_cast<AlertObject*>(alert)->state;
}

id AlertInit(id self, SEL)
{
    auto* alert = reinterpret_cast<AlertObject*>(self);
    if (!alert->state)
        alert->state = new AlertState;
    return self;
}

void AlertDealloc(id self, SEL sel)
{
    auto* alert = reinterpret_cast<AlertObject*>(self);
    if (AlertState* s = alert->state)
    {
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

id AddButtonWithTitle(id self, SEL, id title)
{
    AS(self).buttons.push_back(Utf8Of(title));
    return nullptr;
}

// ---- The alert's panel -------------------------------------------------------------------------

constexpr double kPanelWidth = 420;
constexpr double kPanelHeight = 150;
constexpr double kButtonWidth = 90;
constexpr double kButtonHeight = 24;
constexpr double kMargin = 16;

// In the system font, through CoreText as the platform's alerts draw.
void DrawText(cairo_t* cr, const std::string& text, double x, double y, double size, bool bold)
{
    CTFontRef font = CTFontCreateUIFontForLanguage(kCTFontUIFontSystem, size, nullptr);
    if (font && bold)
    {
        CTFontRef boldFont = CTFontCreateCopyWithSymbolicTraits(font, 0.0, nullptr, kCTFontBoldTrait, kCTFontBoldTrait);
        if (boldFont)
        {
            CFRelease(font);
            font = boldFont;
        }
    }
    if (!font)
        return;
    CGFontRef graphicsFont = CTFontCopyGraphicsFont(font, nullptr);
    cairo_font_face_t* face = graphicsFont ? cairo_quartz_font_face_create_for_cgfont(graphicsFont) : nullptr;
    if (face)
    {
        cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, size);
        cairo_move_to(cr, x, y);
        cairo_show_text(cr, text.c_str());
        cairo_font_face_destroy(face);
    }
    if (graphicsFont)
        CGFontRelease(graphicsFont);
    CFRelease(font);
}

// Flipped content: the message text, the informative text, then the buttons from the right,
// the first one rightmost.
void DrawAlertContent(id self, SEL, CGRect)
{
    void* alert = nullptr;
    object_getInstanceVariable(self, "alert", &alert);
    id graphics = CurrentGraphicsContext();
    if (!alert || !graphics)
        return;
    AlertState& s = AS(static_cast<id>(alert));
    CGContextRef context = Send<CGContextRef>(graphics, Sel("CGContext"));
    CGContextSaveGState(context);
    CGContextSetRGBFillColor(context, 0.93, 0.93, 0.93, 1);
    CGContextFillRect(context, CGRectMake(0, 0, kPanelWidth, kPanelHeight));
    double x = kPanelWidth - kMargin;
    for (size_t i = 0; i < s.buttons.size(); ++i)
    {
        x -= kButtonWidth;
        CGRect button = CGRectMake(x, kPanelHeight - kMargin - kButtonHeight, kButtonWidth, kButtonHeight);
        if (i == 0)
            CGContextSetRGBFillColor(context, 0.2, 0.45, 0.9, 1);
        else
            CGContextSetRGBFillColor(context, 1, 1, 1, 1);
        CGContextFillRect(context, button);
        x -= 8;
    }
    cairo_t* cr = context->impl->cr;
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    DrawText(cr, s.messageText, kMargin, kMargin + 14, 14, true);
    DrawText(cr, s.informativeText, kMargin, kMargin + 40, 11, false);
    x = kPanelWidth - kMargin;
    for (size_t i = 0; i < s.buttons.size(); ++i)
    {
        x -= kButtonWidth;
        cairo_set_source_rgb(cr, i == 0 ? 1 : 0, i == 0 ? 1 : 0, i == 0 ? 1 : 0);
        DrawText(cr, s.buttons[i], x + 8, kPanelHeight - kMargin - 8, 12, false);
        x -= 8;
    }
    cairo_restore(cr);
    CGContextRestoreGState(context);
}

BOOL AnswerYes(id, SEL)
{
    return YES;
}

Class AlertContentClass()
{
    static Class cls = [] {
        Class c = objc_allocateClassPair(objc_getClass("NSView"), "NSAlertContentView", 0);
        class_addIvar(c, "alert", sizeof(void*), 3, "^v");
        AddMethod(c, "drawRect:", DrawAlertContent, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
        AddMethod(c, "isFlipped", AnswerYes, "c@:");
        AddMethod(c, "isOpaque", AnswerYes, "c@:");
        objc_registerClassPair(c);
        return c;
    }();
    return cls;
}

// The alert's panel: titled with the message text, drawing the texts and buttons; it stays
// with the alert.
id AlertWindow(id self, SEL cmd)
{
    CheckMainThread(self, cmd);
    AlertState& s = AS(self);
    if (!s.window)
    {
        id panel = Send<id>(objc_getClass("NSPanel"), Sel("alloc"));
        s.window = Send<id>(panel, Sel("initWithContentRect:styleMask:backing:defer:"),
                            CGRectMake(0, 0, kPanelWidth, kPanelHeight), NSUInteger(NSWindowStyleMaskTitled),
                            NSUInteger(NSBackingStoreBuffered), YES);
        Send(s.window, Sel("setReleasedWhenClosed:"), NO);
        id content = Send<id>(reinterpret_cast<id>(AlertContentClass()), Sel("alloc"));
        content = Send<id>(content, Sel("initWithFrame:"), CGRectMake(0, 0, kPanelWidth, kPanelHeight));
        object_setInstanceVariable(content, "alert", self);
        Send(s.window, Sel("setContentView:"), content);
        Send(content, Sel("release"));
    }
    return s.window;
}

NSInteger AlertAnswer(const AppKitModalEntry& entry, AppKitModalRecord&)
{
    return NSAlertFirstButtonReturn + NSInteger(entry.button);
}

NSInteger RunAlert(id self, SEL cmd)
{
    CheckMainThread(self, cmd);
    AlertState& s = AS(self);
    id window = AlertWindow(self, cmd);
    id title = AsId(CFStringCreateWithCString(nullptr, s.messageText.c_str(), kCFStringEncodingUTF8));
    Send(window, Sel("setTitle:"), title);
    CFRelease(title);
    Send(Send<id>(window, Sel("contentView")), Sel("setNeedsDisplay:"), YES);
    Send(window, Sel("center"));
    Send(window, Sel("orderFront:"), static_cast<id>(nullptr));
    Send(window, Sel("displayIfNeeded"));
    AppKitModalRecord record;
    record.kind = AppKitModalKind::Alert;
    record.messageText = s.messageText;
    record.informativeText = s.informativeText;
    record.style = NSInteger(s.style);
    record.buttons = s.buttons;
    NSInteger answer = PresentModal(std::move(record), NSAlertFirstButtonReturn, AlertAnswer);
    if (AS(self).window)
        Send(AS(self).window, Sel("orderOut:"), static_cast<id>(nullptr));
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
    AddMethod(cls, "setAlertStyle:", SetAlertStyle, "v@:Q");
    AddMethod(cls, "addButtonWithTitle:", AddButtonWithTitle, "@@:@");
    AddMethod(cls, "runModal", RunAlert, "q@:");
    AddMethod(cls, "window", AlertWindow, "@@:");
}

[[maybe_unused]] const bool s_registered = (RegisterModalClasses(), true);

} // namespace

void RegisterApplicationModalMethods(Class app)
{
    AddMethod(app, "runModalForWindow:", RunModalForWindow, "q@:@");
    AddMethod(app, "stopModal", StopModal, "v@:");
    AddMethod(app, "stopModalWithCode:", StopModalWithCode, "v@:q");
    AddMethod(app, "abortModal", AbortModal, "v@:");
    AddMethod(app, "endSheet:returnCode:", EndSheet, "v@:@q");
    AddMethod(app, "sendAction:to:from:", SendAction, "c@::@@");
}

NSInteger PresentModal(AppKitModalRecord record, NSInteger defaultAnswer, const ModalAnswer& answerOf)
{
    AppKitModalEntry entry;
    if (TakeEntry(record.kind, &entry))
    {
        record.scripted = true;
        if (entry.action)
        {
            Session session;
            Sessions().push_back(&session);
            entry.action();
            if (!session.stopped)
                RunLoopUntilIdle(static_cast<CFStringRef>(static_cast<const void*>(NSModalPanelRunLoopMode)), SessionStopped, &session);
            Sessions().pop_back();
            record.abandoned = !session.stopped;
            record.answer = session.stopped ? session.code : defaultAnswer;
        }
        else
            record.answer = entry.cancel ? defaultAnswer : answerOf(entry, record);
    }
    else
        record.answer = defaultAnswer;
    NSInteger answer = record.answer;
    Script& script = TheScript();
    std::lock_guard<std::mutex> guard(script.lock);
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
    return script.records;
}

void AppKitTestResetModal(void)
{
    Script& script = TheScript();
    std::lock_guard<std::mutex> guard(script.lock);
    script.entries.clear();
    script.records.clear();
}

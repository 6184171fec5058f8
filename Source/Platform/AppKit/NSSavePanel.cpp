// Save and open panels: their settings, and runs answered by the scripted responder.

#include <AppKit/AppKitTestHooks.h>

#include "AppKit/AppKitInternal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <string>
#include <vector>

namespace PlatformImpl {

// Keeps the settings of save and open panels and runs them modally until a path is taken or the
// run is cancelled. Run copies the settings into a record and gives PresentModal two callbacks:
// one judges a scripted path, the other shows the panel with its own controls for a person. Both
// send the path through ResolvePath, WithExtension and Refusal, so the same rules hold either way.
// An accepted path becomes the panel's filename, which a new run clears first. Open panels inherit
// state and run from save panels, and IsOpenPanel picks the rules that differ.
extern objc_class NSPanel_class, NSPanel_meta;

namespace {

struct PanelState
{
    bool treatsPackagesAsDirectories = false;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    // True until a list of types is set, and again after a null list. An empty list makes it
    // false, yet TypeAllowed then still lets any type through.
    bool allTypes = true;
    std::vector<std::string> allowedTypes;
    id filename = nullptr; // retained
    // Answered by a person: the panel's own controls, the folder relative paths start from,
    // the path taken and why the last one was refused.
    id field = nullptr;  // a subview of the content
    id target = nullptr; // the buttons' target, retained
    std::string directory;
    std::string chosen;
    // Empty when the last path was accepted or none has been tried in this run.
    std::string refusal;
};

// The window part comes first so that inherited window code can use the same object. The state is
// a separate allocation because it has C++ members, which need their constructor and destructor
// run.
struct PanelObject
{
    WindowObject window;
    PanelState* state;
};

} // namespace

OBJC_BUILTIN_CLASS(NSSavePanel, "NSSavePanel", NSPanel, NSObject, sizeof(PanelObject), 0);
OBJC_BUILTIN_CLASS(NSOpenPanel, "NSOpenPanel", NSSavePanel, NSObject, sizeof(PanelObject), 0);

namespace {

// Creates the state on first use, so the panel classes need no initialiser of their own. The
// reference stays good until Dealloc.
PanelState& P(id self)
{
    auto* panel = reinterpret_cast<PanelObject*>(self);
    if (!panel->state)
        panel->state = new PanelState;
    return *panel->state;
}

bool IsOpenPanel(id self)
{
    return IsKindOf(self, &NSOpenPanel_class);
}

void Dealloc(id self, SEL sel)
{
    // Reads the pointer directly, since P would allocate a state for a panel that never had one.
    auto* panel = reinterpret_cast<PanelObject*>(self);
    if (PanelState* s = panel->state)
    {
        // The field is not released here: the content view owns it.
        ReleaseObject(s->filename);
        ReleaseObject(s->target);
        delete s;
        panel->state = nullptr;
    }
    // Comes last, because the inherited dealloc ends the life of the object that holds the state
    // pointer.
    SendSuper(self, &NSSavePanel_class, sel);
}

void SetTreatsPackages(id self, SEL, BOOL flag)
{
    P(self).treatsPackagesAsDirectories = flag;
}

BOOL TreatsPackages(id self, SEL)
{
    return P(self).treatsPackagesAsDirectories ? YES : NO;
}

void SetCanChooseDirectories(id self, SEL, BOOL flag)
{
    P(self).canChooseDirectories = flag;
}

BOOL CanChooseDirectories(id self, SEL)
{
    return P(self).canChooseDirectories ? YES : NO;
}

void SetCanChooseFiles(id self, SEL, BOOL flag)
{
    P(self).canChooseFiles = flag;
}

BOOL CanChooseFiles(id self, SEL)
{
    return P(self).canChooseFiles ? YES : NO;
}

void SetAllowedTypes(id self, SEL, id types)
{
    PanelState& s = P(self);
    // The old list goes first, so a null argument leaves no types behind. The strings are copied,
    // and the array itself is not kept.
    s.allowedTypes.clear();
    s.allTypes = !types;
    if (!types)
        return;
    const NSUInteger count = Send<NSUInteger>(types, Sel("count"));
    for (NSUInteger i = 0; i < count; ++i)
        s.allowedTypes.push_back(Utf8Of(Send<id>(types, Sel("objectAtIndex:"), i)));
}

id Filename(id self, SEL)
{
    // Null before the first run and after one that ended without an accepted path.
    return P(self).filename;
}

// Absolute, "." and ".." resolved, no empty components, no trailing '/'; "/.." stays "/".
std::string ResolvePath(const std::string& path, const std::string& directory)
{
    // Works on the text alone, apart from the current directory: nothing has to exist and links
    // are not followed. "../b.txt" from "/home/docs" gives "/home/b.txt", and an empty path gives
    // the folder itself.
    std::string whole = path;
    if (whole.empty() || whole[0] != '/')
    {
        std::string base = directory;
        if (base.empty() || base[0] != '/')
        {
            // A relative folder starts from the current directory, or from the root when getcwd
            // fails.
            std::vector<char> buffer(4096);
            base = getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) + "/" + base : "/" + base;
        }
        whole = base + "/" + whole;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    // The bound includes the size so that the last part is handled. After a trailing slash it
    // yields one empty part, which is skipped.
    while (start <= whole.size())
    {
        size_t end = whole.find('/', start);
        if (end == std::string::npos)
            end = whole.size();
        std::string part = whole.substr(start, end - start);
        if (part == "..")
        {
            // With nothing left to remove, ".." is dropped, which keeps the path at the root.
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        start = end + 1;
    }
    std::string resolved;
    for (const std::string& part : parts)
        resolved += "/" + part;
    return resolved.empty() ? "/" : resolved;
}

std::string ExtensionOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder's name: "/a.d/file" has no extension.
    // "a.tar.gz" gives "gz", and ".profile" gives "profile".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

bool TypeAllowed(const PanelState& s, const std::string& path)
{
    if (s.allTypes || s.allowedTypes.empty())
        return true;
    const std::string extension = ExtensionOf(path);
    // Case is ignored, so "TXT" matches "txt". Types are compared without a leading dot.
    for (const std::string& type : s.allowedTypes)
        if (strcasecmp(type.c_str(), extension.c_str()) == 0)
            return true;
    return false;
}

// The last part of the path, as the refusals name it.
std::string NameOf(const std::string& path)
{
    std::string name = path;
    // Trailing slashes are dropped, but a lone "/" stays and is returned as the name.
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    const size_t slash = name.rfind('/');
    return slash == std::string::npos || name.size() == 1 ? name : name.substr(slash + 1);
}

// A save panel with allowed types gives a name without an extension the first type's.
std::string WithExtension(id self, const PanelState& s, const std::string& path)
{
    // With "txt" as the first type "/d/notes" becomes "/d/notes.txt", while "/d/notes.md" is left
    // for Refusal to judge. After ResolvePath only the root still ends in a slash.
    if (IsOpenPanel(self) || s.allTypes || s.allowedTypes.empty() || path.empty() || path.back() == '/' ||
        !ExtensionOf(path).empty())
        return path;
    // An existing folder keeps its name, so that Refusal can say it is a folder; otherwise "docs"
    // would quietly turn into "docs.txt".
    struct stat info{};
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return path;
    return path + "." + s.allowedTypes.front();
}

// Why the panel does not take the path, by what is there and by its flags; empty when it does.
// The path is named by its last part, which is what the panel's field shows.
std::string Refusal(id self, const PanelState& s, const std::string& path)
{
    const std::string name = NameOf(path);
    CFIndex utf16Length = 0;
    // Checked before the name is put into a message, since the other messages quote it and are
    // shown as text.
    if (!IsValidUtf8(path.data(), path.size(), &utf16Length))
        return "The path is not UTF-8 text.";
    struct stat info{};
    // stat follows links, so a link to a folder counts as a folder. A failure for whatever reason
    // counts as not existing.
    const bool exists = stat(path.c_str(), &info) == 0;
    const bool folder = exists && S_ISDIR(info.st_mode);
    std::string types;
    for (const std::string& type : s.allowedTypes)
        types += (types.empty() ? "" : ", ") + type;
    const std::string onlyTypes = "Only files of the types " + types + " can be chosen.";
    if (!IsOpenPanel(self))
    {
        // A save panel accepts a file that already exists as well as a new name, without asking
        // about replacing it.
        if (folder)
            return "\"" + name + "\" is a folder: give the file a name.";
        return TypeAllowed(s, path) ? std::string() : onlyTypes;
    }
    if (!exists)
        return "\"" + name + "\" does not exist.";
    // A folder whose extension is an allowed type is a file package, chosen as a file unless
    // packages are browsed as folders.
    if (folder && !s.treatsPackagesAsDirectories && !s.allTypes && !s.allowedTypes.empty() && TypeAllowed(s, path))
        return s.canChooseFiles ? std::string() : "\"" + name + "\" is a file: choose a folder.";
    // Only folders not treated as packages get here. With "app" allowed and packages not browsed,
    // "X.app" was decided above as a file, while "docs" is judged here.
    if (folder)
        return s.canChooseDirectories ? std::string() : "\"" + name + "\" is a folder: choose a file.";
    if (!s.canChooseFiles)
        return "\"" + name + "\" is a file: choose a folder.";
    return TypeAllowed(s, path) ? std::string() : onlyTypes;
}

// Drops the reason: a scripted run needs only yes or no, and the panel's stored refusal is not
// changed.
bool Fits(id self, const PanelState& s, const std::string& path)
{
    return Refusal(self, s, path).empty();
}

// ---- The panel a person fills in -----------------------------------------------------------------

constexpr double kHandWidth = 460;
// From the top: the folder line at 10 to 30, the field at 34 to 58, the refusal at 62 to 82 and
// the buttons at 82 to 106, followed by the margin of 16.
constexpr double kHandHeight = 122;
constexpr double kHandMargin = 16;
constexpr double kHandButtonWidth = 80;

// Serves the content view and the buttons' target alike, as both classes declare an instance
// variable named "panel". The result is null when it was not set.
id PanelOfIvar(id object)
{
    void* panel = nullptr;
    object_getInstanceVariable(object, "panel", &panel);
    return static_cast<id>(panel);
}

// The text as wide as the width at most: when it is wider, a part left out (an ellipsis in its
// place) a third of the way in, so that its end, which tells why, shows.
std::string Fitted(const std::string& text, double width)
{
    if (LabelWidth(text, nullptr) <= width)
        return text;
    // Indexed by byte, with one more entry for the end of the text, so the difference of two
    // offsets is the width of the bytes between them.
    const std::vector<double> offsets = LabelOffsets(text, nullptr);
    const double room = width - LabelWidth("\u2026", nullptr);
    size_t head = 0;
    while (head < text.size() && offsets[head + 1] <= room / 3)
        ++head;
    // Bytes of the form 10xxxxxx continue a UTF-8 character. Stepping back to its first byte keeps
    // the head from ending inside one.
    while (head > 0 && (static_cast<unsigned char>(text[head]) & 0xC0) == 0x80)
        --head;
    size_t tail = text.size();
    // The tail gets all the room the head left: of 300 points the head takes at most 100, so at
    // least 200 remain for the end.
    while (tail > head && offsets.back() - offsets[tail - 1] <= room - offsets[head])
        --tail;
    // Moves forward here, not back, so that a character cut by the limit is left out and the text
    // does not grow past the width.
    while (tail < text.size() && (static_cast<unsigned char>(text[tail]) & 0xC0) == 0x80)
        ++tail;
    return text.substr(0, head) + "\u2026" + text.substr(tail);
}

// Flipped content: the folder relative paths start from, above the field, and the reason the
// last path was refused below it.
void DrawHandContent(id self, SEL, CGRect)
{
    id panel = PanelOfIvar(self);
    CGContextRef context = CurrentCGContext();
    if (!panel || !context)
        return;
    const PanelState& s = P(panel);
    // The width between the margins, which is also the field's: 460 less twice 16 is 428.
    const double width = SendRect(self, Sel("bounds")).size.width - 2 * kHandMargin;
    FillBox(context, SendRect(self, Sel("bounds")), 0.93, 0.93, 0.93);
    DrawLabel(context, Fitted("In " + s.directory, width), nullptr, CGRectMake(kHandMargin, 10, width, 20), false, true, 0.3);
    DrawLabel(context, Fitted(s.refusal, width), nullptr, CGRectMake(kHandMargin, 62, width, 20), false, true, 0.0);
}

BOOL HandAnswerYes(id, SEL)
{
    return YES;
}

// The static makes this run once; a second class pair of the same name could not be allocated. The
// variable has to be added before the class is registered, and its alignment is given as a power
// of two: 3 means 8 bytes.
Class HandContentClass()
{
    static Class cls = [] {
        Class c = objc_allocateClassPair(objc_getClass("NSView"), "NSSavePanelContentView", 0);
        class_addIvar(c, "panel", sizeof(void*), 3, "^v"); // not retained: the panel owns the view
        AddMethod(c, "drawRect:", DrawHandContent, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
        AddMethod(c, "isFlipped", HandAnswerYes, "c@:");
        AddMethod(c, "isOpaque", HandAnswerYes, "c@:");
        objc_registerClassPair(c);
        return c;
    }();
    return cls;
}

void StopPanel(id panel, NSInteger code)
{
    // Only the panel whose session is running may stop it, so a stray click or Escape cannot end
    // another window's run.
    if (ModalSessionWindow() == panel)
        Send(Send<id>(objc_getClass("NSApplication"), Sel("sharedApplication")), Sel("stopModalWithCode:"), code);
}

// OK: the path in the field (from the folder when relative) ends the run when it fits, else the
// panel says why and stays.
void HandConfirm(id self, SEL, id)
{
    id panel = PanelOfIvar(self);
    if (!panel || ModalSessionWindow() != panel)
        return;
    PanelState& s = P(panel);
    // The extension is added after resolving, because WithExtension looks on disk for a folder of
    // that name.
    const std::string path =
        WithExtension(panel, s, ResolvePath(Utf8Of(Send<id>(s.field, Sel("stringValue"))), s.directory));
    // Stored before the redraw is requested, as the content view reads it when drawing. An
    // accepted path clears the earlier reason.
    s.refusal = Refusal(panel, s, path);
    if (!s.refusal.empty())
    {
        Send(Send<id>(panel, Sel("contentView")), Sel("setNeedsDisplay:"), YES);
        return;
    }
    // Set before the session is stopped, since Run reads it once the modal loop has returned.
    s.chosen = path;
    StopPanel(panel, NSModalResponseOK);
}

void HandCancel(id self, SEL, id)
{
    StopPanel(PanelOfIvar(self), NSModalResponseCancel);
}

Class HandTargetClass()
{
    static Class cls = [] {
        Class c = objc_allocateClassPair(objc_getClass("NSObject"), "NSSavePanelControlsTarget", 0);
        class_addIvar(c, "panel", sizeof(void*), 3, "^v"); // not retained
        AddMethod(c, "confirm:", HandConfirm, "v@:@");
        AddMethod(c, "cancel:", HandCancel, "v@:@");
        objc_registerClassPair(c);
        return c;
    }();
    return cls;
}

// The caller owns the button returned and releases it after adding it to the content view.
id NewHandButton(const char* title, CGRect frame, id target, const char* action)
{
    id button = Send<id>(Send<id>(objc_getClass("NSButton"), Sel("alloc")), Sel("initWithFrame:"), frame);
    Send(button, Sel("setTitle:"), NewStringObject(title));
    Send(button, Sel("setTarget:"), target);
    Send(button, Sel("setAction:"), Sel(action));
    return button;
}

// Escape in the panel cancels a run a person answers.
void PanelCancelOperation(id self, SEL, id)
{
    StopPanel(self, NSModalResponseCancel);
}

// Shows the panel with its own controls: the path field (holding the file name proposed), OK
// (the default button) and Cancel.
void ShowByHand(id self, const std::string& directory, const std::string& file)
{
    PanelState& s = P(self);
    const CGRect bounds = CGRectMake(0, 0, kHandWidth, kHandHeight);
    // The field doubles as the mark that the controls exist. Later runs reuse them and reset only
    // the texts below.
    if (!s.field)
    {
        id content = Send<id>(Send<id>(reinterpret_cast<id>(HandContentClass()), Sel("alloc")), Sel("initWithFrame:"),
                              bounds);
        // The back pointers are not retained: the panel holds the content and the target, and a
        // reference back would keep all of them alive for good.
        object_setInstanceVariable(content, "panel", self);
        s.target = Send<id>(reinterpret_cast<id>(HandTargetClass()), Sel("new"));
        object_setInstanceVariable(s.target, "panel", self);
        s.field = Send<id>(Send<id>(objc_getClass("NSTextField"), Sel("alloc")), Sel("initWithFrame:"),
                           CGRectMake(kHandMargin, 34, kHandWidth - 2 * kHandMargin, 24));
        Send(content, Sel("addSubview:"), s.field);
        // The content view holds the field from here on, so the stored pointer is borrowed and
        // lasts as long as that view.
        Send(s.field, Sel("release"));
        const double buttonY = kHandHeight - kHandMargin - 24;
        // OK starts at 460 - 16 - 80 = 364. Cancel starts at 276 and ends at 356, which leaves the
        // gap of 8 between them.
        id ok = NewHandButton("OK", CGRectMake(kHandWidth - kHandMargin - kHandButtonWidth, buttonY, kHandButtonWidth, 24),
                              s.target, "confirm:");
        id cancel = NewHandButton(
            "Cancel", CGRectMake(kHandWidth - kHandMargin - 2 * kHandButtonWidth - 8, buttonY, kHandButtonWidth, 24),
            s.target, "cancel:");
        Send(content, Sel("addSubview:"), ok);
        Send(content, Sel("addSubview:"), cancel);
        Send(self, Sel("setContentSize:"), bounds.size);
        Send(self, Sel("setContentView:"), content);
        // The default button's cell is the one the Return key presses, so Return confirms the
        // path.
        Send(self, Sel("setDefaultButtonCell:"), Send<id>(ok, Sel("cell")));
        Send(ok, Sel("release"));
        Send(cancel, Sel("release"));
        Send(content, Sel("release"));
    }
    s.directory = directory;
    // A path left from an earlier run must not pass as this run's choice; Run treats an empty one
    // as cancelled.
    s.chosen.clear();
    s.refusal.clear();
    Send(s.field, Sel("setStringValue:"), NewStringObject(file));
    Send(Send<id>(self, Sel("contentView")), Sel("setNeedsDisplay:"), YES);
    Send(self, Sel("center"));
    Send(self, Sel("makeKeyAndOrderFront:"), static_cast<id>(nullptr));
    // Puts the keyboard in the path field, so a person can type at once.
    Send(self, Sel("makeFirstResponder:"), s.field);
}

NSInteger Run(id self, SEL cmd, id directory, id file)
{
    CheckMainThread(self, cmd);
    PanelState& s = P(self);
    // Dropped before the panel runs, so a cancelled run leaves no filename from an earlier one.
    ReleaseObject(s.filename);
    s.filename = nullptr;
    AppKitModalRecord record;
    record.kind = AppKitModalKind::Panel;
    record.messageText = Utf8Of(Send<id>(self, Sel("title")));
    record.directory = Utf8Of(directory);
    record.file = Utf8Of(file);
    record.allTypes = s.allTypes;
    record.allowedTypes = s.allowedTypes;
    record.openPanel = IsOpenPanel(self);
    record.treatsPackagesAsDirectories = s.treatsPackagesAsDirectories;
    record.canChooseFiles = s.canChooseFiles;
    record.canChooseDirectories = s.canChooseDirectories;
    std::string chosen;
    const NSInteger answer = PresentModal(
        std::move(record), NSModalResponseCancel,
        [&](const AppKitModalEntry& entry, AppKitModalRecord& shown) -> NSInteger {
            // Starts from the folder in the record, and stores the full path there even when it is
            // then refused.
            shown.path = WithExtension(self, s, ResolvePath(entry.path, shown.directory));
            if (!Fits(self, s, shown.path))
            {
                // Tells a refused path apart from a scripted cancel, as both answer with the same
                // code.
                shown.refused = true;
                return NSModalResponseCancel;
            }
            chosen = shown.path;
            return NSModalResponseOK;
        },
        nullptr, [&](AppKitModalRecord& shown) -> NSInteger {
            // The modal loop handles events, and one of them may release the panel; this reference
            // keeps it and its state alive until the loop is over.
            Send(self, Sel("retain"));
            ShowByHand(self, shown.directory, shown.file);
            const NSInteger code = RunModalByHand(
                self, static_cast<CFStringRef>(static_cast<const void*>(NSModalPanelRunLoopMode)),
                NSModalResponseCancel, &shown.abandoned);
            Send(self, Sel("orderOut:"), static_cast<id>(nullptr));
            Send(self, Sel("release"));
            // A session stopped with the OK code by something other than HandConfirm has no chosen
            // path and counts as cancelled.
            if (code != NSModalResponseOK || s.chosen.empty())
                return NSModalResponseCancel;
            chosen = s.chosen;
            shown.path = chosen;
            return NSModalResponseOK;
        });
    if (answer == NSModalResponseOK && !chosen.empty())
        s.filename = Send<id>(NewStringObject(chosen), Sel("retain"));
    // Answers from the filename itself, so OK is returned exactly when there is one to read.
    return s.filename ? NSModalResponseOK : NSModalResponseCancel;
}

NSInteger RunForDirectoryFile(id self, SEL cmd, id directory, id file)
{
    return Run(self, cmd, directory, file);
}

NSInteger RunForDirectoryFileTypes(id self, SEL cmd, id directory, id file, id types)
{
    // The types stay set on the panel after the run, and a null list lifts an earlier restriction.
    SetAllowedTypes(self, cmd, types);
    return Run(self, cmd, directory, file);
}

void RegisterPanelClasses()
{
    objc_getClass("NSObject"); // the built-in classes first
    Class save = &NSSavePanel_class;
    _objc_registerBuiltinClass(save);
    AddMethod(save, "dealloc", Dealloc, "v@:");
    AddMethod(save, "setTreatsFilePackagesAsDirectories:", SetTreatsPackages, "v@:c");
    AddMethod(save, "treatsFilePackagesAsDirectories", TreatsPackages, "c@:");
    AddMethod(save, "setAllowedFileTypes:", SetAllowedTypes, "v@:@");
    AddMethod(save, "runModalForDirectory:file:", RunForDirectoryFile, "q@:@@");
    AddMethod(save, "filename", Filename, "@@:");
    AddMethod(save, "cancelOperation:", PanelCancelOperation, "v@:@");
    // Registered after the save panel, its superclass. The settings and methods added above are
    // inherited, including the run without types, which uses the list last set.
    Class open = &NSOpenPanel_class;
    _objc_registerBuiltinClass(open);
    AddMethod(open, "setCanChooseDirectories:", SetCanChooseDirectories, "v@:c");
    AddMethod(open, "canChooseDirectories", CanChooseDirectories, "c@:");
    AddMethod(open, "setCanChooseFiles:", SetCanChooseFiles, "v@:c");
    AddMethod(open, "canChooseFiles", CanChooseFiles, "c@:");
    AddMethod(open, "runModalForDirectory:file:types:", RunForDirectoryFileTypes, "q@:@@@");
}

// The initialiser registers both classes while the program loads; the value itself is not read.
[[maybe_unused]] const bool s_registered = (RegisterPanelClasses(), true);

} // namespace

} // namespace PlatformImpl

// Scripts a path as the answer to a panel. A relative one is resolved only when the panel runs,
// against that run's folder.
void AppKitTestScriptPanelPath(std::string path)
{
    AppKitModalEntry entry;
    entry.kind = AppKitModalKind::Panel;
    entry.path = std::move(path);
    AppKitTestScript(std::move(entry));
}

void AppKitTestScriptPanelCancel(void)
{
    AppKitModalEntry entry;
    entry.kind = AppKitModalKind::Panel;
    // Needs no path: the entry only says that the panel is to be cancelled.
    entry.cancel = true;
    AppKitTestScript(std::move(entry));
}

// The pointer leads into the panel's own string, so it holds only until the refusal changes, at
// the next OK or run by hand, or the panel goes away. Scripted refusals do not appear here.
extern "C" const char* NSSavePanelTestRefusal(NSSavePanel* panel)
{
    return panel ? PlatformImpl::P(reinterpret_cast<id>(panel)).refusal.c_str() : "";
}

// Save and open panels: their settings, and runs answered by the scripted responder.

#include <AppKit/AppKitTestHooks.h>

#include "AppKit/AppKitInternal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <string>
#include <vector>

namespace PlatformImpl {

extern objc_class NSPanel_class, NSPanel_meta;

namespace {

struct PanelState
{
    bool treatsPackagesAsDirectories = false;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allTypes = true;
    std::vector<std::string> allowedTypes;
    id filename = nullptr; // retained
};

struct PanelObject
{
    WindowObject window;
    PanelState* state;
};

} // namespace

OBJC_BUILTIN_CLASS(NSSavePanel, "NSSavePanel", NSPanel, NSObject, sizeof(PanelObject), 0);
OBJC_BUILTIN_CLASS(NSOpenPanel, "NSOpenPanel", NSSavePanel, NSObject, sizeof(PanelObject), 0);

namespace {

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
    auto* panel = reinterpret_cast<PanelObject*>(self);
    if (PanelState* s = panel->state)
    {
        ReleaseObject(s->filename);
        delete s;
        panel->state = nullptr;
    }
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
    return P(self).filename;
}

// Absolute, "." and ".." resolved, no empty components, no trailing '/'; "/.." stays "/".
std::string ResolvePath(const std::string& path, const std::string& directory)
{
    std::string whole = path;
    if (whole.empty() || whole[0] != '/')
    {
        std::string base = directory;
        if (base.empty() || base[0] != '/')
        {
            std::vector<char> buffer(4096);
            base = getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) + "/" + base : "/" + base;
        }
        whole = base + "/" + whole;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= whole.size())
    {
        size_t end = whole.find('/', start);
        if (end == std::string::npos)
            end = whole.size();
        std::string part = whole.substr(start, end - start);
        if (part == "..")
        {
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
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

bool TypeAllowed(const PanelState& s, const std::string& path)
{
    if (s.allTypes || s.allowedTypes.empty())
        return true;
    const std::string extension = ExtensionOf(path);
    for (const std::string& type : s.allowedTypes)
        if (strcasecmp(type.c_str(), extension.c_str()) == 0)
            return true;
    return false;
}

// Whether the panel takes the path, by what is there and by its flags.
bool Fits(id self, const PanelState& s, const std::string& path)
{
    CFIndex utf16Length = 0;
    if (!IsValidUtf8(path.data(), path.size(), &utf16Length))
        return false;
    struct stat info{};
    const bool exists = stat(path.c_str(), &info) == 0;
    const bool folder = exists && S_ISDIR(info.st_mode);
    if (!IsOpenPanel(self))
        return !folder && TypeAllowed(s, path);
    if (!exists)
        return false;
    // A folder whose extension is an allowed type is a file package, chosen as a file unless
    // packages are browsed as folders.
    if (folder && !s.treatsPackagesAsDirectories && !s.allTypes && !s.allowedTypes.empty() && TypeAllowed(s, path))
        return s.canChooseFiles;
    if (folder)
        return s.canChooseDirectories;
    return s.canChooseFiles && TypeAllowed(s, path);
}

NSInteger Run(id self, SEL cmd, id directory, id file)
{
    CheckMainThread(self, cmd);
    PanelState& s = P(self);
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
            shown.path = ResolvePath(entry.path, shown.directory);
            if (!Fits(self, s, shown.path))
            {
                shown.refused = true;
                return NSModalResponseCancel;
            }
            chosen = shown.path;
            return NSModalResponseOK;
        });
    if (answer == NSModalResponseOK && !chosen.empty())
        s.filename = Send<id>(NewStringObject(chosen), Sel("retain"));
    return s.filename ? NSModalResponseOK : NSModalResponseCancel;
}

NSInteger RunForDirectoryFile(id self, SEL cmd, id directory, id file)
{
    return Run(self, cmd, directory, file);
}

NSInteger RunForDirectoryFileTypes(id self, SEL cmd, id directory, id file, id types)
{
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
    Class open = &NSOpenPanel_class;
    _objc_registerBuiltinClass(open);
    AddMethod(open, "setCanChooseDirectories:", SetCanChooseDirectories, "v@:c");
    AddMethod(open, "canChooseDirectories", CanChooseDirectories, "c@:");
    AddMethod(open, "setCanChooseFiles:", SetCanChooseFiles, "v@:c");
    AddMethod(open, "canChooseFiles", CanChooseFiles, "c@:");
    AddMethod(open, "runModalForDirectory:file:types:", RunForDirectoryFileTypes, "q@:@@@");
}

[[maybe_unused]] const bool s_registered = (RegisterPanelClasses(), true);

} // namespace

} // namespace PlatformImpl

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
    entry.cancel = true;
    AppKitTestScript(std::move(entry));
}

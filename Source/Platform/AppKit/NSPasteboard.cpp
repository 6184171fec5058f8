// Pasteboards: the general one, named ones (one per name) and unique ones.

#include <AppKit/AppKitTestHooks.h>
#include <AppKit/NSPasteboard.h>

#include "CoreFoundation/CFInternal.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace PlatformImpl {

namespace {

struct PasteboardEntry
{
    CFStringRef type;
    CFDataRef data; // NULL until set
};

struct PasteboardState
{
    std::mutex lock;
    std::string name;
    std::vector<PasteboardEntry> entries;
    NSInteger changeCount = 0;
    id owner = nullptr; // not retained
};

struct PasteboardObject
{
    Class isa;
    PasteboardState* state;
};

} // namespace

OBJC_BUILTIN_CLASS(NSPasteboard, "NSPasteboard", NSObject, NSObject, sizeof(PasteboardObject), 0);

namespace {

constinit objc_static_object<__CFString> s_generalName{
    {kObjcImmortal, 0}, {&NSString_class, "Apple CFPasteboard general", 26, 26, false}};

// The named pasteboards, each retained for the rest of the process.
struct Registry
{
    std::mutex lock;
    std::map<std::string, id> named;
};

Registry& GetRegistry()
{
    static Registry* registry = new Registry;
    return *registry;
}

std::atomic<unsigned long> s_uniqueCounter{0};

PasteboardState& State(id self)
{
    return *reinterpret_cast<PasteboardObject*>(self)->state;
}

void DropEntries(std::vector<PasteboardEntry>& entries)
{
    for (PasteboardEntry& entry : entries)
    {
        CFRelease(entry.type);
        if (entry.data)
            CFRelease(entry.data);
    }
    entries.clear();
}

id NewPasteboard(const std::string& name)
{
    id obj = class_createInstance(&NSPasteboard_class, 0);
    if (!obj)
        return nullptr;
    auto* state = new PasteboardState;
    state->name = name;
    reinterpret_cast<PasteboardObject*>(obj)->state = state;
    return obj;
}

id PasteboardWithNameText(const std::string& name)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto found = registry.named.find(name);
    if (found != registry.named.end())
        return found->second;
    id pasteboard = NewPasteboard(name);
    if (pasteboard)
        registry.named.emplace(name, pasteboard);
    return pasteboard;
}

bool IsString(const void* object)
{
    return object && CFGetTypeID(object) == CFStringGetTypeID();
}

std::string Text(CFStringRef string)
{
    const __CFString* s = reinterpret_cast<const __CFString*>(string);
    return std::string(s->bytes, static_cast<size_t>(s->length));
}

id GeneralPasteboard(id, SEL)
{
    return PasteboardWithNameText(Text(reinterpret_cast<CFStringRef>(&s_generalName.object)));
}

id PasteboardWithName(id, SEL, id name)
{
    if (!IsString(name))
        return nullptr;
    return PasteboardWithNameText(Text(reinterpret_cast<CFStringRef>(name)));
}

id PasteboardWithUniqueName(id, SEL)
{
    std::string name = "Apple CFPasteboard unique-" + std::to_string(++s_uniqueCounter);
    id pasteboard = NewPasteboard(name);
    return pasteboard ? objc_autorelease(pasteboard) : nullptr;
}

bool Listed(const std::vector<PasteboardEntry>& entries, const void* type, size_t* index)
{
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (CFEqual(entries[i].type, type))
        {
            if (index)
                *index = i;
            return true;
        }
    }
    return false;
}

// Appends the strings of the array not yet listed.
void AddTypes(std::vector<PasteboardEntry>& entries, id types)
{
    if (!types || CFGetTypeID(types) != CFArrayGetTypeID())
        return;
    CFArrayRef array = reinterpret_cast<CFArrayRef>(types);
    for (CFIndex i = 0, n = CFArrayGetCount(array); i < n; ++i)
    {
        const void* type = CFArrayGetValueAtIndex(array, i);
        if (!IsString(type) || Listed(entries, type, nullptr))
            continue;
        entries.push_back({CFStringCreateCopy(nullptr, static_cast<CFStringRef>(type)), nullptr});
    }
}

NSInteger DeclareTypes(id self, SEL, id types, id owner)
{
    PasteboardState& state = State(self);
    std::lock_guard<std::mutex> guard(state.lock);
    DropEntries(state.entries);
    AddTypes(state.entries, types);
    state.owner = owner;
    return ++state.changeCount;
}

NSInteger AddTypesMethod(id self, SEL, id types, id)
{
    PasteboardState& state = State(self);
    std::lock_guard<std::mutex> guard(state.lock);
    AddTypes(state.entries, types);
    return state.changeCount;
}

BOOL SetData(id self, SEL, id data, id type)
{
    if (!data || CFGetTypeID(data) != CFDataGetTypeID() || !IsString(type))
        return NO;
    PasteboardState& state = State(self);
    std::lock_guard<std::mutex> guard(state.lock);
    size_t index = 0;
    if (!Listed(state.entries, type, &index))
        return NO;
    CFRetain(data);
    if (state.entries[index].data)
        CFRelease(state.entries[index].data);
    state.entries[index].data = reinterpret_cast<CFDataRef>(data);
    return YES;
}

id DataForType(id self, SEL, id type)
{
    if (!IsString(type))
        return nullptr;
    PasteboardState& state = State(self);
    CFDataRef data = nullptr;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        size_t index = 0;
        if (Listed(state.entries, type, &index) && state.entries[index].data)
            data = static_cast<CFDataRef>(CFRetain(state.entries[index].data));
    }
    return data ? objc_autorelease(AsId(data)) : nullptr;
}

id Types(id self, SEL)
{
    PasteboardState& state = State(self);
    std::vector<const void*> types;
    std::lock_guard<std::mutex> guard(state.lock);
    for (const PasteboardEntry& entry : state.entries)
        types.push_back(entry.type);
    CFArrayRef array =
        CFArrayCreate(nullptr, types.data(), static_cast<CFIndex>(types.size()), &kCFTypeArrayCallBacks);
    return array ? objc_autorelease(AsId(array)) : nullptr;
}

NSInteger ChangeCount(id self, SEL)
{
    PasteboardState& state = State(self);
    std::lock_guard<std::mutex> guard(state.lock);
    return state.changeCount;
}

id Name(id self, SEL)
{
    CFStringRef name = CFStringCreateWithCString(nullptr, State(self).name.c_str(), kCFStringEncodingUTF8);
    return name ? objc_autorelease(AsId(name)) : nullptr;
}

void Dealloc(id self, SEL sel)
{
    auto* object = reinterpret_cast<PasteboardObject*>(self);
    if (object->state)
    {
        DropEntries(object->state->entries);
        delete object->state;
        object->state = nullptr;
    }
    SendSuper(self, &NSPasteboard_class, sel);
}

void RegisterPasteboardClass()
{
    objc_getClass("NSObject"); // the built-in classes first
    Class cls = &NSPasteboard_class;
    _objc_registerBuiltinClass(cls);
    AddMethod(cls, "declareTypes:owner:", DeclareTypes, "q@:@@");
    AddMethod(cls, "addTypes:owner:", AddTypesMethod, "q@:@@");
    AddMethod(cls, "setData:forType:", SetData, "c@:@@");
    AddMethod(cls, "dataForType:", DataForType, "@@:@");
    AddMethod(cls, "types", Types, "@@:");
    AddMethod(cls, "changeCount", ChangeCount, "q@:");
    AddMethod(cls, "name", Name, "@@:");
    AddMethod(cls, "dealloc", Dealloc, "v@:");
    AddMethod(&NSPasteboard_meta, "generalPasteboard", GeneralPasteboard, "@@:");
    AddMethod(&NSPasteboard_meta, "pasteboardWithName:", PasteboardWithName, "@@:@");
    AddMethod(&NSPasteboard_meta, "pasteboardWithUniqueName", PasteboardWithUniqueName, "@@:");
}

[[maybe_unused]] const bool s_registered = (RegisterPasteboardClass(), true);

} // namespace

} // namespace PlatformImpl

using namespace PlatformImpl;

NSString* const NSGeneralPboard = reinterpret_cast<NSString*>(&s_generalName.object);

extern "C" void NSPasteboardTestResetAll(void)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    for (auto& named : registry.named)
    {
        PasteboardState& state = State(named.second);
        std::lock_guard<std::mutex> stateGuard(state.lock);
        DropEntries(state.entries);
        state.owner = nullptr;
    }
}

extern "C" NSInteger NSPasteboardTestPutForeign(NSPasteboard* pasteboard, const char* type, const void* bytes,
                                                size_t length)
{
    id self = AsId(pasteboard);
    if (!self || !type || (!bytes && length))
        return -1;
    CFStringRef typeString = CFStringCreateWithCString(nullptr, type, kCFStringEncodingUTF8);
    if (!typeString)
        return -1;
    CFDataRef data = CFDataCreate(nullptr, static_cast<const UInt8*>(bytes), static_cast<CFIndex>(length));
    PasteboardState& state = State(self);
    NSInteger count = 0;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        DropEntries(state.entries);
        state.entries.push_back({typeString, data});
        state.owner = nullptr;
        count = ++state.changeCount;
    }
    return count;
}

extern "C" size_t NSPasteboardTestTypeCount(NSPasteboard* pasteboard)
{
    PasteboardState& state = State(AsId(pasteboard));
    std::lock_guard<std::mutex> guard(state.lock);
    return state.entries.size();
}

extern "C" const char* NSPasteboardTestTypeAt(NSPasteboard* pasteboard, size_t index)
{
    PasteboardState& state = State(AsId(pasteboard));
    std::lock_guard<std::mutex> guard(state.lock);
    return index < state.entries.size() ? reinterpret_cast<const __CFString*>(state.entries[index].type)->bytes
                                        : nullptr;
}

bool NSPasteboardTestBytesForType(NSPasteboard* pasteboard, const char* type, std::string* out)
{
    PasteboardState& state = State(AsId(pasteboard));
    std::lock_guard<std::mutex> guard(state.lock);
    for (const PasteboardEntry& entry : state.entries)
    {
        if (Text(entry.type) == type && entry.data)
        {
            const auto* data = reinterpret_cast<const __CFData*>(entry.data);
            out->assign(reinterpret_cast<const char*>(data->bytes), static_cast<size_t>(data->length));
            return true;
        }
    }
    return false;
}

// Pasteboards: the general one, named ones (one per name) and unique ones.

#include <AppKit/AppKitTestHooks.h>
#include <AppKit/NSPasteboard.h>

#include "AppKit/AppKitInternal.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace PlatformImpl {

namespace {

// Owns one reference to its type and one to its data, both given back by DropEntries. Null data
// together with an item is a promise, which DataForType redeems on the first request. The item
// pointer stays valid because PasteboardState::items holds a reference, and entries and items are
// always cleared in the same step.
struct PasteboardEntry
{
    CFStringRef type;
    CFDataRef data; // NULL until set
    id item = nullptr; // the pasteboard item whose provider supplies the data; not retained
    bool asked = false; // the provider was asked
};

// The lock guards everything but name, which is set before the object is handed out and doesn't
// change afterwards. It isn't recursive, so providers must be messaged with it released: they call
// back into the same pasteboard. changeCount goes up when the contents are replaced by a
// declaration or a write, not when types are added or data is set.
struct PasteboardState
{
    std::mutex lock;
    std::string name;
    std::vector<PasteboardEntry> entries;
    NSInteger changeCount = 0;
    id owner = nullptr; // not retained
    std::vector<id> items; // retained, the pasteboard items written
};

struct PasteboardObject
{
    Class isa;
    PasteboardState* state;
};

} // namespace

OBJC_BUILTIN_CLASS(NSPasteboard, "NSPasteboard", NSObject, NSObject, sizeof(PasteboardObject), 0);

namespace {

// The provider serves all the listed types. The types are private copies without duplicates, in
// the order they were first given.
struct PasteboardItemState
{
    id provider = nullptr; // retained
    std::vector<CFStringRef> types; // retained
};

struct PasteboardItemObject
{
    Class isa;
    PasteboardItemState* state;
};

} // namespace

OBJC_BUILTIN_CLASS(NSPasteboardItem, "NSPasteboardItem", NSObject, NSObject, sizeof(PasteboardItemObject), 0);

namespace {

// NSGeneralPboard points at this same object, so asking for that name and asking for the general
// pasteboard lead to one registry entry. Both length fields are 26, the number of characters in
// the text.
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
    // Never deleted, so named pasteboards stay usable while other static objects are destroyed at
    // exit.
    static Registry* registry = new Registry;
    return *registry;
}

std::atomic<unsigned long> s_uniqueCounter{0};

PasteboardState& State(id self)
{
    return *reinterpret_cast<PasteboardObject*>(self)->state;
}

// Leaves the written items alone, so callers pair it with TakeItems under the same lock; otherwise
// items would be held without entries. The data check is needed because CFRelease doesn't accept
// NULL.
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

// The items written, taken out of the state (still retained).
std::vector<id> TakeItems(PasteboardState& state)
{
    std::vector<id> items;
    // The swap empties the state and moves the references without changing any count. The caller
    // can then unlock and hand the result to FinishItems.
    items.swap(state.items);
    return items;
}

// Tells each item's provider that the pasteboard is done with it, then releases the items.
void FinishItems(id pasteboard, const std::vector<id>& items)
{
    // Call this without the pasteboard's lock, since a provider may use the pasteboard from the
    // message.
    const SEL finished = Sel("pasteboardFinishedWithDataProvider:");
    for (id item : items)
    {
        // The item's state is known to exist: PasteboardWriteItems went through ItemState when it
        // stored the item.
        id provider = reinterpret_cast<PasteboardItemObject*>(item)->state->provider;
        if (provider && class_respondsToSelector(object_getClass(provider), finished))
            Send(provider, finished, pasteboard);
        // Comes last, because it may free the item and with it the item's reference to the
        // provider.
        Send(item, Sel("release"));
    }
}

// Answers an object with one reference that belongs to the caller: the registry keeps it for named
// pasteboards, the autorelease pool takes it for unique ones.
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
    // Held over both the lookup and the creation, so two threads asking for the same new name get
    // the same pasteboard.
    std::lock_guard<std::mutex> guard(registry.lock);
    auto found = registry.named.find(name);
    if (found != registry.named.end())
        return found->second;
    id pasteboard = NewPasteboard(name);
    if (pasteboard)
        registry.named.emplace(name, pasteboard);
    return pasteboard;
}

// Accepts null and answers false for it, so callers can check arguments and array elements without
// a test of their own.
bool IsString(const void* object)
{
    return object && CFGetTypeID(object) == CFStringGetTypeID();
}

std::string Text(CFStringRef string)
{
    const __CFString* s = reinterpret_cast<const __CFString*>(string);
    // Copies by the stored length, so the result doesn't depend on the string staying alive.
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
    // The counter is raised first, so the first name ends in "unique-1". The pasteboard is not put
    // in the registry: asking for that name through pasteboardWithName: gives a different one.
    std::string name = "Apple CFPasteboard unique-" + std::to_string(++s_uniqueCounter);
    id pasteboard = NewPasteboard(name);
    return pasteboard ? objc_autorelease(pasteboard) : nullptr;
}

bool Listed(const std::vector<PasteboardEntry>& entries, const void* type, size_t* index)
{
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // Types match by content, not by pointer, so an equal string from elsewhere finds the
        // entry.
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
    // Anything but an array adds nothing. Declaring with nil therefore leaves an empty pasteboard,
    // though its change count still goes up.
    if (!types || CFGetTypeID(types) != CFArrayGetTypeID())
        return;
    CFArrayRef array = reinterpret_cast<CFArrayRef>(types);
    for (CFIndex i = 0, n = CFArrayGetCount(array); i < n; ++i)
    {
        const void* type = CFArrayGetValueAtIndex(array, i);
        // The check runs against the list as it grows, so duplicates inside the array collapse
        // too: A, B, A adds A and B.
        if (!IsString(type) || Listed(entries, type, nullptr))
            continue;
        // A copy, so later changes to a mutable string can't alter the key. The entry owns it.
        entries.push_back({CFStringCreateCopy(nullptr, static_cast<CFStringRef>(type)), nullptr});
    }
}

// Replaces the contents: old entries go, the new types start without data and the count rises by
// one, say from 4 to 5. The old items are finished only after the lock is released.
NSInteger DeclareTypes(id self, SEL, id types, id owner)
{
    PasteboardState& state = State(self);
    std::vector<id> items;
    NSInteger count = 0;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        DropEntries(state.entries);
        items = TakeItems(state);
        AddTypes(state.entries, types);
        state.owner = owner;
        count = ++state.changeCount;
    }
    FinishItems(self, items);
    return count;
}

// Keeps the existing entries with their data, and answers the change count as it stands.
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
    // Data is accepted only for a type that was declared, added or promised before.
    if (!Listed(state.entries, type, &index))
        return NO;
    // Retained before the old data is released, so setting the very object already stored doesn't
    // free it. The object itself is kept, not a copy.
    CFRetain(data);
    if (state.entries[index].data)
        CFRelease(state.entries[index].data);
    state.entries[index].data = reinterpret_cast<CFDataRef>(data);
    return YES;
}

// The data stored under the type (retained), or NULL; the item whose provider is still to be
// asked for it (retained) in *ask.
CFDataRef StoredData(PasteboardState& state, id type, id* ask)
{
    std::lock_guard<std::mutex> guard(state.lock);
    size_t index = 0;
    if (!Listed(state.entries, type, &index))
        return nullptr;
    PasteboardEntry& entry = state.entries[index];
    if (entry.data)
        return static_cast<CFDataRef>(CFRetain(entry.data));
    // A null ask means only look, don't request; DataForType uses that for its second lookup.
    if (ask && entry.item && !entry.asked)
    {
        // Marked before the provider is called, so a provider that reads the same type while
        // supplying it gets nil rather than being asked again without end. A provider that
        // supplies nothing isn't asked a second time either.
        entry.asked = true;
        *ask = Send<id>(entry.item, Sel("retain"));
    }
    return nullptr;
}

id DataForType(id self, SEL, id type)
{
    if (!IsString(type))
        return nullptr;
    PasteboardState& state = State(self);
    id item = nullptr;
    // Either the data comes back at once, or item is set when a provider has yet to be asked, or
    // both stay null.
    CFDataRef data = StoredData(state, type, &item);
    if (item)
    {
        // Asked once per type, outside the lock: the provider writes to this pasteboard.
        id provider = reinterpret_cast<PasteboardItemObject*>(item)->state->provider;
        const SEL provide = Sel("pasteboard:item:provideDataForType:");
        if (provider && class_respondsToSelector(object_getClass(provider), provide))
            Send(provider, provide, self, item, type);
        // Balances the retain made in StoredData, which kept the item alive if the contents were
        // replaced during the call.
        Send(item, Sel("release"));
        // Looked up afresh, because the entries may have been replaced while the lock was free. A
        // provider delivers by setData:forType:, so its answer is found here.
        data = StoredData(state, type, nullptr);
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
    // The array retains the strings, so it stays valid after the entries are dropped. Promised
    // types are listed like those with data.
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
        // Providers are told here too, so each written item gets its finishing message even if the
        // contents were never replaced.
        FinishItems(self, TakeItems(*object->state));
        delete object->state;
        object->state = nullptr;
    }
    SendSuper(self, &NSPasteboard_class, sel);
}

// ---- Pasteboard items ------------------------------------------------------------------------

PasteboardItemState& ItemState(id self)
{
    auto* object = reinterpret_cast<PasteboardItemObject*>(self);
    // Made on demand, so an item works even if its init was not run.
    if (!object->state)
        object->state = new PasteboardItemState;
    return *object->state;
}

void ReleaseItemTypes(PasteboardItemState& state)
{
    for (CFStringRef type : state.types)
        CFRelease(type);
    state.types.clear();
}

id ItemInit(id self, SEL)
{
    ItemState(self);
    return self;
}

// The types add to those of earlier calls, but the provider is replaced: after a second call the
// new provider also answers for the older types.
BOOL ItemSetDataProvider(id self, SEL, id provider, id types)
{
    if (!provider || !types || CFGetTypeID(types) != CFArrayGetTypeID())
        return NO;
    PasteboardItemState& state = ItemState(self);
    // Retained before the old one is released, in case both are the same object.
    Send(provider, Sel("retain"));
    if (state.provider)
        Send(state.provider, Sel("release"));
    state.provider = provider;
    CFArrayRef array = reinterpret_cast<CFArrayRef>(types);
    for (CFIndex i = 0, n = CFArrayGetCount(array); i < n; ++i)
    {
        const void* type = CFArrayGetValueAtIndex(array, i);
        if (!IsString(type))
            continue;
        bool listed = false;
        // Compares by content against the list built so far, so repeats within the array or from
        // an earlier call are skipped.
        for (CFStringRef existing : state.types)
            listed = listed || CFEqual(existing, type);
        if (!listed)
            state.types.push_back(CFStringCreateCopy(nullptr, static_cast<CFStringRef>(type)));
    }
    return YES;
}

id ItemTypes(id self, SEL)
{
    PasteboardItemState& state = ItemState(self);
    CFArrayRef array = CFArrayCreate(nullptr, reinterpret_cast<const void**>(state.types.data()),
                                     static_cast<CFIndex>(state.types.size()), &kCFTypeArrayCallBacks);
    return array ? objc_autorelease(AsId(array)) : nullptr;
}

void ItemDealloc(id self, SEL sel)
{
    auto* object = reinterpret_cast<PasteboardItemObject*>(self);
    // The pointer is read directly, as ItemState would create a state just to delete it.
    if (PasteboardItemState* state = object->state)
    {
        ReleaseItemTypes(*state);
        if (state->provider)
            Send(state->provider, Sel("release"));
        delete state;
        object->state = nullptr;
    }
    SendSuper(self, &NSPasteboardItem_class, sel);
}

// The strings are Objective-C type encodings and must match the functions: q is a 64-bit integer,
// c a BOOL, @ an object, : a selector and v no result.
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
    // Class methods are added to the metaclass, where messages to the class itself are looked up.
    AddMethod(&NSPasteboard_meta, "generalPasteboard", GeneralPasteboard, "@@:");
    AddMethod(&NSPasteboard_meta, "pasteboardWithName:", PasteboardWithName, "@@:@");
    AddMethod(&NSPasteboard_meta, "pasteboardWithUniqueName", PasteboardWithUniqueName, "@@:");
    Class item = &NSPasteboardItem_class;
    _objc_registerBuiltinClass(item);
    AddMethod(item, "init", ItemInit, "@@:");
    AddMethod(item, "setDataProvider:forTypes:", ItemSetDataProvider, "c@:@@");
    AddMethod(item, "types", ItemTypes, "@@:");
    AddMethod(item, "dealloc", ItemDealloc, "v@:");
}

[[maybe_unused]] const bool s_registered = (RegisterPasteboardClass(), true);

} // namespace

} // namespace PlatformImpl

namespace PlatformImpl {

// Types are taken in item order and the first item to offer one supplies it: X with A and B, then
// Y with B and C, gives A and B from X and C from Y. No data is fetched here; the entries are
// promises.
void PasteboardWriteItems(id pasteboard, const std::vector<id>& items)
{
    PasteboardState& state = State(pasteboard);
    std::vector<id> finished;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        DropEntries(state.entries);
        finished = TakeItems(state);
        for (id item : items)
        {
            // Objects of other classes are skipped, so they are neither retained nor finished
            // later.
            if (!IsKindOf(item, &NSPasteboardItem_class))
                continue;
            // New items are retained before the previous ones are released below, so writing the
            // same item again keeps it alive.
            state.items.push_back(Send<id>(item, Sel("retain")));
            for (CFStringRef type : ItemState(item).types)
            {
                if (Listed(state.entries, type, nullptr))
                    continue;
                state.entries.push_back({CFStringCreateCopy(nullptr, type), nullptr, item, false});
            }
        }
        state.owner = nullptr;
        ++state.changeCount;
    }
    // Runs after the new contents are in place, so a provider that looks at the pasteboard now
    // sees those.
    FinishItems(pasteboard, finished);
}

} // namespace PlatformImpl

using namespace PlatformImpl;

APPKIT_STRING_CONSTANT(s_dragName, "Apple CFPasteboard drag");
NSString* const NSDragPboard = reinterpret_cast<NSString*>(&s_dragName.object);

NSString* const NSGeneralPboard = reinterpret_cast<NSString*>(&s_generalName.object);

// Empties the named pasteboards but leaves them registered, so pointers to them stay valid. Change
// counts are kept, and unique pasteboards are untouched since the registry doesn't know them.
extern "C" void NSPasteboardTestResetAll(void)
{
    std::vector<std::pair<id, std::vector<id>>> finished;
    {
        Registry& registry = GetRegistry();
        // The registry lock is taken before each pasteboard's lock; new code needing both must use
        // this order to avoid a deadlock.
        std::lock_guard<std::mutex> guard(registry.lock);
        for (auto& named : registry.named)
        {
            PasteboardState& state = State(named.second);
            std::lock_guard<std::mutex> stateGuard(state.lock);
            DropEntries(state.entries);
            finished.emplace_back(named.second, TakeItems(state));
            state.owner = nullptr;
        }
    }
    // Both locks are released by now, so providers may look up or use pasteboards.
    for (const auto& [pasteboard, items] : finished)
        FinishItems(pasteboard, items);
}

extern "C" NSInteger NSPasteboardTestPutForeign(NSPasteboard* pasteboard, const char* type, const void* bytes,
                                                size_t length)
{
    id self = AsId(pasteboard);
    // Null bytes are allowed with a length of 0, which stores empty data.
    if (!self || !type || (!bytes && length))
        return -1;
    CFStringRef typeString = CFStringCreateWithCString(nullptr, type, kCFStringEncodingUTF8);
    if (!typeString)
        return -1;
    CFDataRef data = CFDataCreate(nullptr, static_cast<const UInt8*>(bytes), static_cast<CFIndex>(length));
    PasteboardState& state = State(self);
    NSInteger count = 0;
    std::vector<id> items;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        DropEntries(state.entries);
        items = TakeItems(state);
        // The entry takes over the references from the two create calls, so neither is released
        // here.
        state.entries.push_back({typeString, data});
        state.owner = nullptr;
        count = ++state.changeCount;
    }
    FinishItems(self, items);
    return count;
}

// Counts listed types, including those whose data was not supplied yet.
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
    // The pointer belongs to the entry's string and is good only until the contents are next
    // replaced. An index past the end gives null.
    return index < state.entries.size() ? reinterpret_cast<const __CFString*>(state.entries[index].type)->bytes
                                        : nullptr;
}

// Looks only at stored data and doesn't ask a provider, so a promise not yet redeemed gives false.
// out is written only on success.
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

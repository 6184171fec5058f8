/*
 * Keeps the process-wide list of audio components and turns them into instance handles that the C
 * calls at the end work on. Lookups first make sure the bundle scan has run, then walk the
 * registry under its lock. Opening takes a handle record from a pool, ties it to a component and
 * marks it open; closing clears that mark before the component tears down and the record goes
 * back. A component is driven either by a factory, which yields a plug-in interface, or by a
 * single entry routine called with selectors, and opening and closing branch on which one is set.
 */
#include <AudioUnit/AudioUnit.h>
#include <AudioToolbox/AUEventListenerInternal.h>

#include "AudioComponentInternal.h"
#include "AURecordPool.h"
#include "AudioComponentTestHooks.h"

#include <deque>
#include <iterator>
#include <memory>
#include <mutex>

namespace {

using namespace AudioComponentImpl;

// Components are held by pointer, so their addresses stay the same while the deques grow or a scan
// moves entries from one list to another. Callers' AudioComponent handles are these addresses.
struct SRegistry
{
    // Guards the three component lists. Where both locks are needed, scanLock is taken first and
    // this one inside it.
    std::mutex lock;
    // Walked in this order: the components found in bundles on disk, then those
    // registered in this process.
    std::deque<std::unique_ptr<OpaqueAudioComponent>> scanned;
    // Entries are only appended here, so a component registered in this process stays findable
    // through later scans.
    std::deque<std::unique_ptr<OpaqueAudioComponent>> components;
    // Components of an earlier scan, kept because handles may still point at them.
    std::deque<std::unique_ptr<OpaqueAudioComponent>> retired;
    // Serialises the scan; scanDone is set once it has run.
    std::mutex scanLock;
    std::atomic<bool> scanDone{false};
    // Handle records are never freed: a disposed handle stays readable, its check cleared.
    TAURecordPool<ComponentInstanceRecord> records;
};

// The first caller creates the registry; initialisation of a function's static is thread-safe in
// C++, so threads arriving together get the same one.
SRegistry& Registry()
{
    static SRegistry* registry = new SRegistry; // outlives every static destructor
    return *registry;
}

// A zero type, subtype or manufacturer is a wildcard and the flags are not compared. For example,
// a request of {'aufx', 0, 0} matches every component of type 'aufx', whoever made it.
bool Matches(const AudioComponentDescription& have, const AudioComponentDescription* want)
{
    if (!want)
        return true;
    return (want->componentType == 0 || want->componentType == have.componentType) &&
           (want->componentSubType == 0 || want->componentSubType == have.componentSubType) &&
           (want->componentManufacturer == 0 || want->componentManufacturer == have.componentManufacturer);
}

// Runs the scan of bundles on disk and puts its components first in the walk; the caller
// holds the scan lock. The registry lock is not held while bundles load, so their
// initialisers may register components.
void Scan(SRegistry& registry)
{
    // Whatever the initialisers register meanwhile lands in registry.components, which this scan
    // does not replace.
    std::vector<std::unique_ptr<OpaqueAudioComponent>> found = ScanComponentBundles();
    std::deque<std::unique_ptr<OpaqueAudioComponent>> scanned(std::make_move_iterator(found.begin()),
                                                              std::make_move_iterator(found.end()));
    std::lock_guard<std::mutex> guard(registry.lock);
    // Must run before the assignment below, which would otherwise destroy the old components while
    // callers still hold pointers to them.
    for (auto& old : registry.scanned)
        registry.retired.push_back(std::move(old));
    registry.scanned = std::move(scanned);
}

// True while this thread scans: a component call made by a bundle's initialiser then sees
// the components of the last scan instead of waiting for the scan it is part of.
bool& ScanningOnThisThread()
{
    static thread_local bool scanning = false;
    return scanning;
}

// Scans when forced or not yet done.
void RunScan(bool force)
{
    SRegistry& registry = Registry();
    // The flag is the fast path that spares later lookups the scan lock. The thread check holds
    // even for a forced scan: this thread already owns scanLock, and locking a std::mutex twice on
    // one thread is undefined.
    if ((!force && registry.scanDone.load(std::memory_order_acquire)) || ScanningOnThisThread())
        return;
    std::lock_guard<std::mutex> guard(registry.scanLock);
    // Looks again because another thread may have scanned while this one waited. If two threads
    // arrive at once, the first scans and the second finds the flag set here and leaves. A forced
    // scan goes on regardless.
    if (!force && registry.scanDone.load(std::memory_order_acquire))
        return;
    ScanningOnThisThread() = true;
    Scan(registry);
    ScanningOnThisThread() = false;
    // Set only after the new list is in place, so a thread that skips the scan because of this
    // flag finds the scanned components.
    registry.scanDone.store(true, std::memory_order_release);
}

// Call this before taking the registry lock: a scan takes that lock itself to install its results,
// and the mutex is not recursive.
void EnsureScanned()
{
    RunScan(false);
}

// Calls visit for every component in walking order until it answers true; the caller
// holds the lock.
template <typename F>
AudioComponent Walk(SRegistry& registry, F visit)
{
    // The list order decides which component wins when several match: one found on disk comes
    // before one registered in this process. Retired components are not walked.
    for (auto* list : {&registry.scanned, &registry.components})
        for (const auto& c : *list)
            if (visit(c.get()))
                return c.get();
    return nullptr;
}

// Compares addresses only and never reads through the pointer, so an arbitrary value is rejected
// without being dereferenced. Callers rely on this and read the component's fields only after a
// true answer.
bool IsRegistered(AudioComponent component)
{
    if (!component)
        return false;
    EnsureScanned();
    SRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    if (Walk(registry, [&](AudioComponent c) { return c == component; }))
        return true;
    // A component of an earlier scan still answers and opens: a caller may hold it.
    for (const auto& c : registry.retired)
        if (c.get() == component)
            return true;
    return false;
}

// The record comes back not yet open: the caller stores kOpenCheck once it is ready. That release
// store also publishes the fields set here, which is why relaxed stores are enough.
ComponentInstanceRecord* TakeRecord(AudioComponent component)
{
    ComponentInstanceRecord* record = Registry().records.Take();
    record->component = component;
    record->plugIn.store(nullptr, std::memory_order_relaxed);
    record->storage.store(nullptr, std::memory_order_relaxed);
    return record;
}

// The check goes first so the handle reads as closed before its pointers vanish. Giving the record
// to the pool comes last, since from then on another open may take it.
void GiveBackRecord(ComponentInstanceRecord* record)
{
    record->check.store(0, std::memory_order_release);
    record->plugIn.store(nullptr, std::memory_order_release);
    record->storage.store(nullptr, std::memory_order_release);
    Registry().records.Give(record);
}

// A component of the description and name; fill sets its factory or entry.
template <typename F>
std::unique_ptr<OpaqueAudioComponent> MakeComponent(const AudioComponentDescription& description, CFStringRef name,
                                                    F fill)
{
    auto component = std::make_unique<OpaqueAudioComponent>();
    component->description = description;
    if (name)
    {
        // The buffer has to hold the terminator too, so a name of 1023 UTF-8 bytes fits and one of
        // 1024 does not. A name that does not fit or convert is not stored, and the component is
        // registered without it.
        char buffer[1024];
        if (CFStringGetCString(name, buffer, sizeof(buffer), kCFStringEncodingUTF8))
            component->name = buffer;
    }
    // Runs before the component enters a list, so other threads never see one without its factory
    // or entry.
    fill(*component);
    return component;
}

// Adds a component registered in this process.
template <typename F>
AudioComponent AddComponent(const AudioComponentDescription& description, CFStringRef name, F fill)
{
    auto component = MakeComponent(description, name, fill);
    SRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    // Existing entries are not searched, so registering the same description twice gives two
    // components. Both are counted, and the earlier one is found first.
    registry.components.push_back(std::move(component));
    return registry.components.back().get();
}

// Calls the entry routine with one argument and the instance's current storage. It does not test
// the check, so it also works during a close, when the check is already cleared; the caller must
// make sure the component has an entry.
OSStatus CallEntry(ComponentInstanceRecord* record, SInt16 selector, long argument)
{
    ComponentParameters params{};
    params.what = selector;
    params.paramSize = sizeof(long);
    params.params[0] = argument;
    return record->component->entry(&params, static_cast<Handle>(record->storage.load(std::memory_order_acquire)));
}

} // namespace

// Forces a new scan. Components from the previous one move to the retired list, so handles to them
// keep working although searches no longer return them.
extern "C" void AudioComponentTestRescanBundles(void)
{
    RunScan(true);
}

// Starts no scan, so a bundle's initialiser can call it during one. NULL is returned without a
// description or factory.
extern "C" AudioComponent AudioComponentRegister(const AudioComponentDescription* inDesc, CFStringRef inName,
                                                  UInt32 inVersion, AudioComponentFactoryFunction inFactory)
{
    if (!inDesc || !inFactory)
        return nullptr;
    return AddComponent(*inDesc, inName, [&](OpaqueAudioComponent& component) {
        component.version = inVersion;
        component.factory = inFactory;
    });
}

// Registers a component driven by an entry routine. No version is recorded here;
// GetComponentVersion asks the open instance for it.
extern "C" Component RegisterComponentEntry(const ComponentDescription* cd, CFStringRef name,
                                            ComponentRoutineUPP entry)
{
    if (!cd || !entry)
        return nullptr;
    return AddComponent(*cd, name, [&](OpaqueAudioComponent& component) { component.entry = entry; });
}

// Pass NULL to start and the previous result to continue. A component that is not in the walk,
// such as a retired one, gives NULL because the search never gets past it.
extern "C" AudioComponent AudioComponentFindNext(AudioComponent inComponent, const AudioComponentDescription* inDesc)
{
    EnsureScanned();
    SRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    bool passed = inComponent == nullptr;
    return Walk(registry, [&](AudioComponent c) {
        // Skips everything up to and including inComponent. With A, B and C all matching and B
        // passed in, A is skipped, B sets the flag but is itself skipped, and C is returned.
        if (!passed)
        {
            passed = c == inComponent;
            return false;
        }
        return Matches(c->description, inDesc);
    });
}

extern "C" UInt32 AudioComponentCount(const AudioComponentDescription* inDesc)
{
    EnsureScanned();
    SRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    UInt32 count = 0;
    Walk(registry, [&](AudioComponent c) {
        count += Matches(c->description, inDesc) ? 1 : 0;
        // Answering false keeps Walk going to the end, so every listed component is tested.
        return false;
    });
    return count;
}

// The caller owns the new string and must release it. The name is read after the registry lock is
// dropped, which works because a rescan retires components instead of freeing them.
extern "C" OSStatus AudioComponentCopyName(AudioComponent inComponent, CFStringRef* outName)
{
    if (!outName || !IsRegistered(inComponent))
        return paramErr;
    *outName = CFStringCreateWithCString(nullptr, inComponent->name.c_str(), kCFStringEncodingUTF8);
    return noErr;
}

extern "C" OSStatus AudioComponentGetDescription(AudioComponent inComponent, AudioComponentDescription* outDesc)
{
    if (!outDesc || !IsRegistered(inComponent))
        return paramErr;
    *outDesc = inComponent->description;
    return noErr;
}

extern "C" OSStatus AudioComponentGetVersion(AudioComponent inComponent, UInt32* outVersion)
{
    if (!outVersion || !IsRegistered(inComponent))
        return paramErr;
    *outVersion = inComponent->version;
    return noErr;
}

// Opens an instance by either route. The output is cleared before the component is checked, so it
// stays NULL on every failure after that.
extern "C" OSStatus AudioComponentInstanceNew(AudioComponent inComponent, AudioComponentInstance* outInstance)
{
    if (!outInstance)
        return paramErr;
    *outInstance = nullptr;
    if (!IsRegistered(inComponent))
        return paramErr;
    // The entry decides the route, and AudioComponentInstanceDispose tests the same field, so an
    // instance is closed the way it was opened.
    if (inComponent->entry)
        return OpenAComponent(inComponent, outInstance);
    if (!inComponent->factory)
        return kAudioUnitErr_FailedInitialization;
    AudioComponentPlugInInterface* plugIn = inComponent->factory(&inComponent->description);
    if (!plugIn)
        return memFullErr;
    ComponentInstanceRecord* record = TakeRecord(inComponent);
    // The open may call instance functions on the new handle (a property change), so the
    // record is live before it.
    record->plugIn.store(plugIn, std::memory_order_release);
    // Stored after the interface pointer, so a handle that reads as open already has its plug-in.
    record->check.store(kOpenCheck, std::memory_order_release);
    const OSStatus status = plugIn->Open(plugIn, record);
    if (status != noErr)
    {
        // A failed open has released the interface record itself.
        GiveBackRecord(record);
        return status;
    }
    *outInstance = record;
    return noErr;
}

extern "C" OSStatus AudioComponentInstanceDispose(AudioComponentInstance inInstance)
{
    if (!IsOpen(inInstance))
        return paramErr;
    // This branch has to come before the check is cleared: CloseComponent tests for an open handle
    // itself and would answer paramErr, leaving the instance unclosed.
    if (inInstance->component->entry)
        return CloseComponent(inInstance);
    AudioComponentPlugInInterface* plugIn = inInstance->plugIn.load(std::memory_order_acquire);
    // The check is cleared first, so calls racing the close see a closed handle.
    inInstance->check.store(0, std::memory_order_release);
    // The status is only passed on. The record is given back even when the close fails, so the
    // handle is finished either way and must not be disposed again.
    const OSStatus status = plugIn->Close(plugIn);
    GiveBackRecord(inInstance);
    return status;
}

extern "C" AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance inInstance)
{
    return IsOpen(inInstance) ? inInstance->component : nullptr;
}

extern "C" OSErr OpenAComponent(Component aComponent, ComponentInstance* ci)
{
    if (!ci)
        return paramErr;
    *ci = nullptr;
    // The registration test comes first because reading entry is only valid for a known component.
    // Components made by a factory are refused here.
    if (!IsRegistered(aComponent) || !aComponent->entry)
        return paramErr;
    ComponentInstanceRecord* record = TakeRecord(aComponent);
    // The handle is marked open before the entry runs, so the entry can already attach its storage
    // with SetComponentInstanceStorage while handling the open selector.
    record->check.store(kOpenCheck, std::memory_order_release);
    const OSStatus status = CallEntry(record, kComponentOpenSelect, reinterpret_cast<long>(record));
    if (status != noErr)
    {
        GiveBackRecord(record);
        return static_cast<OSErr>(status);
    }
    *ci = record;
    return noErr;
}

extern "C" OSErr CloseComponent(ComponentInstance aComponentInstance)
{
    if (!IsOpen(aComponentInstance) || !aComponentInstance->component->entry)
        return paramErr;
    // From here the storage calls treat the handle as closed. The entry still gets its storage as
    // an argument, because the record's storage pointer is cleared only by GiveBackRecord after
    // the call.
    aComponentInstance->check.store(0, std::memory_order_release);
    const OSStatus status = CallEntry(aComponentInstance, kComponentCloseSelect,
                                      reinterpret_cast<long>(aComponentInstance));
    GiveBackRecord(aComponentInstance);
    return static_cast<OSErr>(status);
}

// Errors share the return value with the version, so a closed handle or one without an entry gives
// paramErr, which is negative.
extern "C" SInt32 GetComponentVersion(ComponentInstance aComponentInstance)
{
    if (!IsOpen(aComponentInstance) || !aComponentInstance->component->entry)
        return paramErr;
    return CallEntry(aComponentInstance, kComponentVersionSelect, 0);
}

// Does nothing for a closed handle or a factory component, and reports neither. The storage
// pointer is only kept and handed to the entry; closing clears it without freeing what it points
// at.
extern "C" void SetComponentInstanceStorage(ComponentInstance aComponentInstance, Handle theStorage)
{
    if (IsOpen(aComponentInstance) && aComponentInstance->component->entry)
        aComponentInstance->storage.store(theStorage, std::memory_order_release);
}

extern "C" Handle GetComponentInstanceStorage(ComponentInstance aComponentInstance)
{
    if (!IsOpen(aComponentInstance))
        return nullptr;
    return static_cast<Handle>(aComponentInstance->storage.load(std::memory_order_acquire));
}

// Hands the caller's own parameter block to the entry unchanged, so the selector and argument size
// must already be filled in.
extern "C" OSStatus CallComponentEntry(ComponentInstance aComponentInstance, ComponentParameters* cp)
{
    if (!IsOpen(aComponentInstance) || !aComponentInstance->component->entry || !cp)
        return paramErr;
    return aComponentInstance->component->entry(
        cp, static_cast<Handle>(aComponentInstance->storage.load(std::memory_order_acquire)));
}

// Instance calls.

extern "C" OSStatus AudioUnitInitialize(AudioUnit inUnit)
{
    // In this and the calls below, the proc type fixes the argument types that go with the
    // selector, so the two must be changed together.
    return Call<AudioUnitInitializeProc>(inUnit, kAudioUnitInitializeSelect);
}

extern "C" OSStatus AudioUnitUninitialize(AudioUnit inUnit)
{
    return Call<AudioUnitUninitializeProc>(inUnit, kAudioUnitUninitializeSelect);
}

extern "C" OSStatus AudioUnitGetPropertyInfo(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                                             AudioUnitElement inElement, UInt32* outDataSize, Boolean* outWritable)
{
    return Call<AudioUnitGetPropertyInfoProc>(inUnit, kAudioUnitGetPropertyInfoSelect, inID, inScope, inElement,
                                              outDataSize, outWritable);
}

extern "C" OSStatus AudioUnitGetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                                         AudioUnitElement inElement, void* outData, UInt32* ioDataSize)
{
    return Call<AudioUnitGetPropertyProc>(inUnit, kAudioUnitGetPropertySelect, inID, inScope, inElement, outData,
                                          ioDataSize);
}

extern "C" OSStatus AudioUnitSetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                                         AudioUnitElement inElement, const void* inData, UInt32 inDataSize)
{
    return Call<AudioUnitSetPropertyProc>(inUnit, kAudioUnitSetPropertySelect, inID, inScope, inElement, inData,
                                          inDataSize);
}

extern "C" OSStatus AudioUnitAddPropertyListener(AudioUnit inUnit, AudioUnitPropertyID inID,
                                                 AudioUnitPropertyListenerProc inProc, void* inProcUserData)
{
    return Call<AudioUnitAddPropertyListenerProc>(inUnit, kAudioUnitAddPropertyListenerSelect, inID, inProc,
                                                  inProcUserData);
}

extern "C" OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit inUnit, AudioUnitPropertyID inID,
                                                                AudioUnitPropertyListenerProc inProc,
                                                                void* inProcUserData)
{
    return Call<AudioUnitRemovePropertyListenerWithUserDataProc>(
        inUnit, kAudioUnitRemovePropertyListenerWithUserDataSelect, inID, inProc, inProcUserData);
}

extern "C" OSStatus AudioUnitAddRenderNotify(AudioUnit inUnit, AURenderCallback inProc, void* inProcUserData)
{
    return Call<AudioUnitAddRenderNotifyProc>(inUnit, kAudioUnitAddRenderNotifySelect, inProc, inProcUserData);
}

extern "C" OSStatus AudioUnitRemoveRenderNotify(AudioUnit inUnit, AURenderCallback inProc, void* inProcUserData)
{
    return Call<AudioUnitRemoveRenderNotifyProc>(inUnit, kAudioUnitRemoveRenderNotifySelect, inProc,
                                                 inProcUserData);
}

extern "C" OSStatus AudioUnitGetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                                          AudioUnitElement inElement, AudioUnitParameterValue* outValue)
{
    return Call<AudioUnitGetParameterProc>(inUnit, kAudioUnitGetParameterSelect, inID, inScope, inElement,
                                           outValue);
}

extern "C" OSStatus AudioUnitSetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                                          AudioUnitElement inElement, AudioUnitParameterValue inValue,
                                          UInt32 inBufferOffsetInFrames)
{
    const OSStatus status = Call<AudioUnitSetParameterProc>(inUnit, kAudioUnitSetParameterSelect, inID, inScope,
                                                            inElement, inValue, inBufferOffsetInFrames);
    // Listeners hear only of changes the unit accepted. The event carries the value as requested,
    // not one read back from the unit, and goes out right after the call whatever the buffer
    // offset.
    if (status == noErr)
    {
        AudioUnitEvent event{};
        event.mEventType = kAudioUnitEvent_ParameterValueChange;
        event.mArgument.mParameter = {inUnit, inID, inScope, inElement};
        AUEventListenerNotifyValue(nullptr, nullptr, &event, inValue);
    }
    return status;
}

// Only forwards the events; unlike AudioUnitSetParameter, it sends no value change to listeners
// from here.
extern "C" OSStatus AudioUnitScheduleParameters(AudioUnit inUnit, const AudioUnitParameterEvent* inParameterEvent,
                                                UInt32 inNumParamEvents)
{
    return Call<AudioUnitScheduleParametersProc>(inUnit, kAudioUnitScheduleParametersSelect, inParameterEvent,
                                                 inNumParamEvents);
}

extern "C" OSStatus AudioUnitRender(AudioUnit inUnit, AudioUnitRenderActionFlags* ioActionFlags,
                                    const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber,
                                    UInt32 inNumberFrames, AudioBufferList* ioData)
{
    return Call<AudioUnitRenderProc>(inUnit, kAudioUnitRenderSelect, ioActionFlags, inTimeStamp, inOutputBusNumber,
                                     inNumberFrames, ioData);
}

extern "C" OSStatus AudioUnitReset(AudioUnit inUnit, AudioUnitScope inScope, AudioUnitElement inElement)
{
    return Call<AudioUnitResetProc>(inUnit, kAudioUnitResetSelect, inScope, inElement);
}

extern "C" OSStatus MusicDeviceMIDIEvent(MusicDeviceComponent inUnit, UInt32 inStatus, UInt32 inData1,
                                         UInt32 inData2, UInt32 inOffsetSampleFrame)
{
    return Call<MusicDeviceMIDIEventProc>(inUnit, kMusicDeviceMIDIEventSelect, inStatus, inData1, inData2,
                                          inOffsetSampleFrame);
}

extern "C" OSStatus MusicDeviceSysEx(MusicDeviceComponent inUnit, const UInt8* inData, UInt32 inLength)
{
    return Call<MusicDeviceSysExProc>(inUnit, kMusicDeviceSysExSelect, inData, inLength);
}

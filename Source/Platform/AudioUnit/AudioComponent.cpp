#include <AudioUnit/AudioUnit.h>
#include <AudioToolbox/AUEventListenerInternal.h>

#include "AudioComponentInternal.h"
#include "AURecordPool.h"

#include <deque>
#include <memory>
#include <mutex>

namespace {

using namespace AudioComponentImpl;

struct SRegistry
{
    std::mutex lock;
    std::deque<std::unique_ptr<OpaqueAudioComponent>> components;
    // Handle records are never freed: a disposed handle stays readable, its check cleared.
    TAURecordPool<ComponentInstanceRecord> records;
};

SRegistry& Registry()
{
    static SRegistry* registry = new SRegistry; // outlives every static destructor
    return *registry;
}

bool Matches(const AudioComponentDescription& have, const AudioComponentDescription* want)
{
    if (!want)
        return true;
    return (want->componentType == 0 || want->componentType == have.componentType) &&
           (want->componentSubType == 0 || want->componentSubType == have.componentSubType) &&
           (want->componentManufacturer == 0 || want->componentManufacturer == have.componentManufacturer);
}

bool IsRegistered(AudioComponent component)
{
    if (!component)
        return false;
    SRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    for (const auto& c : registry.components)
        if (c.get() == component)
            return true;
    return false;
}

ComponentInstanceRecord* TakeRecord(AudioComponent component)
{
    ComponentInstanceRecord* record = Registry().records.Take();
    record->component = component;
    record->plugIn.store(nullptr, std::memory_order_relaxed);
    record->storage.store(nullptr, std::memory_order_relaxed);
    return record;
}

void GiveBackRecord(ComponentInstanceRecord* record)
{
    record->check.store(0, std::memory_order_release);
    record->plugIn.store(nullptr, std::memory_order_release);
    record->storage.store(nullptr, std::memory_order_release);
    Registry().records.Give(record);
}

// Adds a component of the description and name; fill sets its factory or entry.
template <typename F>
AudioComponent AddComponent(const AudioComponentDescription& description, CFStringRef name, F fill)
{
    auto component = std::make_unique<OpaqueAudioComponent>();
    component->description = description;
    if (name)
    {
        char buffer[1024];
        if (CFStringGetCString(name, buffer, sizeof(buffer), kCFStringEncodingUTF8))
            component->name = buffer;
    }
    fill(*component);
    SRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.components.push_back(std::move(component));
    return registry.components.back().get();
}

OSStatus CallEntry(ComponentInstanceRecord* record, SInt16 selector, long argument)
{
    ComponentParameters params{};
    params.what = selector;
    params.paramSize = sizeof(long);
    params.params[0] = argument;
    return record->component->entry(&params, static_cast<Handle>(record->storage.load(std::memory_order_acquire)));
}

} // namespace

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

extern "C" Component RegisterComponentEntry(const ComponentDescription* cd, CFStringRef name,
                                            ComponentRoutineUPP entry)
{
    if (!cd || !entry)
        return nullptr;
    return AddComponent(*cd, name, [&](OpaqueAudioComponent& component) { component.entry = entry; });
}

extern "C" AudioComponent AudioComponentFindNext(AudioComponent inComponent, const AudioComponentDescription* inDesc)
{
    SRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    bool passed = inComponent == nullptr;
    for (const auto& c : registry.components)
    {
        if (!passed)
        {
            passed = c.get() == inComponent;
            continue;
        }
        if (Matches(c->description, inDesc))
            return c.get();
    }
    return nullptr;
}

extern "C" UInt32 AudioComponentCount(const AudioComponentDescription* inDesc)
{
    SRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    UInt32 count = 0;
    for (const auto& c : registry.components)
        count += Matches(c->description, inDesc) ? 1 : 0;
    return count;
}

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

extern "C" OSStatus AudioComponentInstanceNew(AudioComponent inComponent, AudioComponentInstance* outInstance)
{
    if (!outInstance)
        return paramErr;
    *outInstance = nullptr;
    if (!IsRegistered(inComponent))
        return paramErr;
    if (inComponent->entry)
        return OpenAComponent(inComponent, outInstance);
    AudioComponentPlugInInterface* plugIn = inComponent->factory(&inComponent->description);
    if (!plugIn)
        return memFullErr;
    ComponentInstanceRecord* record = TakeRecord(inComponent);
    // The open may call instance functions on the new handle (a property change), so the
    // record is live before it.
    record->plugIn.store(plugIn, std::memory_order_release);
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
    if (inInstance->component->entry)
        return CloseComponent(inInstance);
    AudioComponentPlugInInterface* plugIn = inInstance->plugIn.load(std::memory_order_acquire);
    // The check is cleared first, so calls racing the close see a closed handle.
    inInstance->check.store(0, std::memory_order_release);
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
    if (!IsRegistered(aComponent) || !aComponent->entry)
        return paramErr;
    ComponentInstanceRecord* record = TakeRecord(aComponent);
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
    aComponentInstance->check.store(0, std::memory_order_release);
    const OSStatus status = CallEntry(aComponentInstance, kComponentCloseSelect,
                                      reinterpret_cast<long>(aComponentInstance));
    GiveBackRecord(aComponentInstance);
    return static_cast<OSErr>(status);
}

extern "C" SInt32 GetComponentVersion(ComponentInstance aComponentInstance)
{
    if (!IsOpen(aComponentInstance) || !aComponentInstance->component->entry)
        return paramErr;
    return CallEntry(aComponentInstance, kComponentVersionSelect, 0);
}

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
    if (status == noErr)
    {
        AudioUnitEvent event{};
        event.mEventType = kAudioUnitEvent_ParameterValueChange;
        event.mArgument.mParameter = {inUnit, inID, inScope, inElement};
        AUEventListenerNotifyValue(nullptr, nullptr, &event, inValue);
    }
    return status;
}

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

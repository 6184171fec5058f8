/*
 * Gives an audio unit its common behaviour: scopes and elements, parameters, properties, saved
 * state, presets and the render call. Property calls enter through the Dispatch methods. Setting
 * asks the info method first, then handles the ids known here and passes the rest to
 * GetPropertyInfo, GetProperty and SetProperty, which refuse by default. PropertyChanged calls its
 * listeners at once, except on a thread inside DoRender, where it leaves a notice in the
 * listener's slot for a timer on the main run loop. DoRender checks the request, chooses the
 * buffers, runs RenderBus and hands the result to the host, with notifications before and after.
 * CreateElements has to run before the buses are used, and DoInitialize before DoRender.
 */
#include "AUBase.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A depth rather than a flag, since one unit's render can pull another on the same thread: the
// inner scope takes it from 2 to 1, and the thread still counts as rendering until the outer one
// ends. It is shared by the units on a thread, not kept per unit.
thread_local int t_renderDepth = 0;

// Marks the thread as rendering for a scope.
struct SRenderScope
{
    SRenderScope() { ++t_renderDepth; }
    ~SRenderScope() { --t_renderDepth; }
    // A copy would run the decrement of the destructor without an increment of its own, so the
    // thread would stop counting as rendering too early.
    SRenderScope(const SRenderScope&) = delete;
    SRenderScope& operator=(const SRenderScope&) = delete;
};

// Marks a notice slot as filled. Scope 0 with element 0 packs to zero, which without this bit
// would look the same as an empty slot. Below it, bits 32 to 39 hold the scope and bits 0 to 31
// the element.
constexpr UInt64 kPendingFlag = 1ULL << 63;
// In seconds: a notice left by a render thread waits for about 10 ms at most when the main run
// loop is free.
constexpr CFTimeInterval kPropertyDeliveryInterval = 0.01;
// 1,048,576 frames. At this limit, with the 64 channels IsValidFormat allows and 4 bytes a sample,
// a buffer is 268,435,456 bytes, so the 32-bit byte count in CheckBufferList does not overflow.
constexpr UInt32 kMaxFramesLimit = 1u << 20;
constexpr UInt32 kMaxBusCount = 1024;

bool IsIOScope(AudioUnitScope scope)
{
    return scope == kAudioUnitScope_Input || scope == kAudioUnitScope_Output;
}

// A set size for a fixed-size property: too small is paramErr, any other size is wrong.
OSStatus CheckFixedSize(UInt32 dataSize, std::size_t expected)
{
    // For a Float64 property, 4 bytes give paramErr, 12 bytes give
    // kAudioUnitErr_InvalidPropertyValue and 8 bytes pass.
    if (dataSize < expected)
        return paramErr;
    return dataSize == expected ? noErr : static_cast<OSStatus>(kAudioUnitErr_InvalidPropertyValue);
}

// Writes the most significant byte first whatever the byte order of the machine, so saved state
// reads the same everywhere: 0x01020304 is appended as 01 02 03 04.
void AppendBigEndian(std::vector<UInt8>& bytes, UInt32 value)
{
    // The shift runs through 24, 16, 8 and 0. It has to be signed, because the loop ends when it
    // reaches -8.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<UInt8>(value >> shift));
}

// The counterpart of AppendBigEndian. The caller must have made sure that four bytes are there.
UInt32 ReadBigEndian(const UInt8* p)
{
    // The casts come before the shifts because a UInt8 is promoted to a signed int, and a byte of
    // 0x80 or more shifted by 24 would run into the sign bit.
    return (static_cast<UInt32>(p[0]) << 24) | (static_cast<UInt32>(p[1]) << 16) | (static_cast<UInt32>(p[2]) << 8) |
           p[3];
}

// The caller owns the number and has to release it.
CFNumberRef MakeNumber(SInt32 value)
{
    return CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
}

// Returns false for a missing key, a value that is not a number, or a number that does not convert
// to 32 bits without loss.
bool ReadNumber(CFDictionaryRef dict, const char* key, SInt32& value)
{
    const void* number = CFDictionaryGetValue(dict, __CFStringMakeConstantString(key));
    // The null test has to come first, as CFGetTypeID must not be given a null reference.
    if (!number || CFGetTypeID(number) != CFNumberGetTypeID())
        return false;
    return CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt32Type, &value);
}

// A preset name: a string of at most the kit's longest preset name.
bool IsPresetName(CFTypeRef name)
{
    // The length is counted in UTF-16 units, as CFString does. A null name is refused here, so
    // callers for which a name is optional test for null themselves.
    return name && CFGetTypeID(name) == CFStringGetTypeID() &&
           CFStringGetLength(static_cast<CFStringRef>(name)) <= AUBase::kMaxPresetNameLength;
}

// The order in which CopyParameterData writes its records. RestoreState takes the scope from the
// record itself and does not depend on this order.
constexpr AudioUnitScope kStateScopes[] = {kAudioUnitScope_Global, kAudioUnitScope_Input, kAudioUnitScope_Output,
                                           kAudioUnitScope_Group};

} // namespace

// Keeps the bus counts only. The elements are made from them later, in CreateElements, when the
// whole object including its subclass part exists.
AUBase::AUBase(AudioComponentInstance inInstance, UInt32 numInputElements, UInt32 numOutputElements,
               UInt32 numGroupElements)
    : ComponentBase(inInstance), mInitNumInputEls(numInputElements), mInitNumOutputEls(numOutputElements),
      mInitNumGroupEls(numGroupElements)
{
}

// Releases what the object itself still holds. Leaving the initialized state is not done here but
// in PreDestructor.
AUBase::~AUBase()
{
    if (mDeliveryTimer)
    {
        // The run loop holds its own reference to the timer, so a release alone would leave it
        // firing with a pointer to this object. Invalidating takes it off the run loop.
        CFRunLoopTimerInvalidate(mDeliveryTimer);
        CFRelease(mDeliveryTimer);
    }
    if (mCurrentPreset.presetName)
        CFRelease(mCurrentPreset.presetName);
    if (mNickName)
        CFRelease(mNickName);
}

// To be called while the object is still whole. Once ~AUBase runs, the subclass part is gone and
// its Cleanup could no longer be reached. On a unit that is not initialized this does nothing.
void AUBase::PreDestructor()
{
    DoCleanup();
}

// Can be called more than once: later calls return at once. The flag is set last, so if making the
// elements throws, the next call starts over.
void AUBase::CreateElements()
{
    if (mElementsCreated)
        return;
    mGlobal.Initialize(this, kAudioUnitScope_Global, 1);
    mInputs.Initialize(this, kAudioUnitScope_Input, mInitNumInputEls);
    mOutputs.Initialize(this, kAudioUnitScope_Output, mInitNumOutputEls);
    mGroups.Initialize(this, kAudioUnitScope_Group, mInitNumGroupEls);
    mElementsCreated = true;
}

// Input and output buses need these types or types derived from them, because GetInput and
// GetOutput find their element by dynamic_cast and throw when it fails.
AUElement* AUBase::CreateElement(AudioUnitScope scope, AudioUnitElement)
{
    switch (scope)
    {
    case kAudioUnitScope_Input: return new AUInputElement(this);
    case kAudioUnitScope_Output: return new AUOutputElement(this);
    default: return new AUElement(this);
    }
}

// Changes the number of buses without looking at the initialized state; DispatchSetProperty checks
// that before it calls here. The global scope is refused and so keeps its single element. A count
// of 0 is accepted.
OSStatus AUBase::SetBusCount(AudioUnitScope scope, UInt32 count)
{
    if (scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Output && scope != kAudioUnitScope_Group)
        return kAudioUnitErr_InvalidScope;
    if (count > kMaxBusCount)
        return kAudioUnitErr_InvalidPropertyValue;
    GetScope(scope).SetNumberOfElements(count);
    return noErr;
}

// Shares the switch of the const overload. Casting the const away is allowed here because this
// overload is called on an object that is not const.
AUScope& AUBase::GetScope(AudioUnitScope scope)
{
    return const_cast<AUScope&>(static_cast<const AUBase*>(this)->GetScope(scope));
}

const AUScope& AUBase::GetScope(AudioUnitScope scope) const
{
    switch (scope)
    {
    case kAudioUnitScope_Global: return mGlobal;
    case kAudioUnitScope_Input: return mInputs;
    case kAudioUnitScope_Output: return mOutputs;
    case kAudioUnitScope_Group: return mGroups;
    // An unknown scope throws instead of returning a status, so methods that have to return one
    // compare the scope with kAudioUnitScope_Group before they call.
    default: throw CAXException("AUBase::GetScope", kAudioUnitErr_InvalidScope);
    }
}

// Returns null for a scope beyond the group scope, where GetScope would throw. The comparison
// relies on the four scopes being numbered from 0 (global) to 3 (group).
AUElement* AUBase::GetElement(AudioUnitScope scope, AudioUnitElement element)
{
    if (scope > kAudioUnitScope_Group)
        return nullptr;
    return GetScope(scope).GetElement(element);
}

// Returns an element or throws, so callers can use the result without a null test. The exception
// carries the status the host should see.
AUIOElement* AUBase::GetIOElement(AudioUnitScope scope, AudioUnitElement element)
{
    AUIOElement* io = GetScope(scope).GetIOElement(element);
    if (!io)
        throw CAXException("AUBase::GetIOElement", kAudioUnitErr_InvalidElement);
    return io;
}

AUInputElement* AUBase::GetInput(AudioUnitElement element)
{
    // A dynamic_cast of null gives null, so a bus that does not exist and an element of another
    // type end in the same error.
    auto* input = dynamic_cast<AUInputElement*>(mInputs.GetElement(element));
    if (!input)
        throw CAXException("AUBase::GetInput", kAudioUnitErr_InvalidElement);
    return input;
}

AUOutputElement* AUBase::GetOutput(AudioUnitElement element)
{
    auto* output = dynamic_cast<AUOutputElement*>(mOutputs.GetElement(element));
    if (!output)
        throw CAXException("AUBase::GetOutput", kAudioUnitErr_InvalidElement);
    return output;
}

// Parameters

OSStatus AUBase::GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                              AudioUnitParameterValue& value)
{
    // GetElement returns null both for a bad scope and for a missing element. Testing the scope
    // first keeps the two errors apart for the host.
    if (scope > kAudioUnitScope_Group)
        return kAudioUnitErr_InvalidScope;
    AUElement* e = GetElement(scope, element);
    if (!e)
        return kAudioUnitErr_InvalidElement;
    return e->GetParameter(id, value);
}

// The unnamed last argument is the offset into the slice. It is ignored here, so the value takes
// effect at once. RestoreState and ScheduleParameter both set values through this method.
OSStatus AUBase::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                              AudioUnitParameterValue value, UInt32)
{
    if (scope > kAudioUnitScope_Group)
        return kAudioUnitErr_InvalidScope;
    AUElement* e = GetElement(scope, element);
    if (!e)
        return kAudioUnitErr_InvalidElement;
    return e->SetParameter(id, value);
}

// Applies the events in order and stops at the first that fails; the ones before it stay applied.
// A null list is accepted when the count is 0.
OSStatus AUBase::ScheduleParameter(const AudioUnitParameterEvent* events, UInt32 numEvents)
{
    if (!events && numEvents)
        return paramErr;
    for (UInt32 i = 0; i < numEvents; ++i)
    {
        const AudioUnitParameterEvent& event = events[i];
        const bool immediate = event.eventType == kParameterEvent_Immediate;
        // A ramp is not followed over the slice: one that goes from 0 to 1 sets 1 immediately,
        // with offset 0.
        const AudioUnitParameterValue value =
            immediate ? event.eventValues.immediate.value : event.eventValues.ramp.endValue;
        const UInt32 offset = immediate ? event.eventValues.immediate.bufferOffset : 0;
        const OSStatus status = SetParameter(event.parameter, event.scope, event.element, value, offset);
        if (status != noErr)
            return status;
    }
    return noErr;
}

// With null ids only the count is produced, which is how DispatchGetPropertyInfo finds the size of
// the list. A scope without elements gives a count of 0 and no error.
OSStatus AUBase::GetParameterList(AudioUnitScope scope, AudioUnitParameterID* ids, UInt32& numParameters)
{
    if (scope > kAudioUnitScope_Group)
        return kAudioUnitErr_InvalidScope;
    numParameters = 0;
    const AUScope& s = GetScope(scope);
    // Parameters of the scope's first element, as hosts list them.
    if (AUElement* e = s.GetElement(0))
        numParameters = e->GetParameterList(ids);
    return noErr;
}

OSStatus AUBase::GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&)
{
    return kAudioUnitErr_InvalidParameter;
}

// Properties

OSStatus AUBase::DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                         UInt32& dataSize, Boolean& writable)
{
    // This check also guards the set path, which asks here first. DispatchGetProperty repeats few
    // of the tests, so it is to be called only for a combination accepted here. The limit is the
    // note scope, wider than the four scopes kept here, so that GetPropertyInfo can answer for the
    // others.
    if (scope > kAudioUnitScope_Note)
        return kAudioUnitErr_InvalidScope;
    // Read-only properties depend on this default: their cases fill in the size and leave the flag
    // alone.
    writable = false;
    // The element number is not looked at for global properties.
    auto needGlobal = [&]() -> OSStatus { return scope == kAudioUnitScope_Global ? OSStatus{noErr} : OSStatus{kAudioUnitErr_InvalidScope}; };
    auto needIO = [&]() -> OSStatus {
        // The scope is tested before GetScope is called, which would throw for a part or note
        // scope instead of giving a status.
        if (!IsIOScope(scope))
            return kAudioUnitErr_InvalidScope;
        return GetScope(scope).GetIOElement(element) ? OSStatus{noErr} : OSStatus{kAudioUnitErr_InvalidElement};
    };
    OSStatus status = noErr;
    switch (id)
    {
    case kAudioUnitProperty_ClassInfo:
        if ((status = needGlobal()) != noErr)
            return status;
        dataSize = sizeof(CFPropertyListRef);
        writable = true;
        return noErr;
    case kAudioUnitProperty_MakeConnection:
        if (scope != kAudioUnitScope_Input)
            return kAudioUnitErr_InvalidScope;
        if (!mInputs.GetElement(element))
            return kAudioUnitErr_InvalidElement;
        dataSize = sizeof(AudioUnitConnection);
        writable = true;
        return noErr;
    case kAudioUnitProperty_SetRenderCallback:
        if (scope != kAudioUnitScope_Input)
            return kAudioUnitErr_InvalidScope;
        if (!mInputs.GetElement(element))
            return kAudioUnitErr_InvalidElement;
        dataSize = sizeof(AURenderCallbackStruct);
        writable = true;
        return noErr;
    case kAudioUnitProperty_SampleRate:
        if ((status = needIO()) != noErr)
            return status;
        dataSize = sizeof(Float64);
        // Says that the property can be set in general. Whether this bus accepts another format at
        // the moment is decided by StreamFormatWritable in DispatchSetProperty.
        writable = true;
        return noErr;
    case kAudioUnitProperty_StreamFormat:
        if ((status = needIO()) != noErr)
            return status;
        dataSize = sizeof(AudioStreamBasicDescription);
        writable = true;
        return noErr;
    case kAudioUnitProperty_ShouldAllocateBuffer:
        if ((status = needIO()) != noErr)
            return status;
        dataSize = sizeof(UInt32);
        writable = true;
        return noErr;
    case kAudioUnitProperty_ParameterList:
    {
        if (scope > kAudioUnitScope_Group)
            return kAudioUnitErr_InvalidScope;
        UInt32 n = 0;
        if ((status = GetParameterList(scope, nullptr, n)) != noErr)
            return status;
        // Three parameters of 4 bytes give 12. A scope without parameters gives size 0, which is
        // not an error.
        dataSize = n * sizeof(AudioUnitParameterID);
        return noErr;
    }
    // The element argument carries the parameter id for this property, so it is not checked as an
    // element. An unknown id is refused later, by GetParameterInfo.
    case kAudioUnitProperty_ParameterInfo:
        dataSize = sizeof(AudioUnitParameterInfo);
        return noErr;
    case kAudioUnitProperty_ElementCount:
        if (scope > kAudioUnitScope_Group)
            return kAudioUnitErr_InvalidScope;
        dataSize = sizeof(UInt32);
        writable = BusCountWritable(scope);
        return noErr;
    case kAudioUnitProperty_Latency:
    case kAudioUnitProperty_TailTime:
        if ((status = needGlobal()) != noErr)
            return status;
        // A unit without a tail reports the property as missing rather than a tail of zero.
        if (id == kAudioUnitProperty_TailTime && !SupportsTail())
            return kAudioUnitErr_InvalidProperty;
        dataSize = sizeof(Float64);
        return noErr;
    case kAudioUnitProperty_SupportedNumChannels:
    {
        if ((status = needGlobal()) != noErr)
            return status;
        // A null pointer asks for the count only. The default count of 0 makes the property look
        // unknown to the host.
        const UInt32 n = SupportedNumChannels(nullptr);
        if (n == 0)
            return kAudioUnitErr_InvalidProperty;
        dataSize = n * sizeof(AUChannelInfo);
        return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
        if ((status = needGlobal()) != noErr)
            return status;
        dataSize = sizeof(UInt32);
        writable = true;
        return noErr;
    case kAudioUnitProperty_LastRenderError:
        if ((status = needGlobal()) != noErr)
            return status;
        dataSize = sizeof(OSStatus);
        return noErr;
    case kAudioUnitProperty_AudioChannelLayout:
    {
        if ((status = needIO()) != noErr)
            return status;
        // The element fills in the writable flag along with the size; a size of 0 means that it
        // has no layout to report.
        const UInt32 size = GetIOElement(scope, element)->GetAudioChannelLayout(nullptr, writable);
        if (size == 0)
            return kAudioUnitErr_InvalidProperty;
        dataSize = size;
        return noErr;
    }
    case kAudioUnitProperty_SupportedChannelLayoutTags:
    {
        if ((status = needIO()) != noErr)
            return status;
        const UInt32 n = GetIOElement(scope, element)->GetChannelLayoutTags(nullptr);
        if (n == 0)
            return kAudioUnitErr_InvalidProperty;
        dataSize = n * sizeof(AudioChannelLayoutTag);
        return noErr;
    }
    case kAudioUnitProperty_FactoryPresets:
        if ((status = needGlobal()) != noErr)
            return status;
        // A null pointer asks only whether there are factory presets, so an override of GetPresets
        // has to accept null.
        if (GetPresets(nullptr) != noErr)
            return kAudioUnitErr_InvalidProperty;
        dataSize = sizeof(CFArrayRef);
        return noErr;
    case kAudioUnitProperty_HostCallbacks:
        if ((status = needGlobal()) != noErr)
            return status;
        dataSize = sizeof(HostCallbackInfo);
        writable = true;
        return noErr;
    // Both ids share one stored preset; they read and write the same value.
    case kAudioUnitProperty_CurrentPreset:
    case kAudioUnitProperty_PresentPreset:
        if ((status = needGlobal()) != noErr)
            return status;
        dataSize = sizeof(AUPreset);
        writable = true;
        return noErr;
    case kAudioUnitProperty_ElementName:
        // GetElement gives null for two reasons, and the scope is looked at afterwards to tell the
        // host which one it was.
        if (!GetElement(scope, element))
            return scope > kAudioUnitScope_Group ? OSStatus{kAudioUnitErr_InvalidScope}
                                                 : OSStatus{kAudioUnitErr_InvalidElement};
        dataSize = sizeof(CFStringRef);
        writable = true;
        return noErr;
    case kAudioUnitProperty_NickName:
        if ((status = needGlobal()) != noErr)
            return status;
        dataSize = sizeof(CFStringRef);
        writable = true;
        return noErr;
    case kAudioUnitProperty_OfflineRender:
        if ((status = needGlobal()) != noErr)
            return status;
        dataSize = sizeof(UInt32);
        writable = true;
        return noErr;
    // Unknown ids go to the subclass with the writable flag still false, so it has to set the flag
    // for a property that can be written.
    default: return GetPropertyInfo(id, scope, element, dataSize, writable);
    }
}

// Writes the value without a size check: data must have room for the size DispatchGetPropertyInfo
// gave for the same id, scope and element. Strings and the saved state come back with a reference
// that the caller has to release.
OSStatus AUBase::DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     void* data)
{
    switch (id)
    {
    case kAudioUnitProperty_ClassInfo: return SaveState(static_cast<CFPropertyListRef*>(data));
    case kAudioUnitProperty_MakeConnection:
        *static_cast<AudioUnitConnection*>(data) = GetInput(element)->GetConnection();
        return noErr;
    // The callback can be set but not read back.
    case kAudioUnitProperty_SetRenderCallback: return kAudioUnitErr_InvalidProperty;
    case kAudioUnitProperty_SampleRate:
        *static_cast<Float64*>(data) = GetStreamFormat(scope, element).mSampleRate;
        return noErr;
    case kAudioUnitProperty_StreamFormat:
        *static_cast<AudioStreamBasicDescription*>(data) = GetStreamFormat(scope, element);
        return noErr;
    case kAudioUnitProperty_ShouldAllocateBuffer:
        *static_cast<UInt32*>(data) = GetIOElement(scope, element)->WillAllocateBuffer() ? 1 : 0;
        return noErr;
    case kAudioUnitProperty_ParameterList:
    {
        UInt32 n = 0;
        // The count is dropped, as the caller already knows it from the size of the property.
        return GetParameterList(scope, static_cast<AudioUnitParameterID*>(data), n);
    }
    case kAudioUnitProperty_ParameterInfo:
    {
        auto& info = *static_cast<AudioUnitParameterInfo*>(data);
        // Cleared before the call, so fields that GetParameterInfo leaves alone read as zero and
        // not as what was in the caller's memory.
        std::memset(&info, 0, sizeof(info));
        return GetParameterInfo(scope, element, info);
    }
    case kAudioUnitProperty_ElementCount:
        *static_cast<UInt32*>(data) = GetScope(scope).GetNumberOfElements();
        return noErr;
    case kAudioUnitProperty_Latency: *static_cast<Float64*>(data) = GetLatency(); return noErr;
    case kAudioUnitProperty_TailTime: *static_cast<Float64*>(data) = GetTailTime(); return noErr;
    case kAudioUnitProperty_SupportedNumChannels:
    {
        const AUChannelInfo* infos = nullptr;
        const UInt32 n = SupportedNumChannels(&infos);
        // The default SupportedNumChannels returns 0 and leaves the pointer null, so both are
        // tested before the copy.
        if (n && infos)
            std::memcpy(data, infos, n * sizeof(AUChannelInfo));
        return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice: *static_cast<UInt32*>(data) = mMaxFramesPerSlice; return noErr;
    // Reading clears the error. The exchange does both in one step, so an error stored by a render
    // thread at the same moment is either returned now or kept for the next read.
    case kAudioUnitProperty_LastRenderError:
        *static_cast<OSStatus*>(data) = mLastRenderError.exchange(noErr, std::memory_order_relaxed);
        return noErr;
    case kAudioUnitProperty_AudioChannelLayout:
    {
        Boolean writable = false;
        GetIOElement(scope, element)->GetAudioChannelLayout(static_cast<AudioChannelLayout*>(data), writable);
        return noErr;
    }
    case kAudioUnitProperty_SupportedChannelLayoutTags:
        GetIOElement(scope, element)->GetChannelLayoutTags(static_cast<AudioChannelLayoutTag*>(data));
        return noErr;
    case kAudioUnitProperty_FactoryPresets: return GetPresets(static_cast<CFArrayRef*>(data));
    case kAudioUnitProperty_HostCallbacks:
        *static_cast<HostCallbackInfo*>(data) = mHostCallbackInfo;
        return noErr;
    case kAudioUnitProperty_CurrentPreset:
    case kAudioUnitProperty_PresentPreset:
    {
        // The host owns the name it reads.
        *static_cast<AUPreset*>(data) = CopyCurrentPreset();
        return noErr;
    }
    case kAudioUnitProperty_ElementName:
    {
        CFStringRef name = GetElement(scope, element)->GetName();
        // An element without a name is reported as an error, unlike the nickname below, which
        // comes back as null with noErr.
        if (!name)
            return kAudioUnitErr_PropertyNotInUse;
        CFRetain(name);
        *static_cast<CFStringRef*>(data) = name;
        return noErr;
    }
    case kAudioUnitProperty_NickName:
        // CFRetain must not be given null, and the unit may have no nickname.
        if (mNickName)
            CFRetain(mNickName);
        *static_cast<CFStringRef*>(data) = mNickName;
        return noErr;
    case kAudioUnitProperty_OfflineRender: *static_cast<UInt32*>(data) = IsOfflineRender() ? 1 : 0; return noErr;
    default: return GetProperty(id, scope, element, data);
    }
}

OSStatus AUBase::DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     const void* data, UInt32 dataSize)
{
    // The size from the info call is not compared here, because a channel layout and the host
    // callbacks can vary in length. The cases below check the length themselves.
    UInt32 size = 0;
    Boolean writable = false;
    OSStatus status = DispatchGetPropertyInfo(id, scope, element, size, writable);
    if (status != noErr)
        return status;
    if (!writable)
        return kAudioUnitErr_PropertyNotWritable;
    switch (id)
    {
    case kAudioUnitProperty_ClassInfo:
        if ((status = CheckFixedSize(dataSize, sizeof(CFPropertyListRef))) != noErr)
            return status;
        return RestoreState(*static_cast<const CFPropertyListRef*>(data));
    case kAudioUnitProperty_MakeConnection:
    {
        if ((status = CheckFixedSize(dataSize, sizeof(AudioUnitConnection))) != noErr)
            return status;
        const auto& connection = *static_cast<const AudioUnitConnection*>(data);
        // The input bus is named twice, in the record and as the element, and the two must agree.
        if (connection.destInputNumber != element)
            return kAudioUnitErr_InvalidPropertyValue;
        GetInput(element)->SetConnection(connection);
        PropertyChanged(id, scope, element);
        return noErr;
    }
    case kAudioUnitProperty_SetRenderCallback:
    {
        if ((status = CheckFixedSize(dataSize, sizeof(AURenderCallbackStruct))) != noErr)
            return status;
        const auto& callback = *static_cast<const AURenderCallbackStruct*>(data);
        GetInput(element)->SetInputCallback(callback.inputProc, callback.inputProcRefCon);
        PropertyChanged(id, scope, element);
        return noErr;
    }
    case kAudioUnitProperty_SampleRate:
    case kAudioUnitProperty_StreamFormat:
    {
        // Starts from the current format, so setting a sample rate changes just the rate and then
        // goes through the same checks as a whole format.
        AudioStreamBasicDescription format = GetStreamFormat(scope, element);
        if (id == kAudioUnitProperty_SampleRate)
        {
            if ((status = CheckFixedSize(dataSize, sizeof(Float64))) != noErr)
                return status;
            format.mSampleRate = *static_cast<const Float64*>(data);
        }
        else
        {
            if ((status = CheckFixedSize(dataSize, sizeof(AudioStreamBasicDescription))) != noErr)
                return status;
            std::memcpy(&format, data, sizeof(format));
        }
        if (!ValidFormat(scope, element, format))
            return kAudioUnitErr_FormatNotSupported;
        const AudioStreamBasicDescription previous = GetStreamFormat(scope, element);
        // Compared before StreamFormatWritable is asked, so a host that sets the format already in
        // use gets noErr even when the format can't be changed now. The comparison is by bytes, so
        // the reserved field counts too.
        if (std::memcmp(&previous, &format, sizeof(format)) == 0)
            return noErr;
        if (!StreamFormatWritable(scope, element))
            return kAudioUnitErr_PropertyNotWritable;
        if ((status = ChangeStreamFormat(scope, element, previous, format)) != noErr)
            return status;
        // A change of the sample rate is announced as a change of the stream format as well.
        // Listeners are matched by exact id, so one registered for the sample rate is not called
        // from here.
        PropertyChanged(kAudioUnitProperty_StreamFormat, scope, element);
        return noErr;
    }
    case kAudioUnitProperty_ShouldAllocateBuffer:
        if ((status = CheckFixedSize(dataSize, sizeof(UInt32))) != noErr)
            return status;
        // The buffers are allocated in DoInitialize and freed in DoCleanup, so the choice must not
        // change between the two.
        if (IsInitialized())
            return kAudioUnitErr_Initialized;
        GetIOElement(scope, element)->SetWillAllocateBuffer(*static_cast<const UInt32*>(data) != 0);
        return noErr;
    case kAudioUnitProperty_ElementCount:
    {
        if ((status = CheckFixedSize(dataSize, sizeof(UInt32))) != noErr)
            return status;
        // DoInitialize allocates buffers for the buses that exist at that time; a bus added
        // afterwards would have none.
        if (IsInitialized())
            return kAudioUnitErr_Initialized;
        if ((status = SetBusCount(scope, *static_cast<const UInt32*>(data))) != noErr)
            return status;
        // The count belongs to the scope as a whole, so the notice names element 0.
        PropertyChanged(id, scope, 0);
        return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
        if ((status = CheckFixedSize(dataSize, sizeof(UInt32))) != noErr)
            return status;
        return SetMaxFramesPerSliceProperty(*static_cast<const UInt32*>(data));
    case kAudioUnitProperty_AudioChannelLayout:
    {
        // Checked in two steps: the fixed head must be present before its count of channel
        // descriptions can be read, and then the data must hold that many descriptions. Extra
        // bytes at the end are accepted.
        if (dataSize < CAAudioChannelLayout::CalculateByteSize(0))
            return paramErr;
        const auto& layout = *static_cast<const AudioChannelLayout*>(data);
        if (dataSize < CAAudioChannelLayout::CalculateByteSize(layout.mNumberChannelDescriptions))
            return paramErr;
        if ((status = GetIOElement(scope, element)->SetAudioChannelLayout(layout)) != noErr)
            return status;
        PropertyChanged(id, scope, element);
        return noErr;
    }
    case kAudioUnitProperty_HostCallbacks:
    {
        // Hosts pass the record as they know it: at least the user data and one callback.
        if (dataSize < 2 * sizeof(void*))
            return paramErr;
        if (dataSize > sizeof(HostCallbackInfo))
            return kAudioUnitErr_InvalidPropertyValue;
        // Zeroed first, so callbacks beyond a short record are null. With 8-byte pointers, a
        // record of 16 bytes sets the user data and the first callback and leaves the others null.
        HostCallbackInfo info{};
        std::memcpy(&info, data, dataSize);
        mHostCallbackInfo = info;
        PropertyChanged(id, scope, element);
        return noErr;
    }
    case kAudioUnitProperty_CurrentPreset:
    case kAudioUnitProperty_PresentPreset:
    {
        if ((status = CheckFixedSize(dataSize, sizeof(AUPreset))) != noErr)
            return status;
        const AUPreset& preset = *static_cast<const AUPreset*>(data);
        // The sign chooses the kind. Numbers from 0 up are factory presets, which
        // NewFactoryPresetSet has to apply. Negative numbers are the user's own: only the number
        // and name are stored, and no parameter changes.
        if (preset.presetNumber >= 0)
        {
            if ((status = NewFactoryPresetSet(preset)) != noErr)
                return status;
        }
        else
        {
            if (!IsPresetName(preset.presetName))
                return kAudioUnitErr_InvalidPropertyValue;
            ReplaceCurrentPreset(preset);
        }
        // Reported under this id whichever of the two ids the host used, so a listener for the
        // other id is not called.
        PropertyChanged(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0);
        return noErr;
    }
    case kAudioUnitProperty_ElementName:
    {
        if ((status = CheckFixedSize(dataSize, sizeof(CFStringRef))) != noErr)
            return status;
        CFStringRef name = *static_cast<const CFStringRef*>(data);
        if (name && CFGetTypeID(name) != CFStringGetTypeID())
            return kAudioUnitErr_InvalidPropertyValue;
        GetElement(scope, element)->SetName(name);
        PropertyChanged(id, scope, element);
        return noErr;
    }
    case kAudioUnitProperty_NickName:
    {
        if ((status = CheckFixedSize(dataSize, sizeof(CFStringRef))) != noErr)
            return status;
        CFStringRef name = *static_cast<const CFStringRef*>(data);
        if (name && CFGetTypeID(name) != CFStringGetTypeID())
            return kAudioUnitErr_InvalidPropertyValue;
        // The new name is retained before the old one is released. If the host passes the string
        // already held, the other order could destroy it before it is kept.
        if (name)
            CFRetain(name);
        if (mNickName)
            CFRelease(mNickName);
        mNickName = name;
        PropertyChanged(id, scope, element);
        return noErr;
    }
    case kAudioUnitProperty_OfflineRender:
    {
        if ((status = CheckFixedSize(dataSize, sizeof(UInt32))) != noErr)
            return status;
        const bool offline = *static_cast<const UInt32*>(data) != 0;
        // Only a real change is applied and announced; setting the current mode again has no
        // effect.
        if (offline != IsOfflineRender())
        {
            SetOfflineRender(offline);
            PropertyChanged(id, scope, element);
        }
        return noErr;
    }
    default: return SetProperty(id, scope, element, data, dataSize);
    }
}

// A subclass that adds a property has to answer here as well as in GetProperty or SetProperty,
// because DispatchSetProperty goes no further when the info call fails.
OSStatus AUBase::GetPropertyInfo(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, UInt32&, Boolean&)
{
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::GetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void*)
{
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::SetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, const void*, UInt32)
{
    return kAudioUnitErr_InvalidProperty;
}

// The order of the tests matters. On an initialized unit with 512 frames, setting 512 again gives
// noErr and setting 1024 gives kAudioUnitErr_Initialized. The range, 1 to kMaxFramesLimit, is
// looked at only while the unit is not initialized.
OSStatus AUBase::SetMaxFramesPerSliceProperty(UInt32 frames)
{
    if (frames == mMaxFramesPerSlice)
        return noErr;
    if (IsInitialized())
        return kAudioUnitErr_Initialized;
    if (frames == 0 || frames > kMaxFramesLimit)
        return kAudioUnitErr_InvalidPropertyValue;
    SetMaxFramesPerSlice(frames);
    return noErr;
}

// Makes no checks of its own. DoInitialize sizes the buffers from this value and DoRender compares
// the slice with it, so it must not grow while the unit is initialized.
void AUBase::SetMaxFramesPerSlice(UInt32 frames)
{
    mMaxFramesPerSlice = frames;
    PropertyChanged(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0);
}

// Listeners

void AUBase::PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element)
{
    // Listener code may lock or allocate, which a render thread can't wait for, so here the change
    // is only noted. A listener has a single slot: when two notices come before the next delivery,
    // the later one replaces the earlier.
    if (InRenderThread())
    {
        // Scope 2 and element 1 give 0x8000000200000001. The property id is not packed, since the
        // listener's own id is the one that matched.
        const UInt64 notice = kPendingFlag | (static_cast<UInt64>(scope & 0xFF) << 32) | element;
        mPropertyListeners.ForEach([&](auto& node, uint32_t) {
            if (node.payload.id.load(std::memory_order_acquire) == id)
                node.payload.pending.store(notice, std::memory_order_release);
        });
        return;
    }
    AudioComponentInstance instance = GetComponentInstance();
    mPropertyListeners.ForEach([&](auto& node, uint32_t generation) {
        // The three values are copied before IsValid compares the node with the generation it was
        // visited at. Checking first would let the listener change between the check and the
        // reads, and a procedure could be called with another listener's user data.
        const AudioUnitPropertyID listenerID = node.payload.id.load(std::memory_order_acquire);
        const AudioUnitPropertyListenerProc proc = node.payload.proc.load(std::memory_order_acquire);
        void* userData = node.payload.userData.load(std::memory_order_acquire);
        if (listenerID == id && proc && decltype(mPropertyListeners)::IsValid(node, generation))
            proc(userData, instance, id, scope, element);
    });
}

// Adding the same listener twice is not refused; RemovePropertyListener takes out both.
OSStatus AUBase::AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData)
{
    if (!proc)
        return paramErr;
    mPropertyListeners.Add([&](SPropertyListener& listener) {
        // Without this, a notice left in a reused slot would be delivered to the new listener.
        listener.pending.store(0, std::memory_order_relaxed);
        listener.id.store(id, std::memory_order_relaxed);
        listener.proc.store(proc, std::memory_order_relaxed);
        listener.userData.store(userData, std::memory_order_relaxed);
    });
    // The timer starts with the first listener and runs until the destructor, even if the
    // listeners are removed. It is put on the main run loop whichever thread adds the listener,
    // and in the common modes, so deliveries go on while the user interface tracks the mouse.
    if (!mDeliveryTimer)
    {
        // The context has no retain or release functions, so the timer does not keep this object
        // alive. That is why the destructor has to invalidate it.
        CFRunLoopTimerContext context{0, this, nullptr, nullptr, nullptr};
        mDeliveryTimer = CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent() + kPropertyDeliveryInterval,
                                              kPropertyDeliveryInterval, 0, 0, DeliverPendingProperties, &context);
        CFRunLoopAddTimer(CFRunLoopGetMain(), mDeliveryTimer, kCFRunLoopCommonModes);
    }
    return noErr;
}

OSStatus AUBase::RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData,
                                        bool matchUserData)
{
    // Repeated until Remove finds nothing more, so duplicates go too. Without matchUserData, the
    // registrations of this procedure for the id go whatever their user data. Finding none is not
    // an error.
    while (mPropertyListeners.Remove([&](const SPropertyListener& listener) {
        return listener.id.load(std::memory_order_relaxed) == id &&
               listener.proc.load(std::memory_order_relaxed) == proc &&
               (!matchUserData || listener.userData.load(std::memory_order_relaxed) == userData);
    }))
    {
    }
    return noErr;
}

// The timer's callback, run on the main run loop. It passes on what PropertyChanged left while a
// thread was rendering.
void AUBase::DeliverPendingProperties(CFRunLoopTimerRef, void* info)
{
    auto* self = static_cast<AUBase*>(info);
    AudioComponentInstance instance = self->GetComponentInstance();
    self->mPropertyListeners.ForEach([&](auto& node, uint32_t generation) {
        // Takes the notice and empties the slot in one step. A notice stored just afterwards stays
        // there for the next tick; with a separate load and store it could be wiped out.
        const UInt64 notice = node.payload.pending.exchange(0, std::memory_order_acq_rel);
        if (!(notice & kPendingFlag))
            return;
        const AudioUnitPropertyID id = node.payload.id.load(std::memory_order_acquire);
        const AudioUnitPropertyListenerProc proc = node.payload.proc.load(std::memory_order_acquire);
        void* userData = node.payload.userData.load(std::memory_order_acquire);
        if (proc && decltype(self->mPropertyListeners)::IsValid(node, generation))
            proc(userData, instance, id, static_cast<AudioUnitScope>((notice >> 32) & 0xFF),
                 static_cast<AudioUnitElement>(notice & 0xFFFFFFFF));
    });
}

// Life cycle

OSStatus AUBase::DoInitialize()
{
    if (IsInitialized())
        return noErr;
    // Runs before the buffers are allocated, so when it fails the unit stays uninitialized with
    // nothing to undo here.
    OSStatus status = Initialize();
    if (status != noErr)
        return status;
    for (AUScope* scope : {&mInputs, &mOutputs})
        for (UInt32 i = 0; i < scope->GetNumberOfElements(); ++i)
            if (AUIOElement* io = scope->GetIOElement(i))
                io->AllocateBuffer(mMaxFramesPerSlice);
    // No real slice is expected at -1, so the first one is rendered even when it starts at sample
    // time 0.
    mLastRenderedSampleTime.store(-1.0, std::memory_order_relaxed);
    // Set last and with release order, so a thread that reads the flag with acquire order and sees
    // true also sees the allocated buffers.
    mInitialized.store(true, std::memory_order_release);
    return noErr;
}

void AUBase::DoCleanup()
{
    if (!IsInitialized())
        return;
    // The subclass cleans up first, while the buffers still exist and IsInitialized still returns
    // true.
    Cleanup();
    for (AUScope* scope : {&mInputs, &mOutputs})
        for (UInt32 i = 0; i < scope->GetNumberOfElements(); ++i)
            if (AUIOElement* io = scope->GetIOElement(i))
                io->DeallocateBuffer();
    mInitialized.store(false, std::memory_order_release);
}

OSStatus AUBase::DoReset(AudioUnitScope scope, AudioUnitElement element)
{
    // Forgets the last slice, so the next render call does its work even if it carries the same
    // sample time as before the reset.
    mLastRenderedSampleTime.store(-1.0, std::memory_order_relaxed);
    return Reset(scope, element);
}

OSStatus AUBase::Reset(AudioUnitScope, AudioUnitElement)
{
    return noErr;
}

// Stream formats

bool AUBase::IsValidFormat(const AudioStreamBasicDescription& format)
{
    if (format.mFormatID != kAudioFormatLinearPCM)
        return false;
    const AudioFormatFlags flags = format.mFormatFlags;
    // Samples have to be little-endian float; a format that also claims signed integers is
    // refused.
    if (!(flags & kAudioFormatFlagIsFloat) || (flags & (kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsBigEndian)))
        return false;
    if (format.mBitsPerChannel != 32 || format.mFramesPerPacket != 1)
        return false;
    if (format.mChannelsPerFrame < 1 || format.mChannelsPerFrame > 64)
        return false;
    // The finite test is needed for NaN, which compares false with both limits and would otherwise
    // pass.
    if (!std::isfinite(format.mSampleRate) || format.mSampleRate <= 0.0 || format.mSampleRate > 1.0e7)
        return false;
    const bool interleaved = !(flags & kAudioFormatFlagIsNonInterleaved);
    // With two channels a frame takes 8 bytes interleaved. Otherwise a buffer holds one channel
    // and a frame takes 4 bytes, whatever the channel count.
    const UInt32 bytesPerFrame = interleaved ? 4 * format.mChannelsPerFrame : 4;
    return format.mBytesPerFrame == bytesPerFrame && format.mBytesPerPacket == bytesPerFrame;
}

// Keeps the size fields in step with the channel count, as IsValidFormat demands. With 32 bits and
// two channels, the bytes per frame are 8 interleaved and 4 otherwise. The channel count itself is
// not checked.
void AUBase::ChangeNumberChannels(AudioStreamBasicDescription& format, UInt32 channels, bool interleaved)
{
    // A format with no sample size yet counts as having 4-byte samples.
    const UInt32 wordSize = format.mBitsPerChannel ? format.mBitsPerChannel / 8 : 4;
    if (interleaved)
        format.mFormatFlags &= ~static_cast<AudioFormatFlags>(kAudioFormatFlagIsNonInterleaved);
    else
        format.mFormatFlags |= kAudioFormatFlagIsNonInterleaved;
    format.mChannelsPerFrame = channels;
    format.mBytesPerFrame = interleaved ? wordSize * channels : wordSize;
    format.mBytesPerPacket = format.mBytesPerFrame;
    format.mFramesPerPacket = 1;
}

AudioStreamBasicDescription AUBase::CanonicalFormat(Float64 sampleRate, UInt32 channels)
{
    AudioStreamBasicDescription format{};
    format.mSampleRate = sampleRate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = kAudioFormatFlagsAudioUnitCanonical;
    format.mBitsPerChannel = 32;
    // Comes after the bits per channel are set, since the byte counts are worked out from them.
    ChangeNumberChannels(format, channels, false);
    return format;
}

bool AUBase::ValidFormat(AudioUnitScope, AudioUnitElement, const AudioStreamBasicDescription& format)
{
    return IsValidFormat(format);
}

// The unnamed argument is the format in use until now. The default does not need it and just
// passes the new one to the element.
OSStatus AUBase::ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                    const AudioStreamBasicDescription&, const AudioStreamBasicDescription& format)
{
    return GetIOElement(scope, element)->SetStreamFormat(format);
}

// Returns a reference, so code that needs the old format after a change has to copy it first, as
// DispatchSetProperty does.
const AudioStreamBasicDescription& AUBase::GetStreamFormat(AudioUnitScope scope, AudioUnitElement element)
{
    return GetIOElement(scope, element)->GetStreamFormat();
}

UInt32 AUBase::SupportedNumChannels(const AUChannelInfo**)
{
    return 0;
}

// State: the ClassInfo dictionary (its layout is described in AUBase.h).

CFDataRef AUBase::CopyParameterData() const
{
    // Global element 0 with one parameter, id 5 and value 1.0, becomes the five words 0, 0, 1, 5
    // and 0x3F800000, 20 bytes in all: scope, element and count, then the pairs of id and value.
    std::vector<UInt8> bytes;
    for (AudioUnitScope scope : kStateScopes)
    {
        const AUScope& s = GetScope(scope);
        for (UInt32 e = 0; e < s.GetNumberOfElements(); ++e)
        {
            const AUElement* element = s.GetElement(e);
            // The first call counts and the second fills a list of exactly that size, so the
            // element's parameters must not change between the two.
            const UInt32 n = element ? element->GetParameterList(nullptr) : 0;
            if (n == 0)
                continue;
            std::vector<AudioUnitParameterID> ids(n);
            element->GetParameterList(ids.data());
            AppendBigEndian(bytes, scope);
            AppendBigEndian(bytes, e);
            AppendBigEndian(bytes, n);
            for (AudioUnitParameterID id : ids)
            {
                AudioUnitParameterValue value = 0;
                element->GetParameter(id, value);
                AppendBigEndian(bytes, id);
                // Stores the bits of the float and not a rounded integer, so the value comes back
                // exactly.
                AppendBigEndian(bytes, std::bit_cast<UInt32>(value));
            }
        }
    }
    return CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()));
}

// On success the caller owns the dictionary and has to release it.
OSStatus AUBase::SaveState(CFPropertyListRef* outData)
{
    if (!outData)
        return paramErr;
    const AudioComponentDescription description = GetComponentDescription();
    CFMutableDictionaryRef dict =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    auto setNumber = [&](const char* key, SInt32 value) {
        CFNumberRef number = MakeNumber(value);
        CFDictionarySetValue(dict, __CFStringMakeConstantString(key), number);
        // The dictionary has retained the number, so the reference from MakeNumber is given up
        // here.
        CFRelease(number);
    };
    // RestoreState accepts version 0 and nothing else.
    setNumber(kAUPresetVersionKey, 0);
    setNumber(kAUPresetTypeKey, static_cast<SInt32>(description.componentType));
    setNumber(kAUPresetSubtypeKey, static_cast<SInt32>(description.componentSubType));
    setNumber(kAUPresetManufacturerKey, static_cast<SInt32>(description.componentManufacturer));
    CFDataRef data = CopyParameterData();
    CFDictionarySetValue(dict, CFSTR(kAUPresetDataKey), data);
    CFRelease(data);
    {
        // Held until the dictionary has retained the name. Without the lock, ReplaceCurrentPreset
        // could release the string between the read and the retain.
        std::lock_guard<std::mutex> guard(mCurrentPresetLock);
        CFDictionarySetValue(dict, CFSTR(kAUPresetNameKey),
                             mCurrentPreset.presetName ? mCurrentPreset.presetName : CFSTR("Untitled"));
    }
    *outData = dict;
    return noErr;
}

OSStatus AUBase::RestoreState(CFPropertyListRef plist)
{
    if (!plist || CFGetTypeID(plist) != CFDictionaryGetTypeID())
        return paramErr;
    auto dict = static_cast<CFDictionaryRef>(plist);
    const AudioComponentDescription description = GetComponentDescription();
    SInt32 version = -1, type = 0, subtype = 0, manufacturer = 0;
    // State is taken only from the same component: type, subtype and manufacturer must all match.
    // They were saved as signed numbers, so they are cast back to OSType for the comparison.
    if (!ReadNumber(dict, kAUPresetVersionKey, version) || version != 0 ||
        !ReadNumber(dict, kAUPresetTypeKey, type) || static_cast<OSType>(type) != description.componentType ||
        !ReadNumber(dict, kAUPresetSubtypeKey, subtype) || static_cast<OSType>(subtype) != description.componentSubType ||
        !ReadNumber(dict, kAUPresetManufacturerKey, manufacturer) ||
        static_cast<OSType>(manufacturer) != description.componentManufacturer)
        return kAudioUnitErr_InvalidPropertyValue;
    const void* dataValue = CFDictionaryGetValue(dict, CFSTR(kAUPresetDataKey));
    if (!dataValue || CFGetTypeID(dataValue) != CFDataGetTypeID())
        return kAudioUnitErr_InvalidPropertyValue;
    const void* nameValue = CFDictionaryGetValue(dict, CFSTR(kAUPresetNameKey));
    // The name may be absent, but one that is present and of the wrong kind or too long makes the
    // whole state invalid.
    if (nameValue && !IsPresetName(nameValue))
        return kAudioUnitErr_InvalidPropertyValue;

    // Every record is checked before any parameter changes.
    struct SValue
    {
        AudioUnitScope scope;
        AudioUnitElement element;
        AudioUnitParameterID id;
        AudioUnitParameterValue value;
    };
    // Values are collected here first, so a bad record late in the data leaves the unit as it was.
    std::vector<SValue> values;
    const UInt8* p = CFDataGetBytePtr(static_cast<CFDataRef>(dataValue));
    std::size_t left = static_cast<std::size_t>(CFDataGetLength(static_cast<CFDataRef>(dataValue)));
    // Empty data is valid and changes no parameter, as a unit without parameters saves it that
    // way.
    while (left > 0)
    {
        if (left < 12)
            return kAudioUnitErr_InvalidPropertyValue;
        const UInt32 scope = ReadBigEndian(p);
        const UInt32 elementIndex = ReadBigEndian(p + 4);
        const UInt32 count = ReadBigEndian(p + 8);
        p += 12;
        left -= 12;
        // Divides the bytes left instead of multiplying the count, because the product could
        // overflow: a count of 0x20000001 times 8 wraps to 8 in 32 bits and would pass.
        if (scope > kAudioUnitScope_Group || count > left / 8)
            return kAudioUnitErr_InvalidPropertyValue;
        AUElement* element = GetElement(scope, elementIndex);
        if (!element)
            return kAudioUnitErr_InvalidPropertyValue;
        // The pointer and the bytes left move together. The count was checked against the bytes
        // left, so the reads stay inside the data.
        for (UInt32 i = 0; i < count; ++i, p += 8, left -= 8)
        {
            const AudioUnitParameterID id = ReadBigEndian(p);
            const auto value = std::bit_cast<AudioUnitParameterValue>(ReadBigEndian(p + 4));
            // An id the element does not know, a NaN or an infinity refuses the whole state.
            if (!element->HasParameter(id) || !std::isfinite(value))
                return kAudioUnitErr_InvalidPropertyValue;
            values.push_back({scope, elementIndex, id, value});
        }
    }
    // As the host sets them: a subclass that keeps its own copy of a value hears of every one,
    // whatever it held before.
    for (const SValue& v : values)
        SetParameter(v.id, v.scope, v.element, v.value, 0);
    // The number -1 marks a preset of the user's own. Without a name in the state, the current
    // preset stays as it was.
    if (nameValue)
        ReplaceCurrentPreset({-1, static_cast<CFStringRef>(nameValue)});
    return noErr;
}

// Presets

OSStatus AUBase::GetPresets(CFArrayRef*) const
{
    return kAudioUnitErr_InvalidProperty;
}

// DispatchSetProperty does not store a factory preset itself, so an override has to call
// SetAFactoryPresetAsCurrent for the host to read it back.
OSStatus AUBase::NewFactoryPresetSet(const AUPreset&)
{
    return kAudioUnitErr_InvalidProperty;
}

// Negative numbers belong to user presets: they return false and leave the current preset alone.
bool AUBase::SetAFactoryPresetAsCurrent(const AUPreset& preset)
{
    if (preset.presetNumber < 0)
        return false;
    ReplaceCurrentPreset(preset);
    return true;
}

AUPreset AUBase::CopyCurrentPreset() const
{
    // The name is retained while the lock is held, so ReplaceCurrentPreset can't free it before
    // the copy has its own reference. The caller releases it.
    std::lock_guard<std::mutex> guard(mCurrentPresetLock);
    if (mCurrentPreset.presetName)
        CFRetain(mCurrentPreset.presetName);
    return mCurrentPreset;
}

void AUBase::ReplaceCurrentPreset(const AUPreset& preset)
{
    // Retained before the old name is released, so a preset that carries the name already held
    // does not lose it.
    if (preset.presetName)
        CFRetain(preset.presetName);
    CFStringRef previous = nullptr;
    {
        std::lock_guard<std::mutex> guard(mCurrentPresetLock);
        previous = mCurrentPreset.presetName;
        mCurrentPreset = preset;
    }
    // A reader copies and retains the name under the lock: the old one is no longer reachable.
    if (previous)
        CFRelease(previous);
}

// Rendering

bool AUBase::InRenderThread()
{
    // True inside DoRender of any unit on this thread, including the callbacks it runs.
    return t_renderDepth > 0;
}

// Lets one render serve a sample time: when the host pulls bus 0 and then bus 1 at the same time,
// the first call returns true and the second false. The saved time stamp is a plain member, so
// render calls of one unit must not overlap.
bool AUBase::NeedsToRender(const AudioTimeStamp& timeStamp)
{
    if (timeStamp.mSampleTime == mLastRenderedSampleTime.load(std::memory_order_relaxed))
        return false;
    mLastRenderedSampleTime.store(timeStamp.mSampleTime, std::memory_order_relaxed);
    mCurrentRenderTime = timeStamp;
    return true;
}

// The bus number is not used: the first bus pulled at a sample time triggers Render, and later
// calls with that time return noErr without rendering.
OSStatus AUBase::RenderBus(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp, UInt32,
                           UInt32 frames)
{
    if (NeedsToRender(timeStamp))
        return Render(ioActionFlags, timeStamp, frames);
    return noErr;
}

OSStatus AUBase::Render(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32)
{
    return unimpErr;
}

OSStatus AUBase::AddRenderNotification(AURenderCallback proc, void* refCon)
{
    if (!proc)
        return paramErr;
    mRenderNotifications.Add([&](SRenderNotification& n) {
        n.proc.store(proc, std::memory_order_relaxed);
        n.refCon.store(refCon, std::memory_order_relaxed);
    });
    return noErr;
}

// Removing a pair that was not added is not an error.
OSStatus AUBase::RemoveRenderNotification(AURenderCallback proc, void* refCon)
{
    mRenderNotifications.Remove([&](const SRenderNotification& n) {
        return n.proc.load(std::memory_order_relaxed) == proc && n.refCon.load(std::memory_order_relaxed) == refCon;
    });
    return noErr;
}

void AUBase::NotifyRender(AudioUnitRenderActionFlags flags, const AudioTimeStamp& timeStamp, UInt32 bus,
                          UInt32 frames, AudioBufferList& ioData)
{
    mRenderNotifications.ForEach([&](auto& node, uint32_t generation) {
        const AURenderCallback proc = node.payload.proc.load(std::memory_order_acquire);
        void* refCon = node.payload.refCon.load(std::memory_order_acquire);
        if (proc && decltype(mRenderNotifications)::IsValid(node, generation))
        {
            // The callbacks get their own copy of the flags, so what one of them changes reaches
            // neither the next one nor the renderer.
            AudioUnitRenderActionFlags f = flags;
            proc(refCon, &f, &timeStamp, bus, frames, &ioData);
        }
    });
}

OSStatus AUBase::CheckBufferList(const AUIOElement& element, const AudioBufferList& list, UInt32 frames) const
{
    const UInt32 buffers = element.NumberBuffers();
    if (list.mNumberBuffers != buffers)
        return paramErr;
    // A stereo slice of 512 frames needs one buffer of 4096 bytes when interleaved and two of 2048
    // bytes when not.
    const UInt32 channelsPerBuffer = element.IsInterleaved() ? element.NumberChannels() : 1;
    const UInt32 bytes = frames * channelsPerBuffer * static_cast<UInt32>(sizeof(float));
    // Either every buffer has data or none has (the kit's buffers are used then).
    const bool withData = buffers > 0 && list.mBuffers[0].mData != nullptr;
    // The first buffer decides whether data is expected; a list that mixes buffers with and
    // without data is refused. Sizes are compared only where there is data.
    for (UInt32 i = 0; i < buffers; ++i)
    {
        const AudioBuffer& b = list.mBuffers[i];
        if (b.mNumberChannels != channelsPerBuffer || (b.mData != nullptr) != withData ||
            (b.mData && b.mDataByteSize < bytes))
            return paramErr;
    }
    return noErr;
}

OSStatus AUBase::DoRender(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp, UInt32 bus,
                          UInt32 frames, AudioBufferList& ioData)
{
    // Comes first, so the notifications, the render and the early returns are covered; the
    // destructor takes the mark away on each way out.
    SRenderScope renderScope;
    OSStatus status = noErr;
    try
    {
        // The checks return directly: no notification is sent and the stored render error stays as
        // it was.
        if (!IsInitialized())
            return kAudioUnitErr_Uninitialized;
        if (frames > mMaxFramesPerSlice)
            return kAudioUnitErr_TooManyFramesToProcess;
        // Looks the bus up without GetOutput, so a bus that does not exist gives a plain status
        // instead of an exception on the render thread.
        auto* output = dynamic_cast<AUOutputElement*>(mOutputs.GetElement(bus));
        if (!output)
            return kAudioUnitErr_InvalidElement;
        // Must pass before the notifications see the list and before its buffers are handed to the
        // output element.
        if ((status = CheckBufferList(*output, ioData, frames)) != noErr)
            return status;

        NotifyRender(ioActionFlags | kAudioUnitRenderAction_PreRender, timeStamp, bus, frames, ioData);

        // The host's buffers are rendered into directly; a list without data takes the
        // element's own buffers.
        const bool hostBuffers = ioData.mBuffers[0].mData != nullptr;
        if (hostBuffers)
        {
            output->SetBufferList(ioData);
        }
        else
        {
            output->PrepareBuffer(frames);
        }
        status = RenderBus(ioActionFlags, timeStamp, bus, frames);
        if (status == noErr)
        {
            // Fetched after the render, because the unit may have pointed its output at other
            // memory than it was given before.
            const AudioBufferList& rendered = output->GetBufferList();
            for (UInt32 i = 0; i < ioData.mNumberBuffers && i < rendered.mNumberBuffers; ++i)
            {
                AudioBuffer& target = ioData.mBuffers[i];
                const AudioBuffer& source = rendered.mBuffers[i];
                if (!target.mData)
                {
                    // The host gave no memory, so it gets the pointer, size and channel count of
                    // the unit's buffer without a copy of the samples.
                    target = source;
                }
                else if (target.mData != source.mData && source.mData)
                {
                    // Needed when the unit rendered somewhere other than the host's buffer; equal
                    // pointers need no copy. memmove allows for buffers that overlap, and the
                    // smaller of the two sizes limits the copy.
                    std::memmove(target.mData, source.mData, std::min(target.mDataByteSize, source.mDataByteSize));
                }
            }
        }
        // The element's list may point into the host's buffers, which are lent for this call only,
        // so it must not be used afterwards.
        output->InvalidateBufferList();
        // The pre-render bit is cleared in case it came in with the host's flags, so a callback
        // does not see both phases at once.
        AudioUnitRenderActionFlags post = (ioActionFlags & ~static_cast<AudioUnitRenderActionFlags>(
                                                              kAudioUnitRenderAction_PreRender)) |
                                          kAudioUnitRenderAction_PostRender;
        if (status != noErr)
            post |= kAudioUnitRenderAction_PostRenderError;
        // Sent for a failed status as well, with the error bit set, so that callbacks which pair
        // the two phases get the second one.
        NotifyRender(post, timeStamp, bus, frames, ioData);
    }
    catch (...)
    {
        // An exception must not leave through the host's render call, so it is turned into a
        // status here.
        status = CurrentExceptionStatus();
    }
    // A good render does not clear an earlier error; it stays until the host reads
    // kAudioUnitProperty_LastRenderError.
    if (status != noErr)
        mLastRenderError.store(status, std::memory_order_relaxed);
    return status;
}

/*
 * Carries calls from the two C-style plug-in entry routes to the virtual methods of an AUBase.
 * Each selector has one body taking an AUBase pointer and typed arguments, and the Method template
 * wraps it for either route. The lookups return a function pointer for a selector, which the host
 * then calls with the record as self; AUComponentEntryDispatch instead runs the body at once from
 * packed parameters. Both wrappers run the body inside Guarded, so a C++ exception comes back as a
 * status. The bodies do the null checks on pointers that the unit takes by reference.
 */
#include "AUPlugInDispatch.h"

#include <cstring>
#include <utility>

namespace {

// The record's instance storage is read as a ComponentBase and then cast down to AUBase. The cast
// is static and checks nothing at run time, so a record used with these methods must hold an
// AUBase.
AUBase* FromSelf(void* self)
{
    auto* instance = static_cast<AudioComponentPlugInInstance*>(self);
    return static_cast<AUBase*>(reinterpret_cast<ComponentBase*>(instance->mInstanceStorage));
}

// The callers use a C calling interface and cannot handle a C++ exception, so each one stops here.
// CurrentExceptionStatus belongs inside the handler, while the exception is still current.
template <typename F>
OSStatus Guarded(F f)
{
    try
    {
        return f();
    }
    catch (...)
    {
        return ComponentBase::CurrentExceptionStatus();
    }
}

// Method bodies, shared by the plug-in interface and the Component Manager dispatch.

OSStatus Initialize(AUBase* au)
{
    return au->DoInitialize();
}

OSStatus Uninitialize(AUBase* au)
{
    au->DoCleanup();
    return noErr;
}

OSStatus GetPropertyInfo(AUBase* au, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         UInt32* outDataSize, Boolean* outWritable)
{
    // Locals take the answer because either output pointer may be null, and because the caller's
    // values must stay untouched on failure.
    UInt32 size = 0;
    Boolean writable = false;
    const OSStatus status = au->DispatchGetPropertyInfo(id, scope, element, size, writable);
    if (status != noErr)
        return status;
    if (outDataSize)
        *outDataSize = size;
    if (outWritable)
        *outWritable = writable;
    return noErr;
}

OSStatus GetProperty(AUBase* au, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                     void* outData, UInt32* ioDataSize)
{
    if (!outData || !ioDataSize)
        return paramErr;
    UInt32 size = 0;
    Boolean writable = false;
    // The size is asked for first, since DispatchGetProperty gets no buffer length and could not
    // protect a short buffer itself.
    OSStatus status = au->DispatchGetPropertyInfo(id, scope, element, size, writable);
    if (status != noErr)
        return status;
    // A larger buffer is fine: for a 4-byte property, 8 is accepted and *ioDataSize comes back as
    // 4, while 2 gives paramErr. On any error *ioDataSize keeps the caller's value.
    if (*ioDataSize < size)
        return paramErr;
    if ((status = au->DispatchGetProperty(id, scope, element, outData)) != noErr)
        return status;
    *ioDataSize = size;
    return noErr;
}

OSStatus SetProperty(AUBase* au, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                     const void* inData, UInt32 inDataSize)
{
    if (!inData)
        return paramErr;
    return au->DispatchSetProperty(id, scope, element, inData, inDataSize);
}

OSStatus GetParameter(AUBase* au, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                      AudioUnitParameterValue* outValue)
{
    if (!outValue)
        return paramErr;
    return au->GetParameter(id, scope, element, *outValue);
}

OSStatus SetParameter(AUBase* au, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                      AudioUnitParameterValue value, UInt32 offset)
{
    return au->SetParameter(id, scope, element, value, offset);
}

OSStatus Reset(AUBase* au, AudioUnitScope scope, AudioUnitElement element)
{
    return au->DoReset(scope, element);
}

OSStatus AddPropertyListener(AUBase* au, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData)
{
    return au->AddPropertyListener(id, proc, userData);
}

// Passes null and false where RemovePropertyListenerWithUserData passes its userData and true;
// that flag is what tells the two removals apart.
OSStatus RemovePropertyListener(AUBase* au, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc)
{
    return au->RemovePropertyListener(id, proc, nullptr, false);
}

OSStatus RemovePropertyListenerWithUserData(AUBase* au, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                            void* userData)
{
    return au->RemovePropertyListener(id, proc, userData, true);
}

OSStatus Render(AUBase* au, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* timeStamp, UInt32 bus,
                UInt32 frames, AudioBufferList* ioData)
{
    if (!timeStamp || !ioData)
        return paramErr;
    // The flags pointer is optional, so the unit works on a copy. The copy is written back even
    // when the render returns an error, so the caller sees flags set along the way; an exception
    // skips the write.
    AudioUnitRenderActionFlags flags = ioActionFlags ? *ioActionFlags : 0;
    const OSStatus status = au->DoRender(flags, *timeStamp, bus, frames, *ioData);
    if (ioActionFlags)
        *ioActionFlags = flags;
    return status;
}

OSStatus AddRenderNotify(AUBase* au, AURenderCallback proc, void* userData)
{
    return au->AddRenderNotification(proc, userData);
}

OSStatus RemoveRenderNotify(AUBase* au, AURenderCallback proc, void* userData)
{
    return au->RemoveRenderNotification(proc, userData);
}

OSStatus ScheduleParameters(AUBase* au, const AudioUnitParameterEvent* events, UInt32 numEvents)
{
    return au->ScheduleParameter(events, numEvents);
}

OSStatus MIDIEvent(AUBase* au, UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset)
{
    return au->MIDIEvent(status, data1, data2, offset);
}

OSStatus SysEx(AUBase* au, const UInt8* data, UInt32 length)
{
    return au->SysEx(data, length);
}

// Preparing and releasing an instrument succeed without doing anything, whereas StartNote and
// StopNote report unimpErr: notes arrive through MIDIEvent.
OSStatus PrepareInstrument(AUBase*, MusicDeviceInstrumentID)
{
    return noErr;
}

OSStatus ReleaseInstrument(AUBase*, MusicDeviceInstrumentID)
{
    return noErr;
}

OSStatus StartNote(AUBase*, MusicDeviceInstrumentID, MusicDeviceGroupID, NoteInstanceID*, UInt32,
                   const MusicDeviceNoteParams*)
{
    return unimpErr;
}

OSStatus StopNote(AUBase*, MusicDeviceGroupID, NoteInstanceID, UInt32)
{
    return unimpErr;
}

// One body seen both ways: as a plug-in interface method (self is the record) and as a
// Component Manager call (arguments unpacked one word each, in order).
template <auto F>
struct Method;

// The specialization deduces the argument types A from the body's own signature, leaving out the
// leading AUBase pointer. Changing a body's parameters therefore changes both the interface method
// and the unpacking.
template <typename... A, OSStatus (*F)(AUBase*, A...)>
struct Method<F>
{
    // The host calls this through an untyped pointer, so self and A must match the interface's
    // signature for the selector; the compiler cannot check it.
    static OSStatus AP(void* self, A... args)
    {
        return Guarded([&] { return F(FromSelf(self), args...); });
    }

    static OSStatus CM(AUBase* au, ComponentParameters* params)
    {
        // Counts one long per argument, without the AUBase. Render has five, so with 8-byte longs
        // it needs 40 bytes; Initialize has none and passes with any size. This check must precede
        // Unpack, which reads the words unconditionally.
        if (params->paramSize < sizeof...(A) * sizeof(long))
            return paramErr;
        return Unpack(au, params, std::index_sequence_for<A...>{});
    }

private:
    template <typename T>
    static T Word(const ComponentParameters* params, std::size_t i)
    {
        T value{};
        // Copies the bytes rather than converting the number, so a float parameter keeps its bit
        // pattern. A type smaller than a long is taken from the first bytes of its word, and none
        // may be larger than a long.
        std::memcpy(&value, &params->params[i], sizeof(T));
        return value;
    }

    // Pairs each type with its position: for SetParameter the id comes from params[0], scope from
    // 1, element from 2, value from 3 and offset from 4.
    template <std::size_t... I>
    static OSStatus Unpack(AUBase* au, ComponentParameters* params, std::index_sequence<I...>)
    {
        return Guarded([&] { return F(au, Word<A>(params, I)...); });
    }
};

// The cast drops the signature to fit all methods into one return type. The caller must cast back
// to the type belonging to the selector before calling.
#define AP_METHOD(f) reinterpret_cast<AudioComponentMethod>(&Method<&f>::AP)

AudioComponentMethod BaseLookup(SInt16 selector)
{
    switch (selector)
    {
    case kAudioUnitInitializeSelect: return AP_METHOD(Initialize);
    case kAudioUnitUninitializeSelect: return AP_METHOD(Uninitialize);
    case kAudioUnitGetPropertyInfoSelect: return AP_METHOD(GetPropertyInfo);
    case kAudioUnitGetPropertySelect: return AP_METHOD(GetProperty);
    case kAudioUnitSetPropertySelect: return AP_METHOD(SetProperty);
    case kAudioUnitGetParameterSelect: return AP_METHOD(GetParameter);
    case kAudioUnitSetParameterSelect: return AP_METHOD(SetParameter);
    case kAudioUnitResetSelect: return AP_METHOD(Reset);
    case kAudioUnitAddPropertyListenerSelect: return AP_METHOD(AddPropertyListener);
    case kAudioUnitRemovePropertyListenerSelect: return AP_METHOD(RemovePropertyListener);
    case kAudioUnitRenderSelect: return AP_METHOD(Render);
    case kAudioUnitAddRenderNotifySelect: return AP_METHOD(AddRenderNotify);
    case kAudioUnitRemoveRenderNotifySelect: return AP_METHOD(RemoveRenderNotify);
    case kAudioUnitScheduleParametersSelect: return AP_METHOD(ScheduleParameters);
    case kAudioUnitRemovePropertyListenerWithUserDataSelect: return AP_METHOD(RemovePropertyListenerWithUserData);
    // Null tells the caller that the selector is not supported.
    default: return nullptr;
    }
}

// The lookups form a chain: the music lookup tries its own selectors, then these, then the base
// ones. A new selector belongs at the narrowest level that supports it.
AudioComponentMethod MIDILookup(SInt16 selector)
{
    switch (selector)
    {
    case kMusicDeviceMIDIEventSelect: return AP_METHOD(MIDIEvent);
    case kMusicDeviceSysExSelect: return AP_METHOD(SysEx);
    default: return BaseLookup(selector);
    }
}

} // namespace

AudioComponentMethod AUBaseLookup::Lookup(SInt16 selector)
{
    return BaseLookup(selector);
}

AudioComponentMethod AUMIDILookup::Lookup(SInt16 selector)
{
    return MIDILookup(selector);
}

AudioComponentMethod AUMusicLookup::Lookup(SInt16 selector)
{
    switch (selector)
    {
    case kMusicDevicePrepareInstrumentSelect: return AP_METHOD(PrepareInstrument);
    case kMusicDeviceReleaseInstrumentSelect: return AP_METHOD(ReleaseInstrument);
    case kMusicDeviceStartNoteSelect: return AP_METHOD(StartNote);
    case kMusicDeviceStopNoteSelect: return AP_METHOD(StopNote);
    default: return MIDILookup(selector);
    }
}

// Open, close, version and can-do are taken by ComponentEntryPoint before this is reached. MIDI
// selectors are forwarded for any AUBase, while the instrument and note selectors end in unimpErr
// here, although AUMusicLookup offers them.
OSStatus AUComponentEntryDispatch(ComponentParameters* params, AUBase* au)
{
    if (!params || !au)
        return paramErr;
    switch (params->what)
    {
    case kAudioUnitInitializeSelect: return Method<&Initialize>::CM(au, params);
    case kAudioUnitUninitializeSelect: return Method<&Uninitialize>::CM(au, params);
    case kAudioUnitGetPropertyInfoSelect: return Method<&GetPropertyInfo>::CM(au, params);
    case kAudioUnitGetPropertySelect: return Method<&GetProperty>::CM(au, params);
    case kAudioUnitSetPropertySelect: return Method<&SetProperty>::CM(au, params);
    case kAudioUnitGetParameterSelect: return Method<&GetParameter>::CM(au, params);
    case kAudioUnitSetParameterSelect: return Method<&SetParameter>::CM(au, params);
    case kAudioUnitResetSelect: return Method<&Reset>::CM(au, params);
    case kAudioUnitAddPropertyListenerSelect: return Method<&AddPropertyListener>::CM(au, params);
    case kAudioUnitRemovePropertyListenerSelect: return Method<&RemovePropertyListener>::CM(au, params);
    case kAudioUnitRenderSelect: return Method<&Render>::CM(au, params);
    case kAudioUnitAddRenderNotifySelect: return Method<&AddRenderNotify>::CM(au, params);
    case kAudioUnitRemoveRenderNotifySelect: return Method<&RemoveRenderNotify>::CM(au, params);
    case kAudioUnitScheduleParametersSelect: return Method<&ScheduleParameters>::CM(au, params);
    case kAudioUnitRemovePropertyListenerWithUserDataSelect:
        return Method<&RemovePropertyListenerWithUserData>::CM(au, params);
    case kMusicDeviceMIDIEventSelect: return Method<&MIDIEvent>::CM(au, params);
    case kMusicDeviceSysExSelect: return Method<&SysEx>::CM(au, params);
    default: return unimpErr;
    }
}

/*
 * Defines the C interface between a host and an audio unit: the types, codes and selectors both
 * sides share, and the functions a host calls on an instance. A call names its target by property
 * or parameter ID, scope and element; the selector for that call lets Lookup find the method,
 * whose pointer has the matching Proc signature and takes the interface record in place of the
 * handle. Results come back as OSStatus, with data going through the caller's pointers. A host
 * normally sets properties and stream formats, initialises, renders repeatedly, then
 * uninitialises.
 */
#pragma once

// Audio unit instances: scopes, elements, properties, parameters, rendering, the selectors
// the instance calls are dispatched by and the error codes.

#include <AudioUnit/AudioComponent.h>
#include <CoreAudio/CoreAudioTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

// An alias, not a type of its own: a component instance and an audio unit handle can be passed for
// each other without a cast.
typedef AudioComponentInstance AudioUnit;

typedef UInt32 AudioUnitPropertyID;
typedef UInt32 AudioUnitScope;
// The event listeners take 0xFFFFFFFF as a wildcard for the element and for the parameter ID, so
// that number cannot single out one element or parameter there.
typedef UInt32 AudioUnitElement;
typedef UInt32 AudioUnitParameterID;
// Whole numbers are exact only up to 16777216 (2 to the 24th) in this 32-bit float; 16777217 is
// rounded to 16777216. A larger integer or an ID does not survive as a parameter value.
typedef Float32 AudioUnitParameterValue;
typedef UInt32 AudioUnitRenderActionFlags;

// Each code is four ASCII characters packed with the first in the highest byte: 'aufx' is 61, 75,
// 66, 78 in hex, hence 0x61756678.
enum
{
    kAudioUnitType_Output = 0x61756F75,         // 'auou'
    kAudioUnitType_MusicDevice = 0x61756D75,    // 'aumu'
    kAudioUnitType_MusicEffect = 0x61756D66,    // 'aumf'
    kAudioUnitType_FormatConverter = 0x61756663, // 'aufc'
    kAudioUnitType_Effect = 0x61756678,         // 'aufx'
    kAudioUnitType_Mixer = 0x61756D78,          // 'aumx'
    kAudioUnitType_Panner = 0x6175706E,         // 'aupn'
    kAudioUnitType_Generator = 0x6175676E,      // 'augn'
    kAudioUnitType_OfflineEffect = 0x61756F6C,  // 'auol'
    kAudioUnitType_MIDIProcessor = 0x61756D69,  // 'aumi'
};

// AUBase holds elements for the global, input, output and group scopes. It also packs a waiting
// property notice's scope into eight bits, so a scope value above 255 would not fit there.
enum
{
    kAudioUnitScope_Global = 0,
    kAudioUnitScope_Input = 1,
    kAudioUnitScope_Output = 2,
    kAudioUnitScope_Group = 3,
    kAudioUnitScope_Part = 4,
    kAudioUnitScope_Note = 5,
};

// These are bits to be combined with OR and tested with AND, never compared as whole values: a
// failed render's closing notification can carry PostRender and PostRenderError together, 8 + 256
// = 264.
enum
{
    kAudioUnitRenderAction_PreRender = 1u << 2,
    kAudioUnitRenderAction_PostRender = 1u << 3,
    kAudioUnitRenderAction_OutputIsSilence = 1u << 4,
    kAudioOfflineUnitRenderAction_Preflight = 1u << 5,
    kAudioOfflineUnitRenderAction_Render = 1u << 6,
    kAudioOfflineUnitRenderAction_Complete = 1u << 7,
    kAudioUnitRenderAction_PostRenderError = 1u << 8,
    kAudioUnitRenderAction_DoNotCheckRenderArgs = 1u << 9,
};

enum
{
    kAudioUnitErr_InvalidProperty = -10879,
    kAudioUnitErr_InvalidParameter = -10878,
    kAudioUnitErr_InvalidElement = -10877,
    kAudioUnitErr_NoConnection = -10876,
    kAudioUnitErr_FailedInitialization = -10875,
    kAudioUnitErr_TooManyFramesToProcess = -10874,
    kAudioUnitErr_InvalidFile = -10871,
    kAudioUnitErr_UnknownFileType = -10870,
    kAudioUnitErr_FileNotSpecified = -10869,
    kAudioUnitErr_FormatNotSupported = -10868,
    kAudioUnitErr_Uninitialized = -10867,
    kAudioUnitErr_InvalidScope = -10866,
    kAudioUnitErr_PropertyNotWritable = -10865,
    kAudioUnitErr_CannotDoInCurrentContext = -10863,
    kAudioUnitErr_InvalidPropertyValue = -10851,
    kAudioUnitErr_PropertyNotInUse = -10850,
    kAudioUnitErr_Initialized = -10849,
};

// Selectors of the instance calls, as the plug-in interface's Lookup knows them.
enum
{
    // The numbers are a binary contract with components built separately, so an existing one must
    // not be renumbered. They are not contiguous (0x0008, 0x000C and 0x000D are not defined here),
    // so they do not suit a table indexed without checks.
    kAudioUnitRange = 0x0000,
    kAudioUnitInitializeSelect = 0x0001,
    kAudioUnitUninitializeSelect = 0x0002,
    kAudioUnitGetPropertyInfoSelect = 0x0003,
    kAudioUnitGetPropertySelect = 0x0004,
    kAudioUnitSetPropertySelect = 0x0005,
    kAudioUnitGetParameterSelect = 0x0006,
    kAudioUnitSetParameterSelect = 0x0007,
    kAudioUnitResetSelect = 0x0009,
    kAudioUnitAddPropertyListenerSelect = 0x000A,
    kAudioUnitRemovePropertyListenerSelect = 0x000B,
    kAudioUnitRenderSelect = 0x000E,
    kAudioUnitAddRenderNotifySelect = 0x000F,
    kAudioUnitRemoveRenderNotifySelect = 0x0010,
    kAudioUnitScheduleParametersSelect = 0x0011,
    kAudioUnitRemovePropertyListenerWithUserDataSelect = 0x0012,
    kAudioUnitProcessSelect = 0x0013,
};

// The notice carries no value, so the listener reads the property itself. AUBase delivers a change
// made during a render later, on the main run loop, by which time the value may have moved on.
typedef void (*AudioUnitPropertyListenerProc)(void* inRefCon, AudioUnit inUnit, AudioUnitPropertyID inID,
                                              AudioUnitScope inScope, AudioUnitElement inElement);

// As a render notification this one signature serves both before and after the render; the
// callback tells the two apart by the PreRender and PostRender bits in ioActionFlags. It runs as
// part of rendering, so it should neither block nor allocate.
typedef OSStatus (*AURenderCallback)(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                     const AudioTimeStamp* inTimeStamp, UInt32 inBusNumber, UInt32 inNumberFrames,
                                     AudioBufferList* ioData);

// Parameter events scheduled for a render; only the immediate kind is honoured.
typedef UInt32 AUParameterEventType;
enum
{
    kParameterEvent_Immediate = 1,
    kParameterEvent_Ramped = 2,
};

typedef struct AudioUnitParameterEvent
{
    AudioUnitScope scope;
    AudioUnitElement element;
    AudioUnitParameterID parameter;
    AUParameterEventType eventType;
    // eventType decides which member is valid, and both share the same bytes. Reading a ramp as
    // immediate would take durationInFrames for the value: 480 frames would come out as a float of
    // about 6.7e-43.
    union
    {
        struct
        {
            // Signed, unlike the immediate bufferOffset, so a ramp that began in an earlier slice
            // can have a negative start.
            SInt32 startBufferOffset;
            UInt32 durationInFrames;
            AudioUnitParameterValue startValue;
            AudioUnitParameterValue endValue;
        } ramp;
        struct
        {
            UInt32 bufferOffset;
            AudioUnitParameterValue value;
        } immediate;
    } eventValues;
} AudioUnitParameterEvent;

// The signatures of the methods the plug-in interface's Lookup hands out; self is the
// interface record.
typedef OSStatus (*AudioUnitInitializeProc)(void* self);
// Lookup's result is a generic function pointer that is cast to one of these types, so the
// compiler cannot check it. The selector, the typedef and the component's method have to change
// together.
typedef OSStatus (*AudioUnitUninitializeProc)(void* self);
typedef OSStatus (*AudioUnitGetPropertyInfoProc)(void* self, AudioUnitPropertyID prop, AudioUnitScope scope,
                                                 AudioUnitElement elem, UInt32* outDataSize, Boolean* outWritable);
typedef OSStatus (*AudioUnitGetPropertyProc)(void* self, AudioUnitPropertyID inID, AudioUnitScope inScope,
                                             AudioUnitElement inElement, void* outData, UInt32* ioDataSize);
typedef OSStatus (*AudioUnitSetPropertyProc)(void* self, AudioUnitPropertyID inID, AudioUnitScope inScope,
                                             AudioUnitElement inElement, const void* inData, UInt32 inDataSize);
typedef OSStatus (*AudioUnitGetParameterProc)(void* self, AudioUnitParameterID inID, AudioUnitScope inScope,
                                              AudioUnitElement inElement, AudioUnitParameterValue* outValue);
typedef OSStatus (*AudioUnitSetParameterProc)(void* self, AudioUnitParameterID inID, AudioUnitScope inScope,
                                              AudioUnitElement inElement, AudioUnitParameterValue inValue,
                                              UInt32 inBufferOffsetInFrames);
typedef OSStatus (*AudioUnitResetProc)(void* self, AudioUnitScope inScope, AudioUnitElement inElement);
typedef OSStatus (*AudioUnitAddPropertyListenerProc)(void* self, AudioUnitPropertyID prop,
                                                     AudioUnitPropertyListenerProc proc, void* userData);
typedef OSStatus (*AudioUnitRemovePropertyListenerProc)(void* self, AudioUnitPropertyID prop,
                                                        AudioUnitPropertyListenerProc proc);
// Differs from the plain removal by also matching userData, which keeps apart two registrations of
// one proc for different objects. AUBase::RemovePropertyListener expresses the difference with
// matchUserData.
typedef OSStatus (*AudioUnitRemovePropertyListenerWithUserDataProc)(void* self, AudioUnitPropertyID prop,
                                                                    AudioUnitPropertyListenerProc proc,
                                                                    void* userData);
typedef OSStatus (*AudioUnitRenderProc)(void* self, AudioUnitRenderActionFlags* ioActionFlags,
                                        const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber,
                                        UInt32 inNumberFrames, AudioBufferList* ioData);
typedef OSStatus (*AudioUnitAddRenderNotifyProc)(void* self, AURenderCallback proc, void* userData);
typedef OSStatus (*AudioUnitRemoveRenderNotifyProc)(void* self, AURenderCallback proc, void* userData);
typedef OSStatus (*AudioUnitScheduleParametersProc)(void* self, const AudioUnitParameterEvent* events,
                                                    UInt32 numEvents);

// The instance calls. A handle that is NULL or disposed gives paramErr; a call the
// component does not implement gives unimpErr.
OSStatus AudioUnitInitialize(AudioUnit inUnit);
// By default AUBase lets a stream format be written only while the unit is not initialised, so
// changing a format means uninitialising, setting it and initialising again.
OSStatus AudioUnitUninitialize(AudioUnit inUnit);
OSStatus AudioUnitGetPropertyInfo(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                                  AudioUnitElement inElement, UInt32* outDataSize, Boolean* outWritable);
// ioDataSize holds the buffer's capacity on entry and the bytes written on return.
// AUBase::DispatchGetProperty receives no size, so the capacity has to be checked against the
// property's size before it is reached.
OSStatus AudioUnitGetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, void* outData, UInt32* ioDataSize);
OSStatus AudioUnitSetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, const void* inData, UInt32 inDataSize);
// Registration is by property ID alone; a listener interested in one scope or element must compare
// the inScope and inElement it is given.
OSStatus AudioUnitAddPropertyListener(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitPropertyListenerProc inProc,
                                      void* inProcUserData);
OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit inUnit, AudioUnitPropertyID inID,
                                                     AudioUnitPropertyListenerProc inProc, void* inProcUserData);
OSStatus AudioUnitAddRenderNotify(AudioUnit inUnit, AURenderCallback inProc, void* inProcUserData);
// Takes the same proc and user data pair that was added, since one proc may be registered with
// several contexts.
OSStatus AudioUnitRemoveRenderNotify(AudioUnit inUnit, AURenderCallback inProc, void* inProcUserData);
OSStatus AudioUnitGetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, AudioUnitParameterValue* outValue);
// Runs the instance's SetParameter on the calling thread, then tells the event listeners.
OSStatus AudioUnitSetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, AudioUnitParameterValue inValue,
                               UInt32 inBufferOffsetInFrames);
OSStatus AudioUnitScheduleParameters(AudioUnit inUnit, const AudioUnitParameterEvent* inParameterEvent,
                                     UInt32 inNumParamEvents);
// Each output bus is rendered by its own call. By default AUBase runs Render once per sample time:
// bus 0 at 512 renders, and bus 1 at 512 finds the time unchanged and does not render again. The
// last time starts at -1, so a first render at 0 still runs.
OSStatus AudioUnitRender(AudioUnit inUnit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* inTimeStamp,
                         UInt32 inOutputBusNumber, UInt32 inNumberFrames, AudioBufferList* ioData);
// In AUBase a reset also writes the last rendered sample time from the host's thread while a
// render may be using it, which is why that field is atomic.
OSStatus AudioUnitReset(AudioUnit inUnit, AudioUnitScope inScope, AudioUnitElement inElement);

#ifdef __cplusplus
}
#endif

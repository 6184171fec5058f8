/*
 * Defines the numbers and plain C structs that a host and an audio unit exchange through property
 * calls. A property id tells both sides how to read the data buffer passed with it, for example as
 * an AUPreset or a HostCallbackInfo. Parameter descriptions carry a unit and a set of flags, and
 * these decide which of their other fields count. The callback structs pair a function with a
 * pointer that is handed back to it on each call. Host and unit may be built separately, so
 * values, field order and field sizes form a binary contract.
 */
#pragma once

// Audio unit property ids, parameter units and flags, and the structures of the properties.

#include <AudioUnit/AUComponent.h>
#include <CoreFoundation/CFURL.h>

#ifdef __cplusplus
extern "C" {
#endif

// Each id is written out because the number itself crosses the plug-in boundary. The gaps are part
// of the numbering: closing one up would make a separately built unit answer a different property.
enum
{
    kAudioUnitProperty_ClassInfo = 0,
    kAudioUnitProperty_MakeConnection = 1,
    kAudioUnitProperty_SampleRate = 2,
    kAudioUnitProperty_ParameterList = 3,
    kAudioUnitProperty_ParameterInfo = 4,
    kAudioUnitProperty_StreamFormat = 8,
    kAudioUnitProperty_ElementCount = 11,
    kAudioUnitProperty_Latency = 12,
    kAudioUnitProperty_SupportedNumChannels = 13,
    kAudioUnitProperty_MaximumFramesPerSlice = 14,
    kAudioUnitProperty_ParameterValueStrings = 16,
    kAudioUnitProperty_AudioChannelLayout = 19,
    kAudioUnitProperty_TailTime = 20,
    kAudioUnitProperty_BypassEffect = 21,
    kAudioUnitProperty_LastRenderError = 22,
    kAudioUnitProperty_SetRenderCallback = 23,
    kAudioUnitProperty_FactoryPresets = 24,
    kAudioUnitProperty_RenderQuality = 26,
    kAudioUnitProperty_HostCallbacks = 27,
    kAudioUnitProperty_CurrentPreset = 28,
    kAudioUnitProperty_InPlaceProcessing = 29,
    kAudioUnitProperty_ElementName = 30,
    kAudioUnitProperty_CocoaUI = 31,
    kAudioUnitProperty_SupportedChannelLayoutTags = 32,
    kAudioUnitProperty_ParameterStringFromValue = 33,
    kAudioUnitProperty_ParameterIDName = 34,
    kAudioUnitProperty_ParameterClumpName = 35,
    kAudioUnitProperty_PresentPreset = 36,
    kAudioUnitProperty_OfflineRender = 37,
    kAudioUnitProperty_ParameterValueFromString = 38,
    kAudioUnitProperty_PresentationLatency = 40,
    kAudioUnitProperty_DependentParameters = 45,
    kAudioUnitProperty_MIDIOutputCallbackInfo = 47,
    kAudioUnitProperty_MIDIOutputCallback = 48,
    kAudioUnitProperty_InputSamplesInOutput = 49,
    kAudioUnitProperty_ClassInfoFromDocument = 50,
    kAudioUnitProperty_ShouldAllocateBuffer = 51,
    kAudioUnitProperty_NickName = 54,
};

// A fixed 32-bit integer and not an enum type, so the field in AudioUnitParameterInfo keeps its
// width whatever size a compiler gives enums.
typedef UInt32 AudioUnitParameterUnit;
enum
{
    kAudioUnitParameterUnit_Generic = 0,
    // Values are whole steps between the minimum and the maximum, often named through
    // kAudioUnitProperty_ParameterValueStrings.
    kAudioUnitParameterUnit_Indexed = 1,
    kAudioUnitParameterUnit_Boolean = 2,
    kAudioUnitParameterUnit_Percent = 3,
    kAudioUnitParameterUnit_Seconds = 4,
    kAudioUnitParameterUnit_SampleFrames = 5,
    kAudioUnitParameterUnit_Phase = 6,
    kAudioUnitParameterUnit_Rate = 7,
    kAudioUnitParameterUnit_Hertz = 8,
    kAudioUnitParameterUnit_Cents = 9,
    kAudioUnitParameterUnit_RelativeSemiTones = 10,
    kAudioUnitParameterUnit_MIDINoteNumber = 11,
    kAudioUnitParameterUnit_MIDIController = 12,
    kAudioUnitParameterUnit_Decibels = 13,
    kAudioUnitParameterUnit_LinearGain = 14,
    kAudioUnitParameterUnit_Degrees = 15,
    kAudioUnitParameterUnit_EqualPowerCrossfade = 16,
    kAudioUnitParameterUnit_MixerFaderCurve1 = 17,
    kAudioUnitParameterUnit_Pan = 18,
    kAudioUnitParameterUnit_Meters = 19,
    // A pitch on a logarithmic scale with 1200 cents to the octave, where 6900 is 440 Hz; 8100 is
    // therefore 880 Hz.
    kAudioUnitParameterUnit_AbsoluteCents = 20,
    kAudioUnitParameterUnit_Octaves = 21,
    kAudioUnitParameterUnit_BPM = 22,
    kAudioUnitParameterUnit_Beats = 23,
    kAudioUnitParameterUnit_Milliseconds = 24,
    kAudioUnitParameterUnit_Ratio = 25,
    // The unit's label is then taken from unitName in AudioUnitParameterInfo.
    kAudioUnitParameterUnit_CustomUnit = 26,
};

// A bit set: the flags below are combined with bitwise or, and readable plus writable gives
// 0xC0000000.
typedef UInt32 AudioUnitParameterOptions;
enum
{
    // The receiver of the parameter info must release cfNameString when this is set; without the
    // flag it must not.
    kAudioUnitParameterFlag_CFNameRelease = 1u << 4,
    kAudioUnitParameterFlag_PlotHistory = 1u << 14,
    kAudioUnitParameterFlag_MeterReadOnly = 1u << 15,
    // Marks clumpID as meaningful; without it the parameter belongs to no group.
    kAudioUnitParameterFlag_HasClump = 1u << 20,
    kAudioUnitParameterFlag_ValuesHaveStrings = 1u << 21,
    kAudioUnitParameterFlag_DisplayLogarithmic = 1u << 22,
    kAudioUnitParameterFlag_IsHighResolution = 1u << 23,
    kAudioUnitParameterFlag_NonRealTime = 1u << 24,
    kAudioUnitParameterFlag_CanRamp = 1u << 25,
    kAudioUnitParameterFlag_ExpertMode = 1u << 26,
    // Marks cfNameString as valid. When it is clear, readers fall back to the name array.
    kAudioUnitParameterFlag_HasCFNameString = 1u << 27,
    kAudioUnitParameterFlag_IsGlobalMeta = 1u << 28,
    kAudioUnitParameterFlag_IsElementMeta = 1u << 29,
    kAudioUnitParameterFlag_IsReadable = 1u << 30,
    // The unsigned literal matters here: shifting a signed 1 into bit 31 would not give a portable
    // positive flag value.
    kAudioUnitParameterFlag_IsWritable = 1u << 31,
};

// Filled in by the unit for one parameter. The field order is fixed by the binary contract; with
// 8-byte pointers, 4 bytes of padding follow the 52-byte name so that unitName starts at offset
// 56.
typedef struct AudioUnitParameterInfo
{
    // Holds at most 51 bytes of text plus the terminating zero.
    char name[52];
    CFStringRef unitName;
    UInt32 clumpID;
    CFStringRef cfNameString;
    AudioUnitParameterUnit unit;
    AudioUnitParameterValue minValue;
    AudioUnitParameterValue maxValue;
    AudioUnitParameterValue defaultValue;
    AudioUnitParameterOptions flags;
} AudioUnitParameterInfo;

typedef struct AUPreset
{
    // Zero and above number the factory presets; a negative number marks a user preset, which is
    // then known by its name.
    SInt32 presetNumber;
    CFStringRef presetName;
} AUPreset;

// One supported pairing of input and output channel counts; the property returns an array of them.
// {1, 2} means mono in and stereo out, while {-1, -1} means any count as long as both sides match.
typedef struct AUChannelInfo
{
    SInt16 inChannels;
    SInt16 outChannels;
} AUChannelInfo;

typedef struct AudioUnitCocoaViewInfo
{
    CFURLRef mCocoaAUViewBundleLocation;
    // The first element of a variable-length array, so the number of classes follows from the
    // property's byte size. With 8-byte pointers, 24 bytes hold the URL and two class names.
    CFStringRef mCocoaAUViewClass[1];
} AudioUnitCocoaViewInfo;

typedef struct AURenderCallbackStruct
{
    AURenderCallback inputProc;
    // Passed back unchanged as the first argument of inputProc, so it must stay valid for as long
    // as the callback is installed.
    void* inputProcRefCon;
} AURenderCallbackStruct;

// Set on the destination unit, which then pulls its input from the named output of the source
// unit.
typedef struct AudioUnitConnection
{
    AudioUnit sourceAudioUnit;
    UInt32 sourceOutputNumber;
    UInt32 destInputNumber;
} AudioUnitConnection;

typedef OSStatus (*HostCallback_GetBeatAndTempo)(void* inHostUserData, Float64* outCurrentBeat,
                                                 Float64* outCurrentTempo);
typedef OSStatus (*HostCallback_GetMusicalTimeLocation)(void* inHostUserData, UInt32* outDeltaSampleOffsetToNextBeat,
                                                        Float32* outTimeSig_Numerator,
                                                        UInt32* outTimeSig_Denominator,
                                                        Float64* outCurrentMeasureDownBeat);
typedef OSStatus (*HostCallback_GetTransportState)(void* inHostUserData, Boolean* outIsPlaying,
                                                   Boolean* outTransportStateChanged,
                                                   Float64* outCurrentSampleInTimeLine, Boolean* outIsCycling,
                                                   Float64* outCycleStartBeat, Float64* outCycleEndBeat);
// Same as HostCallback_GetTransportState with outIsRecording inserted after outIsPlaying. The
// argument lists differ from there on, so the two function types cannot stand in for each other.
typedef OSStatus (*HostCallback_GetTransportState2)(void* inHostUserData, Boolean* outIsPlaying,
                                                    Boolean* outIsRecording, Boolean* outTransportStateChanged,
                                                    Float64* outCurrentSampleInTimeLine, Boolean* outIsCycling,
                                                    Float64* outCycleStartBeat, Float64* outCycleEndBeat);

// A host may leave any of these functions null, so a unit tests each pointer before calling it and
// passes hostUserData as the first argument.
typedef struct HostCallbackInfo
{
    void* hostUserData;
    HostCallback_GetBeatAndTempo beatAndTempoProc;
    HostCallback_GetMusicalTimeLocation musicalTimeLocationProc;
    HostCallback_GetTransportState transportStateProc;
    HostCallback_GetTransportState2 transportStateProc2;
} HostCallbackInfo;

// Declared at file scope because C would otherwise limit a struct first named in a parameter list
// to that one declaration. A pointer is all that is needed, so the full MIDI definition is not
// included.
struct MIDIPacketList;
typedef OSStatus (*AUMIDIOutputCallback)(void* userData, const AudioTimeStamp* timeStamp, UInt32 midiOutNum,
                                         const struct MIDIPacketList* pktlist);

typedef struct AUMIDIOutputCallbackStruct
{
    AUMIDIOutputCallback midiOutputCallback;
    void* userData;
} AUMIDIOutputCallbackStruct;

// One struct carries both the question and the answer: the caller fills the in fields and the unit
// writes outString, which the caller then releases.
typedef struct AudioUnitParameterStringFromValue
{
    AudioUnitParameterID inParamID;
    // A pointer, unlike the plain value in the reverse struct below, so that null can ask for the
    // text of the parameter's current value.
    const AudioUnitParameterValue* inValue;
    CFStringRef outString;
} AudioUnitParameterStringFromValue;

typedef struct AudioUnitParameterValueFromString
{
    AudioUnitParameterID inParamID;
    CFStringRef inString;
    AudioUnitParameterValue outValue;
} AudioUnitParameterValueFromString;

// Keys of the ClassInfo state dictionary.
#define kAUPresetVersionKey "version"
// These keys are string literals and not CFString objects, so they can be wrapped in CFSTR. They
// are stored inside saved states, and changing one would leave existing states unreadable under
// the new key.
#define kAUPresetTypeKey "type"
#define kAUPresetSubtypeKey "subtype"
#define kAUPresetManufacturerKey "manufacturer"
#define kAUPresetDataKey "data"
#define kAUPresetNameKey "name"

#ifdef __cplusplus
}
#endif

#pragma once

// The VST 2 binary interface as plug-ins on Linux and macOS are compiled against it: the effect
// record a plug-in's entry point returns, the function types reached through it, the opcodes of
// the dispatcher (host to plug-in) and of the host callback (plug-in to host), the flag bits, and
// the records passed through both.
//
// Every declaration is part of a binary contract with plug-ins built elsewhere: records have
// natural alignment, functions use the platform's ordinary C calling convention (the System V
// ABI on x86-64 Linux). The 64-bit layout is pinned by static assertions at the end.
//
// A plug-in file exports its entry point as "VSTPluginMain"; older Linux plug-ins export only
// "main" (macOS: "main_macho"). The entry point receives the host callback, which the plug-in may
// call during the entry call with a null effect, and answers a new effect or null.

#include <cstddef>
#include <cstdint>

struct AEffect;

using audioMasterCallback = std::intptr_t (*)(AEffect* effect, std::int32_t opcode, std::int32_t index,
    std::intptr_t value, void* ptr, float opt);
using AEffectDispatcherProc = std::intptr_t (*)(AEffect* effect, std::int32_t opcode, std::int32_t index,
    std::intptr_t value, void* ptr, float opt);
// Accumulating process (deprecated) and processReplacing share this type.
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, std::int32_t sampleFrames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs,
    std::int32_t sampleFrames);
// Parameter values are normalised to 0 … 1.
using AEffectSetParameterProc = void (*)(AEffect* effect, std::int32_t index, float parameter);
using AEffectGetParameterProc = float (*)(AEffect* effect, std::int32_t index);
using VSTPluginEntryProc = AEffect* (*)(audioMasterCallback host);

inline constexpr const char* kVSTPluginMainEntryName = "VSTPluginMain";
inline constexpr const char* kVSTLegacyEntryName = "main";
inline constexpr const char* kVSTMachOEntryName = "main_macho";

// 'VstP': the four characters read as a big-endian number.
inline constexpr std::int32_t kEffectMagic = 0x56737450;

struct AEffect
{
    std::int32_t magic;
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process;
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    std::int32_t numPrograms;
    std::int32_t numParams;
    std::int32_t numInputs;
    std::int32_t numOutputs;
    std::int32_t flags;
    // Reserved for the host; the plug-in leaves them 0.
    std::intptr_t resvd1;
    std::intptr_t resvd2;
    // Latency in samples; may change while the plug-in runs.
    std::int32_t initialDelay;
    std::int32_t realQualities;
    std::int32_t offQualities;
    float ioRatio;
    // The plug-in's own object, and a field free for the host.
    void* object;
    void* user;
    std::int32_t uniqueID;
    std::int32_t version;
    AEffectProcessProc processReplacing;
    // Null unless effFlagsCanDoubleReplacing is set.
    AEffectProcessDoubleProc processDoubleReplacing;
    char future[56];
};

// Bits of AEffect::flags.
enum VstAEffectFlags : std::int32_t
{
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    // The state is read and written as opaque chunks (effGetChunk, effSetChunk).
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12
};

// Dispatcher opcodes; the comments name the arguments that carry something.
enum AEffectOpcodes : std::int32_t
{
    effOpen = 0,
    // The effect is gone afterwards.
    effClose = 1,
    // value: the program.
    effSetProgram = 2,
    // Answers the current program.
    effGetProgram = 3,
    // ptr: the new name.
    effSetProgramName = 4,
    // ptr: a buffer for the name.
    effGetProgramName = 5,
    // index, ptr: a buffer for the parameter's unit text, its value text, its name.
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    // opt: the sample rate.
    effSetSampleRate = 10,
    // value: the largest number of frames of one process call.
    effSetBlockSize = 11,
    // value: 1 resumes (before processing), 0 suspends.
    effMainsChanged = 12,
    // ptr: an ERect** that receives the plug-in's own rectangle (may stay null).
    effEditGetRect = 13,
    // ptr: the parent (an NSView* on macOS, the X11 window id on Linux).
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effIdentify = 22,
    // index: 0 bank, 1 program; ptr: a void** receiving the plug-in's buffer; answers the size.
    effGetChunk = 23,
    // index: 0 bank, 1 program; value: the size; ptr: the bytes.
    effSetChunk = 24,
    // ptr: a VstEvents list, before the process call it belongs to.
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    // index: the program, ptr: a buffer; answers 1 when the program exists.
    effGetProgramNameIndexed = 29,
    // index, ptr: a VstPinProperties record; answers 1 when filled.
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    // Answers a VstPlugCategory.
    effGetPlugCategory = 35,
    // value: the input VstSpeakerArrangement*, ptr: the output one; answers 1 when accepted.
    effSetSpeakerArrangement = 42,
    // value: 1 bypassed, 0 processing (plug-ins answering effCanDo "bypass").
    effSetBypass = 44,
    // ptr: a buffer; answer 1.
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    // ptr: the text asked about; answers 1 yes, 0 do not know, -1 no.
    effCanDo = 51,
    // Answers the tail in samples: 0 not reported, 1 none.
    effGetTailSize = 52,
    effIdle = 53,
    // Answers 2400 for plug-ins of version 2.4.
    effGetVstVersion = 58,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    // value: a VstSpeakerArrangement** for the input, ptr: one for the output.
    effGetSpeakerArrangement = 69,
    // ptr: a name buffer; answers the next plug-in's unique id, 0 at the end.
    effShellGetNextPlugin = 70,
    effStartProcess = 71,
    effStopProcess = 72,
    // value: 0 32-bit, 1 64-bit samples.
    effSetProcessPrecision = 77
};

// Host callback opcodes.
enum AudioMasterOpcodes : std::int32_t
{
    // index: the parameter, opt: its new value.
    audioMasterAutomate = 0,
    // Answer 2400.
    audioMasterVersion = 1,
    // The unique id of the shell plug-in to create, 0 otherwise.
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterWantMidi = 6,
    // value: the VstTimeInfo fields wanted (flag bits); answer a VstTimeInfo* or 0.
    audioMasterGetTime = 7,
    // ptr: a VstEvents list the plug-in sends; answer 1.
    audioMasterProcessEvents = 8,
    // numInputs, numOutputs or initialDelay changed.
    audioMasterIOChanged = 13,
    // index: width, value: height.
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetAutomationState = 24,
    // ptr: a buffer of 64 bytes.
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    // ptr: the text asked about.
    audioMasterCanDo = 37,
    audioMasterGetLanguage = 38,
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    // index: the parameter of the edit gesture.
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44
};

// Answers of effGetPlugCategory.
enum VstPlugCategory : std::int32_t
{
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
    kPlugCategAnalysis = 3,
    kPlugCategMastering = 4,
    kPlugCategSpacializer = 5,
    kPlugCategRoomFx = 6,
    kPlugSurroundFx = 7,
    kPlugCategRestoration = 8,
    kPlugCategOfflineProcess = 9,
    // A container of several plug-ins, walked with effShellGetNextPlugin.
    kPlugCategShell = 10,
    kPlugCategGenerator = 11
};

// The host's time information, answered to audioMasterGetTime. Positions in quarter notes.
struct VstTimeInfo
{
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    std::int32_t timeSigNumerator;
    std::int32_t timeSigDenominator;
    std::int32_t smpteOffset;
    std::int32_t smpteFrameRate;
    std::int32_t samplesToNextClock;
    std::int32_t flags;
};

// Bits of VstTimeInfo::flags, also the value of audioMasterGetTime.
enum VstTimeInfoFlags : std::int32_t
{
    kVstTransportChanged = 1 << 0,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstAutomationWriting = 1 << 6,
    kVstAutomationReading = 1 << 7,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15
};

// VstTimeInfo::smpteFrameRate.
enum VstSmpteFrameRate : std::int32_t
{
    kVstSmpte24fps = 0,
    kVstSmpte25fps = 1,
    kVstSmpte2997fps = 2,
    kVstSmpte30fps = 3,
    kVstSmpte2997dfps = 4,
    kVstSmpte30dfps = 5,
    kVstSmpteFilm16mm = 6,
    kVstSmpteFilm35mm = 7,
    kVstSmpte239fps = 10,
    kVstSmpte249fps = 11,
    kVstSmpte599fps = 12,
    kVstSmpte60fps = 13
};

// Any event: the type tells which record it is.
struct VstEvent
{
    std::int32_t type;
    std::int32_t byteSize;
    // Sample offset within the process call the event belongs to.
    std::int32_t deltaFrames;
    std::int32_t flags;
    char data[16];
};

enum VstEventTypes : std::int32_t
{
    kVstMidiType = 1,
    kVstSysExType = 6
};

// A list of events. The array holds numEvents pointers: its declared length is nominal, and
// whoever makes a list gives it the room it needs.
struct VstEvents
{
    std::int32_t numEvents;
    std::intptr_t reserved;
    VstEvent* events[2];
};

struct VstMidiEvent
{
    // kVstMidiType.
    std::int32_t type;
    // sizeof (VstMidiEvent).
    std::int32_t byteSize;
    std::int32_t deltaFrames;
    std::int32_t flags;
    std::int32_t noteLength;
    std::int32_t noteOffset;
    // Status byte, up to two data bytes, and a zero.
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// A plug-in's description of one input or output (effGetInputProperties,
// effGetOutputProperties).
struct VstPinProperties
{
    char label[64];
    std::int32_t flags;
    std::int32_t arrangementType;
    char shortLabel[8];
    char future[48];
};

enum VstPinPropertiesFlags : std::int32_t
{
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2
};

struct VstSpeakerProperties
{
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[64];
    std::int32_t type;
    char future[28];
};

// A speaker arrangement: numChannels speaker records follow the header inline. The declared
// eight are the published form's room; larger arrangements are made with more room.
struct VstSpeakerArrangement
{
    std::int32_t type;
    std::int32_t numChannels;
    VstSpeakerProperties speakers[8];
};

// VstSpeakerArrangement::type.
enum VstSpeakerArrangementType : std::int32_t
{
    kSpeakerArrUserDefined = -2,
    kSpeakerArrEmpty = -1,
    kSpeakerArrMono = 0,
    kSpeakerArrStereo = 1,
    kSpeakerArr102 = 28
};

// VstSpeakerProperties::type.
enum VstSpeakerType : std::int32_t
{
    kSpeakerUndefined = 0x7FFFFFFF,
    kSpeakerM = 0,
    kSpeakerL = 1,
    kSpeakerR = 2
};

// An editor's rectangle; its size is (right − left) × (bottom − top).
struct ERect
{
    std::int16_t top;
    std::int16_t left;
    std::int16_t bottom;
    std::int16_t right;
};

#if UINTPTR_MAX == UINT64_MAX
static_assert(sizeof(AEffect) == 192);
static_assert(offsetof(AEffect, magic) == 0);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, process) == 16);
static_assert(offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, getParameter) == 32);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, numParams) == 44);
static_assert(offsetof(AEffect, numInputs) == 48);
static_assert(offsetof(AEffect, numOutputs) == 52);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, resvd1) == 64);
static_assert(offsetof(AEffect, resvd2) == 72);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, realQualities) == 84);
static_assert(offsetof(AEffect, offQualities) == 88);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, version) == 116);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
static_assert(offsetof(AEffect, future) == 136);

static_assert(sizeof(VstTimeInfo) == 88);
static_assert(offsetof(VstTimeInfo, samplePos) == 0);
static_assert(offsetof(VstTimeInfo, sampleRate) == 8);
static_assert(offsetof(VstTimeInfo, nanoSeconds) == 16);
static_assert(offsetof(VstTimeInfo, ppqPos) == 24);
static_assert(offsetof(VstTimeInfo, tempo) == 32);
static_assert(offsetof(VstTimeInfo, barStartPos) == 40);
static_assert(offsetof(VstTimeInfo, cycleStartPos) == 48);
static_assert(offsetof(VstTimeInfo, cycleEndPos) == 56);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(VstTimeInfo, timeSigDenominator) == 68);
static_assert(offsetof(VstTimeInfo, smpteOffset) == 72);
static_assert(offsetof(VstTimeInfo, smpteFrameRate) == 76);
static_assert(offsetof(VstTimeInfo, samplesToNextClock) == 80);
static_assert(offsetof(VstTimeInfo, flags) == 84);

static_assert(offsetof(VstEvents, numEvents) == 0);
static_assert(offsetof(VstEvents, reserved) == 8);
static_assert(offsetof(VstEvents, events) == 16);

static_assert(sizeof(VstEvent) == 32);
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiEvent, type) == 0);
static_assert(offsetof(VstMidiEvent, byteSize) == 4);
static_assert(offsetof(VstMidiEvent, deltaFrames) == 8);
static_assert(offsetof(VstMidiEvent, flags) == 12);
static_assert(offsetof(VstMidiEvent, noteLength) == 16);
static_assert(offsetof(VstMidiEvent, noteOffset) == 20);
static_assert(offsetof(VstMidiEvent, midiData) == 24);
static_assert(offsetof(VstMidiEvent, detune) == 28);
static_assert(offsetof(VstMidiEvent, noteOffVelocity) == 29);
static_assert(offsetof(VstMidiEvent, reserved1) == 30);

static_assert(sizeof(VstPinProperties) == 128);
static_assert(offsetof(VstPinProperties, label) == 0);
static_assert(offsetof(VstPinProperties, flags) == 64);
static_assert(offsetof(VstPinProperties, arrangementType) == 68);
static_assert(offsetof(VstPinProperties, shortLabel) == 72);
static_assert(offsetof(VstPinProperties, future) == 80);

static_assert(sizeof(VstSpeakerProperties) == 112);
static_assert(offsetof(VstSpeakerProperties, name) == 16);
static_assert(offsetof(VstSpeakerProperties, type) == 80);
static_assert(sizeof(VstSpeakerArrangement) == 8 + 112 * 8);
static_assert(offsetof(VstSpeakerArrangement, speakers) == 8);

static_assert(sizeof(ERect) == 8);
static_assert(offsetof(ERect, top) == 0);
static_assert(offsetof(ERect, left) == 2);
static_assert(offsetof(ERect, bottom) == 4);
static_assert(offsetof(ERect, right) == 6);
#endif

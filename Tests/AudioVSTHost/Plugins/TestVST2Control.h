#pragma once

// The VST 2 test plug-in's control functions: what the next effects are made as, per-effect
// settings, requests to call the host back, and the record of what each effect received.
// Everything is an ordinary C function, so that a bundle made of the same code is scripted
// through GetBundleFunction (the Func types) as the test program calls them directly.
//
// The plug-in processes as a gain: output k = gain × input k for the outputs that have an
// input, silence for the others. Its parameters hold normalised values (initially 0.25 × (index
// + 1), cut at 1), named "Param <index>" with the label "%" and, unless a display text is set, the
// value printed with "%.3f". Texts go into the host's buffers with their NUL, at most 256 bytes:
// a longer text fills 256 bytes without a NUL, as a careless plug-in would. Programs are named
// "Program <index>"; with effFlagsProgramChunks the state is a chunk of the parameter values.
//
// Programs keep values of their own: setParameter and effSetChunk write into the current
// program, and effSetProgram loads the values of the program it selects. The editor answers
// effEditGetRect with the rectangle set for the effect, and leaves the host's pointer alone
// without one.
//
// Built as a bundle, the code can take another form (compile definitions): TESTVST2_ENTRY 1
// exports its entry point as "main" only, 2 exports none, 3 exports a "VSTPluginMain" that
// answers null; TESTVST2_SHELL makes the default configuration a shell.
//
// The record: every dispatcher call but effProcessEvents, and every setParameter, one line each
// ("<opcode name> <index> <value> <opt>" with the option printed as "%g"; effCanDo as "effCanDo
// <text>"; effSetSpeakerArrangement as "effSetSpeakerArrangement <input type>/<input channels>
// <output type>/<output channels>", followed by " bad-speakers" when a speaker record in the room
// of max(8, channels) is not the zero-filled undefined speaker; setParameter as "setParameter
// <index> <value>"). The audio side (processReplacing, effProcessEvents and the host calls made
// from them) is recorded without locks or allocation in fixed room, read through the counters.

#include <VST2/VST2.h>

#include <cstdint>

// What the next effects are made as.
struct TestVST2Config
{
    int32_t numInputs;
    int32_t numOutputs;
    int32_t numParams;
    int32_t numPrograms;
    // AEffect::flags; effFlagsCanReplacing at least for a plug-in that processes.
    int32_t flags;
    int32_t uniqueID;
    int32_t version;
    int32_t initialDelay;
    int32_t category;
    // Answers to effCanDo "bypass" and "receiveVstTimeInfo" (any other text: 0).
    int32_t canDoBypass;
    int32_t canDoReceiveTimeInfo;
    // Answer to effGetTailSize.
    intptr_t tailSize;
    // Answer to effSetSpeakerArrangement.
    intptr_t arrangementAnswer;
    // effGetInputProperties and effGetOutputProperties answer 1 with the labels "In <k>" and
    // "Out <k>" when set, else 0.
    int32_t pinLabels;
    float gain;
    // Made as a shell (category 10, unique id 'VTsh') unless the host asks for one of its
    // plug-ins (audioMasterCurrentId 1001 or 1002): that plug-in then, named "Shell Plugin
    // <id>", with the id as its unique id. effShellGetNextPlugin lists 1001, 1002, then 0.
    int32_t shell;
    // effGetEffectName answers an empty name.
    int32_t emptyName;
    // effGetChunk: 0 the values, 1 their size with a null pointer, 2 size 0.
    int32_t chunkFault;
    // effOpen asks audioMasterGetSampleRate and audioMasterGetBlockSize; effClose asks
    // audioMasterGetSampleRate (TestVST2CloseAnswer).
    int32_t askHostAtOpen;
    int32_t askHostAtClose;
    // The effect's name, vendor and product texts fill the host's 256 bytes, and a shell's
    // names its 128 bytes, without a NUL.
    int32_t longTexts;
};

// One MIDI event of the plug-in's output, or one it received.
struct TestVST2MidiEvent
{
    int32_t type;
    int32_t deltaFrames;
    unsigned char bytes[4];
    // Received: the number of processReplacing calls made before the event arrived (the call it
    // goes with).
    int32_t call;
};

// Requests for processReplacing, as bits.
enum TestVST2ProcessRequests
{
    // Ask audioMasterGetTime in every call and keep a copy of the answer.
    kTestVST2AskTime = 1 << 0,
    // Send the output MIDI through audioMasterProcessEvents in the next call only.
    kTestVST2SendMIDIOnce = 1 << 1
};

// Fixed room of the audio-side record.
inline constexpr int kTestVST2RecordedCalls = 256;
inline constexpr int kTestVST2RecordedEvents = 8192;
inline constexpr int kTestVST2MaxOutputEvents = 16;

#define TESTVST2_API extern "C" __attribute__((visibility("default")))

// The entry point.
TESTVST2_API AEffect* VSTPluginMain(audioMasterCallback host);

// 2 in, 2 out, 3 parameters, 2 programs, effFlagsCanReplacing, unique id 'VTs2', version 1,
// latency 0, category effect, effCanDo answers 0, tail 0, arrangement accepted (1), no pin
// labels, gain 1.
TESTVST2_API void TestVST2DefaultConfig(TestVST2Config* config);
TESTVST2_API void TestVST2SetConfig(const TestVST2Config* config);

// Per effect. A null text keeps the one set; an empty display text is answered as it is.
TESTVST2_API void TestVST2SetParameterTexts(AEffect* effect, int32_t index, const char* name, const char* label,
    const char* display);
// The plug-in changes its own channel counts or its latency, as a plug-in may while it runs.
TESTVST2_API void TestVST2SetChannels(AEffect* effect, int32_t inputs, int32_t outputs);
TESTVST2_API void TestVST2SetInitialDelay(AEffect* effect, int32_t delay);
TESTVST2_API void TestVST2SetProcessRequests(AEffect* effect, uint32_t requests);
TESTVST2_API void TestVST2SetOutputMIDI(AEffect* effect, const TestVST2MidiEvent* events, int32_t count);
// While held, the next effSetSampleRate waits inside the plug-in until released; the wait
// function returns once a call is waiting there.
TESTVST2_API void TestVST2HoldSetup(AEffect* effect, int32_t hold);
TESTVST2_API void TestVST2WaitUntilSetupHeld(AEffect* effect);
// Calls the host back now, on the calling thread, and answers what the host answered.
TESTVST2_API intptr_t TestVST2CallHost(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
    float opt);
// Sends the output MIDI through audioMasterProcessEvents from a thread of the plug-in's own,
// waits for it and answers what the host answered.
TESTVST2_API intptr_t TestVST2SendMIDIFromThread(AEffect* effect);

// What the host answered when effOpen asked for the sample rate and the block size; false
// when it did not ask.
TESTVST2_API int32_t TestVST2OpenAnswers(AEffect* effect, intptr_t* sampleRate, intptr_t* blockSize);
// What the host answered to the last effClose that asked (the effect is gone by then); 0
// when none asked.
TESTVST2_API intptr_t TestVST2CloseAnswer(void);
// The editor's rectangle: null leaves the host's pointer alone; with onceOpen the rectangle is
// given only while the editor is open.
TESTVST2_API void TestVST2SetEditorRect(AEffect* effect, const ERect* rect, int32_t onceOpen);
// The parent of the last effEditOpen, and whether the editor is open.
TESTVST2_API void* TestVST2EditorParent(AEffect* effect);
TESTVST2_API int32_t TestVST2EditorIsOpen(AEffect* effect);
// The value program holds for parameter index; 0 beyond them.
TESTVST2_API float TestVST2ProgramValue(AEffect* effect, int32_t program, int32_t index);
// Calls the host back from a thread of the plug-in's own, waits for it and answers what the
// host answered.
TESTVST2_API intptr_t TestVST2CallHostFromThread(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
    void* ptr, float opt);

// The record of dispatcher and setParameter calls, one per line, valid until the next control
// call on the effect.
TESTVST2_API const char* TestVST2Calls(AEffect* effect);
TESTVST2_API void TestVST2ClearCalls(AEffect* effect);
// processReplacing: calls made, frames of call i (the first kTestVST2RecordedCalls), calls made
// while the effect was suspended, calls longer than the block size set, and calls made while a
// set-up call (effSetSampleRate, effSetBlockSize, effMainsChanged, effSetSpeakerArrangement)
// was running on another thread.
TESTVST2_API int32_t TestVST2ProcessCount(AEffect* effect);
TESTVST2_API int32_t TestVST2ProcessFrames(AEffect* effect, int32_t call);
TESTVST2_API int32_t TestVST2SuspendedProcessCount(AEffect* effect);
TESTVST2_API int32_t TestVST2OversizedProcessCount(AEffect* effect);
TESTVST2_API int32_t TestVST2OverlappingProcessCount(AEffect* effect);
// effProcessEvents: calls made, and the MIDI events received (the first
// kTestVST2RecordedEvents); false for an index beyond them.
TESTVST2_API int32_t TestVST2ProcessEventsCount(AEffect* effect);
TESTVST2_API int32_t TestVST2ReceivedMIDICount(AEffect* effect);
TESTVST2_API int32_t TestVST2ReceivedMIDI(AEffect* effect, int32_t index, TestVST2MidiEvent* event);
// The host's answer to the last audioMasterGetTime asked from processReplacing, copied; false
// when none was asked or the host answered null.
TESTVST2_API int32_t TestVST2LastTimeInfo(AEffect* effect, VstTimeInfo* info);
// The host's answer to the last MIDI sent from processReplacing.
TESTVST2_API intptr_t TestVST2LastSendAnswer(AEffect* effect);

using TestVST2DefaultConfigFunc = void (*)(TestVST2Config*);
using TestVST2SetConfigFunc = void (*)(const TestVST2Config*);
using TestVST2SetParameterTextsFunc = void (*)(AEffect*, int32_t, const char*, const char*, const char*);
using TestVST2SetChannelsFunc = void (*)(AEffect*, int32_t, int32_t);
using TestVST2SetInitialDelayFunc = void (*)(AEffect*, int32_t);
using TestVST2SetProcessRequestsFunc = void (*)(AEffect*, uint32_t);
using TestVST2SetOutputMIDIFunc = void (*)(AEffect*, const TestVST2MidiEvent*, int32_t);
using TestVST2HoldSetupFunc = void (*)(AEffect*, int32_t);
using TestVST2WaitUntilSetupHeldFunc = void (*)(AEffect*);
using TestVST2CallHostFunc = intptr_t (*)(AEffect*, int32_t, int32_t, intptr_t, void*, float);
using TestVST2SendMIDIFromThreadFunc = intptr_t (*)(AEffect*);
using TestVST2CallsFunc = const char* (*)(AEffect*);
using TestVST2ClearCallsFunc = void (*)(AEffect*);
using TestVST2CountFunc = int32_t (*)(AEffect*);
using TestVST2ProcessFramesFunc = int32_t (*)(AEffect*, int32_t);
using TestVST2ReceivedMIDIFunc = int32_t (*)(AEffect*, int32_t, TestVST2MidiEvent*);
using TestVST2LastTimeInfoFunc = int32_t (*)(AEffect*, VstTimeInfo*);
using TestVST2LastSendAnswerFunc = intptr_t (*)(AEffect*);
using TestVST2OpenAnswersFunc = int32_t (*)(AEffect*, intptr_t*, intptr_t*);
using TestVST2CloseAnswerFunc = intptr_t (*)();
using TestVST2SetEditorRectFunc = void (*)(AEffect*, const ERect*, int32_t);
using TestVST2EditorParentFunc = void* (*)(AEffect*);
using TestVST2EditorIsOpenFunc = int32_t (*)(AEffect*);
using TestVST2ProgramValueFunc = float (*)(AEffect*, int32_t, int32_t);
using TestVST2CallHostFromThreadFunc = intptr_t (*)(AEffect*, int32_t, int32_t, intptr_t, void*, float);

#pragma once

// The VST3 test module's control functions, which tests reach through GetBundleFunction: what
// its factory lists (classes, parameters of its controllers, whether it answers
// IPluginFactory2), where it fails, the view its controllers offer, edits its controllers
// report to their component handler, and the record of every call it received, in order.
// Reference counting (addRef, release) is not recorded; objects record their destruction as
// "<name>.destroy" (a view as "view.destroy") and TestVST3LiveObjects counts the objects
// alive, views included.

#include <VST3/VST3Interfaces.h>

#include <cstdint>

// The processing side (components): buses the tests configure and the proposals
// setBusArrangements accepts (an accepted proposal becomes the buses' arrangements and channel
// counts); setupProcessing, setActive and setProcessing are recorded as text; process is
// recorded apart, without allocating (TestVST3GetProcessCall): it applies the last point of
// each parameter queue, then writes output channel k = input channel k × the gain (the input
// itself while a parameter flagged kIsBypass is above 0.5; 0 without input k) and adds the
// output events asked for. Controllers may answer IMidiMapping and IUnitInfo.

// The classes a module object is made as.
enum TestVST3ClassKind
{
    // IComponent with IAudioProcessor and IConnectionPoint; a controller of its own class.
    kTestVST3Component = 0,
    // The same, and its own edit controller (IEditController, IEditController2).
    kTestVST3SingleComponent = 1,
    // IEditController with IEditController2 and IConnectionPoint.
    kTestVST3Controller = 2
};

// Where the module fails, as bits.
enum TestVST3Failures
{
    kTestVST3FailEntry = 1 << 0,                // the module entry answers false
    kTestVST3NoFactory = 1 << 1,                // GetPluginFactory answers null
    kTestVST3FailCreateComponent = 1 << 2,      // createInstance of a component class: kResultFalse
    kTestVST3NoProcessor = 1 << 3,              // components do not answer IAudioProcessor
    kTestVST3FailInitializeComponent = 1 << 4,  // initialize of a component: kResultFalse
    kTestVST3FailCreateController = 1 << 5,     // createInstance of a controller class: kResultFalse
    kTestVST3FailInitializeController = 1 << 6, // initialize of a controller: kResultFalse
    kTestVST3FailGetState = 1 << 7,             // getState of components and controllers: kResultFalse
    kTestVST3FailParamString = 1 << 8,          // getParamStringByValue: kResultFalse
    kTestVST3UnterminatedTexts = 1 << 9         // parameter titles and units fill all 128 units, unterminated
};

// What a controller's view answers.
enum TestVST3ViewPlatformTypes
{
    kTestVST3ViewNSView = 1 << 0, // "NSView": attached adds a subview of its size to the parent
    kTestVST3ViewX11 = 1 << 1     // "X11EmbedWindowID"
};

// The view a controller's createView("editor") makes: its platform types; whether attached
// and getSize fail; the size it reports before attaching (and after removed) and once
// attached. It keeps one reference on its frame.
struct TestVST3ViewConfig
{
    int32_t platformTypes;
    int32_t failAttached;
    int32_t failGetSize;
    Steinberg::ViewRect sizeBefore;
    Steinberg::ViewRect sizeAttached;
};

// The requests TestVST3ViewRequestResize makes of the frame.
enum TestVST3ResizeRequest
{
    kTestVST3ResizeOwnView = 0,    // for the view itself
    kTestVST3ResizeOtherView = 1,  // for another view
    kTestVST3ResizeNoRectangle = 2 // for the view itself, without a rectangle
};

// The handler calls of TestVST3HandlerEdit.
enum TestVST3HandlerCall
{
    kTestVST3BeginEdit = 0,
    kTestVST3PerformEdit = 1,
    kTestVST3EndEdit = 2
};

// Interfaces a controller answers beyond its own (TestVST3SetControllerInterfaces), as bits.
enum TestVST3ControllerInterfaces
{
    kTestVST3AnswerMidiMapping = 1 << 0, // getMidiControllerAssignment from TestVST3SetMidiMapping
    kTestVST3AnswerUnitInfo = 1 << 1     // getUnitByBus answers the unit of TestVST3SetProgramUnit
};

// An audio or event bus of the components.
struct TestVST3Bus
{
    int32_t mediaType;
    int32_t direction;
    int32_t channelCount;
    const char* name;
    uint32_t flags; // BusInfo flags
    // The arrangement getBusArrangement answers until a proposal is accepted.
    Steinberg::Vst::SpeakerArrangement arrangement;
    // getBusArrangement of this bus answers kResultFalse.
    int32_t failArrangement;
};

// A proposal setBusArrangements accepts: the arrangements of all audio input and output buses.
struct TestVST3Proposal
{
    int32_t inputCount;
    Steinberg::Vst::SpeakerArrangement inputs[4];
    int32_t outputCount;
    Steinberg::Vst::SpeakerArrangement outputs[4];
};

// What the processing side answers and does.
struct TestVST3Processing
{
    float gain;
    uint32_t latency;
    uint32_t tail;
};

// A MIDI controller assignment of getMidiControllerAssignment; channel -1 matches any.
struct TestVST3MidiAssignment
{
    int32_t busIndex;
    int32_t channel;
    int32_t controller;
    uint32_t id;
};

// One process call as the component saw it (its first events and points).
struct TestVST3ProcessCall
{
    static constexpr int kMaxEvents = 16;
    static constexpr int kMaxPoints = 16;

    int32_t numSamples;
    int32_t numInputs;
    int32_t numOutputs;
    // Channel pointers handed over, and how many of them were null.
    int32_t channels;
    int32_t nullChannels;
    int32_t hasInputChanges;
    int32_t hasOutputChanges;
    int32_t hasOutputEvents;
    int32_t eventCount;
    Steinberg::Vst::Event events[kMaxEvents];
    int32_t pointCount;
    struct
    {
        uint32_t id;
        int32_t offset;
        double value;
    } points[kMaxPoints];
    int32_t hasContext;
    Steinberg::Vst::ProcessContext context;
};

// Answered by the calls below that find no view, frame or component handler.
inline constexpr int32_t kTestVST3NothingToCall = -100;

struct TestVST3Class
{
    Steinberg::int8 cid[16];
    int32_t kind;
    const char* category;
    const char* name;
    const char* subCategories;
    const char* vendor;
    const char* version;
    // A component's getControllerClassId answers controllerClassId when set, else kResultFalse.
    int32_t hasControllerClassId;
    Steinberg::int8 controllerClassId[16];
};

struct TestVST3Parameter
{
    uint32_t id;
    const char* title;
    const char* shortTitle;
    const char* units;
    int32_t stepCount;
    double defaultValue;
    int32_t unitId;
    int32_t flags;
};

// The classes of the default configuration.
inline constexpr Steinberg::InterfaceId kTestVST3AnalyserClass{0x56A4E1D0, 0x7B3C4F12, 0x9E0A5B6C, 0x11223344};
inline constexpr Steinberg::InterfaceId kTestVST3AnalyserControllerClass{0x56A4E1D1, 0x7B3C4F12, 0x9E0A5B6C,
                                                                          0x11223344};
inline constexpr Steinberg::InterfaceId kTestVST3SingleClass{0x56A4E1D2, 0x7B3C4F12, 0x9E0A5B6C, 0x11223344};

extern "C" {

// Back to the default configuration: factory vendor "Vantry Tests" answering
// IPluginFactory2; the classes "Test Analyser" (component, "Fx|Analyzer", controller class
// "Test Analyser Controller"), "Test Analyser Controller" and "Test Single" (its own
// controller, "Fx|Delay"); three parameters ("Gain" 100, "Mode" 101 with 2 steps, "Bypass"
// 102); no failures; an empty record. Entry counts and live objects stay.
using TestVST3ResetFunc = void (*)();
using TestVST3SetFactoryInfoFunc = void (*)(const char* vendor, const char* url, const char* email, int32_t flags);
using TestVST3SetFactory2Func = void (*)(int32_t answers);
using TestVST3SetClassesFunc = void (*)(const TestVST3Class* classes, int32_t count);
using TestVST3SetParametersFunc = void (*)(const TestVST3Parameter* parameters, int32_t count);
using TestVST3SetFailuresFunc = void (*)(uint32_t failures);
// getParameterInfo of the index answers kResultFalse; -1 (the default): no index fails.
using TestVST3SetFailingParameterInfoFunc = void (*)(int32_t index);
// When set, setParamNormalized calls performEdit of the controller's component handler with
// the same id and value before it returns.
using TestVST3SetEditInsideSetFunc = void (*)(int32_t on);
// Calls the component handler of the controller last given one (a TestVST3HandlerCall with
// the id and, for performEdit, the value); its answer, or kTestVST3NothingToCall.
using TestVST3HandlerEditFunc = int32_t (*)(int32_t call, uint32_t id, double value);
// Starts a thread of the module that makes rounds of beginEdit, performEdit (value
// (round + 1) / rounds) and endEdit of the id on the component handler of the controller
// last given one, holding a reference to the handler. 0, or kTestVST3NothingToCall when no
// controller holds a handler or a thread is running.
using TestVST3StartEditThreadFunc = int32_t (*)(uint32_t id, int32_t rounds);
// Waits for the edit thread to end.
using TestVST3JoinEditThreadFunc = void (*)();
// The view controllers make from now on; null (the default): createView answers null.
using TestVST3SetViewFunc = void (*)(const TestVST3ViewConfig* config);
// Makes the view made last ask its frame for a new size (a TestVST3ResizeRequest); the
// frame's answer, or kTestVST3NothingToCall without a view or frame.
using TestVST3ViewRequestResizeFunc = int32_t (*)(int32_t request, const Steinberg::ViewRect* rect);
// The buses every component has (none by default).
using TestVST3SetBusesFunc = void (*)(const TestVST3Bus* buses, int32_t count);
// Proposals accepted: count -1 accepts every one, 0 none (the default).
using TestVST3SetAcceptedProposalsFunc = void (*)(const TestVST3Proposal* proposals, int32_t count);
using TestVST3SetProcessingFunc = void (*)(const TestVST3Processing* processing);
// Events every process call of samples adds to its output events.
using TestVST3SetOutputEventsFunc = void (*)(const Steinberg::Vst::Event* events, int32_t count);
using TestVST3SetControllerInterfacesFunc = void (*)(uint32_t interfaces);
using TestVST3SetMidiMappingFunc = void (*)(const TestVST3MidiAssignment* assignments, int32_t count);
using TestVST3SetProgramUnitFunc = void (*)(int32_t unitId);
// The root unit names the program list rootListId (kNoProgramListId: none); the controller has
// one program list, listId (kNoProgramListId: none), of the names given. IUnitInfo is answered
// with kTestVST3AnswerUnitInfo.
using TestVST3SetProgramListFunc = void (*)(int32_t rootListId, int32_t listId, const char* const* names,
                                            int32_t count);
// Called at the start of every process call, on its thread, with the context given; null: none.
using TestVST3ProcessHook = void (*)(void* context);
using TestVST3SetProcessHookFunc = void (*)(TestVST3ProcessHook hook, void* context);
// Off: no call is recorded as text (so that recording allocates nothing); on by default.
using TestVST3SetRecordingFunc = void (*)(int32_t on);
// The first 256 process calls since the last clear are kept; the count counts them all.
// Get answers 1 and copies the call, or 0 for an index not kept.
using TestVST3GetProcessCallFunc = int32_t (*)(int32_t index, TestVST3ProcessCall* call);
// The record, one call per line ("<object>.<method> <arguments>"); valid until the next
// control call.
using TestVST3CallsFunc = const char* (*)();
using TestVST3ClearCallsFunc = void (*)();
// The counts (TestVST3LiveObjects, TestVST3EntryCount, TestVST3ExitCount, TestVST3ProcessCallCount,
// TestVST3ProposalCount: setBusArrangements calls, TestVST3MappingQueries).
using TestVST3CountFunc = int32_t (*)();
// What the last module entry was given (the module handle, or the bundle).
using TestVST3EntryArgumentFunc = void* (*)();

} // extern "C"

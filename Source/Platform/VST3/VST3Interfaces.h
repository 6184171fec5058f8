/*
 * Defines the binary contract through which host and plug-in call each other: abstract interfaces
 * called through their virtual tables, and plain records passed by pointer or reference. A host
 * configures an IAudioProcessor with a ProcessSetup, then hands it one ProcessData per block,
 * which gathers audio buffers, events, parameter changes and transport. User edits travel the
 * other way, from the edit controller through IComponentHandler. The two sides may be built
 * separately, so the order of virtual methods, the order and width of fields and the numeric
 * constants must stay as they are. The assertions at the end stop the build when a checked
 * record's layout shifts.
 */
#pragma once

// The VST3 audio interfaces (namespace Steinberg::Vst): component, processor, edit controller
// and the objects the host hands to them, with their records and constants. The binary rules
// of VST3Base.h hold here too.

#include <VST3/VST3Base.h>

namespace Steinberg::Vst {

using String128 = TChar[128];
using CString = const char8*;
using ParamID = uint32;
using ParamValue = double;
using UnitID = int32;
using ProgramListID = int32;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using KnobMode = int32;
using CtrlNumber = int16;
using TQuarterNotes = double;
using TSamples = int64;
using SampleRate = double;
using Sample32 = float;
using Sample64 = double;
using SpeakerArrangement = uint64;
using Speaker = uint64;
using AttrID = const char*;
using MessageID = const char*;

// Records and methods carry these values as the int32 alias MediaType rather than as the enum
// type, so their width does not depend on the underlying type a compiler picks. The other unscoped
// enums with an int32 alias work the same way.
enum MediaTypes
{
    kAudio = 0,
    kEvent = 1
};

enum BusDirections
{
    kInput = 0,
    kOutput = 1
};

enum BusTypes
{
    kMain = 0,
    kAux = 1
};

enum IoModes
{
    kSimple = 0,
    kAdvanced = 1,
    kOfflineProcessing = 2
};

enum ProcessModes
{
    kRealtime = 0,
    kPrefetch = 1,
    kOffline = 2
};

// The chosen size decides which member of the AudioBusBuffers union is in use, so setup and
// process must agree on it.
enum SymbolicSampleSizes
{
    kSample32 = 0,
    kSample64 = 1
};

inline constexpr uint32 kNoTail = 0;
// Reads as -1 when taken as an int32.
inline constexpr uint32 kInfiniteTail = 0xFFFFFFFF;

// All bits set, so 0 stays usable as an ordinary parameter id. A ParamValueQueue holds this value
// until an id is assigned.
inline constexpr ParamID kNoParamId = 0xFFFFFFFF;
inline constexpr UnitID kRootUnitId = 0;
// Marks the top of the unit tree: the root unit has id 0 and this value as its parent, which keeps
// "no parent" distinct from "child of the root".
inline constexpr UnitID kNoParentUnitId = -1;
inline constexpr ProgramListID kNoProgramListId = -1;
// Passed as the program index of notifyProgramListChange to say that the whole list changed rather
// than one program.
inline constexpr int32 kAllProgramInvalid = -1;

enum KnobModes
{
    kCircularMode = 0,
    kRelativCircularMode = 1,
    kLinearMode = 2
};

// Bits for the flags argument of IComponentHandler::restartComponent. Several changes can be
// reported in one call: kIoChanged with kLatencyChanged is 2 + 8 = 10. Test them with a bitwise
// and, not by equality.
enum RestartFlags
{
    kReloadComponent = 1 << 0,
    kIoChanged = 1 << 1,
    kParamValuesChanged = 1 << 2,
    kLatencyChanged = 1 << 3,
    kParamTitlesChanged = 1 << 4,
    kMidiCCAssignmentChanged = 1 << 5,
    kNoteExpressionChanged = 1 << 6,
    kIoTitlesChanged = 1 << 7,
    kPrefetchableSupportChanged = 1 << 8,
    kRoutingInfoChanged = 1 << 9,
    kKeyswitchChanged = 1 << 10,
    kParamIDMappingChanged = 1 << 11
};

// MIDI controller numbers beyond the 128 controllers; the last three only in legacy MIDI CC
// output events.
enum ControllerNumbers
{
    kAfterTouch = 128,
    kPitchBend = 129,
    kCtrlProgramChange = 130,
    kCtrlPolyPressure = 131,
    kCtrlQuarterFrame = 132
};

// Class categories of PClassInfo.
inline constexpr const char8* kVstAudioEffectClass = "Audio Module Class";
inline constexpr const char8* kVstComponentControllerClass = "Component Controller Class";

// Name of the main editor view (IEditController::createView).
inline constexpr FIDString kEditorViewType = "editor";

namespace SpeakerArr {
inline constexpr SpeakerArrangement kEmpty = 0;
// An arrangement has one bit per speaker, so its channel count is the number of bits set. Mono is
// a speaker of its own at bit 19, not the left bit alone; stereo 0x3 sets bits 0 and 1, giving two
// channels.
inline constexpr SpeakerArrangement kMono = 1ull << 19;
inline constexpr SpeakerArrangement kStereo = 0x3;
} // namespace SpeakerArr

struct ParameterInfo
{
    // The last two flags lie at bits 15 and 16, so the field needs more than 16 bits; kIsBypass is
    // 65536 and would be lost in a uint16.
    enum ParameterFlags
    {
        kNoFlags = 0,
        kCanAutomate = 1 << 0,
        kIsReadOnly = 1 << 1,
        kIsWrapAround = 1 << 2,
        kIsList = 1 << 3,
        kIsHidden = 1 << 4,
        kIsProgramChange = 1 << 15,
        kIsBypass = 1 << 16
    };

    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // Number of steps, not of states: 0 means continuous, 1 a switch, and n gives n + 1 states.
    // With 3 there are four states, at normalized 0, 1/3, 2/3 and 1.
    int32 stepCount;
    // Lies between 0 and 1 like the other normalized values; plain units appear only after
    // normalizedParamToPlain.
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};

// Describes one bus of a component. The 128 UTF-16 units of the name take 256 bytes, from offset
// 12 to 268, so no padding is needed around them.
struct BusInfo
{
    enum BusFlags
    {
        kDefaultActive = 1 << 0,
        kIsControlVoltage = 1 << 1
    };

    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    String128 name;
    BusType busType;
    uint32 flags;
};

struct RoutingInfo
{
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};

struct UnitInfo
{
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    ProgramListID programListId;
};

struct ProgramListInfo
{
    ProgramListID id;
    String128 name;
    int32 programCount;
};

// Agreed before processing starts. The three int32 fields end at byte 12, and four bytes of
// padding put the sample rate at 16.
struct ProcessSetup
{
    int32 processMode;
    int32 symbolicSampleSize;
    // An upper bound: a single process call may bring fewer samples, so buffers are sized from
    // this and loops run on ProcessData::numSamples.
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};

struct AudioBusBuffers
{
    int32 numChannels;
    // Bit c set: channel c is silent.
    uint64 silenceFlags;
    // Both members are pointers to an array of channel pointers and share one slot. Nothing in
    // this record tells which one applies; ProcessData::symbolicSampleSize does, and reading the
    // wrong one misinterprets the samples.
    union
    {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};

struct Chord
{
    // The two masks split the 16 bits without overlap: twelve for the semitones of an octave and
    // four reserved. chordMask is signed, so apply kChordMask before using it as a bit set;
    // otherwise a set top bit extends into the upper bits of an int.
    enum Masks
    {
        kChordMask = 0x0FFF,
        kReservedMask = 0xF000
    };

    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask;
};

// The nominal rate is a whole number and the flags adjust it. 29.97 frames per second is stored as
// 30 with kPullDownRate, since 30 * 1000 / 1001 is about 29.97.
struct FrameRate
{
    enum FrameRateFlags
    {
        kPullDownRate = 1 << 0,
        kDropRate = 1 << 1
    };

    uint32 framesPerSecond;
    uint32 flags;
};

struct ProcessContext
{
    // Two kinds of bits share one word: transport states such as kPlaying, and the Valid bits that
    // say which fields below were filled in. Playing with a known tempo is 2 + 1024 = 1026.
    enum StatesAndFlags
    {
        kPlaying = 1 << 1,
        kCycleActive = 1 << 2,
        kRecording = 1 << 3,
        kSystemTimeValid = 1 << 8,
        kProjectTimeMusicValid = 1 << 9,
        kTempoValid = 1 << 10,
        kBarPositionValid = 1 << 11,
        kCycleValid = 1 << 12,
        kTimeSigValid = 1 << 13,
        kSmpteValid = 1 << 14,
        kClockValid = 1 << 15,
        kContTimeValid = 1 << 17,
        kChordValid = 1 << 18
    };

    // Check the matching Valid bit before reading an optional field. sampleRate and
    // projectTimeSamples have no such bit.
    uint32 state;
    double sampleRate;
    TSamples projectTimeSamples;
    // Nanoseconds.
    int64 systemTime;
    TSamples continousTimeSamples;
    TQuarterNotes projectTimeMusic;
    TQuarterNotes barPositionMusic;
    // Start and end share kCycleValid, while kCycleActive separately tells whether the loop is
    // switched on.
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    // Beats per minute.
    double tempo;
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    // Counted in subframes, 80 to a frame. kSmpteValid covers this field together with frameRate.
    int32 smpteOffsetSubframes;
    FrameRate frameRate;
    // Distance to the nearest MIDI clock, at 24 clocks per quarter note. It is signed because that
    // clock may lie before the block's start.
    int32 samplesToNextClock;
};

struct NoteOnEvent
{
    int16 channel;
    int16 pitch;
    // Cents.
    float tuning;
    // 0 to 1.
    float velocity;
    int32 length;
    // -1: none.
    int32 noteId;
};

struct NoteOffEvent
{
    int16 channel;
    int16 pitch;
    float velocity;
    // Matches the noteId of the note-on it ends. With -1 there is no id to match, and channel and
    // pitch identify the note.
    int32 noteId;
    float tuning;
};

struct DataEvent
{
    enum DataTypes
    {
        kMidiSysEx = 0
    };

    uint32 size;
    uint32 type;
    // Copying the event copies this pointer, not the bytes, so the data must stay alive until the
    // receiver has finished with the event. The text pointers of the later event records follow
    // the same rule.
    const uint8* bytes;
};

struct PolyPressureEvent
{
    int16 channel;
    int16 pitch;
    float pressure;
    int32 noteId;
};

struct NoteExpressionValueEvent
{
    uint32 typeId;
    int32 noteId;
    double value;
};

struct NoteExpressionTextEvent
{
    uint32 typeId;
    int32 noteId;
    uint32 textLen;
    const TChar* text;
};

struct ChordEvent
{
    int16 root;
    int16 bassNote;
    int16 mask;
    uint16 textLen;
    const TChar* text;
};

struct ScaleEvent
{
    int16 root;
    int16 mask;
    uint16 textLen;
    const TChar* text;
};

// Carries a MIDI controller message out of the plug-in. controlNumber is unsigned because it also
// takes the numbers from 128 to 132, which an int8 could not hold. value2 serves messages with two
// data values, such as pitch bend and poly pressure.
struct LegacyMIDICCOutEvent
{
    uint8 controlNumber;
    int8 channel;
    int8 value;
    int8 value2;
};

struct Event
{
    enum EventFlags
    {
        kIsLive = 1 << 0,
        kUserReserved1 = 1 << 14,
        kUserReserved2 = 1 << 15
    };
    enum EventTypes
    {
        kNoteOnEvent = 0,
        kNoteOffEvent = 1,
        kDataEvent = 2,
        kPolyPressureEvent = 3,
        kNoteExpressionValueEvent = 4,
        kNoteExpressionTextEvent = 5,
        kChordEvent = 6,
        kScaleEvent = 7,
        // The largest value that the uint16 type field can hold, far from the consecutive numbers
        // above.
        kLegacyMIDICCOutEvent = 65535
    };

    int32 busIndex;
    // Position in samples counted from the start of the current block, not from the start of the
    // project.
    int32 sampleOffset;
    TQuarterNotes ppqPosition;
    uint16 flags;
    uint16 type;
    // The type field tells which member is valid; set both together. The largest member is the
    // 24-byte text event, so a bigger new member would enlarge each Event and break its size
    // check.
    union
    {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        PolyPressureEvent polyPressure;
        NoteExpressionValueEvent noteExpressionValue;
        NoteExpressionTextEvent noteExpressionText;
        ChordEvent chord;
        ScaleEvent scale;
        LegacyMIDICCOutEvent midiCCOut;
    };
};

// ProcessData holds pointers to these two interfaces before they are defined, and a pointer needs
// no more than the declaration.
class IEventList;
class IParameterChanges;

// One block of work for IAudioProcessor::process. The five int32 fields take 20 bytes and are
// padded to 24; the seven pointers bring a 64-bit build to 80.
struct ProcessData
{
    int32 processMode;
    int32 symbolicSampleSize;
    // May be 0, when a host delivers parameter changes without audio. Code that divides by it or
    // touches the first sample must allow for that.
    int32 numSamples;
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

class IComponent : public IPluginBase
{
public:
    // Names the class of the matching edit controller, so that the host can create it as a
    // separate object.
    virtual tresult getControllerClassId(TUID classId) = 0;
    virtual tresult setIoMode(IoMode mode) = 0;
    virtual int32 getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
    virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
    virtual tresult setActive(TBool state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;

    static constexpr InterfaceId iid{0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802};

protected:
    // Protected and not virtual: deleting through an interface pointer does not compile, so
    // holders must call release, and no destructor entry gets into the virtual table. The other
    // interfaces here do the same.
    ~IComponent() = default;
};

// Call order matters: setupProcessing while the component is inactive, then
// IComponent::setActive(true), setProcessing(true) and the process calls; stopping runs in
// reverse. Plug-ins commonly allocate on activation from the values given in setup.
class IAudioProcessor : public FUnknown
{
public:
    // Each array holds one arrangement per bus, not per channel. One stereo input is numIns = 1
    // with a single value 0x3.
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                       int32 numOuts) = 0;
    virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
    virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    virtual tresult process(ProcessData& data) = 0;
    // Unsigned, with kInfiniteTail as the "never ends" value. Compare with that constant before
    // adding the result to a position, or the sum may wrap around.
    virtual uint32 getTailSamples() = 0;

    static constexpr InterfaceId iid{0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D};

protected:
    ~IAudioProcessor() = default;
};

// Implemented by the host and called by the edit controller. A gesture is one beginEdit, any
// number of performEdit calls and one endEdit for the same id, which lets the host record it as a
// single automation pass.
class IComponentHandler : public FUnknown
{
public:
    virtual tresult beginEdit(ParamID id) = 0;
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    virtual tresult restartComponent(int32 flags) = 0;

    static constexpr InterfaceId iid{0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6};

protected:
    ~IComponentHandler() = default;
};

class IComponentHandler2 : public FUnknown
{
public:
    virtual tresult setDirty(TBool state) = 0;
    virtual tresult requestOpenEditor(FIDString name) = 0;
    virtual tresult startGroupEdit() = 0;
    virtual tresult finishGroupEdit() = 0;

    static constexpr InterfaceId iid{0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC};

protected:
    ~IComponentHandler2() = default;
};

class IEditController : public IPluginBase
{
public:
    // Receives the state the component wrote with IComponent::getState, so the controller can show
    // the same values. The controller's own data goes through setState and getState, a separate
    // stream.
    virtual tresult setComponentState(IBStream* state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    virtual int32 getParameterCount() = 0;
    virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
    // As a parameter, String128 is just a pointer, so the compiler checks no length. The callee
    // may write at most 128 units including the terminator, and the caller must provide that much.
    virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
    virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    // The caller owns the returned view and must release it; null means that there is no view of
    // that name.
    virtual IPlugView* createView(FIDString name) = 0;

    static constexpr InterfaceId iid{0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E};

protected:
    ~IEditController() = default;
};

class IEditController2 : public FUnknown
{
public:
    virtual tresult setKnobMode(KnobMode mode) = 0;
    // With onlyCheck set, the call just answers whether help exists and opens nothing.
    // openAboutBox follows the same pattern.
    virtual tresult openHelp(TBool onlyCheck) = 0;
    virtual tresult openAboutBox(TBool onlyCheck) = 0;

    static constexpr InterfaceId iid{0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038};

protected:
    ~IEditController2() = default;
};

class IAttributeList : public FUnknown
{
public:
    virtual tresult setInt(AttrID id, int64 value) = 0;
    virtual tresult getInt(AttrID id, int64& value) = 0;
    virtual tresult setFloat(AttrID id, double value) = 0;
    virtual tresult getFloat(AttrID id, double& value) = 0;
    virtual tresult setString(AttrID id, const TChar* string) = 0;
    // sizeInBytes is the buffer's size in bytes.
    virtual tresult getString(AttrID id, TChar* string, uint32 sizeInBytes) = 0;
    virtual tresult setBinary(AttrID id, const void* data, uint32 sizeInBytes) = 0;
    virtual tresult getBinary(AttrID id, const void*& data, uint32& sizeInBytes) = 0;

    static constexpr InterfaceId iid{0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4};

protected:
    ~IAttributeList() = default;
};

class IMessage : public FUnknown
{
public:
    virtual FIDString getMessageID() = 0;
    virtual void setMessageID(FIDString id) = 0;
    // Not an added reference: the list lives as long as the message.
    virtual IAttributeList* getAttributes() = 0;

    static constexpr InterfaceId iid{0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613};

protected:
    ~IMessage() = default;
};

// Links component and controller, which may know nothing else of each other. Both sides must be
// connected for messages to flow both ways, and disconnected before either goes away.
class IConnectionPoint : public FUnknown
{
public:
    virtual tresult connect(IConnectionPoint* other) = 0;
    virtual tresult disconnect(IConnectionPoint* other) = 0;
    virtual tresult notify(IMessage* message) = 0;

    static constexpr InterfaceId iid{0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1};

protected:
    ~IConnectionPoint() = default;
};

class IHostApplication : public FUnknown
{
public:
    virtual tresult getName(String128 name) = 0;
    // Takes two ids: the class to create and the interface wanted on it. On success obj receives a
    // reference that the caller must release.
    virtual tresult createInstance(TUID cid, TUID interfaceId, void** obj) = 0;

    static constexpr InterfaceId iid{0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5};

protected:
    ~IHostApplication() = default;
};

class IPlugInterfaceSupport : public FUnknown
{
public:
    virtual tresult isPlugInterfaceSupported(const TUID interfaceId) = 0;

    static constexpr InterfaceId iid{0x4FB58B9E, 0x9EAA4E0F, 0xAB361C1C, 0xCCB56FEA};

protected:
    ~IPlugInterfaceSupport() = default;
};

class IUnitInfo : public FUnknown
{
public:
    virtual int32 getUnitCount() = 0;
    virtual tresult getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
    virtual int32 getProgramListCount() = 0;
    virtual tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
    virtual tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
    virtual tresult getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                                   String128 attributeValue) = 0;
    virtual tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
    virtual tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                        String128 name) = 0;
    virtual UnitID getSelectedUnit() = 0;
    virtual tresult selectUnit(UnitID unitId) = 0;
    virtual tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                                 UnitID& unitId) = 0;
    // The first argument is either a program list id or a unit id, and programIndex tells which:
    // an index from 0 up addresses a program of a list, -1 the data of a unit.
    virtual tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;

    static constexpr InterfaceId iid{0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1};

protected:
    ~IUnitInfo() = default;
};

class IUnitHandler : public FUnknown
{
public:
    virtual tresult notifyUnitSelection(UnitID unitId) = 0;
    virtual tresult notifyProgramListChange(ProgramListID listId, int32 programIndex) = 0;

    static constexpr InterfaceId iid{0x4B5147F8, 0x4654486B, 0x8DAB30BA, 0x163A3C56};

protected:
    ~IUnitHandler() = default;
};

class IMidiMapping : public FUnknown
{
public:
    // Lets the host turn incoming MIDI controllers into parameter changes. The int16 controller
    // number also admits kAfterTouch and kPitchBend, beyond the 7-bit range. Use id only when the
    // call succeeds.
    virtual tresult getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber midiControllerNumber,
                                                ParamID& id) = 0;

    static constexpr InterfaceId iid{0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5};

protected:
    ~IMidiMapping() = default;
};

class IEventList : public FUnknown
{
public:
    virtual int32 getEventCount() = 0;
    virtual tresult getEvent(int32 index, Event& e) = 0;
    virtual tresult addEvent(Event& e) = 0;

    static constexpr InterfaceId iid{0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44};

protected:
    ~IEventList() = default;
};

// Points describe a curve, not separate jumps: values between two points are meant to be
// interpolated linearly. From 0.0 at offset 0 to 1.0 at offset 100, the value at offset 25 is
// 0.25.
class IParamValueQueue : public FUnknown
{
public:
    virtual ParamID getParameterId() = 0;
    virtual int32 getPointCount() = 0;
    virtual tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
    virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;

    static constexpr InterfaceId iid{0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA};

protected:
    ~IParamValueQueue() = default;
};

class IParameterChanges : public FUnknown
{
public:
    virtual int32 getParameterCount() = 0;
    virtual IParamValueQueue* getParameterData(int32 index) = 0;
    // Takes the parameter id and returns its queue, with the queue's position in index.
    // getParameterData takes that position instead, so the two numbers must not be mixed up.
    virtual IParamValueQueue* addParameterData(const ParamID& id, int32& index) = 0;

    static constexpr InterfaceId iid{0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D};

protected:
    ~IParameterChanges() = default;
};

static_assert(sizeof(ParameterInfo) == 792 && alignof(ParameterInfo) == 8);
// Offsets follow from the 256-byte strings: 4 + 3 * 256 = 772 for stepCount, and 776 is already a
// multiple of 8, so the double needs no padding.
static_assert(offsetof(ParameterInfo, title) == 4 && offsetof(ParameterInfo, shortTitle) == 260 &&
              offsetof(ParameterInfo, units) == 516 && offsetof(ParameterInfo, stepCount) == 772 &&
              offsetof(ParameterInfo, defaultNormalizedValue) == 776 && offsetof(ParameterInfo, unitId) == 784 &&
              offsetof(ParameterInfo, flags) == 788);
static_assert(sizeof(BusInfo) == 276 && alignof(BusInfo) == 4);
static_assert(offsetof(BusInfo, name) == 12 && offsetof(BusInfo, busType) == 268 && offsetof(BusInfo, flags) == 272);
static_assert(sizeof(RoutingInfo) == 12 && sizeof(UnitInfo) == 268 && sizeof(ProgramListInfo) == 264);
static_assert(offsetof(UnitInfo, programListId) == 264 && offsetof(ProgramListInfo, programCount) == 260);
static_assert(sizeof(Chord) == 4 && sizeof(FrameRate) == 8);
#if UINTPTR_MAX == UINT64_MAX
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, sampleRate) == 16);
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, silenceFlags) == 8 &&
              offsetof(AudioBusBuffers, channelBuffers32) == 16);
static_assert(sizeof(ProcessData) == 80 && offsetof(ProcessData, inputs) == 24 && offsetof(ProcessData, outputs) == 32 &&
              offsetof(ProcessData, inputParameterChanges) == 40 && offsetof(ProcessData, outputParameterChanges) == 48 &&
              offsetof(ProcessData, inputEvents) == 56 && offsetof(ProcessData, outputEvents) == 64 &&
              offsetof(ProcessData, processContext) == 72);
// Padding sits after state, which puts sampleRate at 8, and after samplesToNextClock, which ends
// at 108 and is rounded up to 112.
static_assert(sizeof(ProcessContext) == 112 && offsetof(ProcessContext, sampleRate) == 8 &&
              offsetof(ProcessContext, systemTime) == 24 && offsetof(ProcessContext, tempo) == 72 &&
              offsetof(ProcessContext, timeSigNumerator) == 80 && offsetof(ProcessContext, chord) == 88 &&
              offsetof(ProcessContext, smpteOffsetSubframes) == 92 && offsetof(ProcessContext, frameRate) == 96 &&
              offsetof(ProcessContext, samplesToNextClock) == 104);
// flags and type end at byte 20; the union holds pointers and doubles, so it starts at 24, and its
// 24 bytes give 48.
static_assert(sizeof(Event) == 48 && offsetof(Event, flags) == 16 && offsetof(Event, type) == 18 &&
              offsetof(Event, noteOn) == 24);
static_assert(sizeof(NoteOnEvent) == 20 && sizeof(NoteOffEvent) == 16 && sizeof(DataEvent) == 16 &&
              sizeof(PolyPressureEvent) == 12 && sizeof(NoteExpressionTextEvent) == 24 && sizeof(ChordEvent) == 16 &&
              sizeof(ScaleEvent) == 16 && sizeof(LegacyMIDICCOutEvent) == 4);
#endif

} // namespace Steinberg::Vst


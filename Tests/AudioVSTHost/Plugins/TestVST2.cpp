// The VST 2 test plug-in: a gain whose channels, parameters, programs, answers and host calls
// the tests set through the control functions of TestVST2Control.h, and which records what it
// receives.

#include "TestVST2Control.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The size of every text buffer the host hands over, as far as this plug-in writes.
constexpr int kTextRoom = 256;
// The room of the name buffer of effShellGetNextPlugin.
constexpr int kShellNameRoom = 128;
// Longer than any buffer of the host's.
const std::string kLongText(300, 'x');
// The id of the shell itself, given when the host's current id is none of the ids below.
constexpr int32_t kShellUniqueID = 0x56547368; // 'VTsh'
// Shared by the two sides of the shell: effShellGetNextPlugin lists these ids in order, and
// MakeEffect accepts them as the id to make.
constexpr int32_t kShellPluginIDs[] = {1001, 1002};

#ifndef TESTVST2_ENTRY
// Chooses the entry point built at the end: 0 exports VSTPluginMain, 1 exports "main", 3 returns
// no effect and 4 returns a record with a wrong magic. Another value builds no entry point.
#define TESTVST2_ENTRY 0
#endif
// A build that delays its audio by this many samples, and reports it as its initialDelay.
#ifndef TESTVST2_DELAY
#define TESTVST2_DELAY 0
#endif
// With 0 the delay lines stay empty and Render applies the gain alone.
constexpr int32_t kFixedDelay = TESTVST2_DELAY;
static_assert(kFixedDelay >= 0);

// The braces zero the whole record first, so each field not set here is 0: no long texts, no chunk
// fault, no questions to the host at open or close.
TestVST2Config MakeDefaultConfig()
{
    TestVST2Config config{};
    config.numInputs = 2;
    config.numOutputs = 2;
    config.numParams = 3;
    config.numPrograms = 2;
    config.flags = effFlagsCanReplacing;
    config.uniqueID = 0x56547332; // 'VTs2'
    config.version = 1;
    config.category = kPlugCategEffect;
    config.arrangementAnswer = 1;
    config.gain = 1.0f;
    config.initialDelay = kFixedDelay;
#ifdef TESTVST2_SHELL
    config.shell = 1;
#endif
    return config;
}

// The settings for effects still to be made. MakeEffect copies them under the lock, so a later
// change does not reach an effect that already exists.
struct SModuleConfig
{
    std::mutex lock;
    TestVST2Config config = MakeDefaultConfig();
};

SModuleConfig& ModuleConfig()
{
    static SModuleConfig* pConfig = new SModuleConfig; // outlives effects closed at exit
    return *pConfig;
}

// Copies the text with its NUL into a host buffer of kTextRoom bytes; a longer text fills the
// buffer without a NUL.
void CopyText(void* pBuffer, const std::string& text)
{
    if (pBuffer == nullptr)
        return;
    // The NUL counts: "%" copies 2 bytes, while the 300 characters of kLongText would need 301 and
    // are cut to 256.
    const std::size_t n = std::min(text.size() + 1, static_cast<std::size_t>(kTextRoom));
    std::memcpy(pBuffer, text.c_str(), n);
}

// Null for an opcode not listed, which Dispatch then records as "op" and its number.
// effProcessEvents needs no name, as DispatchProc handles it before anything is recorded.
const char* OpcodeName(int32_t opcode)
{
    switch (opcode)
    {
    case effOpen: return "effOpen";
    case effClose: return "effClose";
    case effSetProgram: return "effSetProgram";
    case effGetProgram: return "effGetProgram";
    case effSetProgramName: return "effSetProgramName";
    case effGetProgramName: return "effGetProgramName";
    case effGetParamLabel: return "effGetParamLabel";
    case effGetParamDisplay: return "effGetParamDisplay";
    case effGetParamName: return "effGetParamName";
    case effSetSampleRate: return "effSetSampleRate";
    case effSetBlockSize: return "effSetBlockSize";
    case effMainsChanged: return "effMainsChanged";
    case effEditGetRect: return "effEditGetRect";
    case effEditOpen: return "effEditOpen";
    case effEditClose: return "effEditClose";
    case effEditIdle: return "effEditIdle";
    case effGetChunk: return "effGetChunk";
    case effSetChunk: return "effSetChunk";
    case effGetProgramNameIndexed: return "effGetProgramNameIndexed";
    case effGetInputProperties: return "effGetInputProperties";
    case effGetOutputProperties: return "effGetOutputProperties";
    case effGetPlugCategory: return "effGetPlugCategory";
    case effSetSpeakerArrangement: return "effSetSpeakerArrangement";
    case effSetBypass: return "effSetBypass";
    case effGetEffectName: return "effGetEffectName";
    case effGetVendorString: return "effGetVendorString";
    case effGetProductString: return "effGetProductString";
    case effGetVendorVersion: return "effGetVendorVersion";
    case effCanDo: return "effCanDo";
    case effGetTailSize: return "effGetTailSize";
    case effIdle: return "effIdle";
    case effGetVstVersion: return "effGetVstVersion";
    case effShellGetNextPlugin: return "effShellGetNextPlugin";
    default: return nullptr;
    }
}

// Whether a speaker arrangement holds its speakers as a host must give them: the zero-filled
// undefined speaker, in the room of max(8, channels) records.
bool SpeakersAreUndefined(const VstSpeakerArrangement* pArrangement)
{
    // Two channels still check 8 records, ten check 10, so the host must have allocated and zeroed
    // at least that room.
    const int room = std::max(8, pArrangement->numChannels);
    const auto* pBytes = reinterpret_cast<const unsigned char*>(pArrangement) +
        offsetof(VstSpeakerArrangement, speakers);
    for (int k = 0; k < room; ++k)
    {
        VstSpeakerProperties speaker;
        // Read by byte offset into a local copy, which does not depend on how many speakers the
        // struct itself declares.
        std::memcpy(&speaker, pBytes + static_cast<std::size_t>(k) * sizeof(VstSpeakerProperties), sizeof(speaker));
        if (speaker.type != kSpeakerUndefined || speaker.azimuth != 0.0f || speaker.elevation != 0.0f ||
            speaker.radius != 0.0f || speaker.name[0] != '\0')
            return false;
    }
    return true;
}

struct SParameter
{
    // Atomic because it is stored and read without the effect's lock in SetParameterProc and
    // GetParameterProc.
    std::atomic<float> value{0.0f};
    // Guarded by the effect's lock.
    std::string name;
    std::string label;
    std::string display;
    // While false, effGetParamDisplay formats the value; once a test sets a text, that text is
    // given whatever the value is.
    bool hasDisplay = false;
};

// A list of events with room for the plug-in's output, laid out as VstEvents.
struct SOutputEvents
{
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[kTestVST2MaxOutputEvents];
};
// SendOutput hands this record to the host, which reads it as VstEvents, so the event pointers
// must begin at the same offset.
static_assert(offsetof(SOutputEvents, events) == offsetof(VstEvents, events));

// One plug-in instance. MakeEffect allocates it and gives the host the address of its effect
// member, whose object field leads back here; effClose deletes it. Dispatch runs under the lock,
// whereas Render and ReceiveEvents take no lock and report through atomics and fixed arrays.
class CTestEffect
{
public:
    CTestEffect(audioMasterCallback host, const TestVST2Config& config);

    AEffect effect{};
    audioMasterCallback pHost;
    // The copy taken when the effect was made.
    TestVST2Config config;

    // Guards the texts, the programs' names, the chunk and the record of calls.
    std::mutex lock;
    std::unique_ptr<SParameter[]> pParams;
    std::vector<std::string> programNames;
    // One row per program and one column per parameter, sized in the constructor.
    std::vector<std::vector<float>> programValues;
    std::atomic<int32_t> program{0};
    std::string effectName = "Test VST2";
    // The editor.
    bool hasEditorRect = false;
    // When set, effEditGetRect hands over the rect only while the editor is open.
    bool editorRectOnceOpen = false;
    ERect editorRect{};
    std::atomic<bool> editorOpen{false};
    std::atomic<void*> editorParent{nullptr};
    // The next entry of kShellPluginIDs to list. It only moves forward, so an effect lists its
    // plug-ins once.
    size_t shellNext = 0;
    std::atomic<bool> askedAtOpen{false};
    intptr_t openSampleRate = 0;
    intptr_t openBlockSize = 0;
    std::vector<float> chunk;
    std::string calls;
    // Holds the text whose pointer TestVST2Calls returned, so calls can grow without moving it.
    std::string callsCopy;

    std::atomic<bool> resumed{false};
    std::atomic<int32_t> blockSize{0};
    // How many setup opcodes are inside DispatchProc now. Render reads it to notice a process call
    // that overlaps one of them.
    std::atomic<int32_t> setupCallsRunning{0};
    std::atomic<uint32_t> requests{0};
    // A handshake of two flags: the test raises holdSetup, and DispatchProc raises setupHeld once
    // a sample rate call has stopped there.
    std::atomic<bool> holdSetup{false};
    std::atomic<bool> setupHeld{false};

    // The audio side's record.
    std::atomic<int32_t> processCount{0};
    std::atomic<int32_t> suspendedCount{0};
    std::atomic<int32_t> oversizedCount{0};
    std::atomic<int32_t> overlappingCount{0};
    // Indexed by the number of the process call; calls beyond the room are counted but not kept.
    int32_t frames[kTestVST2RecordedCalls] = {};
    std::atomic<int32_t> processEventsCount{0};
    std::atomic<int32_t> receivedCount{0};
    TestVST2MidiEvent received[kTestVST2RecordedEvents] = {};
    VstTimeInfo lastTime{};
    std::atomic<bool> hasLastTime{false};
    std::atomic<intptr_t> lastSendAnswer{0};

    // The plug-in's MIDI output.
    std::atomic<int32_t> outputCount{0};
    TestVST2MidiEvent output[kTestVST2MaxOutputEvents] = {};

    // The delaying build's lines, one per channel made with, and their shared position.
    std::vector<std::vector<float>> delayLines;
    // Moves once per block, after all channels are done, so the lines stay in step.
    int32_t delayPosition = 0;

    intptr_t Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    void Render(float** ppInputs, float** ppOutputs, int32_t frameCount);
    void ReceiveEvents(const VstEvents* pEvents);
    intptr_t SendOutput();
    // The caller must hold the lock, as calls is also read and cleared from the control functions.
    void Record(const std::string& line)
    {
        calls += line;
        calls += '\n';
    }
    // Under the lock: the current program keeps the value.
    void StoreInProgram(int32_t index, float value)
    {
        // With no programs the current program is still 0, and this check keeps the value from
        // being written outside the empty table.
        const int32_t current = program.load();
        if (current >= 0 && current < effect.numPrograms)
            programValues[static_cast<std::size_t>(current)][static_cast<std::size_t>(index)] = value;
    }
};

// The time the host answered at the last effClose that asked.
std::atomic<intptr_t> s_CloseAnswer{0};

// Null for a null effect and for one whose object field is null, so callers test the result alone.
CTestEffect* Self(AEffect* pEffect)
{
    return pEffect ? static_cast<CTestEffect*>(pEffect->object) : nullptr;
}

// The host's way in for opcodes. Events and closing are dealt with here; the rest goes to
// Dispatch, with the setup opcodes counted around it.
intptr_t DispatchProc(AEffect* pEffect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    CTestEffect* pSelf = Self(pEffect);
    if (pSelf == nullptr)
        return 0;
    // Kept away from Dispatch, so delivering events neither waits for the lock nor builds a text
    // for the record.
    if (opcode == effProcessEvents)
    {
        pSelf->ReceiveEvents(static_cast<const VstEvents*>(ptr));
        return 1;
    }
    if (opcode == effClose)
    {
        // Asked while the effect still exists, and kept in a static, since the effect's own fields
        // are gone after the delete.
        if (pSelf->config.askHostAtClose != 0)
            s_CloseAnswer.store(pSelf->pHost(pEffect, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f));
        delete pSelf;
        return 0;
    }
    // These are the calls a host must not make while a block is being processed; the counter stays
    // raised until Dispatch has returned.
    const bool setupCall = opcode == effSetSampleRate || opcode == effSetBlockSize || opcode == effMainsChanged ||
        opcode == effSetSpeakerArrangement;
    if (setupCall)
        pSelf->setupCallsRunning.fetch_add(1);
    // Waits before Dispatch takes the lock, so the control functions that need the lock still work
    // while the call is held. The setup counter is already raised, so blocks rendered meanwhile
    // count as overlapping.
    if (opcode == effSetSampleRate && pSelf->holdSetup.load())
    {
        pSelf->setupHeld.store(true);
        pSelf->setupHeld.notify_all();
        // Blocks as long as the flag is true; TestVST2HoldSetup with 0 clears it and wakes this
        // thread.
        pSelf->holdSetup.wait(true);
        pSelf->setupHeld.store(false);
    }
    const intptr_t answer = pSelf->Dispatch(opcode, index, value, ptr, opt);
    if (setupCall)
        pSelf->setupCallsRunning.fetch_sub(1);
    return answer;
}

// Stores the value for Render's side of the plug-in first, then takes the lock to keep it in the
// current program and to record a line such as "setParameter 1 0.5". An index out of range leaves
// no trace.
void SetParameterProc(AEffect* pEffect, int32_t index, float value)
{
    CTestEffect* pSelf = Self(pEffect);
    if (pSelf == nullptr || index < 0 || index >= pSelf->effect.numParams)
        return;
    pSelf->pParams[index].value.store(value);
    char line[96];
    std::snprintf(line, sizeof(line), "setParameter %d %g", index, static_cast<double>(value));
    std::lock_guard<std::mutex> guard(pSelf->lock);
    pSelf->StoreInProgram(index, value);
    pSelf->Record(line);
}

float GetParameterProc(AEffect* pEffect, int32_t index)
{
    CTestEffect* pSelf = Self(pEffect);
    if (pSelf == nullptr || index < 0 || index >= pSelf->effect.numParams)
        return 0.0f;
    return pSelf->pParams[index].value.load();
}

void ProcessReplacingProc(AEffect* pEffect, float** ppInputs, float** ppOutputs, int32_t frameCount)
{
    if (CTestEffect* pSelf = Self(pEffect))
        pSelf->Render(ppInputs, ppOutputs, frameCount);
}

CTestEffect::CTestEffect(audioMasterCallback host, const TestVST2Config& initial)
    : pHost(host)
    , config(initial)
{
    effect.magic = kEffectMagic;
    effect.dispatcher = &DispatchProc;
    effect.setParameter = &SetParameterProc;
    effect.getParameter = &GetParameterProc;
    // Negative counts become 0, because they size the arrays below. The channel counts are passed
    // on as configured.
    effect.numPrograms = std::max(config.numPrograms, 0);
    effect.numParams = std::max(config.numParams, 0);
    effect.numInputs = config.numInputs;
    effect.numOutputs = config.numOutputs;
    effect.flags = config.flags;
    effect.initialDelay = config.initialDelay;
    effect.object = this;
    effect.uniqueID = config.uniqueID;
    effect.version = config.version;
    // Without the flag the pointer stays null, so flag and function agree.
    if ((config.flags & effFlagsCanReplacing) != 0)
        effect.processReplacing = &ProcessReplacingProc;
    pParams = std::make_unique<SParameter[]>(static_cast<std::size_t>(effect.numParams));
    for (int32_t i = 0; i < effect.numParams; ++i)
    {
        // The default three parameters start at 0.25, 0.5 and 0.75; from the fourth on the value
        // is held at 1.
        pParams[i].value.store(std::min(0.25f * static_cast<float>(i + 1), 1.0f));
        pParams[i].name = "Param " + std::to_string(i);
        pParams[i].label = std::string("%");
    }
    // Each channel with both an input and an output needs a line; the larger count covers them,
    // and the 0 guards against negative counts. Each line holds kFixedDelay samples of silence.
    if constexpr (kFixedDelay > 0)
        delayLines.assign(static_cast<std::size_t>(std::max({config.numInputs, config.numOutputs, 0})),
                          std::vector<float>(static_cast<std::size_t>(kFixedDelay), 0.0f));
    // Each program starts with the parameters' starting values, so changing programs alters
    // nothing until a value has been set in one of them.
    for (int32_t i = 0; i < effect.numPrograms; ++i)
    {
        programNames.push_back("Program " + std::to_string(i));
        std::vector<float> values(static_cast<std::size_t>(effect.numParams));
        for (int32_t k = 0; k < effect.numParams; ++k)
            values[static_cast<std::size_t>(k)] = pParams[k].value.load();
        programValues.push_back(std::move(values));
    }
    // The empty name wins when both settings are on.
    if (config.emptyName != 0)
        effectName.clear();
    else if (config.longTexts != 0)
        effectName = kLongText;
}

// Records the call first and acts on it afterwards, so refused calls are in the record too. The
// lock is held throughout, the host calls of effOpen included, and it is not recursive: nothing
// called from here may come back into Dispatch or SetParameterProc on the same thread.
intptr_t CTestEffect::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    std::lock_guard<std::mutex> guard(lock);
    char line[160];
    const char* pName = OpcodeName(opcode);
    if (opcode == effCanDo)
        Record(std::string("effCanDo ") + (ptr ? static_cast<const char*>(ptr) : "(null)"));
    else if (opcode == effSetSpeakerArrangement)
    {
        // This opcode carries two pointers: the input arrangement travels in value and the output
        // arrangement in ptr.
        const auto* pIn = reinterpret_cast<const VstSpeakerArrangement*>(value);
        const auto* pOut = static_cast<const VstSpeakerArrangement*>(ptr);
        if (pIn == nullptr || pOut == nullptr)
            Record("effSetSpeakerArrangement (null)");
        else
        {
            // Each side is written as type/channels, so type 1 with 2 channels on both sides gives
            // "effSetSpeakerArrangement 1/2 1/2". The suffix appears when either side fails the
            // check of its speakers.
            std::snprintf(line, sizeof(line), "effSetSpeakerArrangement %d/%d %d/%d%s", pIn->type, pIn->numChannels,
                pOut->type, pOut->numChannels,
                SpeakersAreUndefined(pIn) && SpeakersAreUndefined(pOut) ? "" : " bad-speakers");
            Record(line);
        }
    }
    else
    {
        // The line is name, index, value and opt: a block size of 512 reads "effSetBlockSize 0 512
        // 0".
        std::string name = pName ? pName : "op" + std::to_string(opcode);
        std::snprintf(line, sizeof(line), "%s %d %lld %g", name.c_str(), index, static_cast<long long>(value),
            static_cast<double>(opt));
        Record(line);
    }

    const bool validParam = index >= 0 && index < effect.numParams;
    const int32_t current = program.load();
    switch (opcode)
    {
    case effOpen:
        // The flag is raised after both answers are stored, so TestVST2OpenAnswers does not hand
        // out half of them.
        if (config.askHostAtOpen != 0)
        {
            openSampleRate = pHost(&effect, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f);
            openBlockSize = pHost(&effect, audioMasterGetBlockSize, 0, 0, nullptr, 0.0f);
            askedAtOpen.store(true);
        }
        return 0;
    case effSetProgram:
        // A program out of range is ignored. Nothing has to be saved for the program being left,
        // since StoreInProgram wrote each change into it as it came.
        if (value >= 0 && value < effect.numPrograms)
        {
            program.store(static_cast<int32_t>(value));
            const std::vector<float>& values = programValues[static_cast<std::size_t>(value)];
            for (int32_t k = 0; k < effect.numParams; ++k)
                pParams[k].value.store(values[static_cast<std::size_t>(k)]);
        }
        return 0;
    case effGetProgram:
        return current;
    case effSetProgramName:
        // The comparison fails when there are no programs, as current is then 0 and so is the
        // count.
        if (ptr != nullptr && current < effect.numPrograms)
            programNames[static_cast<std::size_t>(current)] = static_cast<const char*>(ptr);
        return 0;
    case effGetProgramName:
        if (current < effect.numPrograms)
            CopyText(ptr, programNames[static_cast<std::size_t>(current)]);
        return 0;
    case effGetProgramNameIndexed:
        // Answers 1 only for an index that exists, so the host can tell a name from an untouched
        // buffer.
        if (index < 0 || index >= effect.numPrograms)
            return 0;
        CopyText(ptr, programNames[static_cast<std::size_t>(index)]);
        return 1;
    case effGetParamName:
        if (validParam)
            CopyText(ptr, pParams[index].name);
        return 0;
    case effGetParamLabel:
        if (validParam)
            CopyText(ptr, pParams[index].label);
        return 0;
    case effGetParamDisplay:
        if (validParam)
        {
            if (pParams[index].hasDisplay)
                CopyText(ptr, pParams[index].display);
            else
            {
                char text[32];
                std::snprintf(text, sizeof(text), "%.3f", static_cast<double>(pParams[index].value.load()));
                CopyText(ptr, text);
            }
        }
        return 0;
    case effSetBlockSize:
        // The limit against which Render compares the frames of each block.
        blockSize.store(static_cast<int32_t>(value));
        return 0;
    case effMainsChanged:
        // The lines are cleared before resumed is set, so the flag goes up on a plug-in already
        // silent.
        if (value != 0)
        {
            // A resumed plug-in starts from silence.
            for (std::vector<float>& delayLine : delayLines)
                std::fill(delayLine.begin(), delayLine.end(), 0.0f);
            delayPosition = 0;
        }
        resumed.store(value != 0);
        return 0;
    case effGetChunk:
        // Chunks are served only when the effect carries the flag; otherwise the host gets size 0
        // and its pointer is left alone.
        if ((effect.flags & effFlagsProgramChunks) == 0 || ptr == nullptr)
            return 0;
        // The chunk is the parameters' values as floats: 12 bytes for three parameters. The host
        // gets a pointer into this member, which holds until the next effGetChunk or effClose.
        chunk.assign(static_cast<std::size_t>(effect.numParams), 0.0f);
        for (int32_t i = 0; i < effect.numParams; ++i)
            chunk[static_cast<std::size_t>(i)] = pParams[i].value.load();
        // Two ways of answering badly on request: fault 2 gives a valid pointer with size 0, fault
        // 1 a null pointer with the full size.
        if (config.chunkFault == 2)
        {
            *static_cast<void**>(ptr) = chunk.data();
            return 0;
        }
        *static_cast<void**>(ptr) = config.chunkFault == 1 ? nullptr : chunk.data();
        return static_cast<intptr_t>(chunk.size() * sizeof(float));
    case effSetChunk:
        if ((effect.flags & effFlagsProgramChunks) == 0 || ptr == nullptr || value < 0)
            return 0;
        // Takes whole floats only: of 10 bytes with three parameters, 4 and 8 fit but 12 does not,
        // so the first two are set and the third keeps its value.
        for (int32_t i = 0; i < effect.numParams && static_cast<std::size_t>(i + 1) * sizeof(float) <=
                 static_cast<std::size_t>(value);
             ++i)
        {
            float v = 0.0f;
            // Copied bytewise, as the host's data need not be aligned for a float.
            std::memcpy(&v, static_cast<const char*>(ptr) + static_cast<std::size_t>(i) * sizeof(float), sizeof(v));
            pParams[i].value.store(v);
            StoreInProgram(i, v);
        }
        return 1;
    case effGetInputProperties:
    case effGetOutputProperties:
    {
        const bool input = opcode == effGetInputProperties;
        // Without pin labels both opcodes answer 0, as they do for an index beyond the channel
        // count of their side.
        if (config.pinLabels == 0 || ptr == nullptr || index < 0 ||
            index >= (input ? effect.numInputs : effect.numOutputs))
            return 0;
        auto* pPin = static_cast<VstPinProperties*>(ptr);
        std::snprintf(pPin->label, sizeof(pPin->label), "%s %d", input ? "In" : "Out", index);
        pPin->flags = kVstPinIsActive;
        return 1;
    }
    case effGetPlugCategory:
        return config.shell != 0 ? kPlugCategShell : config.category;
    case effShellGetNextPlugin:
        // Lists 1001, then 1002, then answers 0, which ends the host's enumeration.
        if (config.shell == 0 || shellNext >= std::size(kShellPluginIDs))
            return 0;
        // Fills the whole name buffer without a NUL, to try a host that expects one.
        if (ptr != nullptr && config.longTexts != 0)
            std::memset(ptr, 'x', kShellNameRoom);
        else if (ptr != nullptr)
            std::snprintf(static_cast<char*>(ptr), kShellNameRoom, "Shell Plugin %d", kShellPluginIDs[shellNext]);
        return kShellPluginIDs[shellNext++];
    case effEditGetRect:
        // The answer below is 1 whenever a rect is set, even if the pointer was left alone because
        // the editor is not open yet.
        if (ptr != nullptr && hasEditorRect && (!editorRectOnceOpen || editorOpen.load()))
            *static_cast<ERect**>(ptr) = &editorRect;
        return hasEditorRect ? 1 : 0;
    case effEditOpen:
        // The parent is stored before the open flag, so whoever sees the editor open also finds
        // its parent.
        editorParent.store(ptr);
        editorOpen.store(true);
        return 1;
    case effEditClose:
        editorOpen.store(false);
        return 0;
    case effSetSpeakerArrangement:
        // Only the configured answer is given; the channel counts do not follow the arrangement.
        return config.arrangementAnswer;
    case effSetBypass:
        return 1;
    case effGetEffectName:
        CopyText(ptr, effectName);
        return 1;
    case effGetVendorString:
        CopyText(ptr, config.longTexts != 0 ? kLongText : std::string("Vantry Tests"));
        return 1;
    case effGetProductString:
        CopyText(ptr, config.longTexts != 0 ? kLongText : std::string("Test VST2 Gain"));
        return 1;
    case effGetVendorVersion:
        return effect.version;
    case effCanDo:
        if (ptr == nullptr)
            return 0;
        // Just these two questions are answered from the configuration; any other gets 0, meaning
        // "don't know".
        if (std::strcmp(static_cast<const char*>(ptr), "bypass") == 0)
            return config.canDoBypass;
        if (std::strcmp(static_cast<const char*>(ptr), "receiveVstTimeInfo") == 0)
            return config.canDoReceiveTimeInfo;
        return 0;
    case effGetTailSize:
        return config.tailSize;
    case effGetVstVersion:
        // The VST 2.4 version number.
        return 2400;
    default:
        return 0;
    }
}

// Renders one block. It first notes how the host behaved (overlap, suspension, size), then makes
// the host calls the test asked for, and then applies the gain channel by channel. No lock is
// taken.
void CTestEffect::Render(float** ppInputs, float** ppOutputs, int32_t frameCount)
{
    // fetch_add gives the count before this call, so the first block is recorded at index 0.
    const int32_t call = processCount.fetch_add(1);
    // Checked here and again at the end, to catch a setup call already running as well as one that
    // began during the block. One block can therefore add 2.
    if (setupCallsRunning.load() > 0)
        overlappingCount.fetch_add(1);
    if (!resumed.load())
        suspendedCount.fetch_add(1);
    // 0 means no block size was set yet, and nothing is compared. After 512 were prepared, a block
    // of 513 is counted and one of 512 is not.
    const int32_t prepared = blockSize.load();
    if (prepared > 0 && frameCount > prepared)
        oversizedCount.fetch_add(1);
    if (call < kTestVST2RecordedCalls)
        frames[call] = frameCount;

    const uint32_t wanted = requests.load();
    if ((wanted & kTestVST2AskTime) != 0)
    {
        // The wanted fields go in value, and the host answers with the address of its record as an
        // integer. The record is copied, so the test can read it after the block.
        const auto* pInfo = reinterpret_cast<const VstTimeInfo*>(pHost(&effect, audioMasterGetTime, 0,
            kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid, nullptr, 0.0f));
        if (pInfo != nullptr)
            lastTime = *pInfo;
        // A null answer clears the flag, even when an earlier block received a time.
        hasLastTime.store(pInfo != nullptr);
    }
    if ((wanted & kTestVST2SendMIDIOnce) != 0)
    {
        // Clears this one bit before sending, so the next block does not send again while a
        // request for the time stays in force.
        requests.fetch_and(~static_cast<uint32_t>(kTestVST2SendMIDIOnce));
        lastSendAnswer.store(SendOutput());
    }

    // Read from the effect and not from the configuration, so a change through TestVST2SetChannels
    // applies to the next block.
    const int32_t inputs = effect.numInputs;
    for (int32_t c = 0; c < effect.numOutputs; ++c)
    {
        float* pOut = ppOutputs[c];
        // An output beyond the lines the effect was made with falls through to the plain gain
        // below.
        if (c < inputs && static_cast<std::size_t>(c) < delayLines.size())
        {
            const float* pIn = ppInputs[c];
            float* pLine = delayLines[static_cast<std::size_t>(c)].data();
            // Each channel starts from the same shared position and steps its own copy.
            int32_t position = delayPosition;
            for (int32_t k = 0; k < frameCount; ++k)
            {
                // Taken before the output is written, because a host may pass the same buffer for
                // both.
                const float in = pIn[k];
                // Reads the oldest sample, then puts the new one in its place. With a delay of 3
                // and a gain of 1, the input a b c d comes out as 0 0 0 a.
                pOut[k] = config.gain * pLine[position];
                pLine[position] = in;
                position = position + 1 == kFixedDelay ? 0 : position + 1;
            }
        }
        else if (c < inputs)
        {
            const float* pIn = ppInputs[c];
            for (int32_t k = 0; k < frameCount; ++k)
                pOut[k] = config.gain * pIn[k];
        }
        else
        {
            // An output without a matching input is silent.
            std::fill(pOut, pOut + frameCount, 0.0f);
        }
    }
    // Moves the shared position by the whole block: with a delay of 100, position 30 and 250
    // frames give 280 % 100 = 80. The 64-bit sum cannot overflow.
    if constexpr (kFixedDelay > 0)
        delayPosition = static_cast<int32_t>((delayPosition + static_cast<int64_t>(frameCount)) % kFixedDelay);
    if (setupCallsRunning.load() > 0)
        overlappingCount.fetch_add(1);
}

void CTestEffect::ReceiveEvents(const VstEvents* pEvents)
{
    // Counts the delivery itself, so a null or empty list is counted too.
    processEventsCount.fetch_add(1);
    if (pEvents == nullptr)
        return;
    VstEvent* const* ppEvents = pEvents->events;
    // The number of blocks begun so far: events delivered before the first block carry 0, the
    // index of that block in frames.
    const int32_t call = processCount.load();
    for (int32_t i = 0; i < pEvents->numEvents; ++i)
    {
        const VstEvent* pEvent = ppEvents[i];
        // A slot is claimed for each event, including null ones and those beyond the room, so the
        // count tells the test how many really arrived.
        const int32_t slot = receivedCount.fetch_add(1);
        if (slot >= kTestVST2RecordedEvents || pEvent == nullptr)
            continue;
        TestVST2MidiEvent& seen = received[slot];
        seen.type = pEvent->type;
        seen.deltaFrames = pEvent->deltaFrames;
        seen.call = call;
        if (pEvent->type == kVstMidiType)
            std::memcpy(seen.bytes, reinterpret_cast<const VstMidiEvent*>(pEvent)->midiData, 4);
    }
}

// Sends the events set by TestVST2SetOutputMIDI. They are built on the stack, so they are valid
// only until the host's call returns, and the host must copy what it keeps.
intptr_t CTestEffect::SendOutput()
{
    VstMidiEvent midi[kTestVST2MaxOutputEvents] = {};
    SOutputEvents list{};
    const int32_t count = std::min(outputCount.load(), kTestVST2MaxOutputEvents);
    for (int32_t i = 0; i < count; ++i)
    {
        midi[i].type = output[i].type;
        midi[i].byteSize = sizeof(VstMidiEvent);
        midi[i].deltaFrames = output[i].deltaFrames;
        std::memcpy(midi[i].midiData, output[i].bytes, 4);
        list.events[i] = reinterpret_cast<VstEvent*>(&midi[i]);
    }
    list.numEvents = count;
    return pHost(&effect, audioMasterProcessEvents, 0, 0, &list, 0.0f);
}

} // namespace

namespace {

// Unused by the forms without a working entry point.
[[maybe_unused]] AEffect* MakeEffect(audioMasterCallback host)
{
    if (host == nullptr)
        return nullptr;
    // Plug-ins ask the host for its version while they are made, before the effect exists.
    if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    // Copied under the module's lock and then used without it, so the host call for the current id
    // does not run with the lock held.
    TestVST2Config config;
    {
        SModuleConfig& module = ModuleConfig();
        std::lock_guard<std::mutex> guard(module.lock);
        config = module.config;
    }
    std::string name;
    if (config.shell != 0)
    {
        // A shell makes the plug-in the host asks for, or itself.
        const auto id = static_cast<int32_t>(host(nullptr, audioMasterCurrentId, 0, 0, nullptr, 0.0f));
        // For id 1002 the effect becomes an ordinary plug-in with that unique id, the configured
        // category and the name "Shell Plugin 1002". Any other id leaves the shell setting on.
        if (std::find(std::begin(kShellPluginIDs), std::end(kShellPluginIDs), id) != std::end(kShellPluginIDs))
        {
            config.shell = 0;
            config.uniqueID = id;
            name = "Shell Plugin " + std::to_string(id);
        }
        else
        {
            config.uniqueID = kShellUniqueID;
        }
    }
    auto* pSelf = new CTestEffect(host, config);
    // Set after construction, so it replaces whatever name the configuration chose.
    if (!name.empty())
        pSelf->effectName = name;
    // The host gets a pointer to a member of the instance; sending effClose is what frees it.
    return &pSelf->effect;
}

} // namespace

#if TESTVST2_ENTRY == 0
TESTVST2_API AEffect* VSTPluginMain(audioMasterCallback host)
{
    return MakeEffect(host);
}
#elif TESTVST2_ENTRY == 1
// Exported as "main" alone, as older plug-ins are.
extern "C" __attribute__((visibility("default"))) AEffect* TestVST2LegacyMain(audioMasterCallback host) __asm__("main");
// C++ reserves the name main for the program's own function, so the source uses another name and
// the asm label gives the exported one.
AEffect* TestVST2LegacyMain(audioMasterCallback host)
{
    return MakeEffect(host);
}
#elif TESTVST2_ENTRY == 3
// The entry point is found but yields no effect, which is the case of a plug-in that refuses to be
// made.
TESTVST2_API AEffect* VSTPluginMain(audioMasterCallback host)
{
    (void)host;
    return nullptr;
}
#elif TESTVST2_ENTRY == 4
namespace {

// Lets a test see whether the host called the dispatcher of a record whose magic it should have
// refused.
std::atomic<int32_t> s_WrongMagicDispatches{0};

intptr_t WrongMagicDispatch(AEffect*, int32_t, int32_t, intptr_t, void*, float)
{
    s_WrongMagicDispatches.fetch_add(1);
    return 0;
}

} // namespace

// A record that is not a plug-in's: everything in place but the magic.
TESTVST2_API AEffect* VSTPluginMain(audioMasterCallback host)
{
    (void)host;
    static AEffect s_Record = [] {
        AEffect record{};
        record.magic = 0x12345678;
        record.dispatcher = &WrongMagicDispatch;
        return record;
    }();
    return &s_Record;
}

TESTVST2_API int32_t TestVST2WrongMagicDispatches()
{
    return s_WrongMagicDispatches.load();
}
#endif

TESTVST2_API void TestVST2DefaultConfig(TestVST2Config* config)
{
    if (config != nullptr)
        *config = MakeDefaultConfig();
}

// Null restores the defaults. Call it before making the effect that is to have the settings.
TESTVST2_API void TestVST2SetConfig(const TestVST2Config* config)
{
    SModuleConfig& module = ModuleConfig();
    std::lock_guard<std::mutex> guard(module.lock);
    module.config = config ? *config : MakeDefaultConfig();
}

// A null text leaves the present one as it is. There is no way back from a set display to the
// formatted value.
TESTVST2_API void TestVST2SetParameterTexts(AEffect* effect, int32_t index, const char* name, const char* label,
    const char* display)
{
    CTestEffect* pSelf = Self(effect);
    if (pSelf == nullptr || index < 0 || index >= pSelf->effect.numParams)
        return;
    std::lock_guard<std::mutex> guard(pSelf->lock);
    SParameter& param = pSelf->pParams[index];
    if (name != nullptr)
        param.name = name;
    if (label != nullptr)
        param.label = label;
    if (display != nullptr)
    {
        param.display = display;
        param.hasDisplay = true;
    }
}

// Changes the counts in the effect's record, as a plug-in does when its channels change while it
// is loaded. The delay lines keep their number.
TESTVST2_API void TestVST2SetChannels(AEffect* effect, int32_t inputs, int32_t outputs)
{
    if (effect != nullptr)
    {
        effect->numInputs = inputs;
        effect->numOutputs = outputs;
    }
}

// Alters only the delay that is reported; the audio is still delayed by kFixedDelay.
TESTVST2_API void TestVST2SetInitialDelay(AEffect* effect, int32_t delay)
{
    if (effect != nullptr)
        effect->initialDelay = delay;
}

// Replaces the whole set of requests, so pass the bits that should stay along with the new ones.
TESTVST2_API void TestVST2SetProcessRequests(AEffect* effect, uint32_t requests)
{
    if (CTestEffect* pSelf = Self(effect))
        pSelf->requests.store(requests);
}

TESTVST2_API void TestVST2SetOutputMIDI(AEffect* effect, const TestVST2MidiEvent* events, int32_t count)
{
    CTestEffect* pSelf = Self(effect);
    if (pSelf == nullptr)
        return;
    // Null events count as none, and a count outside the room is clamped to it.
    count = events ? std::clamp(count, 0, kTestVST2MaxOutputEvents) : 0;
    for (int32_t i = 0; i < count; ++i)
        pSelf->output[i] = events[i];
    // Stored last, so SendOutput sees the new count only when the events are in place.
    pSelf->outputCount.store(count);
}

// Raise the hold before the sample rate call is made; a later call with 0 lets the held one go on.
TESTVST2_API void TestVST2HoldSetup(AEffect* effect, int32_t hold)
{
    if (CTestEffect* pSelf = Self(effect))
    {
        pSelf->holdSetup.store(hold != 0);
        pSelf->holdSetup.notify_all();
    }
}

// Returns at once if a call is already held. Otherwise it blocks until one is, so the hold must be
// raised and the sample rate must be set from another thread.
TESTVST2_API void TestVST2WaitUntilSetupHeld(AEffect* effect)
{
    if (CTestEffect* pSelf = Self(effect))
        pSelf->setupHeld.wait(false);
}

TESTVST2_API intptr_t TestVST2CallHost(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
    float opt)
{
    CTestEffect* pSelf = Self(effect);
    return pSelf ? pSelf->pHost(effect, opcode, index, value, ptr, opt) : 0;
}

// Sends from a thread other than the caller's and waits for it; the join makes the answer ready to
// read.
TESTVST2_API intptr_t TestVST2SendMIDIFromThread(AEffect* effect)
{
    CTestEffect* pSelf = Self(effect);
    if (pSelf == nullptr)
        return 0;
    intptr_t answer = 0;
    std::thread sender([&] { answer = pSelf->SendOutput(); });
    sender.join();
    return answer;
}

// The text has one line per call, in order. The pointer holds until the next TestVST2Calls on the
// same effect or until it is closed.
TESTVST2_API const char* TestVST2Calls(AEffect* effect)
{
    CTestEffect* pSelf = Self(effect);
    if (pSelf == nullptr)
        return "";
    std::lock_guard<std::mutex> guard(pSelf->lock);
    pSelf->callsCopy = pSelf->calls;
    return pSelf->callsCopy.c_str();
}

TESTVST2_API void TestVST2ClearCalls(AEffect* effect)
{
    if (CTestEffect* pSelf = Self(effect))
    {
        std::lock_guard<std::mutex> guard(pSelf->lock);
        pSelf->calls.clear();
    }
}

TESTVST2_API int32_t TestVST2ProcessCount(AEffect* effect)
{
    CTestEffect* pSelf = Self(effect);
    return pSelf ? pSelf->processCount.load() : 0;
}

TESTVST2_API int32_t TestVST2ProcessFrames(AEffect* effect, int32_t call)
{
    CTestEffect* pSelf = Self(effect);
    // Gives -1 for a block not yet processed or beyond the recorded ones, so it cannot be taken
    // for a block of 0 frames.
    if (pSelf == nullptr || call < 0 || call >= std::min(pSelf->processCount.load(), kTestVST2RecordedCalls))
        return -1;
    return pSelf->frames[call];
}

TESTVST2_API int32_t TestVST2SuspendedProcessCount(AEffect* effect)
{
    CTestEffect* pSelf = Self(effect);
    return pSelf ? pSelf->suspendedCount.load() : 0;
}

TESTVST2_API int32_t TestVST2OversizedProcessCount(AEffect* effect)
{
    CTestEffect* pSelf = Self(effect);
    return pSelf ? pSelf->oversizedCount.load() : 0;
}

TESTVST2_API int32_t TestVST2OverlappingProcessCount(AEffect* effect)
{
    CTestEffect* pSelf = Self(effect);
    return pSelf ? pSelf->overlappingCount.load() : 0;
}

TESTVST2_API int32_t TestVST2ProcessEventsCount(AEffect* effect)
{
    CTestEffect* pSelf = Self(effect);
    return pSelf ? pSelf->processEventsCount.load() : 0;
}

// Can be larger than the number of events TestVST2ReceivedMIDI can return, since events beyond the
// room are counted too.
TESTVST2_API int32_t TestVST2ReceivedMIDICount(AEffect* effect)
{
    CTestEffect* pSelf = Self(effect);
    return pSelf ? pSelf->receivedCount.load() : 0;
}

TESTVST2_API int32_t TestVST2ReceivedMIDI(AEffect* effect, int32_t index, TestVST2MidiEvent* event)
{
    CTestEffect* pSelf = Self(effect);
    if (pSelf == nullptr || event == nullptr || index < 0 ||
        index >= std::min(pSelf->receivedCount.load(), kTestVST2RecordedEvents))
        return 0;
    *event = pSelf->received[index];
    return 1;
}

TESTVST2_API int32_t TestVST2LastTimeInfo(AEffect* effect, VstTimeInfo* info)
{
    CTestEffect* pSelf = Self(effect);
    if (pSelf == nullptr || info == nullptr || !pSelf->hasLastTime.load())
        return 0;
    *info = pSelf->lastTime;
    return 1;
}

TESTVST2_API intptr_t TestVST2LastSendAnswer(AEffect* effect)
{
    CTestEffect* pSelf = Self(effect);
    return pSelf ? pSelf->lastSendAnswer.load() : 0;
}

// Answers 0 and leaves both outputs alone until effOpen has asked the host. Either pointer may be
// null.
TESTVST2_API int32_t TestVST2OpenAnswers(AEffect* effect, intptr_t* sampleRate, intptr_t* blockSize)
{
    CTestEffect* pSelf = Self(effect);
    if (pSelf == nullptr || !pSelf->askedAtOpen.load())
        return 0;
    std::lock_guard<std::mutex> guard(pSelf->lock);
    if (sampleRate != nullptr)
        *sampleRate = pSelf->openSampleRate;
    if (blockSize != nullptr)
        *blockSize = pSelf->openBlockSize;
    return 1;
}

// Needs no effect, as it is read after the effect was closed. The value stays until another close
// asks the host.
TESTVST2_API intptr_t TestVST2CloseAnswer(void)
{
    return s_CloseAnswer.load();
}

// A null rect makes effEditGetRect answer 0; the pointer it handed out earlier still leads to the
// old values.
TESTVST2_API void TestVST2SetEditorRect(AEffect* effect, const ERect* rect, int32_t onceOpen)
{
    if (CTestEffect* pSelf = Self(effect))
    {
        std::lock_guard<std::mutex> guard(pSelf->lock);
        pSelf->hasEditorRect = rect != nullptr;
        pSelf->editorRectOnceOpen = onceOpen != 0;
        if (rect != nullptr)
            pSelf->editorRect = *rect;
    }
}

// The parent given at the last effEditOpen; closing the editor does not clear it.
TESTVST2_API void* TestVST2EditorParent(AEffect* effect)
{
    CTestEffect* pSelf = Self(effect);
    return pSelf ? pSelf->editorParent.load() : nullptr;
}

TESTVST2_API int32_t TestVST2EditorIsOpen(AEffect* effect)
{
    CTestEffect* pSelf = Self(effect);
    return pSelf && pSelf->editorOpen.load() ? 1 : 0;
}

// Reads the value stored in the program, which may be one other than the current program. Out of
// range gives 0.
TESTVST2_API float TestVST2ProgramValue(AEffect* effect, int32_t program, int32_t index)
{
    CTestEffect* pSelf = Self(effect);
    if (pSelf == nullptr || program < 0 || program >= pSelf->effect.numPrograms || index < 0 ||
        index >= pSelf->effect.numParams)
        return 0.0f;
    std::lock_guard<std::mutex> guard(pSelf->lock);
    return pSelf->programValues[static_cast<std::size_t>(program)][static_cast<std::size_t>(index)];
}

// Makes the call on a new thread and blocks until it has returned, so the host must not need the
// calling thread in order to answer.
TESTVST2_API intptr_t TestVST2CallHostFromThread(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
    void* ptr, float opt)
{
    CTestEffect* pSelf = Self(effect);
    if (pSelf == nullptr)
        return 0;
    intptr_t answer = 0;
    std::thread caller([&] { answer = pSelf->pHost(effect, opcode, index, value, ptr, opt); });
    caller.join();
    return answer;
}

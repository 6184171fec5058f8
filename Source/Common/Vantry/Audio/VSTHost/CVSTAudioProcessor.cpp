/*
 * Drives a VST 2 effect through its dispatcher and processReplacing. Setup suspends the effect,
 * sends it the sample rate, block size and speaker arrangements, resumes it and then sizes the
 * pointer arrays and the block frame from what the effect reports. Process gives each block to the
 * frame, whose hooks PassTransport, PassMIDIInput and RenderSlice fill the time record, the event
 * records and the channel pointers that the effect reads. These buffers are members reused from
 * block to block, so the lock that Process tries also keeps a set-up from replacing the pointer
 * arrays during a render.
 */
#include "Vantry/Audio/VSTHost/CVSTAudioProcessor.h"

#include "Vantry/Audio/DSP/ITransportInfo.h"
#include "Vantry/Audio/MIDI/CMIDIEvent.h"
#include "Vantry/Core/CAutoLock.h"
#include "Vantry/System/CPreciseCPUWatch.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <vector>

namespace Vantry::Audio::VSTHost {

namespace {

// Room of a pin label; the plug-in's text is cut at the last byte.
constexpr std::size_t kPinLabelRoom = sizeof(VstPinProperties::label);
// Tempo and time signature given when the host has none.
constexpr double kDefaultTempo = 100.0;
constexpr std::int32_t kDefaultTimeSignature = 4;
// Host frame-rate codes 0 … 10 as VstTimeInfo::smpteFrameRate.
constexpr std::int32_t kSmpteFrameRates[] = {0, kVstSmpte24fps, kVstSmpte25fps, kVstSmpte2997fps,
    kVstSmpte2997dfps, kVstSmpte30fps, kVstSmpte30dfps, kVstSmpte239fps, kVstSmpte249fps, kVstSmpte599fps,
    kVstSmpte60fps};
// SMPTE offsets are counted in 80ths of a frame.
constexpr double kSmpteSubframes = 80.0;

// A speaker arrangement with room for at least eight speakers, each the zero-filled undefined
// speaker; its type follows the channel count.
class CSpeakerArrangement
{
public:
    explicit CSpeakerArrangement(int channels)
    {
        // Two channels still get room for 8 speakers, and 12 channels get room for 12; numChannels
        // holds the real count either way. The size is counted from where the speakers begin, so
        // the array can run past its declared length.
        const int room = std::max(channels, 8);
        const std::size_t size = offsetof(VstSpeakerArrangement, speakers) +
            sizeof(VstSpeakerProperties) * static_cast<std::size_t>(room);
        m_pBytes.reset(new unsigned char[size]());
        auto* pArrangement = Get();
        switch (channels)
        {
        case 0: pArrangement->type = kSpeakerArrEmpty; break;
        case 1: pArrangement->type = kSpeakerArrMono; break;
        case 2: pArrangement->type = kSpeakerArrStereo; break;
        default: pArrangement->type = kSpeakerArrUserDefined; break;
        }
        pArrangement->numChannels = channels;
        auto* pSpeakers =
            reinterpret_cast<VstSpeakerProperties*>(m_pBytes.get() + offsetof(VstSpeakerArrangement, speakers));
        for (int k = 0; k < room; ++k)
            pSpeakers[k].type = kSpeakerUndefined;
    }

    VstSpeakerArrangement* Get() { return reinterpret_cast<VstSpeakerArrangement*>(m_pBytes.get()); }

private:
    std::unique_ptr<unsigned char[]> m_pBytes;
};

// Zeroes the block's samples of every output that has a write buffer, as far as it reaches (a
// stream of stride 0 holds one value).
void WriteSilence(const DSP::ProcessBlock& block)
{
    Containers::IVector<DSP::IAudioStream>* pOutputs = block.pOutputs;
    if (pOutputs == nullptr)
        return;
    for (int c = 0; c < pOutputs->GetCount(); ++c)
    {
        DSP::IAudioStream& stream = pOutputs->GetAt(c);
        float* pData = stream.GetData();
        if (pData == nullptr)
            continue;
        const int stride = stream.GetStride();
        // The shorter of block and stream wins: 512 samples asked of a stream of 256 clear 256
        // values. A negative length clears nothing.
        int n = std::max(std::min(block.sampleCount, stream.GetLength()), 0);
        if (stride == 0)
            n = std::min(n, 1);
        // The index is widened before it is multiplied, so a long block with a large stride does
        // not overflow int.
        for (int k = 0; k < n; ++k)
            pData[static_cast<std::ptrdiff_t>(k) * stride] = 0.0f;
    }
}

// Releases a lock taken with TryLock when the scope ends.
class CHeldLock
{
public:
    // The lock must already be held by this thread; the constructor does not take it.
    explicit CHeldLock(Core::ILock& lock) : m_Lock(lock) {}
    ~CHeldLock() { m_Lock.Unlock(); }
    // A copy would unlock a second time.
    CHeldLock(const CHeldLock&) = delete;
    CHeldLock& operator=(const CHeldLock&) = delete;

private:
    Core::ILock& m_Lock;
};

// The channel count a set-up asks for: its maximum, a negative one meaning all of the plug-in's.
int LimitChannels(int maximum, int count)
{
    // With 2 plug-in channels, a maximum of -1 gives 2, 1 gives 1 and 6 gives 2. A negative
    // plug-in count is taken as 0, so the result is not negative.
    count = std::max(count, 0);
    return maximum < 0 ? count : std::min(maximum, count);
}

} // namespace

// The effect must not be null, since its channel counts are read here. m_ConstParams is built from
// the vector inside m_Params, so m_Params has to stay declared before it.
CVSTAudioProcessor::CVSTAudioProcessor(AEffect* pEffect, audioMasterCallback hostCallback)
    : m_Params(pEffect, hostCallback)
    , m_ConstParams(m_Params.GetVector())
    , m_pEffect(pEffect)
    , m_ProcessInfo(std::max(pEffect->numInputs, 0), std::max(pEffect->numOutputs, 0))
    , m_Frame(*this, true)
    , m_pEventList(std::make_unique<SEventList>())
    , m_pMidiEvents(std::make_unique<VstMidiEvent[]>(kEventCapacity))
{
    PrepareDefaultTimeInfo();
    // Labels are read before the copy below, so the current configuration starts out with the same
    // channel names.
    ReadPinLabels();
    m_CurrentConfiguration.Assign(m_ProcessInfo);
    AllocateChannelPointers();
    // The pointers are set once, to records that do not move; PassMIDIInput then only fills
    // records and sets the count.
    for (int i = 0; i < kEventCapacity; ++i)
        m_pEventList->events[i] = reinterpret_cast<VstEvent*>(&m_pMidiEvents[static_cast<std::size_t>(i)]);
    char bypass[] = "bypass";
    // Only the answer 1 counts as yes; 0 and negative answers leave the bypass to the frame.
    m_BypassesItself = Dispatch(effCanDo, 0, 0, bypass) == 1;
    char timeInfo[] = "receiveVstTimeInfo";
    // A plug-in that does not declare this still gets its time refreshed once it has called
    // GetTimeInfo.
    if (Dispatch(effCanDo, 0, 0, timeInfo) == 1)
        m_WantsTimeInfo.store(true, std::memory_order_release);
}

CVSTAudioProcessor::~CVSTAudioProcessor() = default;

std::intptr_t CVSTAudioProcessor::Dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
    float opt) const
{
    return m_pEffect->dispatcher(m_pEffect, opcode, index, value, ptr, opt);
}

void CVSTAudioProcessor::PrepareDefaultTimeInfo()
{
    m_TimeInfo = VstTimeInfo{};
    // Without a transport the record gets the default sample rate, tempo 100 and 4/4, with the
    // tempo and time signature flags clear.
    WriteTimeInfo(nullptr);
}

void CVSTAudioProcessor::ReadPinLabels()
{
    const struct
    {
        std::int32_t opcode;
        int count;
    } directions[] = {{effGetInputProperties, m_ProcessInfo.GetInputs().GetCount()},
        {effGetOutputProperties, m_ProcessInfo.GetOutputs().GetCount()}};
    for (const auto& direction : directions)
    {
        for (int i = 0; i < direction.count; ++i)
        {
            VstPinProperties pin{};
            // A pin the plug-in does not describe keeps the name it has.
            if (Dispatch(direction.opcode, i, 0, &pin) == 0)
                continue;
            pin.label[kPinLabelRoom - 1] = '\0';
            if (direction.opcode == effGetInputProperties)
                m_ProcessInfo.GetInputs().GetVector()[i].SetName(pin.label);
            else
                m_ProcessInfo.GetOutputs().GetVector()[i].SetName(pin.label);
        }
    }
}

int CVSTAudioProcessor::GetTailSamples() const
{
    const std::intptr_t answer = Dispatch(effGetTailSize);
    if (answer == 0)
        return -1;
    if (answer == 1)
        return 0;
    // The answer can be wider than int; a bare cast could turn a very long tail into a negative
    // number. An answer such as 44100 passes unchanged.
    return static_cast<int>(std::clamp<std::intptr_t>(answer, INT_MIN, INT_MAX));
}

int CVSTAudioProcessor::GetLatencySamples() const
{
    return m_pEffect->initialDelay;
}

// Rooms only grow: an effect with 2 inputs and 16 outputs gets rooms of 8 and 16, and keeps 16 if
// it later drops to 2 outputs. Once blocks can run, the caller must hold the processor lock,
// because RenderSlice writes to these arrays.
void CVSTAudioProcessor::AllocateChannelPointers()
{
    const int inputs = std::max(m_pEffect->numInputs, 0);
    const int outputs = std::max(m_pEffect->numOutputs, 0);
    const int inputRoom = std::max({kMinChannelRoom, inputs, m_InputRoom});
    const int outputRoom = std::max({kMinChannelRoom, outputs, m_OutputRoom});
    if (inputRoom != m_InputRoom)
    {
        m_pInputPointers = std::make_unique<float*[]>(static_cast<std::size_t>(inputRoom));
        m_InputRoom = inputRoom;
    }
    if (outputRoom != m_OutputRoom)
    {
        m_pOutputPointers = std::make_unique<float*[]>(static_cast<std::size_t>(outputRoom));
        m_OutputRoom = outputRoom;
    }
    m_Frame.ReserveChannels(m_InputRoom, m_OutputRoom);
    // The frame is set up with the effect's actual counts, not the rooms, and with the latency it
    // reports at this moment.
    m_Frame.Setup(m_MaxBlockSize.load(std::memory_order_relaxed), inputs, outputs, GetLatencySamples());
}

void CVSTAudioProcessor::Setup(const DSP::ProcessingSetup& setup, double sampleRate)
{
    Core::CAutoLock guard(m_ProcessorLock);
    // The effect is suspended while its rate, block size and arrangements change, even if Start
    // had resumed it before.
    StopLocked();
    // Stored before the dispatch, so a host callback made during the call already reads the new
    // rate.
    m_SampleRate.store(sampleRate, std::memory_order_release);
    Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    // The plug-in is told the size the frame returns, while m_MaxBlockSize keeps the requested
    // one, raised to 0 if negative.
    const int blockSize = m_Frame.SetMaxBlockSize(setup.maxBlockSize);
    m_MaxBlockSize.store(std::max(setup.maxBlockSize, 0), std::memory_order_release);
    Dispatch(effSetBlockSize, 0, blockSize);
    ApplySpeakerArrangements(setup);
    StartLocked();
    // Runs after the resume so that it sees the channel counts and delay the effect has once it is
    // set up.
    AllocateChannelPointers();
    m_SetUp = true;
}

void CVSTAudioProcessor::ApplySpeakerArrangements(const DSP::ProcessingSetup& setup)
{
    const int inputs = LimitChannels(setup.inputChannels, m_pEffect->numInputs);
    const int outputs = LimitChannels(setup.outputChannels, m_pEffect->numOutputs);
    CSpeakerArrangement inputArrangement(inputs);
    CSpeakerArrangement outputArrangement(outputs);
    // The input arrangement travels as an integer in the value argument and the output one as the
    // pointer; both objects live until the call returns.
    const std::intptr_t answer = Dispatch(effSetSpeakerArrangement, 0,
        reinterpret_cast<std::intptr_t>(inputArrangement.Get()), outputArrangement.Get());
    if (answer == 0)
    {
        // Rejected: the plug-in runs with all of its channels.
        m_CurrentConfiguration.Assign(m_ProcessInfo);
        return;
    }
    // Accepted: the channel lists take the counts, keeping the descriptions they have; added
    // channels have no name.
    std::vector<DSP::CInputInfo> inputInfos(static_cast<std::size_t>(inputs), DSP::CInputInfo(""));
    std::vector<DSP::COutputInfo> outputInfos(static_cast<std::size_t>(outputs), DSP::COutputInfo(""));
    const auto& currentInputs = m_CurrentConfiguration.GetInputs();
    const auto& currentOutputs = m_CurrentConfiguration.GetOutputs();
    // With 2 current inputs and 6 accepted, entries 0 and 1 are copied and 2 to 5 stay as added.
    for (int k = 0; k < std::min(inputs, currentInputs.GetCount()); ++k)
        inputInfos[static_cast<std::size_t>(k)] = currentInputs.GetVector()[k];
    for (int k = 0; k < std::min(outputs, currentOutputs.GetCount()); ++k)
        outputInfos[static_cast<std::size_t>(k)] = currentOutputs.GetVector()[k];
    // currentInputs and currentOutputs refer into the configuration assigned here, so their
    // descriptions had to be copied out first.
    m_CurrentConfiguration.Assign(DSP::CIOConfiguration(inputs, outputs, m_CurrentConfiguration.GetName(),
        inputInfos.data(), outputInfos.data()));
}

void CVSTAudioProcessor::Start()
{
    Core::CAutoLock guard(m_ProcessorLock);
    StartLocked();
}

void CVSTAudioProcessor::Stop()
{
    Core::CAutoLock guard(m_ProcessorLock);
    StopLocked();
}

// The caller holds the lock. Repeated calls do nothing, so the plug-in hears of a resume only
// after a suspend; Setup relies on this, as it may run in either state.
void CVSTAudioProcessor::StartLocked()
{
    if (m_Resumed)
        return;
    m_Resumed = true;
    Dispatch(effMainsChanged, 0, 1);
}

void CVSTAudioProcessor::StopLocked()
{
    if (!m_Resumed)
        return;
    // Changed before the dispatch, so a callback that asks IsResumed during the call gets the new
    // state.
    m_Resumed = false;
    Dispatch(effMainsChanged, 0, 0);
}

void CVSTAudioProcessor::Process(const DSP::ProcessBlock& block)
{
    if (!m_ProcessorLock.TryLock())
    {
        m_SilencedBlocks.fetch_add(1, std::memory_order_relaxed);
        WriteSilence(block);
        return;
    }
    // From here on each return gives the lock back.
    CHeldLock held(m_ProcessorLock);
    if (!m_SetUp)
    {
        m_SilencedBlocks.fetch_add(1, std::memory_order_relaxed);
        WriteSilence(block);
        return;
    }
    // A plug-in that raised its channel counts is served within the reserved room.
    const int inputs = m_pEffect->numInputs;
    const int outputs = m_pEffect->numOutputs;
    // If the frame has 2 outputs and the effect now has 6, the frame is raised within the room of
    // 8 and the block plays. With 10 outputs the room is too small, and growing it would mean
    // allocating here, so the block is silenced and counted.
    if (inputs > m_Frame.GetInputCount() || outputs > m_Frame.GetOutputCount())
    {
        if (inputs > m_InputRoom || outputs > m_OutputRoom || !m_Frame.SetChannelsWithinRoom(inputs, outputs))
        {
            m_ChannelOverflows.fetch_add(1, std::memory_order_relaxed);
            WriteSilence(block);
            return;
        }
    }
    m_Frame.Process(block);
}

void CVSTAudioProcessor::SetBypass(bool bypass)
{
    if (m_BypassesItself)
        Dispatch(effSetBypass, 0, bypass ? 1 : 0);
    m_Frame.SetBypass(bypass);
    // The exchange yields the previous state, so setting the same bypass twice notifies listeners
    // once.
    if (m_Bypassed.exchange(bypass, std::memory_order_acq_rel) != bypass)
        m_BypassEvent.Notify();
}

Core::IEventProvider* CVSTAudioProcessor::GetBypassEvent()
{
    if (m_BypassesItself)
        return nullptr;
    Core::IEventProvider& event = m_BypassEvent;
    return &event;
}

void CVSTAudioProcessor::SetParamValue(int index, double value)
{
    // An index outside the parameter list is dropped here rather than handed to the plug-in's
    // function.
    if (index >= 0 && index < m_Params.GetCount())
        m_pEffect->setParameter(m_pEffect, index, static_cast<float>(value));
}

VstTimeInfo* CVSTAudioProcessor::GetTimeInfo()
{
    // The flag is never cleared again, and the record is rewritten in place, so the pointer stays
    // good as long as this processor lives.
    m_WantsTimeInfo.store(true, std::memory_order_release);
    return &m_TimeInfo;
}

bool CVSTAudioProcessor::ReceiveEvents(const VstEvents* pEvents)
{
    if (pEvents == nullptr || pEvents->numEvents < 1)
        return false;
    bool accepted = true;
    // Read through a pointer because VstEvents declares a short array, while numEvents may be
    // larger.
    VstEvent* const* ppEvents = pEvents->events;
    for (std::int32_t i = 0; i < pEvents->numEvents; ++i)
    {
        const VstEvent* pEvent = ppEvents[i];
        // Entries that are null or not MIDI are skipped without making the result false.
        if (pEvent == nullptr || pEvent->type != kVstMidiType)
            continue;
        const auto* pMidi = reinterpret_cast<const VstMidiEvent*>(pEvent);
        MIDI::CMIDIEvent event;
        std::memcpy(event.GetBytes(), pMidi->midiData, sizeof(pMidi->midiData));
        // All four data bytes are copied, but the size is 3, the longest short MIDI message.
        event.SetSize(3);
        event.SetTime(pMidi->deltaFrames);
        // One refused event does not stop the rest from being sent.
        if (!m_Frame.SendMIDIOutput(event))
            accepted = false;
    }
    return accepted;
}

int CVSTAudioProcessor::GetHostBlockSize() const
{
    // Both -1, before the first Setup, and 0, after one without a positive size, lead to the
    // default.
    const int maxBlockSize = m_MaxBlockSize.load(std::memory_order_acquire);
    return maxBlockSize > 0 ? maxBlockSize : PluginHost::CHostedBlockFrame::kDefaultSliceLength;
}

void CVSTAudioProcessor::PassTransport(const DSP::ITransportInfo* pTransport)
{
    UpdateTimeInfo(pTransport);
}

void CVSTAudioProcessor::UpdateTimeInfo(const DSP::ITransportInfo* pTransport)
{
    if (m_WantsTimeInfo.load(std::memory_order_acquire))
        WriteTimeInfo(pTransport);
}

void CVSTAudioProcessor::WriteTimeInfo(const DSP::ITransportInfo* pTransport)
{
    VstTimeInfo& info = m_TimeInfo;
    // Saved before the record is cleared, because the playing and recording bits of the last write
    // are what the new state is compared with.
    std::int32_t flags = info.flags;
    info = VstTimeInfo{};
    info.sampleRate = m_SampleRate.load(std::memory_order_acquire);
    if (pTransport != nullptr)
    {
        const DSP::ITransportInfo& transport = *pTransport;
        info.samplePos = static_cast<double>(transport.GetSamplePosition());
        info.tempo = transport.GetTempo();
        info.timeSigNumerator = transport.GetTimeSignatureNumerator();
        info.timeSigDenominator = transport.GetTimeSignatureDenominator();
        info.ppqPos = transport.GetBeatPosition();
        info.barStartPos = transport.GetBarStartPosition();

        const std::int32_t moving = kVstTransportPlaying | kVstTransportRecording;
        const std::int32_t state = (transport.IsPlaying() ? kVstTransportPlaying : 0) |
            (transport.IsRecording() ? kVstTransportRecording : 0);
        // The changed flag lasts for one write: when playback starts, the state differs and the
        // flag is set; at the next write, still playing, the states match and it is cleared.
        if (state == (flags & moving))
            flags &= ~kVstTransportChanged;
        else
            flags = (flags & ~(moving | kVstTransportChanged)) | state | kVstTransportChanged;

        if (transport.IsCycling())
        {
            info.cycleStartPos = transport.GetCycleStart();
            info.cycleEndPos = transport.GetCycleEnd();
            flags |= kVstCyclePosValid | kVstTransportCycleActive;
        }
        else
        {
            flags &= ~(kVstCyclePosValid | kVstTransportCycleActive);
        }

        const double offset = transport.GetSMPTEFrameFraction() * kSmpteSubframes;
        // A frame fraction of 0.5 gives 40. Converting a double outside the int range is
        // undefined, so such values, and NaN, which fails both comparisons, become 0.
        info.smpteOffset = offset >= INT_MIN && offset <= INT_MAX ? static_cast<std::int32_t>(offset) : 0;
        int code = transport.GetSMPTEFrameRate();
        // Keeps the index inside the table's 11 entries. Code 0 also clears the valid flag, which
        // is what tells the plug-in that no frame rate is known.
        if (code < 0 || code > 10)
            code = 0;
        info.smpteFrameRate = kSmpteFrameRates[code];
        if (code != 0)
            flags |= kVstSmpteValid;
        else
            flags &= ~kVstSmpteValid;
    }

    System::CPreciseCPUWatch clock;
    info.nanoSeconds = clock.TicksToNanoseconds(clock.GetStartTicks());
    flags |= kVstNanosValid;

    // A zero tempo is replaced so that a plug-in ignoring the flags does not divide by 0; the
    // cleared flag still marks it as not coming from the host.
    if (info.tempo != 0.0)
    {
        flags |= kVstTempoValid;
    }
    else
    {
        info.tempo = kDefaultTempo;
        flags &= ~kVstTempoValid;
    }
    // One zero replaces both numbers: 3/0 becomes 4/4, not 3/4.
    if (info.timeSigNumerator != 0 && info.timeSigDenominator != 0)
    {
        flags |= kVstTimeSigValid;
    }
    else
    {
        info.timeSigNumerator = kDefaultTimeSignature;
        info.timeSigDenominator = kDefaultTimeSignature;
        flags &= ~kVstTimeSigValid;
    }
    flags |= kVstPpqPosValid | kVstBarsValid;
    info.flags = flags;
}

void CVSTAudioProcessor::PassMIDIInput(const Containers::IConstVector<MIDI::IConstMIDIEvent>& events)
{
    // Events past the capacity are dropped: of 3000, the first 2048 are sent.
    const int n = std::min(events.GetCount(), kEventCapacity);
    for (int i = 0; i < n; ++i)
    {
        const MIDI::IConstMIDIEvent& event = events.GetAt(i);
        VstMidiEvent& midi = m_pMidiEvents[static_cast<std::size_t>(i)];
        midi.type = kVstMidiType;
        midi.byteSize = sizeof(VstMidiEvent);
        midi.deltaFrames = static_cast<std::int32_t>(event.GetTime());
        midi.flags = 0;
        const unsigned char* pBytes = event.GetBytes();
        // An event without bytes is sent as zeros, and one longer than 4 bytes is cut to fit
        // midiData.
        const int size = pBytes ? std::clamp(event.GetSize(), 0, 4) : 0;
        // The records are reused, so a 2-byte message would otherwise carry the third byte of an
        // earlier one.
        std::memset(midi.midiData, 0, sizeof(midi.midiData));
        if (size > 0)
            std::memcpy(midi.midiData, pBytes, static_cast<std::size_t>(size));
    }
    m_pEventList->numEvents = n;
    // The list and its records outlive this call, so a plug-in may still read them when it
    // renders.
    if (n > 0)
        Dispatch(effProcessEvents, 0, 0, m_pEventList.get());
}

void CVSTAudioProcessor::RenderSlice(const float* const* ppInputs, int inputCount, float* const* ppOutputs,
    int outputCount, int length)
{
    // Keeps the loops below inside the pointer arrays.
    inputCount = std::min(inputCount, m_InputRoom);
    outputCount = std::min(outputCount, m_OutputRoom);
    if (m_pEffect->processReplacing == nullptr)
    {
        // Nothing can render: the outputs stay silent.
        for (int k = 0; k < outputCount; ++k)
            std::memset(ppOutputs[k], 0, static_cast<std::size_t>(length) * sizeof(float));
        return;
    }
    // The interface hands inputs as writable pointers; plug-ins only read them.
    for (int k = 0; k < inputCount; ++k)
        m_pInputPointers[static_cast<std::size_t>(k)] = const_cast<float*>(ppInputs[k]);
    for (int k = 0; k < outputCount; ++k)
        m_pOutputPointers[static_cast<std::size_t>(k)] = ppOutputs[k];
    // No channel counts are passed: the plug-in takes as many pointers as its own numInputs and
    // numOutputs say, which is why Process raises the frame to those counts first.
    m_pEffect->processReplacing(m_pEffect, m_pInputPointers.get(), m_pOutputPointers.get(), length);
}

} // namespace Vantry::Audio::VSTHost

/*
 * Runs an Audio Unit as an audio processor of the host. Construction asks the unit for its buses
 * and channel counts, turns them into a list of I/O configurations and installs the host's
 * callbacks; Setup then picks one configuration, applies rate, block size and formats, and
 * initializes the unit. During Process the frame member is given the block, and RenderSlice lends
 * the host's channel pointers to prepared buffer lists and renders each output bus, while the unit
 * pulls its input through FillInput and asks for tempo and transport through the callbacks. One
 * lock separates set-up from processing: set-up waits for it, the audio thread only tries it.
 * Values that callbacks need during a render are stored before the render begins.
 */
#include "Vantry/Audio/AUHost/CAUAudioProcessor.h"

#include "Vantry/Audio/DSP/AudioStreamOperations.h"
#include "Vantry/Audio/DSP/ITransportInfo.h"
#include "Vantry/Audio/MIDI/CMIDIEvent.h"
#include "Vantry/Core/CAutoLock.h"

#include <CoreAudio/HostTime.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace Vantry::Audio::AUHost {

namespace {

constexpr UInt32 kFloatBytes = sizeof(float);
// Packets longer than a packet's data field end the walk of a list, and so does a list that
// would run past this many bytes.
constexpr std::size_t kMaxPacketLength = sizeof(MIDIPacket::data);
// Both limits protect the walk in DeliverMIDIOutput, where each packet's position follows from the
// length stated in the packet before it.
constexpr std::size_t kMaxPacketListBytes = 65536;
// A channel-info list reported longer than this is not read.
constexpr std::size_t kMaxChannelInfoRoom = 65536;

// Releases a lock taken with TryLock when the scope ends.
class CAUHeldLock
{
public:
    explicit CAUHeldLock(Core::ILock& lock) : m_Lock(lock) {}
    ~CAUHeldLock() { m_Lock.Unlock(); }
    // A copy would unlock the same lock a second time.
    CAUHeldLock(const CAUHeldLock&) = delete;
    CAUHeldLock& operator=(const CAUHeldLock&) = delete;

private:
    Core::ILock& m_Lock;
};

// Seconds as samples, rounded; false for a value that is not finite or leaves the int range.
bool SecondsToSamples(double seconds, double sampleRate, int& samples)
{
    // Adding 0.5 before the truncating cast rounds to nearest for values from zero up, which is
    // what both callers pass. For example 0.01 s at 44100 Hz gives 441.5 and so 441 samples. The
    // range is checked on the double because casting a value outside the int range is undefined.
    const double value = seconds * sampleRate + 0.5;
    if (!std::isfinite(value) || value >= static_cast<double>(INT_MAX) + 1.0 || value <= static_cast<double>(INT_MIN))
        return false;
    samples = static_cast<int>(value);
    return true;
}

// Bytes of the MIDI message a status byte starts; 0 for system-exclusive and data bytes.
int MessageLength(unsigned char status)
{
    if (status < 0x80 || status == 0xF0 || status == 0xF7)
        return 0;
    if (status < 0xF0)
    {
        // The low four bits of a channel message hold the channel, so they are masked off: 0x95
        // has kind 0x90 and takes 3 bytes, 0xC3 has kind 0xC0 and takes 2.
        const unsigned char kind = status & 0xF0;
        return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
    }
    if (status == 0xF1 || status == 0xF3)
        return 2;
    if (status == 0xF2)
        return 3;
    return 1;
}

// Describes 32-bit float audio with a separate buffer for each channel. That is why the bytes per
// frame cover a single sample whatever the channel count; the buffer lists below follow the same
// layout with one channel per buffer.
AudioStreamBasicDescription FloatFormat(double sampleRate, int channels)
{
    AudioStreamBasicDescription format{};
    format.mSampleRate = sampleRate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = CAUAudioProcessor::kFormatFlags;
    format.mBytesPerPacket = kFloatBytes;
    format.mFramesPerPacket = 1;
    format.mBytesPerFrame = kFloatBytes;
    format.mChannelsPerFrame = static_cast<UInt32>(std::max(channels, 0));
    format.mBitsPerChannel = 32;
    return format;
}

// The element count of a scope: 1 when it cannot be read.
int ReadElementCount(AudioUnit unit, AudioUnitScope scope)
{
    UInt32 count = 0;
    UInt32 size = sizeof(count);
    if (AudioUnitGetProperty(unit, kAudioUnitProperty_ElementCount, scope, 0, &count, &size) != noErr ||
        size < sizeof(count))
        return 1;
    // The cap keeps a huge unsigned count from turning negative as an int, which would upset the
    // loops over elements.
    return static_cast<int>(std::min<UInt32>(count, INT_MAX));
}

} // namespace

// Buffer lists

CAUAudioProcessor::CBufferList::CBufferList(int buffers)
    : m_Count(buffers)
{
    // The structure has a variable length, so it lives in raw cells that are aligned for any type.
    // The division rounds up: with 16-byte cells, 56 bytes take (56 + 15) / 16 = 4 cells. Zeroing
    // them leaves every buffer without a data pointer.
    const std::size_t bytes = AudioBufferListSize(static_cast<UInt32>(buffers));
    const std::size_t cells = (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    m_Memory = std::make_unique<std::max_align_t[]>(cells);
    std::memset(m_Memory.get(), 0, cells * sizeof(std::max_align_t));
    Get()->mNumberBuffers = static_cast<UInt32>(buffers);
}

// Construction and destruction

CAUAudioProcessor::CAUAudioProcessor(AudioUnit unit)
    : m_Params(unit)
    , m_ConstParams(m_Params)
    , m_Unit(unit)
    , m_Frame(*this, true)
{
    // The sample time starts at 0 and is moved on by RenderSlice; the host time is refreshed for
    // each processed block. The flags tell the unit that both fields may be read.
    m_TimeStamp.mSampleTime = 0.0;
    m_TimeStamp.mHostTime = AudioGetCurrentHostTime();
    m_TimeStamp.mFlags = kAudioTimeStampSampleTimeValid | kAudioTimeStampHostTimeValid;
    // Has to come before the buffer lists and the callbacks, because it fills in the element
    // counts and configurations that both rely on.
    BuildIOConfigurations();
    UInt32 size = 0;
    Boolean writable = false;
    if (m_Unit &&
        AudioUnitGetPropertyInfo(m_Unit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &size,
            &writable) == noErr &&
        size > 0)
    {
        // Remembered so that later bypass calls touch the property only on units that have it; for
        // the others m_Bypassed alone holds the state.
        m_HasBypassProperty = true;
        m_ListenerRegistered = AudioUnitAddPropertyListener(m_Unit, kAudioUnitProperty_BypassEffect,
                                   &CAUAudioProcessor::BypassPropertyListener, this) == noErr;
    }
    BuildBufferLists();
    if (m_Unit)
        RegisterCallbacks();
}

// Everything that refers to the unit is detached before the unit is disposed of: the parameters
// first, then the listener that carries this object's address, then the unit's initialized state.
CAUAudioProcessor::~CAUAudioProcessor()
{
    // The parameter objects get a null unit so that none of them keeps the handle that is disposed
    // of below.
    for (CAUHostParamAdapter& param : m_Params.GetVector())
        param.SetAudioUnit(nullptr, param.GetParameterID());
    if (m_ListenerRegistered)
        AudioUnitRemovePropertyListenerWithUserData(
            m_Unit, kAudioUnitProperty_BypassEffect, &CAUAudioProcessor::BypassPropertyListener, this);
    if (m_Unit)
    {
        Stop();
        AudioComponentInstanceDispose(m_Unit);
        m_Unit = nullptr;
    }
}

// Gives the unit this object's address as the user data of each callback, so the object must stay
// at that address for as long as the unit exists.
void CAUAudioProcessor::RegisterCallbacks()
{
    AURenderCallbackStruct render{&CAUAudioProcessor::InputRenderCallback, this};
    // All input elements share one function; the bus number passed to it tells FillInput which one
    // is being asked for.
    for (int i = 0; i < m_InputElements; ++i)
        AudioUnitSetProperty(m_Unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input,
            static_cast<AudioUnitElement>(i), &render, sizeof(render));
    AUMIDIOutputCallbackStruct midi{&CAUAudioProcessor::MIDIOutputCallback, this};
    AudioUnitSetProperty(
        m_Unit, kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0, &midi, sizeof(midi));
    HostCallbackInfo host{};
    host.hostUserData = this;
    host.beatAndTempoProc = &CAUAudioProcessor::BeatAndTempoCallback;
    host.musicalTimeLocationProc = &CAUAudioProcessor::MusicalTimeLocationCallback;
    host.transportStateProc = &CAUAudioProcessor::TransportStateCallback;
    host.transportStateProc2 = nullptr;
    AudioUnitSetProperty(m_Unit, kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &host, sizeof(host));
}

// I/O configurations

void CAUAudioProcessor::SetUniformBuses(
    DSP::CIOConfiguration& configuration, int inputChannels, int inputBuses, int outputChannels, int outputBuses)
{
    // Lays out equal buses one after another. With 2 channels per bus and 3 buses there are 6
    // channels, and the buses start at channels 0, 2 and 4. With no channels per bus the bus list
    // stays empty, whatever the count. The third value of a bus is its first channel, which
    // FillInput reads back as the tag.
    const auto fill = [](auto& channels, auto& buses, int perBus, int count) {
        perBus = std::max(perBus, 0);
        count = std::max(count, 0);
        channels.GetVector().SetSize(perBus * count, true);
        buses.GetVector().SetSize(perBus > 0 ? count : 0, true);
        for (int j = 0; perBus > 0 && j < count; ++j)
            buses.GetVector()[j] = DSP::CBusInfo(nullptr, perBus, perBus * j);
    };
    fill(configuration.GetInputs(), configuration.GetInputBusList(), inputChannels, inputBuses);
    fill(configuration.GetOutputs(), configuration.GetOutputBusList(), outputChannels, outputBuses);
}

// Builds the list of layouts the host may choose from by index in Setup. It uses the unit's own
// channel list when there is one and the current stream formats otherwise. Setup keeps a pointer
// to an element of this list, so the list must not be rebuilt while such a pointer is in use.
void CAUAudioProcessor::BuildIOConfigurations()
{
    auto& configurations = m_ProcessInfo.GetConfigurations().GetVector();
    configurations.SetSize(0, true);
    m_InputElements = ReadElementCount(m_Unit, kAudioUnitScope_Input);
    m_OutputElements = ReadElementCount(m_Unit, kAudioUnitScope_Output);
    // A scope with elements is counted from one bus up; a scope without any starts at 0 so that
    // its loop still runs once. Two input elements and no output element thus give two
    // combinations, (1, 0) and (2, 0).
    const int firstInputs = m_InputElements > 0 ? 1 : 0;
    const int firstOutputs = m_OutputElements > 0 ? 1 : 0;
    const auto append = [&configurations]() -> DSP::CIOConfiguration& {
        configurations.SetSize(configurations.GetCount() + 1, false);
        return configurations[configurations.GetCount() - 1];
    };
    // One configuration per bus combination, input buses in the outer loop.
    const auto group = [&](int inChannels, int outChannels) {
        for (int a = firstInputs; a <= m_InputElements; ++a)
            for (int b = firstOutputs; b <= m_OutputElements; ++b)
                SetUniformBuses(append(), inChannels, a, outChannels, b);
    };

    // Room for the first entries; a longer list is read whole and cut.
    std::vector<AUChannelInfo> infos(kMaxChannelInfos);
    // The size is asked for first so that the buffer can grow to the whole list plus one spare
    // entry. If that query fails or reports too many entries, the buffer keeps its starting size.
    UInt32 size = 0;
    Boolean writable = false;
    if (m_Unit &&
        AudioUnitGetPropertyInfo(m_Unit, kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0, &size,
            &writable) == noErr &&
        size / sizeof(AUChannelInfo) < kMaxChannelInfoRoom)
        infos.resize(std::max<std::size_t>(infos.size(), size / sizeof(AUChannelInfo) + 1));
    // Goes in as the room in bytes and comes back as the bytes written; the entry count further
    // down is derived from the returned value.
    size = static_cast<UInt32>(infos.size() * sizeof(AUChannelInfo));
    const bool haveInfo = m_Unit &&
                          AudioUnitGetProperty(m_Unit, kAudioUnitProperty_SupportedNumChannels,
                              kAudioUnitScope_Global, 0, infos.data(), &size) == noErr &&
                          size >= sizeof(AUChannelInfo);
    if (!haveInfo)
    {
        // The channel counts of the current stream formats.
        std::vector<int> inputs(static_cast<std::size_t>(m_InputElements));
        std::vector<int> outputs(static_cast<std::size_t>(m_OutputElements));
        const auto read = [this](AudioUnitScope scope, std::vector<int>& channels) {
            // The first element whose format cannot be read makes the whole read fail. No
            // configuration is added then, and CurrentConfiguration falls back to the process info
            // itself.
            for (std::size_t e = 0; e < channels.size(); ++e)
            {
                AudioStreamBasicDescription format{};
                UInt32 formatSize = sizeof(format);
                if (!m_Unit ||
                    AudioUnitGetProperty(m_Unit, kAudioUnitProperty_StreamFormat, scope,
                        static_cast<AudioUnitElement>(e), &format, &formatSize) != noErr ||
                    formatSize < sizeof(format))
                    return false;
                // The cap keeps an absurd channel count from a unit out of the sums and
                // allocations that follow.
                channels[e] = static_cast<int>(std::min<UInt32>(format.mChannelsPerFrame, 4096));
            }
            return true;
        };
        if (m_Unit && read(kAudioUnitScope_Input, inputs) && read(kAudioUnitScope_Output, outputs))
        {
            // Unlike SetUniformBuses, each bus may have its own channel count, and its first
            // channel is the running sum. Counts of 2 and 1 give buses starting at 0 and 2 and a
            // list of 3 channels.
            const auto fill = [](auto& channelList, auto& buses, const std::vector<int>& counts, int count) {
                buses.GetVector().SetSize(count, true);
                int first = 0;
                for (int j = 0; j < count; ++j)
                {
                    const int channels = counts[static_cast<std::size_t>(j)];
                    buses.GetVector()[j] = DSP::CBusInfo(nullptr, channels, first);
                    first += channels;
                }
                channelList.GetVector().SetSize(first, true);
            };
            // Each configuration uses the first a input elements and the first b output elements,
            // so buses are added from the front and never picked out of the middle.
            for (int a = firstInputs; a <= m_InputElements; ++a)
                for (int b = firstOutputs; b <= m_OutputElements; ++b)
                {
                    DSP::CIOConfiguration& configuration = append();
                    fill(configuration.GetInputs(), configuration.GetInputBusList(), inputs, a);
                    fill(configuration.GetOutputs(), configuration.GetOutputBusList(), outputs, b);
                }
        }
    }
    else
    {
        const int count = static_cast<int>(std::min<std::size_t>(size / sizeof(AUChannelInfo), kMaxChannelInfos));
        int minIn = 0;
        int minOut = 0;
        // The minima start at 0, so only negative entries, which carry special meanings, can
        // change them. They are taken over the whole list, not entry by entry.
        for (int i = 0; i < count; ++i)
        {
            minIn = std::min<int>(minIn, infos[i].inChannels);
            minOut = std::min<int>(minOut, infos[i].outChannels);
        }
        const bool wildcard =
            (minIn == -1 && minOut == -1) || (minIn == -1 && minOut == -2) || (minIn == -2 && minOut == -1);
        if (wildcard)
        {
            // A wildcard unit is offered equal input and output counts from 1 to
            // kMaxWildcardChannels, for each bus combination.
            for (int a = firstInputs; a <= m_InputElements; ++a)
                for (int b = firstOutputs; b <= m_OutputElements; ++b)
                    for (int c = 1; c <= kMaxWildcardChannels; ++c)
                        SetUniformBuses(append(), c, a, c, b);
            for (int i = 0; i < count; ++i)
            {
                const int in = infos[i].inChannels;
                const int out = infos[i].outChannels;
                // Adds the exact pairs the loop above did not produce: unequal ones such as 1 in
                // and 2 out, and equal ones beyond the wildcard limit. An equal pair within the
                // limit is left out, and so is 0 in with 0 out.
                if (in >= 0 && out >= 0 && (in > kMaxWildcardChannels || in != out))
                    group(in, out);
            }
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                const int in = infos[i].inChannels;
                const int out = infos[i].outChannels;
                if (in >= 0 && out >= 0)
                {
                    group(in, out);
                }
                else if (in <= 0 && out <= 0)
                {
                    // Negative counts outside the wildcard pairs are read as upper limits. An
                    // entry of -4 and -2 runs through 0 to 4 inputs and 0 to 2 outputs, 15 pairs
                    // in all, each for every bus combination.
                    for (int ci = 0; ci <= -in; ++ci)
                        for (int co = 0; co <= -out; ++co)
                            group(ci, co);
                }
            }
        }
    }
    // These two steps read the finished configuration list, so they stay after the last append.
    m_ProcessInfo.BuildBusesFromConfigurations();
    m_ProcessInfo.SizeChannelsFromConfigurations();
}

const DSP::IIOConfiguration& CAUAudioProcessor::GetCurrentIOConfiguration() const
{
    return CurrentConfiguration();
}

const DSP::IIOConfiguration& CAUAudioProcessor::CurrentConfiguration() const
{
    // There is no chosen configuration before the first Setup, nor after a Setup with an index
    // outside the list; the process info then serves as the layout.
    if (m_pCurrentConfiguration)
        return *m_pCurrentConfiguration;
    return m_ProcessInfo;
}

// Buffer lists: off the audio thread, under the processor lock (or at construction).

void CAUAudioProcessor::BuildBufferLists()
{
    // Allocates for the current configuration what rendering needs, so that RenderSlice and
    // FillInput only fill in pointers and sizes. It must run again whenever the configuration or
    // the block size changes.
    const DSP::IIOConfiguration& configuration = CurrentConfiguration();
    const int inputs = configuration.GetInputInfos().GetCount();
    const int outputs = configuration.GetOutputInfos().GetCount();
    const UInt32 bytes = kFloatBytes * static_cast<UInt32>(m_MaxFrames > 0 ? m_MaxFrames : 1024);
    // Each buffer holds one channel and starts without memory; RenderSlice later lends it a
    // pointer for the length of a block.
    const auto prepare = [bytes](CBufferList& list) {
        for (int k = 0; k < list.GetCount(); ++k)
            list.Get()->mBuffers[k] = {1, bytes, nullptr};
    };
    if (inputs <= 0)
        m_pInputList.reset();
    else if (!m_pInputList || m_pInputList->GetCount() != inputs)
        m_pInputList = std::make_unique<CBufferList>(inputs);
    if (m_pInputList)
        prepare(*m_pInputList);

    m_OutputLists.clear();
    const auto& buses = configuration.GetOutputBuses();
    for (int b = 0; b < buses.GetCount(); ++b)
    {
        const int channels = buses.GetAt(b).GetChannelsCount();
        // A bus without channels gets a null entry instead of being left out, because RenderSlice
        // uses the position in this vector as the unit's bus number.
        m_OutputLists.push_back(channels > 0 ? std::make_unique<CBufferList>(channels) : nullptr);
        if (m_OutputLists.back())
            prepare(*m_OutputLists.back());
    }

    const int latency = GetLatencySamples();
    const int slice = m_Frame.Setup(m_MaxFrames, inputs, outputs, latency);
    m_ScratchFrames = slice;
    // One row of slice length per input, plus a last row for buffers that have no matching input.
    // With 2 inputs and a slice of 512 that is 1536 samples, and the extra row starts at 1024.
    m_Scratch.assign(static_cast<std::size_t>(slice) * static_cast<std::size_t>(std::max(inputs, 0) + 1), 0.0f);
}

// The lent pointers belong to the caller's block, or to the unit if it replaced them, and must not
// be used after the block ends.
void CAUAudioProcessor::ClearLentPointers()
{
    if (m_pInputList)
        for (int k = 0; k < m_pInputList->GetCount(); ++k)
            m_pInputList->Get()->mBuffers[k].mData = nullptr;
    for (const auto& pList : m_OutputLists)
        if (pList)
            for (int k = 0; k < pList->GetCount(); ++k)
                pList->Get()->mBuffers[k].mData = nullptr;
}

// Set-up, start and stop

void CAUAudioProcessor::Setup(const DSP::ProcessingSetup& setup, double sampleRate)
{
    // Process only tries this lock, so blocks that arrive while the set-up runs come out silent
    // instead of waiting.
    Core::CAutoLock lock(m_ProcessorLock);
    // The unit has to be uninitialized before its slice size and stream formats are changed, since
    // an initialized unit may refuse those changes.
    StopLocked();
    // Assumed good at first; a refused stream format or a failed initialization below turns it off
    // again, and Process then does not render.
    m_Ready.store(true, std::memory_order_release);
    m_SampleRate = sampleRate;
    if (m_Unit)
    {
        const auto setRate = [this, sampleRate](AudioUnitScope scope, int elements) {
            for (int e = 0; e < elements; ++e)
            {
                Float64 rate = 0.0;
                UInt32 size = sizeof(rate);
                const auto element = static_cast<AudioUnitElement>(e);
                // An element that already runs at the wanted rate is left alone, so no needless
                // change reaches the unit.
                if (AudioUnitGetProperty(m_Unit, kAudioUnitProperty_SampleRate, scope, element, &rate, &size) ==
                        noErr &&
                    size >= sizeof(rate) && rate == sampleRate)
                    continue;
                AudioUnitSetProperty(m_Unit, kAudioUnitProperty_SampleRate, scope, element, &sampleRate,
                    sizeof(sampleRate));
            }
        };
        setRate(kAudioUnitScope_Input, m_InputElements);
        setRate(kAudioUnitScope_Output, m_OutputElements);
    }
    m_MaxFrames = std::max(setup.maxBlockSize, 0);
    // A block size of zero or less is passed to the unit as 1024 frames, the same stand-by size
    // BuildBufferLists uses, while m_MaxFrames stays 0.
    const UInt32 maxFrames = static_cast<UInt32>(setup.maxBlockSize > 0 ? setup.maxBlockSize : 1024);
    if (m_Unit)
        AudioUnitSetProperty(m_Unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
            &maxFrames, sizeof(maxFrames));

    const int index = setup.ioConfigurationIndex;
    auto& configurations = m_ProcessInfo.GetConfigurations().GetVector();
    if (index >= 0 && index < configurations.GetCount())
    {
        // Points into the configuration list owned by m_ProcessInfo, so the pointer is good only
        // as long as that list is not resized.
        m_pCurrentConfiguration = &configurations[index];
        m_ProcessInfo.SetCurrentIOConfigurationIndex(index);
    }
    else
    {
        m_pCurrentConfiguration = nullptr;
        m_ProcessInfo.SetCurrentIOConfigurationIndex(-1);
    }

    const DSP::IIOConfiguration& configuration = CurrentConfiguration();
    const auto setFormats = [this](AudioUnitScope scope, const Containers::IConstVector<DSP::IBusInfo>& buses) {
        for (int i = 0; i < buses.GetCount(); ++i)
        {
            const AudioStreamBasicDescription format = FloatFormat(m_SampleRate, buses.GetAt(i).GetChannelsCount());
            // Only an outright refusal of the format marks the unit as unusable; other error codes
            // leave the ready state as it is.
            if (AudioUnitSetProperty(m_Unit, kAudioUnitProperty_StreamFormat, scope, static_cast<AudioUnitElement>(i),
                    &format, sizeof(format)) == kAudioUnitErr_FormatNotSupported)
                m_Ready.store(false, std::memory_order_release);
        }
    };
    if (m_Unit)
    {
        setFormats(kAudioUnitScope_Input, configuration.GetInputBuses());
        setFormats(kAudioUnitScope_Output, configuration.GetOutputBuses());
    }
    StartLocked();
    // Comes after the start so that the latency passed on to the frame is read from the unit in
    // its new, initialized state.
    BuildBufferLists();
    OnSetupLocked();
}

void CAUAudioProcessor::Start()
{
    Core::CAutoLock lock(m_ProcessorLock);
    StartLocked();
}

void CAUAudioProcessor::StartLocked()
{
    // Expects the processor lock to be held. Initialization happens once per stop, but the resets
    // run on every call, so starting a running unit clears its audio history.
    if (!m_Initialized)
    {
        // Set before the attempt, so a failed initialization is not repeated by another Start; it
        // takes a stop, which Setup includes, to try again.
        m_Initialized = true;
        if (AudioUnitInitialize(m_Unit) != noErr)
            m_Ready.store(false, std::memory_order_release);
    }
    AudioUnitReset(m_Unit, kAudioUnitScope_Global, 0);
    for (int e = 0; e < m_InputElements; ++e)
        AudioUnitReset(m_Unit, kAudioUnitScope_Input, static_cast<AudioUnitElement>(e));
    for (int e = 0; e < m_OutputElements; ++e)
        AudioUnitReset(m_Unit, kAudioUnitScope_Output, static_cast<AudioUnitElement>(e));
}

void CAUAudioProcessor::Stop()
{
    Core::CAutoLock lock(m_ProcessorLock);
    StopLocked();
}

// Expects the processor lock to be held. Calling it on a stopped unit does nothing, so Setup and
// the destructor need not check first.
void CAUAudioProcessor::StopLocked()
{
    if (!m_Initialized)
        return;
    m_Initialized = false;
    AudioUnitUninitialize(m_Unit);
}

// Tail and latency

double CAUAudioProcessor::ReadGlobalSeconds(AudioUnitPropertyID id) const
{
    // A missing unit, a failed call or a short answer all read as 0 seconds, so a unit that does
    // not report the property counts as having no tail or latency.
    Float64 seconds = 0.0;
    UInt32 size = sizeof(seconds);
    if (!m_Unit || AudioUnitGetProperty(m_Unit, id, kAudioUnitScope_Global, 0, &seconds, &size) != noErr ||
        size < sizeof(seconds))
        return 0.0;
    return seconds;
}

int CAUAudioProcessor::GetTailSamples() const
{
    const double seconds = ReadGlobalSeconds(kAudioUnitProperty_TailTime);
    int samples = 0;
    // Written as a negated comparison so that NaN fails it too. A negative, infinite or oversized
    // tail gives -1, while 0.5 s at 48000 Hz gives 24000.
    if (!(seconds >= 0.0) || !SecondsToSamples(seconds, m_SampleRate, samples))
        return -1;
    return samples;
}

int CAUAudioProcessor::GetLatencySamples() const
{
    const double seconds = ReadGlobalSeconds(kAudioUnitProperty_Latency);
    int samples = 0;
    // A value that cannot be used becomes 0 here, not -1 as for the tail, because the result goes
    // straight into the frame's set-up as a sample count.
    if (!(seconds >= 0.0) || !SecondsToSamples(seconds, m_SampleRate, samples))
        return 0;
    return samples;
}

// Parameters and bypass

void CAUAudioProcessor::SetParamValue(int index, double value)
{
    if (index >= 0 && index < m_Params.GetCount())
        m_Params.GetVector()[index].SetValue(value);
}

void CAUAudioProcessor::SetBypass(bool bypass)
{
    // The new state is stored before the unit is told. If the unit calls the property listener
    // during the set, the listener already finds the new value and does not notify a second time.
    const bool before = m_Bypassed.exchange(bypass, std::memory_order_acq_rel);
    if (m_HasBypassProperty)
    {
        const UInt32 value = bypass ? 1 : 0;
        AudioUnitSetProperty(m_Unit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &value, sizeof(value));
    }
    m_Frame.SetBypass(bypass);
    if (before != bypass)
        m_BypassEvent.Notify();
}

// Despite being const, this refreshes m_Bypassed from the unit when it can, so a change made in
// the unit is picked up. If the read fails, the last known state is returned.
bool CAUAudioProcessor::IsBypassed() const
{
    if (m_HasBypassProperty)
    {
        UInt32 value = 0;
        UInt32 size = sizeof(value);
        if (AudioUnitGetProperty(m_Unit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &value, &size) ==
                noErr &&
            size > 0)
            m_Bypassed.store(value != 0, std::memory_order_release);
    }
    return m_Bypassed.load(std::memory_order_acquire);
}

void CAUAudioProcessor::BypassPropertyListener(
    void* pRefCon, AudioUnit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement)
{
    auto* pSelf = static_cast<CAUAudioProcessor*>(pRefCon);
    if (!pSelf || id != kAudioUnitProperty_BypassEffect || scope != kAudioUnitScope_Global ||
        !pSelf->m_HasBypassProperty)
        return;
    // The old state must be read first: IsBypassed overwrites m_Bypassed, and in the other order
    // the comparison could not see a change.
    const bool before = pSelf->m_Bypassed.load(std::memory_order_acquire);
    const bool now = pSelf->IsBypassed();
    pSelf->m_Frame.SetBypass(now);
    if (now != before)
        pSelf->m_BypassEvent.Notify();
}

// Processing

void CAUAudioProcessor::WriteSilence(const DSP::ProcessBlock& block)
{
    if (block.pOutputs)
        DSP::ClearAudioStreams(*block.pOutputs);
}

void CAUAudioProcessor::Process(const DSP::ProcessBlock& block)
{
    // The audio thread never waits: a set-up in progress makes this block silent.
    if (!m_ProcessorLock.TryLock())
    {
        m_SilencedBlocks.fetch_add(1, std::memory_order_relaxed);
        WriteSilence(block);
        return;
    }
    // Takes over the lock acquired by TryLock above, so every return from here on releases it.
    CAUHeldLock held(m_ProcessorLock);
    if (!m_Ready.load(std::memory_order_acquire) || !m_Unit)
        return;
    m_TimeStamp.mHostTime = AudioGetCurrentHostTime();
    // Stored before rendering because DeliverMIDIOutput, called by the unit during the render,
    // measures event times against them. The start is that of the whole block, even though
    // RenderSlice moves the sample time on within it.
    m_BlockStartSampleTime.store(m_TimeStamp.mSampleTime, std::memory_order_relaxed);
    m_BlockLength.store(std::max(block.sampleCount, 0), std::memory_order_relaxed);
    m_Frame.Process(block);
    ClearLentPointers();
}

// Copies the transport into m_Transport, from which the host callbacks answer the unit. Without a
// transport the values of the previous call stay in force.
void CAUAudioProcessor::PassTransport(const DSP::ITransportInfo* pTransport)
{
    if (!pTransport)
        return;
    STransport& t = m_Transport;
    t.tempo = pTransport->GetTempo();
    t.beat = pTransport->GetBeatPosition();
    t.numerator = pTransport->GetTimeSignatureNumerator();
    t.denominator = pTransport->GetTimeSignatureDenominator();
    t.barStartBeat = pTransport->GetBarStartPosition();
    t.playing = pTransport->IsPlaying();
    t.samplePosition = static_cast<double>(pTransport->GetSamplePosition());
    t.cycling = pTransport->IsCycling();
    t.cycleStartBeat = pTransport->GetCycleStart();
    t.cycleEndBeat = pTransport->GetCycleEnd();
}

void CAUAudioProcessor::PassMIDIInput(const Containers::IConstVector<MIDI::IConstMIDIEvent>& events)
{
    const int count = events.GetCount();
    for (int i = 0; i < count; ++i)
    {
        const MIDI::IConstMIDIEvent& event = events.GetAt(i);
        const int size = event.GetSize();
        const unsigned char* pBytes = event.GetBytes();
        if (size <= 0 || !pBytes)
            continue;
        // Short messages fit the status and two data bytes of MusicDeviceMIDIEvent; anything
        // longer is sent as system-exclusive data, a call that takes no time offset.
        if (size > 3)
        {
            MusicDeviceSysEx(m_Unit, pBytes, static_cast<UInt32>(size));
            continue;
        }
        // The time is an offset in samples. Negative values are raised to 0 first, because
        // converting a negative double to an unsigned integer is undefined.
        const double time = std::max(event.GetTime(), 0.0);
        MusicDeviceMIDIEvent(m_Unit, pBytes[0], size > 1 ? pBytes[1] : 0, size > 2 ? pBytes[2] : 0,
            static_cast<UInt32>(time));
    }
}

// Renders one stretch of the block. The inputs are lent first, since the unit calls FillInput from
// inside AudioUnitRender, and then each output bus is rendered into the caller's channels.
void CAUAudioProcessor::RenderSlice(
    const float* const* ppInputs, int inputCount, float* const* ppOutputs, int outputCount, int length)
{
    const UInt32 bytes = kFloatBytes * static_cast<UInt32>(length);
    if (m_pInputList)
    {
        AudioBufferList& list = *m_pInputList->Get();
        // The sizes are written anew each time, because the length may differ between calls and
        // the unit may have altered the list. Channels the caller did not supply get a null
        // pointer.
        for (int k = 0; k < m_pInputList->GetCount(); ++k)
            list.mBuffers[k] = {1, bytes, k < inputCount ? const_cast<float*>(ppInputs[k]) : nullptr};
    }
    // Runs on across all buses, as the caller's outputs form one flat list: with buses of 2 and 1
    // channels, the second bus writes to ppOutputs[2].
    int channel = 0;
    for (std::size_t bus = 0; bus < m_OutputLists.size(); ++bus)
    {
        CBufferList* pList = m_OutputLists[bus].get();
        if (!pList)
            continue;
        AudioBufferList& list = *pList->Get();
        const int first = channel;
        for (int k = 0; k < pList->GetCount(); ++k, ++channel)
            list.mBuffers[k] = {1, bytes, channel < outputCount ? ppOutputs[channel] : nullptr};
        AudioUnitRenderActionFlags flags = 0;
        // Every bus is rendered with the same time stamp, which tells the unit that the calls
        // belong to one and the same slice.
        AudioUnitRender(m_Unit, &flags, &m_TimeStamp, static_cast<UInt32>(bus), static_cast<UInt32>(length), &list);
        // A unit that answered with buffers of its own: their samples go where they belong.
        for (int k = 0; k < pList->GetCount(); ++k)
        {
            const AudioBuffer& buffer = list.mBuffers[k];
            float* pTarget = first + k < outputCount ? ppOutputs[first + k] : nullptr;
            // Nothing is copied when the unit wrote straight into the target. Otherwise the copy
            // is limited both by what the unit's buffer holds and by the slice, so neither side is
            // overrun.
            if (pTarget && buffer.mData && buffer.mData != pTarget)
                std::memmove(pTarget, buffer.mData,
                    std::min<std::size_t>(buffer.mDataByteSize / kFloatBytes, static_cast<std::size_t>(length)) *
                        kFloatBytes);
        }
    }
    // Advanced once after all buses, not per bus; a change between buses would look to the unit
    // like a new slice.
    m_TimeStamp.mSampleTime += length;
}

// The unit's callbacks

OSStatus CAUAudioProcessor::InputRenderCallback(void* pRefCon, AudioUnitRenderActionFlags* pFlags,
    const AudioTimeStamp*, UInt32 bus, UInt32 frames, AudioBufferList* pData)
{
    auto* pSelf = static_cast<CAUAudioProcessor*>(pRefCon);
    if (!pSelf || !pData)
        return noErr;
    return pSelf->FillInput(pFlags, bus, frames, *pData);
}

// Hands the unit the input channels of one bus from the pointers RenderSlice lent. Buffers that
// come with memory are filled by copying; the others are given memory here.
OSStatus CAUAudioProcessor::FillInput(AudioUnitRenderActionFlags* pFlags, UInt32 bus, UInt32 frames, AudioBufferList& data)
{
    if (!m_pInputList)
        return noErr;
    const AudioBufferList& inputs = *m_pInputList->Get();
    const int inputCount = m_pInputList->GetCount();
    const auto& buses = CurrentConfiguration().GetInputBuses();
    // The tag holds the bus's first channel in the flat input list. An unknown bus starts at
    // inputCount, so none of its buffers finds a source and they are filled with zeros.
    const int first = bus < static_cast<UInt32>(buses.GetCount()) ? buses.GetAt(static_cast<int>(bus)).GetTag()
                                                                   : inputCount;
    const std::size_t scratchFrames = static_cast<std::size_t>(m_ScratchFrames);
    for (UInt32 i = 0; i < data.mNumberBuffers; ++i)
    {
        AudioBuffer& target = data.mBuffers[i];
        const int source = first + static_cast<int>(i);
        const bool hasSource = source >= 0 && source < inputCount;
        const float* pSource = hasSource ? static_cast<const float*>(inputs.mBuffers[source].mData) : nullptr;
        const std::size_t sourceFrames = pSource ? inputs.mBuffers[source].mDataByteSize / kFloatBytes : 0;
        if (!target.mData)
        {
            // A buffer without memory: the input itself when it covers the frames, else a
            // scratch row of the slice length.
            if (pSource && sourceFrames >= frames)
            {
                // Lends the host's own input without a copy. The const is cast away only because
                // the field of the structure is not const.
                target.mData = const_cast<float*>(pSource);
                target.mDataByteSize = frames * kFloatBytes;
                continue;
            }
            // Without scratch rows there is no memory to offer, so the buffer stays as it came.
            if (scratchFrames == 0)
                continue;
            // Each source has a row of its own, so channels do not overwrite one another. Buffers
            // without a source share the last row, which works because they all hold only zeros.
            const std::size_t row = hasSource ? static_cast<std::size_t>(source) : static_cast<std::size_t>(inputCount);
            target.mData = m_Scratch.data() + row * scratchFrames;
            target.mDataByteSize = static_cast<UInt32>(std::min<std::size_t>(frames, scratchFrames) * kFloatBytes);
        }
        // The unit's request and the size of its buffer both limit the write. For 512 frames with
        // room for 512 and a source of 300, 300 samples are copied and 212 are set to zero.
        const std::size_t room = std::min<std::size_t>(frames, target.mDataByteSize / kFloatBytes);
        const std::size_t copied = std::min(room, sourceFrames);
        auto* pTarget = static_cast<float*>(target.mData);
        // memmove is used because the unit's buffer may overlap the input it is filled from.
        if (copied > 0 && pTarget != pSource)
            std::memmove(pTarget, pSource, copied * kFloatBytes);
        if (copied < room)
            std::memset(pTarget + copied, 0, (room - copied) * kFloatBytes);
        if (!hasSource && pFlags)
            *pFlags |= kAudioUnitRenderAction_OutputIsSilence;
    }
    return noErr;
}

OSStatus CAUAudioProcessor::MIDIOutputCallback(
    void* pUserData, const AudioTimeStamp* pTimeStamp, UInt32, const MIDIPacketList* pPackets)
{
    auto* pSelf = static_cast<CAUAudioProcessor*>(pUserData);
    if (!pSelf || !pPackets || pPackets->numPackets == 0)
        return -1;
    return pSelf->DeliverMIDIOutput(pTimeStamp, *pPackets);
}

// Cuts the packets the unit sends into single MIDI messages and passes each to the frame with a
// sample offset into the current block. The walk stops at the first packet whose place or length
// breaks the limits, since the position of the next one could not be relied on.
OSStatus CAUAudioProcessor::DeliverMIDIOutput(const AudioTimeStamp* pTimeStamp, const MIDIPacketList& packets)
{
    bool accepted = true;
    const auto* pStart = reinterpret_cast<const unsigned char*>(&packets);
    const MIDIPacket* pPacket = &packets.packet[0];
    const int blockLength = m_BlockLength.load(std::memory_order_relaxed);
    const double blockStart = m_BlockStartSampleTime.load(std::memory_order_relaxed);
    for (UInt32 p = 0; p < packets.numPackets; ++p)
    {
        const std::size_t offset = static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(pPacket) - pStart);
        // Checks that the packet's header lies within the limit before its length field is read;
        // the next test then covers the data.
        if (offset + offsetof(MIDIPacket, data) > kMaxPacketListBytes)
            break;
        const std::size_t length = pPacket->length;
        if (length > kMaxPacketLength || offset + offsetof(MIDIPacket, data) + length > kMaxPacketListBytes)
            break;
        double time = static_cast<double>(pPacket->timeStamp);
        // With a block start of 4096 and a stamp of 4352 the offset is 256. The stamp comes with
        // the whole list, so all its packets get the same time.
        if (pTimeStamp && (pTimeStamp->mFlags & kAudioTimeStampSampleTimeValid))
            time = pTimeStamp->mSampleTime - blockStart;
        // Host times, and anything else outside the block, count as its start.
        if (!(time >= 0.0 && time < static_cast<double>(blockLength)))
            time = 0.0;
        const unsigned char* pBytes = pPacket->data;
        std::size_t i = 0;
        // Running status starts afresh with each packet, so data bytes left over from a message in
        // an earlier packet are skipped.
        unsigned char running = 0;
        while (i < length)
        {
            unsigned char status = pBytes[i];
            if (status == 0xF0)
            {
                // System-exclusive data up to and with its end byte is skipped.
                while (i < length && pBytes[i] != 0xF7)
                    ++i;
                // Steps over the end byte. If the packet ended without one, the index is already
                // past the data and the loop ends.
                ++i;
                continue;
            }
            std::size_t dataStart = i + 1;
            if (status < 0x80)
            {
                if (running == 0)
                {
                    ++i;
                    continue;
                }
                // A data byte where a status is expected repeats the last channel status and is
                // itself the first data byte. The bytes 90 3C 64 3E 64 thus give two messages, 90
                // 3C 64 and 90 3E 64.
                status = running;
                dataStart = i;
            }
            const int size = MessageLength(status);
            // At this point only a stray 0xF7 has no length; it is passed over.
            if (size == 0)
            {
                ++i;
                continue;
            }
            // Only channel messages set the running status; the others leave it unchanged.
            if (status < 0xF0)
                running = status;
            const std::size_t dataBytes = static_cast<std::size_t>(size - 1);
            // A message cut off by the end of the packet is dropped, as there are no data bytes to
            // complete it with.
            if (dataStart + dataBytes > length)
                break;
            MIDI::CMIDIEvent event;
            unsigned char* pEvent = event.GetBytes();
            pEvent[0] = status;
            for (std::size_t d = 0; d < dataBytes; ++d)
                pEvent[1 + d] = pBytes[dataStart + d];
            event.SetSize(size);
            event.SetTime(time);
            // The send comes first in the expression, so one refused event does not keep the later
            // ones from being sent; it only turns the final result into -1.
            accepted = m_Frame.SendMIDIOutput(event) && accepted;
            i = dataStart + dataBytes;
        }
        // Packets vary in length, so the next one is found from this one's length and cannot be
        // reached by array index.
        pPacket = MIDIPacketNext(pPacket);
    }
    return accepted ? noErr : -1;
}

OSStatus CAUAudioProcessor::BeatAndTempoCallback(void* pUserData, Float64* pBeat, Float64* pTempo)
{
    const auto* pSelf = static_cast<const CAUAudioProcessor*>(pUserData);
    if (!pSelf)
        return noErr;
    // The unit may pass null for values it does not want, so each result is tested before it is
    // written; the other host callbacks do the same.
    if (pBeat)
        *pBeat = pSelf->m_Transport.beat;
    if (pTempo)
        *pTempo = pSelf->m_Transport.tempo;
    return noErr;
}

OSStatus CAUAudioProcessor::MusicalTimeLocationCallback(
    void* pUserData, UInt32* pDeltaToNextBeat, Float32* pNumerator, UInt32* pDenominator, Float64* pMeasureDownBeat)
{
    const auto* pSelf = static_cast<const CAUAudioProcessor*>(pUserData);
    if (!pSelf)
        return noErr;
    const STransport& t = pSelf->m_Transport;
    if (pDeltaToNextBeat)
    {
        // Truncated, not rounded.
        int samples = 0;
        if (t.tempo != 0.0)
        {
            // Samples up to the next whole beat. At 48000 Hz, tempo 120 and beat 4.25 the distance
            // is 0.75 beats, or 48000 * 60 * 0.75 / 120 = 18000 samples. Exactly on a beat it is
            // 0, and a tempo of 0 or a result outside the int range also gives 0.
            const double exact = pSelf->m_SampleRate * 60.0 * (std::ceil(t.beat) - t.beat) / t.tempo;
            samples = std::isfinite(exact) && exact > static_cast<double>(INT_MIN) && exact < static_cast<double>(INT_MAX)
                          ? static_cast<int>(exact)
                          : 0;
        }
        *pDeltaToNextBeat = static_cast<UInt32>(samples);
    }
    if (pNumerator)
        *pNumerator = static_cast<Float32>(t.numerator);
    if (pDenominator)
        *pDenominator = static_cast<UInt32>(t.denominator);
    if (pMeasureDownBeat)
        *pMeasureDownBeat = t.barStartBeat;
    return noErr;
}

OSStatus CAUAudioProcessor::TransportStateCallback(void* pUserData, Boolean* pPlaying, Boolean* pChanged,
    Float64* pSampleInTimeLine, Boolean* pCycling, Float64* pCycleStart, Float64* pCycleEnd)
{
    auto* pSelf = static_cast<CAUAudioProcessor*>(pUserData);
    if (!pSelf)
        return noErr;
    // Not const like in the other callbacks, because the reported play state is updated below.
    STransport& t = pSelf->m_Transport;
    if (pPlaying)
        *pPlaying = t.playing;
    if (pChanged)
    {
        *pChanged = t.playing != t.playingReported;
        // Updated only when the unit asks for the change flag, so a start or stop is reported
        // once, on the first call that asks, and not lost on calls that do not.
        t.playingReported = t.playing;
    }
    if (pSampleInTimeLine)
        *pSampleInTimeLine = t.samplePosition;
    if (pCycling)
        *pCycling = t.cycling;
    if (pCycleStart)
        *pCycleStart = t.cycleStartBeat;
    if (pCycleEnd)
        *pCycleEnd = t.cycleEndBeat;
    return noErr;
}

} // namespace Vantry::Audio::AUHost

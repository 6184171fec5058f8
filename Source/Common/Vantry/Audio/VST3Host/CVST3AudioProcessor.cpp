/*
 * Hosts one VST3 plug-in: it discovers the bus layouts the plug-in accepts, sets it up, and feeds
 * it audio, MIDI, transport and parameter changes. The constructor probes the layouts, Setup
 * applies one of them, and Process hands each block to m_Frame, whose slices come back through
 * RenderSlice and end in ProcessCall. m_ProcessorLock covers set-up, processing, the timer's flush
 * and the release of the plug-in; the audio and timer sides only try it. Parameter changes travel
 * with the blocks while the host is processing, and OnTimer delivers them once the blocks stop.
 */
#include "Vantry/Audio/VST3Host/CVST3AudioProcessor.h"

#include "Vantry/Audio/DSP/AudioStreamOperations.h"
#include "Vantry/Audio/DSP/CEmptyStream.h"
#include "Vantry/Audio/DSP/ITransportInfo.h"
#include "Vantry/Audio/MIDI/CMIDIEvent.h"
#include "Vantry/Audio/MIDI/MIDIEventAccessors.h"
#include "Vantry/Core/CAutoLock.h"

#include <VST3/VST3Strings.h>

#include <mach/mach_time.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>
#include <type_traits>
#include <utility>

namespace Vantry::Audio::VST3Host {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Arrangements for 0 to 14 channels.
constexpr SpeakerArrangement kArrangements[] = {0x0,     0x80000, 0x3,     0x7,     0x107,   0x37,    0x3F,   0x13F,
                                                0xFF,    0x2D037, 0x2D03F, 0x2D83F, 0x2F83F, 0x2FE37, 0x2FE3F};
// This value has 24 bits set, so GetArrangementChannels counts 24 channels back out of it, as it
// must for each arrangement used here.
constexpr SpeakerArrangement k24Channels = 0x7307FFFF;

// The host clock in nanoseconds.
int64 HostClockNanoseconds()
{
    // If the call fails, the 1/1 ratio set above stands and ticks pass as nanoseconds. With a
    // ratio of 125/3, 10 ticks give 3 × 125 + 1 × 125 / 3 = 375 + 41 = 416, the same as 1250 / 3
    // in whole numbers.
    mach_timebase_info_data_t timebase{1, 1};
    mach_timebase_info(&timebase);
    const uint64 ticks = mach_absolute_time();
    const uint64 denom = timebase.denom != 0 ? timebase.denom : 1;
    // Whole periods of the denominator first, so the product cannot overflow.
    return static_cast<int64>(ticks / denom * timebase.numer + ticks % denom * timebase.numer / denom);
}

// A 0..1 value as a 7-bit MIDI value: clamped, then × 127 and rounded.
unsigned char MIDIValue(double value)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also ends as 0
    // and never reaches the rounding. A value of 0.5 gives 63.5, rounded to 64.
    if (!(value > 0.0))
        return 0;
    return static_cast<unsigned char>(std::lround(std::min(value, 1.0) * 127.0));
}

// Clamps before narrowing: a pitch of -1 becomes 0 and 130 becomes 127, where a bare cast would
// turn -1 into 255, which is no MIDI data byte.
unsigned char MIDINote(int16 pitch)
{
    return static_cast<unsigned char>(std::clamp<int>(pitch, 0, 127));
}

// The status byte's channel nibble: channels 0 to 15 stay, any other becomes the first.
unsigned char ChannelNibble(int16 channel)
{
    return static_cast<unsigned char>(channel >= 0 && channel < 16 ? channel : 0);
}

// The MIDI message of a plug-in's output event; false for kinds without one.
bool ConvertOutputEvent(const Event& event, MIDI::CMIDIEvent& midi)
{
    unsigned char* pBytes = midi.GetBytes();
    // Every message is given three bytes, also the kinds that need two; for those the last byte
    // stays 0.
    midi.SetSize(3);
    switch (event.type)
    {
    case Event::kNoteOnEvent:
        pBytes[0] = static_cast<unsigned char>(0x90 | ChannelNibble(event.noteOn.channel));
        pBytes[1] = MIDINote(event.noteOn.pitch);
        pBytes[2] = MIDIValue(event.noteOn.velocity);
        return true;
    case Event::kNoteOffEvent:
        pBytes[0] = static_cast<unsigned char>(0x80 | ChannelNibble(event.noteOff.channel));
        pBytes[1] = MIDINote(event.noteOff.pitch);
        pBytes[2] = MIDIValue(event.noteOff.velocity);
        return true;
    case Event::kPolyPressureEvent:
        pBytes[0] = static_cast<unsigned char>(0xA0 | ChannelNibble(event.polyPressure.channel));
        pBytes[1] = MIDINote(event.polyPressure.pitch);
        pBytes[2] = MIDIValue(event.polyPressure.pressure);
        return true;
    case Event::kLegacyMIDICCOutEvent:
    {
        // The control number picks the message: below 128 it is a real controller, and the special
        // numbers above stand for messages without one. The values are cut to 7 bits because a
        // MIDI data byte must keep its top bit clear.
        const LegacyMIDICCOutEvent& cc = event.midiCCOut;
        const unsigned char channel = ChannelNibble(cc.channel);
        const auto value = static_cast<unsigned char>(cc.value & 0x7F);
        const auto value2 = static_cast<unsigned char>(cc.value2 & 0x7F);
        unsigned char status = 0;
        // The default puts the first value in the first data byte, which suits channel pressure
        // and program change as they are. Pitch bend and poly pressure add the second value, and a
        // controller moves the value to the second byte to make room for its number.
        unsigned char data1 = value;
        unsigned char data2 = 0;
        if (cc.controlNumber < 128)
        {
            status = 0xB0;
            data1 = cc.controlNumber;
            data2 = value;
        }
        else if (cc.controlNumber == kAfterTouch)
        {
            status = 0xD0;
        }
        else if (cc.controlNumber == kPitchBend)
        {
            status = 0xE0;
            data2 = value2;
        }
        else if (cc.controlNumber == kCtrlProgramChange)
        {
            status = 0xC0;
        }
        else if (cc.controlNumber == kCtrlPolyPressure)
        {
            status = 0xA0;
            data2 = value2;
        }
        else
        {
            return false;
        }
        pBytes[0] = static_cast<unsigned char>(status | channel);
        pBytes[1] = data1;
        pBytes[2] = data2;
        return true;
    }
    default:
        return false;
    }
}

// Channel counts of the buses: the key under which equal configurations meet.
using CLayoutKey = std::vector<int32>;

// The -1 separates inputs from outputs and cannot be a count, since counts are raised to at least
// 0. One stereo input with two stereo outputs gives {2, -1, 2, 2}, two inputs with one output {2,
// 2, -1, 2}; without the mark both would read {2, 2, 2}.
CLayoutKey LayoutKey(const std::vector<BusInfo>& inputs, int inputBuses, const std::vector<BusInfo>& outputs,
    int outputBuses)
{
    CLayoutKey key;
    key.reserve(static_cast<size_t>(inputBuses + outputBuses + 1));
    for (int i = 0; i < inputBuses; ++i)
        key.push_back(std::max(inputs[static_cast<size_t>(i)].channelCount, 0));
    key.push_back(-1);
    for (int i = 0; i < outputBuses; ++i)
        key.push_back(std::max(outputs[static_cast<size_t>(i)].channelCount, 0));
    return key;
}

// Gives the configuration the buses (names, channel counts, first channels) and channel lists.
template <class TBusList, class TChannelList>
void FillBuses(TBusList& buses, TChannelList& channels, const std::vector<BusInfo>& infos, int count)
{
    buses.GetVector().SetSize(count, true);
    // Runs along the buses as the index of each one's first channel: buses of 2, 1 and 2 channels
    // start at 0, 2 and 3, and the final 5 sizes the channel list.
    int first = 0;
    for (int i = 0; i < count; ++i)
    {
        const BusInfo& info = infos[static_cast<size_t>(i)];
        const int busChannels = std::max(info.channelCount, 0);
        buses.GetVector()[i] = DSP::CBusInfo(StringConvert::toUTF8(info.name, 128).c_str(), busChannels, first);
        first += busChannels;
    }
    auto& list = channels.GetVector();
    // Only entries added past the old count are set to a default value; the loop below leaves the
    // earlier ones alone.
    const int old = list.GetCount();
    list.SetSize(first, true);
    for (int i = old; i < list.GetCount(); ++i)
        list[i] = std::remove_cvref_t<decltype(list[i])>();
}

} // namespace

// Takes its own reference on each interface given, and any of them may be null. The order matters:
// the layouts and the bypass parameter must be known before the state built on them, and the timer
// starts last because a tick may run as soon as it is added.
CVST3AudioProcessor::CVST3AudioProcessor(
    Vst::IAudioProcessor* pProcessing, IComponent* pComponent, IEditController* pController)
    : m_Params(pController)
    , m_ConstParams(m_Params)
    , m_pProcessing(pProcessing)
    , m_pController(pController)
    , m_pComponent(pComponent)
    , m_Frame(*this, false)
    , m_BypassListener(this, &CVST3AudioProcessor::OnBypassParamChanged)
{
    if (m_pProcessing)
        m_pProcessing->addRef();
    if (m_pComponent)
        m_pComponent->addRef();
    if (m_pController)
    {
        m_pController->addRef();
        void* pMapping = nullptr;
        if (m_pController->queryInterface(IMidiMapping::iid, &pMapping) == kResultOk)
            m_pMidiMapping = static_cast<IMidiMapping*>(pMapping);
    }
    m_pInputEvents = new EventList(kEventListSize);
    m_pOutputEvents = new EventList(kEventListSize);
    m_pInputChanges = new ParameterChanges(m_Params.GetParamCount());
    m_pOutputChanges = new ParameterChanges(m_Params.GetParamCount());

    // Discovery calls both interfaces without checking them, so it runs only when both are there.
    // Otherwise there are no arrangement sets and Setup never makes the processor ready.
    if (m_pComponent && m_pProcessing)
        DiscoverIOConfigurations();
    FindBypassParameter();

    // The generation is read before the values: a store that lands after a value was copied still
    // makes the generations differ, and the next CollectModelChanges scans. Filling m_LastSent
    // with the present values keeps the first scan from sending every parameter.
    m_ScannedGeneration = m_Params.GetValuesGeneration();
    const int32 count = m_Params.GetParamCount();
    m_LastSent.SetSize(count, true);
    for (int32 i = 0; i < count; ++i)
        m_LastSent[i] = m_Params.GetParamValue(i);

    // An index of 0 or more implies a controller, since FindBypassParameter returns at once
    // without one. That is why the controller is used here unchecked.
    if (m_BypassParamIndex >= 0)
    {
        if (m_pController->getParamNormalized(m_BypassParamId) > 0.5)
            SetBypassState(true);
        // The bypass parameter can lie beyond the params exposed to the host. It then has no event
        // to listen to, and SetBypass takes its other branch; the flag tells the destructor
        // whether there is a listener to remove.
        if (m_BypassParamIndex < m_Params.GetCount())
        {
            m_Params.GetVector()[m_BypassParamIndex].GetValueChangedEvent().AddListener(&m_BypassListener);
            m_BypassListening = true;
        }
    }

    m_pTimerCommand = new Core::TCommand<CVST3AudioProcessor>(this, &CVST3AudioProcessor::OnTimer);
    m_ModelThread.Acquire().AddTimer(kTimerPeriodMs, m_pTimerCommand);
}

CVST3AudioProcessor::~CVST3AudioProcessor()
{
    // Comes first because it stops the timer: a tick may flush changes through the event and
    // change lists released below.
    ReleasePlugin();
    if (m_BypassListening)
    {
        Core::ICommand* pListener = &m_BypassListener;
        m_Params.GetVector()[m_BypassParamIndex].GetValueChangedEvent().RemoveListener(pListener, false);
        m_BypassListening = false;
    }
    m_pInputEvents->release();
    m_pOutputEvents->release();
    m_pInputChanges->release();
    m_pOutputChanges->release();
}

// Lets go of the plug-in while this object lives on; later calls find null pointers and do nothing
// with the plug-in. A second call releases nothing twice, as each pointer has been exchanged for
// null.
void CVST3AudioProcessor::ReleasePlugin()
{
    if (m_pTimerCommand)
    {
        // Waits for a running tick; the model thread deletes the command.
        m_ModelThread.Acquire().RemoveTimer(m_pTimerCommand, true);
        m_pTimerCommand = nullptr;
    }
    // The params were built on the controller, so they are disconnected before its reference is
    // given back.
    m_Params.Disconnect();
    Vst::IAudioProcessor* pProcessing = nullptr;
    IComponent* pComponent = nullptr;
    IMidiMapping* pMidiMapping = nullptr;
    IEditController* pController = nullptr;
    {
        // Under the lock a block sees either the whole plug-in or none of it. The references are
        // released only after the lock is gone, so the plug-in's own teardown does not run while
        // the audio side is shut out.
        Core::CAutoLock lock(m_ProcessorLock);
        pProcessing = std::exchange(m_pProcessing, nullptr);
        pComponent = std::exchange(m_pComponent, nullptr);
        pMidiMapping = std::exchange(m_pMidiMapping, nullptr);
        pController = std::exchange(m_pController, nullptr);
        m_Ready.store(false, std::memory_order_release);
    }
    if (pProcessing)
        pProcessing->release();
    if (pComponent)
        pComponent->release();
    if (pMidiMapping)
        pMidiMapping->release();
    if (pController)
        pController->release();
}

// Discovery of the I/O configurations

SpeakerArrangement CVST3AudioProcessor::GetArrangementForChannels(int channels)
{
    // Looks up 0 to 14 channels in the table and 24 as its own case. Any other count sets that
    // many low bits: 16 channels give 0xFFFF. From 64 on all bits are set, because shifting a
    // 64-bit value by 64 is undefined.
    if (channels <= 0)
        return 0;
    if (channels < static_cast<int>(std::size(kArrangements)))
        return kArrangements[channels];
    if (channels == 24)
        return k24Channels;
    return channels >= 64 ? ~SpeakerArrangement(0) : (SpeakerArrangement(1) << channels) - 1;
}

int CVST3AudioProcessor::GetArrangementChannels(SpeakerArrangement arrangement)
{
    // Each speaker is one bit, so the number of set bits is the number of channels: 0x3 has two,
    // and the empty arrangement has none.
    return std::popcount(arrangement);
}

bool CVST3AudioProcessor::ConfigurationsEqual(const DSP::IIOConfiguration& a, const DSP::IIOConfiguration& b)
{
    // Differing channel totals settle it early. The buses are then compared in order by channel
    // count and tag, so 2 + 1 channels does not equal 1 + 2 although the totals agree.
    if (a.GetInputInfos().GetCount() != b.GetInputInfos().GetCount() ||
        a.GetOutputInfos().GetCount() != b.GetOutputInfos().GetCount())
        return false;
    const auto busesEqual = [](const Containers::IConstVector<DSP::IBusInfo>& x,
                                const Containers::IConstVector<DSP::IBusInfo>& y) {
        if (x.GetCount() != y.GetCount())
            return false;
        for (int i = 0; i < x.GetCount(); ++i)
        {
            if (x.GetAt(i).GetChannelsCount() != y.GetAt(i).GetChannelsCount() ||
                x.GetAt(i).GetTag() != y.GetAt(i).GetTag())
                return false;
        }
        return true;
    };
    return busesEqual(a.GetInputBuses(), b.GetInputBuses()) && busesEqual(a.GetOutputBuses(), b.GetOutputBuses());
}

void CVST3AudioProcessor::BuildConfiguration(DSP::CIOConfiguration& configuration, int inputBuses, int outputBuses)
{
    // The descriptions start zeroed. Without a component they stay so, and the configuration gets
    // the requested number of buses, nameless and without channels.
    std::vector<BusInfo> inputs(static_cast<size_t>(std::max(inputBuses, 0)));
    std::vector<BusInfo> outputs(static_cast<size_t>(std::max(outputBuses, 0)));
    for (int i = 0; m_pComponent && i < inputBuses; ++i)
        m_pComponent->getBusInfo(kAudio, kInput, i, inputs[static_cast<size_t>(i)]);
    for (int i = 0; m_pComponent && i < outputBuses; ++i)
        m_pComponent->getBusInfo(kAudio, kOutput, i, outputs[static_cast<size_t>(i)]);
    FillBuses(configuration.GetInputBusList(), configuration.GetInputs(), inputs, std::max(inputBuses, 0));
    FillBuses(configuration.GetOutputBusList(), configuration.GetOutputs(), outputs, std::max(outputBuses, 0));
}

// Needs both the component and the processing interface. The proposals change the plug-in's
// arrangement as they go and nothing restores it at the end, so ApplyArrangements has to set the
// chosen one again before processing.
void CVST3AudioProcessor::DiscoverIOConfigurations()
{
    const int inputBuses = std::max(m_pComponent->getBusCount(kAudio, kInput), 0);
    const int outputBuses = std::max(m_pComponent->getBusCount(kAudio, kOutput), 0);
    m_AudioInputBuses = inputBuses;
    m_AudioOutputBuses = outputBuses;
    m_EventInputBuses = std::max(m_pComponent->getBusCount(kEvent, kInput), 0);
    m_EventOutputBuses = std::max(m_pComponent->getBusCount(kEvent, kOutput), 0);
    // These lists get their length here, one entry per bus. SizeBusBuffers later writes into the
    // entries by bus index and does not grow them.
    m_InputBuffers.assign(static_cast<size_t>(inputBuses), AudioBusBuffers{});
    m_FlushInputBuffers.assign(static_cast<size_t>(inputBuses), AudioBusBuffers{});
    m_OutputBuffers.assign(static_cast<size_t>(outputBuses), AudioBusBuffers{});
    m_FlushOutputBuffers.assign(static_cast<size_t>(outputBuses), AudioBusBuffers{});
    m_InputChannels.assign(static_cast<size_t>(inputBuses), SBusBuffers{});
    m_OutputChannels.assign(static_cast<size_t>(outputBuses), SBusBuffers{});

    // The layouts found, each with the bus descriptions it was built from and its set; built
    // into the process info at the end.
    struct SLayout
    {
        std::vector<BusInfo> inputs;
        std::vector<BusInfo> outputs;
        int inputBuses = 0;
        int outputBuses = 0;
        CVST3ArrangementSet set;
    };
    std::vector<SLayout> layouts;
    std::set<CLayoutKey> known;
    const auto readBusInfos = [this](BusDirection direction, int count) {
        std::vector<BusInfo> infos(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            m_pComponent->getBusInfo(kAudio, direction, i, infos[static_cast<size_t>(i)]);
        return infos;
    };
    const auto record = [&](const std::vector<BusInfo>& inputs, int a, const std::vector<BusInfo>& outputs, int b,
                            CVST3ArrangementSet set) {
        // Equal channel counts make equal layouts, and the first one recorded wins. Set 0
        // therefore keeps the plug-in's own arrangements when a later proposal has the same
        // counts.
        if (!known.insert(LayoutKey(inputs, a, outputs, b)).second)
            return;
        layouts.push_back(SLayout{inputs, outputs, a, b, std::move(set)});
    };

    // Set 0: the plug-in as found.
    {
        // A set holds all input buses first, then all output buses. ApplyArrangements relies on
        // that order when it finds output i at m_AudioInputBuses + i.
        CVST3ArrangementSet found(static_cast<size_t>(inputBuses + outputBuses));
        int activeInputs = 0;
        int activeOutputs = 0;
        const std::vector<BusInfo> inputs = readBusInfos(kInput, inputBuses);
        const std::vector<BusInfo> outputs = readBusInfos(kOutput, outputBuses);
        for (int bus = 0; bus < inputBuses + outputBuses; ++bus)
        {
            const bool input = bus < inputBuses;
            const int index = input ? bus : bus - inputBuses;
            const BusInfo& info = input ? inputs[static_cast<size_t>(index)] : outputs[static_cast<size_t>(index)];
            SpeakerArrangement arrangement = 0;
            // When the plug-in does not tell its arrangement, one is made from the bus's channel
            // count.
            if (m_pProcessing->getBusArrangement(input ? kInput : kOutput, index, arrangement) != kResultOk)
                arrangement = GetArrangementForChannels(info.channelCount);
            const bool active = (info.flags & BusInfo::kDefaultActive) != 0;
            found[static_cast<size_t>(bus)] = {active, arrangement};
            // Holds the last default-active bus plus one, not the number of active buses: active,
            // inactive, active gives 3. The inactive bus in between stays in the layout but is
            // marked inactive in the set.
            if (active)
                (input ? activeInputs : activeOutputs) = index + 1;
        }
        record(inputs, activeInputs, outputs, activeOutputs, std::move(found));
    }

    // One digit (a channel count of 1 to 8) per bus group present: the main input, the other
    // inputs, the main output, the other outputs.
    const int mainInputDigit = 0;
    // A digit's place depends on which groups exist. Two input buses and one output bus give
    // places 0, 1 and 2, so three digits and 8 × 8 × 8 = 512 candidates. The place computed for an
    // absent group is never read, as no bus belongs to it.
    const int otherInputsDigit = inputBuses > 0 ? 1 : 0;
    const int mainOutputDigit = otherInputsDigit + (inputBuses > 1 ? 1 : 0);
    const int otherOutputsDigit = mainOutputDigit + (outputBuses > 0 ? 1 : 0);
    const int digits = otherOutputsDigit + (outputBuses > 1 ? 1 : 0);
    long candidates = 1;
    for (int d = 0; d < digits; ++d)
        candidates *= kMaxProposedChannels;
    // With buses on a side, at least one of them is always proposed; a side without buses runs its
    // loop once, at 0.
    const int firstA = inputBuses > 0 ? 1 : 0;
    const int firstB = outputBuses > 0 ? 1 : 0;
    std::vector<SpeakerArrangement> inputArrangements(static_cast<size_t>(inputBuses));
    std::vector<SpeakerArrangement> outputArrangements(static_cast<size_t>(outputBuses));
    // Reads one base-8 digit of the candidate and adds 1 to get a channel count. Candidate 10 has
    // 10 % 8 = 2 in place 0, so 3 channels, and 10 / 8 = 1 in place 1, so 2 channels.
    const auto digitArrangement = [](long candidate, int digit) {
        for (int k = 0; k < digit; ++k)
            candidate /= kMaxProposedChannels;
        return GetArrangementForChannels(static_cast<int>(candidate % kMaxProposedChannels) + 1);
    };
    // Without audio buses there are no digits and a single empty proposal. Refusing that one does
    // no harm, since the layouts are dropped only when there are audio buses.
    bool accepted = false;
    for (long n = 0; n < candidates; ++n)
    {
        for (int a = firstA; a <= inputBuses; ++a)
        {
            for (int b = firstB; b <= outputBuses; ++b)
            {
                // Buses from a on are proposed with an empty arrangement. All buses must be
                // passed, because the plug-in expects an entry for each one it has.
                for (int i = 0; i < inputBuses; ++i)
                    inputArrangements[static_cast<size_t>(i)] =
                        i < a ? digitArrangement(n, i == 0 ? mainInputDigit : otherInputsDigit) : 0;
                for (int i = 0; i < outputBuses; ++i)
                    outputArrangements[static_cast<size_t>(i)] =
                        i < b ? digitArrangement(n, i == 0 ? mainOutputDigit : otherOutputsDigit) : 0;
                if (m_pProcessing->setBusArrangements(inputArrangements.data(), inputBuses,
                        outputArrangements.data(), outputBuses) != kResultOk)
                    continue;
                accepted = true;
                // The descriptions are read again after each accepted proposal, because the
                // plug-in may report other channel counts under the new arrangement.
                const std::vector<BusInfo> inputs = readBusInfos(kInput, inputBuses);
                const std::vector<BusInfo> outputs = readBusInfos(kOutput, outputBuses);
                // One accepted proposal also yields the layouts with fewer active buses. With a =
                // 2 and b = 1 it records (1, 1) and (2, 1); the set keeps the proposed arrangement
                // of a bus left out and marks it inactive.
                for (int activeA = firstA; activeA <= a; ++activeA)
                {
                    for (int activeB = firstB; activeB <= b; ++activeB)
                    {
                        CVST3ArrangementSet set(static_cast<size_t>(inputBuses + outputBuses));
                        for (int i = 0; i < inputBuses; ++i)
                            set[static_cast<size_t>(i)] = {i < activeA, inputArrangements[static_cast<size_t>(i)]};
                        for (int i = 0; i < outputBuses; ++i)
                            set[static_cast<size_t>(inputBuses + i)] = {
                                i < activeB, outputArrangements[static_cast<size_t>(i)]};
                        record(inputs, activeA, outputs, activeB, std::move(set));
                    }
                }
            }
        }
    }
    // A plug-in with audio buses that refuses every proposal, its own layout included, offers
    // no configuration: it is never set up.
    if (!accepted && inputBuses + outputBuses > 0)
        layouts.clear();

    // Configuration i and arrangement set i describe the same layout. ApplyArrangements uses one
    // index for both, so they must be built in the same order and to the same length.
    auto& configurations = m_ProcessInfo.GetConfigurations().GetVector();
    configurations.SetSize(static_cast<int>(layouts.size()), true);
    m_ArrangementSets.clear();
    m_ArrangementSets.reserve(layouts.size());
    for (size_t i = 0; i < layouts.size(); ++i)
    {
        SLayout& layout = layouts[i];
        DSP::CIOConfiguration& configuration = configurations[static_cast<int>(i)];
        FillBuses(configuration.GetInputBusList(), configuration.GetInputs(), layout.inputs, layout.inputBuses);
        FillBuses(configuration.GetOutputBusList(), configuration.GetOutputs(), layout.outputs, layout.outputBuses);
        m_ArrangementSets.push_back(std::move(layout.set));
    }
    m_ProcessInfo.BuildBusesFromConfigurations();
    m_ProcessInfo.SizeChannelsFromConfigurations();
}

void CVST3AudioProcessor::FindBypassParameter()
{
    if (!m_pController)
        return;
    const int32 count = m_pController->getParameterCount();
    for (int32 i = 0; i < count; ++i)
    {
        ParameterInfo info{};
        if (m_pController->getParameterInfo(i, info) != kResultOk)
            continue;
        // The first parameter flagged as bypass is taken. A program-change parameter of the root
        // unit that comes before it ends the search, and bypass is then left to m_Frame alone.
        if ((info.flags & ParameterInfo::kIsBypass) != 0)
        {
            m_BypassParamIndex = i;
            m_BypassParamId = info.id;
            return;
        }
        if ((info.flags & ParameterInfo::kIsProgramChange) != 0 && info.unitId == kRootUnitId)
            return;
    }
}

// IAudioProcessor

const DSP::IIOConfiguration& CVST3AudioProcessor::GetCurrentIOConfiguration() const
{
    // The pointer is set only when Setup was given a valid index; otherwise the process info
    // itself stands in as the configuration.
    if (m_pCurrentConfiguration)
        return *m_pCurrentConfiguration;
    return m_ProcessInfo;
}

int CVST3AudioProcessor::GetTailSamples() const
{
    // The plug-in's count is unsigned. VST3's infinite tail, all 32 bits set, therefore comes out
    // as -1, and callers must expect a negative answer.
    return m_pProcessing ? static_cast<int32>(m_pProcessing->getTailSamples()) : 0;
}

int CVST3AudioProcessor::GetLatencySamples() const
{
    return m_pProcessing ? static_cast<int32>(m_pProcessing->getLatencySamples()) : 0;
}

void CVST3AudioProcessor::Start()
{
    // The exchange lets only a real change of state reach the plug-in, so repeated starts or stops
    // do not call setProcessing again. The flag turns even when there is no plug-in.
    if (!m_Active.exchange(true) && m_pProcessing)
        m_pProcessing->setProcessing(true);
}

void CVST3AudioProcessor::Stop()
{
    if (m_Active.exchange(false) && m_pProcessing)
        m_pProcessing->setProcessing(false);
}

void CVST3AudioProcessor::SetParamValue(int index, double value)
{
    if (index >= 0 && index < m_Params.GetCount())
        m_Params.GetVector()[index].SetValueFromProcessor(value);
}

// Follows the order VST3 asks for: stop processing, deactivate, set up, choose the arrangements,
// activate, start. The lock is held throughout, so a block that arrives meanwhile is silent and
// the timer skips its flush.
void CVST3AudioProcessor::Setup(const DSP::ProcessingSetup& setup, double sampleRate)
{
    m_CalledSinceTick.store(true, std::memory_order_release);
    {
        Core::CAutoLock lock(m_ProcessorLock);
        m_HostProcessing.store(true, std::memory_order_release);
        if (m_pComponent && m_pProcessing)
        {
            // Stays false unless everything below succeeds. Without any arrangement set the
            // plug-in is left inactive, and Process keeps writing silence.
            m_Ready.store(false, std::memory_order_release);
            Stop();
            m_pComponent->setActive(false);
            m_SampleRate = sampleRate;
            m_MaxBlockSize = std::max(setup.maxBlockSize, 0);
            ProcessSetup processSetup{};
            processSetup.processMode = kRealtime;
            processSetup.symbolicSampleSize = kSample32;
            // A host that gives no block size leaves m_MaxBlockSize at 0, which would be no usable
            // maximum for the plug-in, so the frame's default slice length is announced instead.
            processSetup.maxSamplesPerBlock =
                m_MaxBlockSize > 0 ? m_MaxBlockSize : PluginHost::CHostedBlockFrame::kDefaultSliceLength;
            processSetup.sampleRate = sampleRate;
            m_pProcessing->setupProcessing(processSetup);
            if (ApplyArrangements(setup))
            {
                m_pComponent->setActive(true);
                Start();
                // The latency is asked for after activation, when the new sample rate and
                // arrangements are in effect, so that the delay lines match what the plug-in now
                // reports.
                m_Frame.GetDelayLines().Configure(GetLatencySamples(), -1);
                m_Ready.store(true, std::memory_order_release);
            }
        }
        // Set even when no arrangement could be applied: it lets OnTimer begin its work, and
        // m_Ready still guards the calls into the plug-in.
        m_SetUpDone.store(true, std::memory_order_release);
        OnSetupLocked();
    }
    // Set a second time because a tick during a long set-up takes the flag away. Without this the
    // next tick could count the host as idle.
    m_CalledSinceTick.store(true, std::memory_order_release);
}

bool CVST3AudioProcessor::ApplyArrangements(const DSP::ProcessingSetup& setup)
{
    const int sets = static_cast<int>(m_ArrangementSets.size());
    const int index = setup.ioConfigurationIndex;
    int setIndex = 0;
    // An index outside the sets picks no configuration. A search over the bus counts then chooses
    // the arrangement set, and set 0 serves when the search finds none.
    if (index >= 0 && index < sets)
    {
        // Points into the configuration vector, so it is good only as long as that vector is not
        // resized.
        m_pCurrentConfiguration = &m_ProcessInfo.GetConfigurations().GetVector()[index];
        m_ProcessInfo.SetCurrentIOConfigurationIndex(index);
        setIndex = index;
    }
    else
    {
        m_pCurrentConfiguration = nullptr;
        m_ProcessInfo.SetCurrentIOConfigurationIndex(-1);
        const int found = DSP::FindIOConfigurationIndex(m_ProcessInfo, -1, -1, m_AudioInputBuses, m_AudioOutputBuses);
        setIndex = found >= 0 && found < sets ? found : 0;
    }
    // False tells Setup that there is nothing to activate.
    if (sets == 0)
        return false;
    const CVST3ArrangementSet& set = m_ArrangementSets[static_cast<size_t>(setIndex)];

    std::vector<SpeakerArrangement> inputs(static_cast<size_t>(m_AudioInputBuses));
    std::vector<SpeakerArrangement> outputs(static_cast<size_t>(m_AudioOutputBuses));
    for (int i = 0; i < m_AudioInputBuses; ++i)
        inputs[static_cast<size_t>(i)] = set[static_cast<size_t>(i)].arrangement;
    for (int i = 0; i < m_AudioOutputBuses; ++i)
        outputs[static_cast<size_t>(i)] = set[static_cast<size_t>(m_AudioInputBuses + i)].arrangement;
    m_pProcessing->setBusArrangements(inputs.data(), m_AudioInputBuses, outputs.data(), m_AudioOutputBuses);

    // Buses beyond the set-up's channel limit stay inactive; their channels still count.
    const auto activate = [this, &set](BusDirection direction, int buses, int offset, int limit, int& total,
                              std::vector<AudioBusBuffers>& process, std::vector<AudioBusBuffers>& flush,
                              std::vector<SBusBuffers>& channels) {
        // The total counts the channels of the buses passed so far. With a limit of 2 and two
        // stereo buses, the first sees 0 and is activated, the second sees 2 and is not. A limit
        // of 3 activates both, as 2 is still below it. A negative limit means none.
        total = 0;
        for (int i = 0; i < buses; ++i)
        {
            const SVST3BusArrangement& bus = set[static_cast<size_t>(offset + i)];
            const bool active = bus.active && (limit < 0 || total < limit);
            m_pComponent->activateBus(kAudio, direction, i, active ? 1 : 0);
            const int busChannels = GetArrangementChannels(bus.arrangement);
            SizeBusBuffers(process, flush, channels, i, busChannels);
            total += busChannels;
        }
    };
    activate(kInput, m_AudioInputBuses, 0, setup.inputChannels, m_TotalInputChannels, m_InputBuffers,
        m_FlushInputBuffers, m_InputChannels);
    activate(kOutput, m_AudioOutputBuses, m_AudioInputBuses, setup.outputChannels, m_TotalOutputChannels,
        m_OutputBuffers, m_FlushOutputBuffers, m_OutputChannels);
    // Comes after both activations, since they compute the channel totals the frame is sized with.
    m_Frame.Setup(m_MaxBlockSize, m_TotalInputChannels, m_TotalOutputChannels, 0);
    return true;
}

// Gives one bus its channel pointer arrays for normal calls and for flushes. The flush pointers
// stay null, as a flush processes no samples; RenderSlice fills in the others for each slice.
void CVST3AudioProcessor::SizeBusBuffers(std::vector<AudioBusBuffers>& process, std::vector<AudioBusBuffers>& flush,
    std::vector<SBusBuffers>& buffers, int bus, int channels)
{
    SBusBuffers& pointers = buffers[static_cast<size_t>(bus)];
    pointers.process.assign(static_cast<size_t>(channels), nullptr);
    pointers.flush.assign(static_cast<size_t>(channels), nullptr);
    AudioBusBuffers& processBus = process[static_cast<size_t>(bus)];
    processBus = AudioBusBuffers{};
    processBus.numChannels = channels;
    // Taken after the array got its size, and only valid until it is sized again. Any later change
    // of the pointer arrays has to renew this too.
    processBus.channelBuffers32 = pointers.process.data();
    AudioBusBuffers& flushBus = flush[static_cast<size_t>(bus)];
    flushBus = AudioBusBuffers{};
    flushBus.numChannels = channels;
    flushBus.channelBuffers32 = pointers.flush.data();
}

// Processing

void CVST3AudioProcessor::Process(const DSP::ProcessBlock& block)
{
    // Marked on entry and again on the way out, so that a tick falling into the middle of a long
    // block does not leave the host looking idle.
    m_CalledSinceTick.store(true, std::memory_order_release);
    // The audio thread never waits: a set-up in progress makes this block silent.
    if (!m_ProcessorLock.TryLock())
    {
        WriteSilence(block);
        m_CalledSinceTick.store(true, std::memory_order_release);
        return;
    }
    m_HostProcessing.store(true, std::memory_order_release);
    if (m_pProcessing)
    {
        if (!m_Ready.load(std::memory_order_acquire))
        {
            WriteSilence(block);
        }
        else
        {
            // Runs before the frame so that values changed in the model go out at offset 0 of the
            // block, ahead of points that MIDI adds to the same queues.
            CollectModelChanges();
            m_pBlockTarget = block.pMIDIOutput;
            m_SliceStart = 0;
            // When the frame renders nothing, changes already collected must still reach the
            // plug-in. CollectModelChanges has noted them as sent and will clear the queues next
            // time, so without this flush they would be lost.
            if (m_Frame.Process(block))
                FillCopyBack(block);
            else if (m_ChangesPending)
                FlushChanges();
            // The target belongs to the block, so the pointer is dropped before the block's owner
            // can take it away.
            m_pBlockTarget = nullptr;
        }
    }
    m_ProcessorLock.Unlock();
    m_CalledSinceTick.store(true, std::memory_order_release);
}

void CVST3AudioProcessor::WriteSilence(const DSP::ProcessBlock& block)
{
    if (block.pOutputs)
        DSP::ClearAudioStreams(*block.pOutputs);
}

void CVST3AudioProcessor::FillCopyBack(const DSP::ProcessBlock& block)
{
    if (!block.pOutputs)
        return;
    DSP::IAudioStreams& outputs = *block.pOutputs;
    const int n = block.sampleCount;
    DSP::CEmptyStream silence(n);
    // Fills the host's streams that the plug-in has no channel for. A mono plug-in is copied from
    // stream 0 to all the others; one with two channels in a four-stream block leaves streams 2
    // and 3 silent. With no output channels every stream is silenced.
    for (int k = std::max(m_TotalOutputChannels, 0); k < outputs.GetCount(); ++k)
    {
        if (m_TotalOutputChannels == 1)
            DSP::CopyAudioStream(outputs.GetAt(0), outputs.GetAt(k), n);
        else
            DSP::CopyAudioStream(silence, outputs.GetAt(k), n);
    }
}

// Queues the parameters whose value differs from the one last sent. Both callers, Process and
// OnTimer, hold the processor lock, which keeps m_LastSent and the queues to one thread at a time.
void CVST3AudioProcessor::CollectModelChanges()
{
    m_pInputChanges->clear();
    m_ChangesPending = false;
    // Only when a value was stored since the last scan.
    const std::uint64_t generation = m_Params.GetValuesGeneration();
    if (generation == m_ScannedGeneration)
        return;
    // Noted before the values are read: a store during the scan changes the generation again and
    // the next call looks once more.
    m_ScannedGeneration = generation;
    const int32 count = std::min(m_Params.GetParamCount(), static_cast<int32>(m_LastSent.GetCount()));
    for (int32 i = 0; i < count; ++i)
    {
        const double value = m_Params.GetParamValue(i);
        if (value == m_LastSent[i])
            continue;
        // Counts as sent from here on, so the caller must deliver the queue before it is cleared.
        m_LastSent[i] = value;
        AddPoint(m_Params.GetParamId(i), 0, value);
    }
}

void CVST3AudioProcessor::AddPoint(ParamID id, int32 offset, double value)
{
    // Stands for a parameter without an id, or for a controller the plug-in reported no parameter
    // for; neither has a queue.
    if (id == kNoParamId)
        return;
    int32 queueIndex = -1;
    IParamValueQueue* pQueue = m_pInputChanges->addParameterData(id, queueIndex);
    int32 pointIndex = -1;
    // Set only once a point is really stored, because ProcessCall hands over the queues on the
    // strength of this flag.
    if (pQueue && pQueue->addPoint(offset, value, pointIndex) == kResultOk)
        m_ChangesPending = true;
}

// The one place that calls the plug-in's process. A flush uses the buses with null channels and
// must come with 0 samples; without outputs the plug-in gets no lists for events or changes to
// write to.
void CVST3AudioProcessor::ProcessCall(int samples, bool flush, bool outputs)
{
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = samples;
    data.numInputs = m_AudioInputBuses;
    data.numOutputs = m_AudioOutputBuses;
    if (m_AudioInputBuses > 0)
        data.inputs = flush ? m_FlushInputBuffers.data() : m_InputBuffers.data();
    if (m_AudioOutputBuses > 0)
        data.outputs = flush ? m_FlushOutputBuffers.data() : m_OutputBuffers.data();
    // Null tells the plug-in that no parameter changed, which spares it walking an empty list.
    data.inputParameterChanges = m_ChangesPending ? m_pInputChanges : nullptr;
    data.outputParameterChanges = outputs ? m_pOutputChanges : nullptr;
    data.inputEvents = m_pInputEvents;
    data.outputEvents = outputs ? m_pOutputEvents : nullptr;
    data.processContext = &m_Context;
    m_pProcessing->process(data);
}

void CVST3AudioProcessor::AfterCall()
{
    // The input lists belong to one call. Left filled, they would give the next slice the same
    // notes and changes again.
    m_pInputEvents->clear();
    m_pInputChanges->clear();
    m_ChangesPending = false;
}

void CVST3AudioProcessor::FlushChanges()
{
    // A call with 0 samples is VST3's way to pass parameter changes without audio.
    ProcessCall(0, true, false);
    AfterCall();
}

void CVST3AudioProcessor::RenderSlice(
    const float* const* ppInputs, int inputCount, float* const* ppOutputs, int outputCount, int length)
{
    // One index runs across all buses, inactive ones included: with buses of 2 and 1 channels, the
    // second bus reads ppInputs[2]. Channels the caller does not supply become null.
    int k = 0;
    for (SBusBuffers& bus : m_InputChannels)
    {
        for (Sample32*& pChannel : bus.process)
        {
            pChannel = k < inputCount ? const_cast<Sample32*>(ppInputs[k]) : nullptr;
            ++k;
        }
    }
    k = 0;
    for (SBusBuffers& bus : m_OutputChannels)
    {
        for (Sample32*& pChannel : bus.process)
        {
            pChannel = k < outputCount ? ppOutputs[k] : nullptr;
            ++k;
        }
    }
    // The order counts. Sending the output events needs m_SliceStart as it was for this slice, so
    // it moves on last, and the context advances after the call so that the next slice begins
    // where this one ended.
    ProcessCall(length, false, true);
    AfterCall();
    SendOutputEvents();
    AdvanceContext(length);
    m_SliceStart += length;
}

void CVST3AudioProcessor::SendOutputEvents()
{
    if (m_pBlockTarget)
    {
        const int32 count = m_pOutputEvents->getEventCount();
        for (int32 i = 0; i < count; ++i)
        {
            Event event{};
            MIDI::CMIDIEvent midi;
            // Events that cannot be read or have no MIDI form are skipped, and the rest still go
            // out. In a slice starting at 64, an event at offset 10 gets the time 74.
            if (m_pOutputEvents->getEvent(i, event) != kResultOk || !ConvertOutputEvent(event, midi))
                continue;
            // Offsets count from the slice; the block's events from its start.
            midi.SetTime(static_cast<double>(m_SliceStart) + event.sampleOffset);
            m_pBlockTarget->SendEvent(midi);
        }
    }
    // Emptied even without a target, so nothing from this slice is reported with the next. The
    // output parameter changes are dropped here unread.
    m_pOutputEvents->clear();
    m_pOutputChanges->clear();
}

// MIDI input

void CVST3AudioProcessor::PassMIDIInput(const Containers::IConstVector<MIDI::IConstMIDIEvent>& events)
{
    const int count = events.GetCount();
    for (int i = 0; i < count; ++i)
        ConvertMIDIInput(events.GetAt(i));
}

// Sorts a MIDI message into one of two ways: notes and poly pressure become VST3 events, while
// controllers, pressure, pitch bend and program changes become parameter points. Accessors answer
// a negative number for a message they cannot read, and such messages are ignored.
void CVST3AudioProcessor::ConvertMIDIInput(const MIDI::IConstMIDIEvent& event)
{
    const int type = MIDI::GetMIDIMessageType(event);
    const int channel = MIDI::GetMIDIChannel(event);
    const auto offset = static_cast<int32>(event.GetTime());
    // Fills what the note kinds share. MIDI channels count from 1 here and VST3 channels from 0,
    // hence the channel - 1 handed to fill. Every note goes to event bus 0.
    const auto addNote = [this, offset, channel](uint16 kind, auto fill) {
        Event note{};
        note.busIndex = 0;
        note.sampleOffset = offset;
        note.type = kind;
        fill(note, static_cast<int16>(channel - 1));
        m_pInputEvents->addEvent(note);
    };
    switch (type)
    {
    case MIDI::eMIDINoteOn:
    case MIDI::eMIDINoteOff:
    {
        const int note = MIDI::GetMIDINoteNumber(event);
        const int velocity = MIDI::GetMIDIVelocity(event);
        if (note < 0 || velocity < 0)
            return;
        // Brings 0..127 to VST3's 0..1, so a velocity of 64 becomes about 0.504.
        const float value = static_cast<float>(velocity) / 127.0f;
        if (type == MIDI::eMIDINoteOn)
        {
            addNote(Event::kNoteOnEvent, [&](Event& e, int16 c) {
                e.noteOn.channel = c;
                e.noteOn.pitch = static_cast<int16>(note);
                e.noteOn.velocity = value;
            });
        }
        else
        {
            addNote(Event::kNoteOffEvent, [&](Event& e, int16 c) {
                e.noteOff.channel = c;
                e.noteOff.pitch = static_cast<int16>(note);
                e.noteOff.velocity = value;
            });
        }
        return;
    }
    case MIDI::eMIDIPolyPressure:
    {
        const int note = MIDI::GetMIDINoteNumber(event);
        // In a poly pressure message the pressure is in the byte where a note has its velocity, so
        // the same accessor reads it.
        const int pressure = MIDI::GetMIDIVelocity(event);
        if (note < 0 || pressure < 0)
            return;
        addNote(Event::kPolyPressureEvent, [&](Event& e, int16 c) {
            e.polyPressure.channel = c;
            e.polyPressure.pitch = static_cast<int16>(note);
            e.polyPressure.pressure = static_cast<float>(pressure) / 127.0f;
        });
        return;
    }
    case MIDI::eMIDIControlChange:
    {
        const int controller = MIDI::GetMIDIControlNumber(event);
        const int value = MIDI::GetMIDIControlValue(event);
        if (controller >= 0 && value >= 0)
            MapController(channel, controller, value / 127.0, offset);
        return;
    }
    case MIDI::eMIDIChannelPressure:
    {
        const int pressure = MIDI::GetMIDIChannelPressure(event);
        if (pressure >= 0)
            MapController(channel, kAfterTouch, pressure / 127.0, offset);
        return;
    }
    case MIDI::eMIDIPitchBend:
        // The size is tested because the bend value is itself signed, so a negative answer could
        // not mark a failure. The shift by 8192 maps the centre 0 to 0.5, -8192 to 0 and 8191 to
        // 16383 / 16384, just below 1.
        if (event.GetSize() >= 3)
            MapController(channel, kPitchBend, (MIDI::GetMIDIPitchBend(event) + 8192) / 16384.0, offset);
        return;
    case MIDI::eMIDIProgramChange:
    {
        const int program = MIDI::GetMIDIProgramNumber(event);
        if (program >= 0)
            MapProgramChange(channel, program, offset);
        return;
    }
    default:
        return;
    }
}

void CVST3AudioProcessor::MapController(int channel, int controller, double value, int32 offset)
{
    // VST3 takes no controllers as events; a plug-in without a MIDI mapping does not get them at
    // all.
    if (!m_pMidiMapping)
        return;
    // Each event input bus is asked, so one controller can move a different parameter per bus. The
    // id starts as kNoParamId, and AddPoint drops it if the plug-in agrees without naming a
    // parameter.
    for (int32 bus = 0; bus < m_EventInputBuses; ++bus)
    {
        ParamID id = kNoParamId;
        if (m_pMidiMapping->getMidiControllerAssignment(
                bus, static_cast<int16>(channel - 1), static_cast<CtrlNumber>(controller), id) == kResultOk)
            AddPoint(id, offset, value);
    }
}

void CVST3AudioProcessor::MapProgramChange(int channel, int program, int32 offset)
{
    if (!m_pController)
        return;
    void* pObject = nullptr;
    if (m_pController->queryInterface(IUnitInfo::iid, &pObject) != kResultOk || !pObject)
        return;
    auto* pUnitInfo = static_cast<IUnitInfo*>(pObject);
    UnitID unit = kRootUnitId;
    // The plug-in says which unit listens to this channel on event bus 0; the program goes to that
    // unit's parameters only.
    const bool found = pUnitInfo->getUnitByBus(kEvent, kInput, 0, channel - 1, unit) == kResultOk;
    // Given back before the result is tested, so that the early return does not keep the reference
    // queryInterface added.
    pUnitInfo->release();
    if (!found)
        return;
    const int32 count = m_pController->getParameterCount();
    for (int32 i = 0; i < count; ++i)
    {
        ParameterInfo info{};
        if (m_pController->getParameterInfo(i, info) != kResultOk)
            continue;
        // A list parameter with stepCount steps has the values 0 to stepCount, so program 5 of 127
        // steps is 5 / 127, about 0.039. The test keeps out a division by 0 and programs beyond
        // the end, which would pass 1.
        if (info.unitId == unit && (info.flags & ParameterInfo::kIsProgramChange) != 0 && info.stepCount > 0 &&
            info.stepCount >= program)
            AddPoint(info.id, offset, static_cast<double>(program) / info.stepCount);
    }
}

// The process context

void CVST3AudioProcessor::PassTransport(const DSP::ITransportInfo* pTransport)
{
    // Starts from zero, so flags and positions of an earlier block cannot linger. With no
    // transport only the sample rate and the system time are given, and the plug-in sees a stopped
    // host.
    m_Context = ProcessContext{};
    m_Context.sampleRate = m_SampleRate;
    if (pTransport)
    {
        m_Context.state |= ProcessContext::kTempoValid | ProcessContext::kTimeSigValid |
                           ProcessContext::kProjectTimeMusicValid | ProcessContext::kBarPositionValid;
        m_Context.projectTimeSamples = pTransport->GetSamplePosition();
        m_Context.tempo = pTransport->GetTempo();
        m_Context.timeSigNumerator = pTransport->GetTimeSignatureNumerator();
        m_Context.timeSigDenominator = pTransport->GetTimeSignatureDenominator();
        m_Context.projectTimeMusic = pTransport->GetBeatPosition();
        m_Context.barPositionMusic = pTransport->GetBarStartPosition();
        if (pTransport->IsPlaying())
            m_Context.state |= ProcessContext::kPlaying;
        if (pTransport->IsRecording())
            m_Context.state |= ProcessContext::kRecording;
        // The cycle's ends are passed only while cycling, together with the flag that declares
        // them valid.
        if (pTransport->IsCycling())
        {
            m_Context.cycleStartMusic = pTransport->GetCycleStart();
            m_Context.cycleEndMusic = pTransport->GetCycleEnd();
            m_Context.state |= ProcessContext::kCycleActive | ProcessContext::kCycleValid;
        }
    }
    m_Context.systemTime = HostClockNanoseconds();
    m_Context.state |= ProcessContext::kSystemTimeValid;
}

void CVST3AudioProcessor::AdvanceContext(int samples)
{
    const double rate = m_Context.sampleRate;
    // The musical position moves only while playing or recording; the system time below moves on
    // either way.
    if ((m_Context.state & (ProcessContext::kPlaying | ProcessContext::kRecording)) != 0)
    {
        m_Context.projectTimeSamples += samples;
        // Guards the divisions by the rate: with none set, the sample position still advances but
        // the musical one cannot.
        if (rate > 1.0)
        {
            // The tempo counts quarter notes per minute whatever the time signature.
            const double quarters = samples / rate * m_Context.tempo / 60.0;
            const int32 d = m_Context.timeSigDenominator;
            // A bar in quarter notes: 6/8 gives 4 × 6 / 8 = 3. At 48000 Hz and tempo 120, 24000
            // samples are 0.5 s and so one quarter, a third of that bar. A denominator of 0 counts
            // the numerator as quarters.
            const double barLength =
                d != 0 ? 4.0 * m_Context.timeSigNumerator / d : static_cast<double>(m_Context.timeSigNumerator);
            m_Context.projectTimeMusic += quarters;
            const double position = m_Context.projectTimeMusic;
            double& barStart = m_Context.barPositionMusic;
            // The correcting loops below might never end on an infinite or undefined value, so
            // such positions leave the bar start as it is.
            if (barLength > 0.0 && std::isfinite(position) && std::isfinite(barStart) && std::isfinite(barLength))
            {
                // Whole bars while the next bar start does not pass the position.
                double bars = std::floor((position - barStart) / barLength);
                // With the bar start at 4, bars of 4 and a position of 12.5, floor(8.5 / 4) = 2
                // and the bar start moves to 12. A position before the bar start gives a negative
                // count and moves nothing.
                if (bars > 0.0)
                {
                    // The two loops mend a division that rounding pushed across a bar line, first
                    // down, then up, so that the bar start never passes the position.
                    while (barStart + bars * barLength > position && bars > 0.0)
                        bars -= 1.0;
                    while (barStart + (bars + 1.0) * barLength <= position)
                        bars += 1.0;
                    barStart += bars * barLength;
                }
            }
        }
    }
    // 480 samples at 48000 Hz add 10,000,000 ns, keeping later slices of a block on the time their
    // audio begins.
    if (rate > 1.0)
        m_Context.systemTime += static_cast<int64>(std::llround(samples / rate * 1e9));
}

// The timer

void CVST3AudioProcessor::OnTimer()
{
    // Until a first Setup has run there is nothing to flush into.
    if (!m_SetUpDone.load(std::memory_order_acquire))
        return;
    // Reads and clears the mark left by Setup and Process. If the host called since the last tick
    // and counts as processing, its blocks carry the changes and the timer stays out.
    if (m_CalledSinceTick.exchange(false, std::memory_order_acq_rel))
    {
        m_TickCount = 0;
        if (m_HostProcessing.load(std::memory_order_acquire))
            return;
    }
    else if (m_HostProcessing.load(std::memory_order_acquire))
    {
        ++m_TickCount;
        // Only an unbroken run of quiet ticks reaches the limit, as any call sets the count back
        // to 0. If the lock is taken, the count stays and the next tick tries again.
        if (m_TickCount * kTimerPeriodMs >= kStopDetectionMs && m_ProcessorLock.TryLock())
        {
            m_TickCount = 0;
            m_HostProcessing.store(false, std::memory_order_release);
            m_ProcessorLock.Unlock();
        }
        // Still set when the limit is not reached or the lock was busy; the host then keeps the
        // job of sending changes.
        if (m_HostProcessing.load(std::memory_order_acquire))
            return;
    }
    else
    {
        m_TickCount = 0;
    }
    // Tried, not awaited: a block or set-up holding the lock makes this tick skip. The changes
    // stay in the params and a later scan finds them.
    if (!m_ProcessorLock.TryLock())
        return;
    // Asked again under the lock, because a block or a set-up may have begun since the checks
    // above, and then the changes are theirs to send.
    if (!m_HostProcessing.load(std::memory_order_acquire) && m_pProcessing && m_Ready.load(std::memory_order_acquire))
    {
        CollectModelChanges();
        if (m_ChangesPending)
        {
            // Gives the flush a stopped context instead of the playing position left by the last
            // block.
            PassTransport(nullptr);
            FlushChanges();
        }
    }
    m_ProcessorLock.Unlock();
}

// Bypass

void CVST3AudioProcessor::SetBypass(bool bypass)
{
    // The new state is stored before the parameter is written: if the listener then runs and reads
    // the same state from the controller, it finds nothing changed and does not notify a second
    // time.
    const bool old = m_Bypassed.exchange(bypass, std::memory_order_acq_rel);
    m_Frame.SetBypass(bypass);
    if (m_BypassParamIndex >= 0 && m_pController)
    {
        if (m_BypassParamIndex < m_Params.GetCount())
        {
            CVST3HostParamAdapter& param = m_Params.GetVector()[m_BypassParamIndex];
            // The param's own limits stand for on and off, so its range need not be 0 to 1.
            param.SetValue(bypass ? param.GetInfo().GetMax() : param.GetInfo().GetMin());
        }
        else
        {
            // Not exposed as a param: written through the controller and the values the audio
            // side sends, and read back as the listener would.
            const double normalized = bypass ? 1.0 : 0.0;
            m_pController->setParamNormalized(m_BypassParamId, normalized);
            m_Params.SetParamValue(m_BypassParamIndex, normalized);
            // The plug-in may not take the value, so the state it reports back is what counts, for
            // the frame and for the notification below.
            const bool state = m_pController->getParamNormalized(m_BypassParamId) > 0.5;
            m_Bypassed.store(state, std::memory_order_release);
            m_Frame.SetBypass(state);
            bypass = state;
        }
    }
    // Compares with the state before the call, so asking for the state already in force notifies
    // nobody.
    if (old != bypass)
        m_BypassEvent.Notify();
}

void CVST3AudioProcessor::OnBypassParamChanged()
{
    // Null once ReleasePlugin has run; a late event then changes nothing.
    IEditController* pController = m_pController;
    if (pController && m_BypassParamIndex >= 0)
        SetBypassState(pController->getParamNormalized(m_BypassParamId) > 0.5);
}

void CVST3AudioProcessor::SetBypassState(bool bypass)
{
    // The frame is told every time, listeners only when the stored state really changes.
    m_Frame.SetBypass(bypass);
    if (m_Bypassed.exchange(bypass, std::memory_order_acq_rel) != bypass)
        m_BypassEvent.Notify();
}

} // namespace Vantry::Audio::VST3Host

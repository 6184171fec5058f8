/*
 * Keeps channel lists and bus lists for each direction and, in a process info, a list of
 * alternative layouts with a current index. CProcessInfo's two merge methods read the alternatives
 * and write the own lists, so the alternatives have to be filled in first. The free functions work
 * through the read interfaces alone. Those that count the buses of a single layout treat channels
 * without a bus list as one bus, and those that look up a layout fall back to the process info
 * itself.
 */
#include "Vantry/Audio/DSP/CIOConfiguration.h"

namespace Vantry::Audio::DSP {

namespace {

// The destination list becomes an element-by-element copy of the source list.
template <class C, class I>
void CopyList(TIOInfoCollection<C, I>& destination, const TIOInfoCollection<C, I>& source)
{
    auto& vector = destination.GetVector();
    vector.SetSize(source.GetCount(), true);
    for (int i = 0; i < source.GetCount(); ++i)
        vector[i] = source.GetVector()[i];
}

// Resizes a channel list keeping its first entries; new entries get the default name.
template <class C, class I>
void SizeList(TIOInfoCollection<C, I>& list, int count)
{
    auto& vector = list.GetVector();
    // The old count has to be read before resizing, because it marks where the new entries begin:
    // growing from 2 to 5 assigns entries 2, 3 and 4, while shrinking assigns none.
    const int old = vector.GetCount();
    vector.SetSize(count, false);
    for (int i = old; i < vector.GetCount(); ++i)
        vector[i] = C();
}

int BusesCount(const Containers::IConstVector<IBusInfo>& buses, int channels)
{
    if (buses.GetCount() > 0)
        return buses.GetCount();
    return channels > 0 ? 1 : 0;
}

int BusChannelsCount(const Containers::IConstVector<IBusInfo>& buses, int channels, int busIndex)
{
    if (busIndex >= 0 && busIndex < buses.GetCount())
        return buses.GetAt(busIndex).GetChannelsCount();
    // Index 0 gets here only when the bus list is empty. With 6 channels and no list, bus 0
    // answers 6 and bus 1 answers 0.
    return busIndex == 0 ? channels : 0;
}

// Index of the alternative with the most buses of one direction (ties: more channels, the
// first wins); -1 when none beats zero buses and zero channels.
template <class TBuses, class TChannels>
int FindRichestAlternative(const Containers::IConstVector<IIOConfiguration>& alternatives, TBuses buses,
    TChannels channels)
{
    int best = -1;
    int bestBuses = 0;
    int bestChannels = 0;
    for (int i = 0; i < alternatives.GetCount(); ++i) {
        const IIOConfiguration& alternative = alternatives.GetAt(i);
        const int busCount = buses(alternative).GetCount();
        const int channelCount = channels(alternative).GetCount();
        // The bus count decides and channels only break ties, so 2 buses with 4 channels beat 1
        // bus with 8. An alternative that has channels but no buses can still win over the zero
        // start.
        if (busCount > bestBuses || (busCount == bestBuses && channelCount > bestChannels)) {
            best = i;
            bestBuses = busCount;
            bestChannels = channelCount;
        }
    }
    return best;
}

using BusesGetter = const Containers::IConstVector<IBusInfo>& (IIOConfiguration::*)() const;

// The largest bus list of one direction over the own configuration and the alternatives.
int MaxBusesCount(const IProcessInfo& processInfo, BusesGetter buses)
{
    // Takes the lists as they are, without the implied single bus of BusesCount, so a layout with
    // channels but an empty bus list counts as 0 here.
    int count = (processInfo.*buses)().GetCount();
    const auto& alternatives = processInfo.GetIOConfigurations();
    for (int i = 0; i < alternatives.GetCount(); ++i)
        if ((alternatives.GetAt(i).*buses)().GetCount() > count)
            count = (alternatives.GetAt(i).*buses)().GetCount();
    return count;
}

int Abs(int value)
{
    return value < 0 ? -value : value;
}

} // namespace

CBusInfo::CBusInfo(const char* pName, int channelsCount, int tag)
    : CObjectInfo(pName)
    , m_Tag(tag)
    , m_ChannelsCount(channelsCount)
{
}

// The interfaces named first are virtual bases, which the most derived class initialises itself;
// CObjectInfo's own initialisers for them do not run when a CBusInfo is built.
CBusInfo::CBusInfo(const CBusInfo& other)
    : IConstObjectInfo()
    , IObjectInfo()
    , IBusInfo()
    , CObjectInfo(other)
    , m_Tag(other.m_Tag)
    , m_ChannelsCount(other.m_ChannelsCount)
{
}

CBusInfo& CBusInfo::operator=(const CBusInfo& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

void CBusInfo::Assign(const IBusInfo& other)
{
    CObjectInfo::Assign(other);
    // Tag and channel count come through the interface getters, so the source can be any bus
    // implementation, not just a CBusInfo.
    m_Tag = other.GetTag();
    m_ChannelsCount = other.GetChannelsCount();
}

CIOConfiguration::CIOConfiguration(int inputCount, int outputCount, const char* pName, const CInputInfo* pInputs,
    const COutputInfo* pOutputs)
    : CObjectInfo(pName)
{
    SizeList(m_Inputs, inputCount);
    SizeList(m_Outputs, outputCount);
    // A null array skips the loop and leaves the default names. A given array must hold at least
    // as many entries as the list, since its length can't be checked here.
    for (int i = 0; pInputs && i < m_Inputs.GetCount(); ++i)
        m_Inputs.GetVector()[i].Assign(pInputs[i]);
    for (int i = 0; pOutputs && i < m_Outputs.GetCount(); ++i)
        m_Outputs.GetVector()[i].Assign(pOutputs[i]);
    // A direction without channels keeps an empty bus list, which agrees with BusesCount answering
    // 0 for it.
    if (inputCount > 0) {
        m_InputBuses.GetVector().SetSize(1, true);
        m_InputBuses.GetVector()[0] = CBusInfo("Input", inputCount);
    }
    if (outputCount > 0) {
        m_OutputBuses.GetVector().SetSize(1, true);
        m_OutputBuses.GetVector()[0] = CBusInfo("Output", outputCount);
    }
}

CIOConfiguration::CIOConfiguration(const CIOConfiguration& other)
    : IConstObjectInfo()
    , IObjectInfo()
    , IIOConfiguration()
    , CObjectInfo(other)
{
    Assign(other);
}

CIOConfiguration& CIOConfiguration::operator=(const CIOConfiguration& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

CIOConfiguration::~CIOConfiguration() = default;

// CProcessInfo takes over the assignment operators of this class, so assigning a configuration to
// a process info replaces its own four lists and leaves its alternatives and current index alone.
void CIOConfiguration::Assign(const CIOConfiguration& other)
{
    CObjectInfo::Assign(other);
    CopyList(m_Inputs, other.m_Inputs);
    CopyList(m_Outputs, other.m_Outputs);
    CopyList(m_InputBuses, other.m_InputBuses);
    CopyList(m_OutputBuses, other.m_OutputBuses);
}

CProcessInfo::CProcessInfo() = default;

CProcessInfo::CProcessInfo(int inputCount, int outputCount, const CInputInfo* pInputs, const COutputInfo* pOutputs)
    : CIOConfiguration(inputCount, outputCount, "Main", pInputs, pOutputs)
{
}

CProcessInfo::~CProcessInfo() = default;

void CProcessInfo::BuildBusesFromConfigurations()
{
    // Each direction is searched separately, so the input and output buses may come from different
    // alternatives. The lambdas spell out a reference return type because a deduced one would
    // return the list by value.
    const int in = FindRichestAlternative(
        m_Configurations, [](const IIOConfiguration& c) -> const auto& { return c.GetInputBuses(); },
        [](const IIOConfiguration& c) -> const auto& { return c.GetInputInfos(); });
    // If the winner has channels but no buses, its empty bus list replaces the own one.
    if (in >= 0)
        CopyList(GetInputBusList(), m_Configurations.GetVector()[in].GetInputBusList());
    const int out = FindRichestAlternative(
        m_Configurations, [](const IIOConfiguration& c) -> const auto& { return c.GetOutputBuses(); },
        [](const IIOConfiguration& c) -> const auto& { return c.GetOutputInfos(); });
    if (out >= 0)
        CopyList(GetOutputBusList(), m_Configurations.GetVector()[out].GetOutputBusList());
}

void CProcessInfo::SizeChannelsFromConfigurations()
{
    // Both maxima start at 0, so without alternatives the own channel lists become empty.
    // Alternatives of 2 in/6 out and 4 in/2 out give 4 in and 6 out, a pair that neither of them
    // has. The bus lists are not touched.
    int inputs = 0;
    int outputs = 0;
    for (const CIOConfiguration& configuration : m_Configurations.GetVector()) {
        if (configuration.GetInputInfos().GetCount() > inputs)
            inputs = configuration.GetInputInfos().GetCount();
        if (configuration.GetOutputInfos().GetCount() > outputs)
            outputs = configuration.GetOutputInfos().GetCount();
    }
    SizeList(GetInputs(), inputs);
    SizeList(GetOutputs(), outputs);
}

int GetInputBusesCount(const IIOConfiguration& configuration)
{
    return BusesCount(configuration.GetInputBuses(), configuration.GetInputInfos().GetCount());
}

int GetOutputBusesCount(const IIOConfiguration& configuration)
{
    return BusesCount(configuration.GetOutputBuses(), configuration.GetOutputInfos().GetCount());
}

int GetInputBusChannelsCount(const IIOConfiguration& configuration, int busIndex)
{
    return BusChannelsCount(configuration.GetInputBuses(), configuration.GetInputInfos().GetCount(), busIndex);
}

int GetOutputBusChannelsCount(const IIOConfiguration& configuration, int busIndex)
{
    return BusChannelsCount(configuration.GetOutputBuses(), configuration.GetOutputInfos().GetCount(), busIndex);
}

int GetMaxInputBusesCount(const IProcessInfo& processInfo)
{
    return MaxBusesCount(processInfo, &IIOConfiguration::GetInputBuses);
}

int GetMaxOutputBusesCount(const IProcessInfo& processInfo)
{
    return MaxBusesCount(processInfo, &IIOConfiguration::GetOutputBuses);
}

int GetIOConfigurationsCount(const IProcessInfo& processInfo)
{
    const int count = processInfo.GetIOConfigurations().GetCount();
    // Answering 1 for an empty list lets a caller loop from 0 to the count: index 0 then yields
    // the process info through GetIOConfiguration.
    return count > 0 ? count : 1;
}

const IIOConfiguration& GetIOConfiguration(const IProcessInfo& processInfo, int index)
{
    const auto& alternatives = processInfo.GetIOConfigurations();
    if (index >= 0 && index < alternatives.GetCount())
        return alternatives.GetAt(index);
    // The result is a reference, not a copy, so it must not be used after processInfo is gone.
    return processInfo;
}

const IIOConfiguration& GetCurrentIOConfiguration(const IProcessInfo& processInfo)
{
    // The index of a CProcessInfo starts at -1, so its own layout is the current one until an
    // index is set.
    return GetIOConfiguration(processInfo, processInfo.GetCurrentIOConfigurationIndex());
}

int FindIOConfigurationIndex(const IProcessInfo& processInfo, int inputChannels, int outputChannels,
    int inputBuses, int outputBuses)
{
    const int ownInputs = processInfo.GetInputInfos().GetCount();
    const int ownOutputs = processInfo.GetOutputInfos().GetCount();
    // Requests are capped at the own counts: with 6 own inputs, asking for 8 looks for 6, a
    // negative request also means 6, and 0 stays 0.
    const int in = inputChannels < 0 ? ownInputs : (inputChannels < ownInputs ? inputChannels : ownInputs);
    const int out = outputChannels < 0 ? ownOutputs : (outputChannels < ownOutputs ? outputChannels : ownOutputs);
    const auto& alternatives = processInfo.GetIOConfigurations();
    if (alternatives.GetCount() == 0)
        return -1;

    int best = -1;
    // These starting values are what a first candidate has to beat. With 2 own inputs and 6 own
    // outputs and a request for 2 and 2, the start is (2 + 2) + (6 + 2) = 12 spare channels.
    int bestChannels = (ownInputs + in) + (ownOutputs + out);
    int bestBi = GetInputBusesCount(processInfo) + inputBuses;
    int bestBo = GetOutputBusesCount(processInfo) + outputBuses;
    for (int i = 0; i < alternatives.GetCount(); ++i) {
        const IIOConfiguration& alternative = alternatives.GetAt(i);
        const int dIn = alternative.GetInputInfos().GetCount() - in;
        const int dOut = alternative.GetOutputInfos().GetCount() - out;
        // A requested bus count of 0 makes the difference 0, so that direction never counts
        // against an alternative.
        const int dBi = inputBuses == 0 ? 0 : GetInputBusesCount(alternative) - inputBuses;
        const int dBo = outputBuses == 0 ? 0 : GetOutputBusesCount(alternative) - outputBuses;
        if (dIn == 0 && dOut == 0 && dBi == 0 && dBo == 0)
            return i;
        // Too few channels in either direction rules an alternative out, whereas too few buses
        // only weaken it.
        if (dIn < 0 || dOut < 0)
            continue;
        const int channels = Abs(dIn) + Abs(dOut);
        bool better = channels < bestChannels;
        // Buses matter only when the spare channels are equal. A candidate short of buses in a
        // direction can replace the best only if the best is short there too, and the total bus
        // difference must shrink. On a full tie the earlier alternative stays.
        if (channels == bestChannels)
            better = (bestBi < 0 || dBi >= 0) && (bestBo < 0 || dBo >= 0) && Abs(dBi) + Abs(dBo) < Abs(bestBi) + Abs(bestBo);
        if (better) {
            best = i;
            bestChannels = channels;
            bestBi = dBi;
            bestBo = dBo;
        }
    }
    return best;
}

} // namespace Vantry::Audio::DSP

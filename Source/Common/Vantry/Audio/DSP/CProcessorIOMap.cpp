/*
 * Maps processor channels to host channels for inputs and outputs, and keeps the inverse of each
 * map for lookups from the host side. A side whose count is -1 is automatic and has no map
 * entries; an entry of -1 names no host channel. The setters change one side's map and recompute
 * its inverse at once. Copying and loading replace the counts and maps first and then call
 * Rebuild, which derives the inverses and sizes the views and silent outputs. Only the counts,
 * maps and mute flag are written to a stream.
 */
#include "Vantry/Audio/DSP/CProcessorIOMap.h"

#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/Serialization/TDynamicVectorDeSerializer.h"
#include "Vantry/Serialization/TVectorSerializer.h"

#include <cstdint>

namespace Vantry::Audio::DSP {

namespace {

using CChannels = Core::Array<int>;

bool IsCountAccepted(int count)
{
    return count >= -1 && count <= kMaxProcessorIOChannels;
}

bool IsChannelAccepted(int channel)
{
    // The limit itself is excluded here, unlike for counts, because channels are numbered from 0.
    // This also keeps an inverse, sized hostChannel + 1, within the limit.
    return channel >= -1 && channel < kMaxProcessorIOChannels;
}

int NotNegative(int count)
{
    return count > 0 ? count : 0;
}

void CopyChannels(CChannels& destination, const CChannels& source)
{
    destination.SetSize(source.GetCount(), true);
    for (int i = 0; i < source.GetCount(); ++i)
        destination[i] = source[i];
}

bool AreChannelsEqual(const CChannels& a, const CChannels& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (int i = 0; i < a.GetCount(); ++i)
    {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// All -1, then entry k = i for each processor channel i in increasing order: the higher
// processor channel wins a host channel named twice.
void RecomputeInverse(const CChannels& map, CChannels& inverse)
{
    for (int k = 0; k < inverse.GetCount(); ++k)
        inverse[k] = -1;
    for (int i = 0; i < map.GetCount(); ++i)
    {
        const int k = map[i];
        // Skips entries of -1 and host channels beyond the inverse, which this function never
        // resizes. With the map {1, 1} and two inverse entries the result is {-1, 1}.
        if (k >= 0 && k < inverse.GetCount())
            inverse[k] = i;
    }
}

// Exactly (largest host channel named) + 1 entries.
void RebuildInverse(const CChannels& map, CChannels& inverse)
{
    // The map {3, -1, 0} needs 4 entries and gives {2, -1, -1, 0}. A map holding only -1 gives an
    // empty inverse.
    int size = 0;
    for (int i = 0; i < map.GetCount(); ++i)
    {
        if (map[i] + 1 > size)
            size = map[i] + 1;
    }
    inverse.SetSize(size, true);
    RecomputeInverse(map, inverse);
}

// One side's count change: new entries -1; from automatic the map becomes the identity.
void SetSideCount(int& current, CChannels& map, CProcessorIOMap::CStreamsMap& view, CChannels& inverse, int count)
{
    if (count == current || !IsCountAccepted(count))
        return;
    // current refers to the stored count, so the old value has to be saved before it is
    // overwritten; it decides below whether the side was automatic.
    const int old = current;
    current = count;
    const int oldLength = map.GetCount();
    // Growing {0, 1} to 4 entries gives {0, 1, -1, -1}. A count of -1 empties the map, and the
    // inverse then keeps its length with every entry -1.
    map.SetSize(NotNegative(count), true);
    for (int i = oldLength; i < map.GetCount(); ++i)
        map[i] = -1;
    view.SetSize(NotNegative(count), true);
    if (old < 0)
    {
        for (int i = 0; i < map.GetCount(); ++i)
            map[i] = i;
        // The identity needs one inverse entry per channel: a count of 3 gives {0, 1, 2} in both
        // arrays. Other count changes keep the inverse's length.
        inverse.SetSize(map.GetCount(), true);
    }
    RecomputeInverse(map, inverse);
}

void SetSideChannel(CChannels& map, CChannels& inverse, int index, int hostChannel)
{
    if (index < 0 || index >= map.GetCount() || !IsChannelAccepted(hostChannel))
        return;
    map[index] = hostChannel;
    if (hostChannel + 1 > inverse.GetCount())
        inverse.SetSize(hostChannel + 1, false);
    // The whole inverse is recomputed because the host channel given up may still be named by
    // another entry. With the map {0, 0} and inverse {1}, moving entry 1 to host channel 2 gives
    // the map {0, 2} and inverse {0, -1, 1}, so processor channel 0 gets host channel 0 back.
    RecomputeInverse(map, inverse);
}

int GetSideChannel(int count, const CChannels& map, int index)
{
    if (count < 0 || index < 0 || index >= map.GetCount())
        return -1;
    return map[index];
}

bool WriteSideMap(Serialization::IWriteDataStream& stream, int count, const char* name, const char* prefix,
                  const CChannels& map)
{
    // An automatic side has no map to store, which counts as success; ReadSideMap likewise expects
    // none for a negative count.
    if (count < 0)
        return true;
    const Serialization::TVectorSerializer<CChannels> writer(&map, prefix);
    return stream.WriteObject(name, writer);
}

// The container reader of a side's map, refusing a stored length above the limit and host
// channels outside it before the map is taken.
class CChannelsReader : public virtual Serialization::IDeSerialize
{
public:
    CChannelsReader(CChannels& map, const char* prefix)
        : m_Map(map)
        , m_Prefix(prefix)
    {
    }
    ~CChannelsReader() override = default;

    bool DeSerialize(Serialization::IReadDataStream& stream) override
    {
        int32_t count = 0;
        // The stored length is checked before the container reader runs, so an oversized one is
        // refused before the map is sized from it. A length that can't be read is left to that
        // reader.
        if (stream.ReadInt32(Serialization::MakeContainerCountName(m_Prefix).GetString(), count)
            && (count < 0 || count > kMaxProcessorIOChannels))
        {
            m_Accepted = false;
            return false;
        }
        Serialization::TDynamicVectorDeSerializer<CChannels> reader(&m_Map, m_Prefix);
        const bool result = reader.DeSerialize(stream);
        for (int i = 0; m_Accepted && i < m_Map.GetCount(); ++i)
            m_Accepted = IsChannelAccepted(m_Map[i]);
        return result;
    }

    // Kept apart from the result of DeSerialize, because an incremental read tolerates a missing
    // map but not one outside the limits.
    bool IsAccepted() const { return m_Accepted; }

private:
    // The reader holds a reference to the caller's map and the bare prefix pointer, so both must
    // outlive it.
    CChannels& m_Map;
    const char* m_Prefix;
    bool m_Accepted = true;
};

// Reads a side's map when its count is fixed (empties it otherwise); accepted turns false
// when the stored map lies outside the limits.
bool ReadSideMap(Serialization::IReadDataStream& stream, int count, const char* name, const char* prefix,
                 CChannels& map, bool& accepted)
{
    if (count < 0)
    {
        map.SetSize(0, true);
        return true;
    }
    CChannelsReader reader(map, prefix);
    const bool read = stream.ReadObject(name, reader);
    accepted = accepted && reader.IsAccepted();
    return read;
}

} // namespace

CProcessorIOMap::CProcessorIOMap()
    : m_SilentOutputsView(m_SilentOutputs)
{
}

// Delegating to the default constructor builds the silent outputs view from this object's own
// array; CopyFrom does not touch that view.
CProcessorIOMap::CProcessorIOMap(const CProcessorIOMap& other)
    : CProcessorIOMap()
{
    CopyFrom(other);
}

CProcessorIOMap& CProcessorIOMap::operator=(const CProcessorIOMap& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CProcessorIOMap::~CProcessorIOMap() = default;

void CProcessorIOMap::SetInputsCount(int count)
{
    SetSideCount(m_InputsCount, m_InputsMap, m_InputView, m_HostToInput, count);
}

void CProcessorIOMap::SetOutputsCount(int count)
{
    SetSideCount(m_OutputsCount, m_OutputsMap, m_OutputView, m_HostToOutput, count);
    // Passes the stored count rather than the argument, since SetSideCount leaves it unchanged
    // when it refuses a count.
    SetSilentOutputsCount(m_OutputsCount);
}

int CProcessorIOMap::GetInputChannel(int input) const
{
    return GetSideChannel(m_InputsCount, m_InputsMap, input);
}

int CProcessorIOMap::GetOutputChannel(int output) const
{
    return GetSideChannel(m_OutputsCount, m_OutputsMap, output);
}

void CProcessorIOMap::SetInputChannel(int input, int hostChannel)
{
    SetSideChannel(m_InputsMap, m_HostToInput, input, hostChannel);
}

void CProcessorIOMap::SetOutputChannel(int output, int hostChannel)
{
    SetSideChannel(m_OutputsMap, m_HostToOutput, output, hostChannel);
}

bool CProcessorIOMap::IsSet() const
{
    return m_InputsCount != -1 || m_OutputsCount != -1;
}

bool CProcessorIOMap::Equals(const CProcessorIOMap& other) const
{
    // The inverses, the views and the silent outputs take no part in the comparison.
    return m_InputsCount == other.m_InputsCount && m_OutputsCount == other.m_OutputsCount
        && AreChannelsEqual(m_InputsMap, other.m_InputsMap) && AreChannelsEqual(m_OutputsMap, other.m_OutputsMap)
        && m_MuteUnusedChannels == other.m_MuteUnusedChannels;
}

void CProcessorIOMap::CopyMapVector(CStreamsMap& view, const CStreamsMap& other, bool allowShrink)
{
    view.SetSize(other.GetCount(), allowShrink);
    for (int i = 0; i < other.GetCount(); ++i)
    {
        const CStreamsMap::SEntry& entry = other.GetEntry(i);
        view.SetEntry(i, entry.source, entry.index);
    }
}

bool CProcessorIOMap::Serialize(Serialization::IWriteDataStream& stream) const
{
    bool result = stream.WriteInt32("inputsCount", m_InputsCount);
    // The call stands left of && so that the remaining fields are still written after an earlier
    // failure.
    result = stream.WriteInt32("outputsCount", m_OutputsCount) && result;
    result = WriteSideMap(stream, m_InputsCount, "inputsMap", "in", m_InputsMap) && result;
    result = WriteSideMap(stream, m_OutputsCount, "outputsMap", "out", m_OutputsMap) && result;
    result = stream.WriteBool("muteUnusedChannels", m_MuteUnusedChannels) && result;
    return result;
}

bool CProcessorIOMap::DeSerialize(Serialization::IReadDataStream& stream)
{
    const bool incremental = stream.IsIncremental();
    int32_t inputsCount = m_InputsCount;
    int32_t outputsCount = m_OutputsCount;
    stream.ReadInt32("inputsCount", inputsCount);
    bool complete = stream.ReadInt32("outputsCount", outputsCount);
    if (!IsCountAccepted(inputsCount) || !IsCountAccepted(outputsCount))
        return false;

    // Reading goes into local copies, so a refused stream leaves this object unchanged. They start
    // from the present maps, which an incremental stream may leave out.
    CChannels inputsMap;
    CChannels outputsMap;
    CopyChannels(inputsMap, m_InputsMap);
    CopyChannels(outputsMap, m_OutputsMap);
    bool accepted = true;
    complete = ReadSideMap(stream, inputsCount, "inputsMap", "in", inputsMap, accepted) && complete;
    complete = ReadSideMap(stream, outputsCount, "outputsMap", "out", outputsMap, accepted) && complete;
    if (!accepted || !(complete || incremental))
        return false;

    bool mute = m_MuteUnusedChannels;
    // A full read without the flag turns muting off, while an incremental one does not force it.
    if (!stream.ReadBool("muteUnusedChannels", mute) && !incremental)
        mute = false;

    m_InputsCount = inputsCount;
    m_OutputsCount = outputsCount;
    CopyChannels(m_InputsMap, inputsMap);
    CopyChannels(m_OutputsMap, outputsMap);
    m_MuteUnusedChannels = mute;
    Rebuild();
    return true;
}

void CProcessorIOMap::CopyFrom(const CProcessorIOMap& other)
{
    m_InputsCount = other.m_InputsCount;
    m_OutputsCount = other.m_OutputsCount;
    CopyChannels(m_InputsMap, other.m_InputsMap);
    CopyChannels(m_OutputsMap, other.m_OutputsMap);
    m_MuteUnusedChannels = other.m_MuteUnusedChannels;
    // The view entries have to be copied here, because Rebuild only sizes the views and derives
    // nothing for their contents.
    CopyMapVector(m_InputView, other.m_InputView, true);
    CopyMapVector(m_OutputView, other.m_OutputView, true);
    Rebuild();
}

void CProcessorIOMap::Rebuild()
{
    m_InputView.SetSize(NotNegative(m_InputsCount), true);
    m_OutputView.SetSize(NotNegative(m_OutputsCount), true);
    // Follows the output count, so an automatic output side has no silent output entries.
    SetSilentOutputsCount(m_OutputsCount);
    RebuildInverse(m_InputsMap, m_HostToInput);
    RebuildInverse(m_OutputsMap, m_HostToOutput);
}

void CProcessorIOMap::SetSilentOutputsCount(int count)
{
    m_SilentOutputs.SetSize(NotNegative(count), true);
}

} // namespace Vantry::Audio::DSP

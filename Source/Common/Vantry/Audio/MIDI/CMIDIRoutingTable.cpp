/*
 * Holds MIDI connections in a list and offers it as a property value that can be cloned, compared
 * and serialized. Adding and deserializing both filter out invalid entries and leave the list
 * sorted, which Equals depends on. A connection names a source, a destination and a channel, where
 * channel 0 stands for all channels. AddConnection therefore lets channel 0 and single channels of
 * the same endpoints replace each other.
 */
#include "Vantry/Audio/MIDI/CMIDIRoutingTable.h"

#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/Serialization/TStdContainerDeSerializer.h"
#include "Vantry/Serialization/TStdContainerSerializer.h"

#include <cstring>
#include <tuple>

VANTRY_REGISTER_STATIC_FACTORY(Vantry::Audio::MIDI::CMIDIRoutingTable, Vantry::DataModel::Objects::IDynamicPropertyValue);

namespace Vantry::Audio::MIDI {

namespace {

constexpr const char* kConnectionsName = "connections";
constexpr const char* kConnectionPrefix = "c";

// Compares the text, not the pointer, so an equal id held elsewhere matches too.
bool IsClassId(const char* pInterfaceId)
{
    return pInterfaceId != nullptr && std::strcmp(pInterfaceId, kTypeCMIDIRoutingTable.pId) == 0;
}

// -1 in the filter accepts any value. It cannot be mistaken for a real one, because IsValid
// rejects negative fields.
bool MatchesField(int32_t value, int32_t filter)
{
    return filter == -1 || value == filter;
}

} // namespace

CMIDIRoutingTable::MIDIConnection::MIDIConnection(int32_t sourceTypeValue, int32_t sourceIndexValue,
                                                  int32_t destinationTypeValue, int32_t destinationIndexValue,
                                                  int32_t channelValue)
    : sourceType(sourceTypeValue)
    , sourceIndex(sourceIndexValue)
    , destinationType(destinationTypeValue)
    , destinationIndex(destinationIndexValue)
    , channel(channelValue)
{
}

bool CMIDIRoutingTable::MIDIConnection::Serialize(Serialization::IWriteDataStream& stream) const
{
    // The stream call stands before "&& result" in the lines below, so every field is written even
    // after one has failed.
    bool result = stream.WriteInt32("sourceType", sourceType);
    result = stream.WriteInt32("sourceIndex", sourceIndex) && result;
    result = stream.WriteInt32("destinationType", destinationType) && result;
    result = stream.WriteInt32("destinationIndex", destinationIndex) && result;
    result = stream.WriteInt32("channel", channel) && result;
    return result;
}

bool CMIDIRoutingTable::MIDIConnection::DeSerialize(Serialization::IReadDataStream& stream)
{
    bool result = stream.ReadInt32("sourceType", sourceType);
    result = stream.ReadInt32("sourceIndex", sourceIndex) && result;
    result = stream.ReadInt32("destinationType", destinationType) && result;
    result = stream.ReadInt32("destinationIndex", destinationIndex) && result;
    result = stream.ReadInt32("channel", channel) && result;
    // An incremental stream may leave fields out, so failed reads do not count as an error there.
    return result || stream.IsIncremental();
}

bool CMIDIRoutingTable::MIDIConnection::IsValid() const
{
    return sourceType >= 0 && sourceIndex >= 0 && destinationType >= 0 && destinationIndex >= 0 && channel >= 0
        && channel <= kMaxChannel;
}

// Compares the endpoints alone; the channel is left to the caller.
bool CMIDIRoutingTable::MIDIConnection::Connects(const MIDIConnection& other) const
{
    return sourceType == other.sourceType && sourceIndex == other.sourceIndex
        && destinationType == other.destinationType && destinationIndex == other.destinationIndex;
}

// Wildcards count only in the filter, not in this connection. A filter of -1, -1, 2, 0 with
// channel 0 matches whatever leads to destination type 2, index 0, on any channel.
bool CMIDIRoutingTable::MIDIConnection::Matches(const MIDIConnection& filter) const
{
    return MatchesField(sourceType, filter.sourceType) && MatchesField(sourceIndex, filter.sourceIndex)
        && MatchesField(destinationType, filter.destinationType)
        && MatchesField(destinationIndex, filter.destinationIndex) && (filter.channel == 0 || channel == filter.channel);
}

bool CMIDIRoutingTable::MIDIConnection::operator==(const MIDIConnection& other) const
{
    return Connects(other) && channel == other.channel;
}

// Orders by the same five fields that operator== compares, so sorting puts equal connections side
// by side.
bool CMIDIRoutingTable::MIDIConnection::operator<(const MIDIConnection& other) const
{
    return std::tie(sourceType, sourceIndex, destinationType, destinationIndex, channel)
        < std::tie(other.sourceType, other.sourceIndex, other.destinationType, other.destinationIndex, other.channel);
}

void* CMIDIRoutingTable::QueryInterface(const char* pInterfaceId)
{
    // The pointer is to this class itself, so the caller has to cast the void pointer back to
    // exactly CMIDIRoutingTable, as Equals does.
    return IsClassId(pInterfaceId) ? this : nullptr;
}

const void* CMIDIRoutingTable::QueryConstInterface(const char* pInterfaceId) const
{
    return IsClassId(pInterfaceId) ? this : nullptr;
}

DataModel::Objects::IDynamicPropertyValue* CMIDIRoutingTable::Clone() const
{
    // Allocated with new; the caller takes over the copy.
    return new CMIDIRoutingTable(*this);
}

bool CMIDIRoutingTable::Equals(const IDynamicPropertyValue& other) const
{
    // Null when the other value is of another type, which makes the two unequal. The list
    // comparison depends on order and works because both lists are kept sorted.
    const auto* pOther = static_cast<const CMIDIRoutingTable*>(other.QueryConstInterface(kTypeCMIDIRoutingTable.pId));
    return pOther != nullptr && m_Connections == pOther->m_Connections;
}

const char* CMIDIRoutingTable::GetTypeId() const
{
    return kTypeCMIDIRoutingTable.pId;
}

bool CMIDIRoutingTable::Serialize(Serialization::IWriteDataStream& stream) const
{
    const Serialization::TStdContainerSerializer<CConnections> writer(&m_Connections, kConnectionPrefix);
    return stream.WriteObject(kConnectionsName, writer);
}

bool CMIDIRoutingTable::DeSerialize(Serialization::IReadDataStream& stream)
{
    Serialization::TStdContainerDeSerializer<MIDIConnection, CConnections> reader(&m_Connections, kConnectionPrefix);
    bool result = stream.ReadObject(kConnectionsName, reader);
    // A list that was not read is acceptable only for an incremental stream.
    if (!reader.IsRead())
        result = stream.IsIncremental();

    // Invalid entries are dropped and reported as a failure, but the valid ones are still kept.
    const auto invalid = m_Connections.remove_if([](const MIDIConnection& c) { return !c.IsValid(); });
    if (invalid != 0)
        result = false;
    // Sorting has to come first, as unique removes only neighbouring duplicates.
    m_Connections.sort();
    m_Connections.unique();
    return result;
}

bool CMIDIRoutingTable::AddConnection(const MIDIConnection& connection)
{
    if (!connection.IsValid())
        return false;
    // Runs before anything is removed, so a refused duplicate leaves the table unchanged. It also
    // catches a reference to an element of this list, which the removal below could otherwise
    // destroy.
    for (const MIDIConnection& existing : m_Connections)
    {
        if (existing == connection)
            return false;
    }
    if (connection.channel != 0)
    {
        // A single channel narrows an existing all-channel connection: adding channel 3 where
        // channel 0 is stored leaves only channel 3.
        m_Connections.remove_if(
            [&connection](const MIDIConnection& c) { return c.channel == 0 && c.Connects(connection); });
    }
    else
    {
        // Channel 0 acts as a wildcard here, so stored channels 3 and 5 between the same endpoints
        // both give way. The other fields match exactly, since a valid connection contains no -1.
        RemoveConnection(connection);
    }
    m_Connections.push_back(connection);
    m_Connections.sort();
    return true;
}

// True when at least one connection was removed. The remaining ones keep their order, so no new
// sort is needed.
bool CMIDIRoutingTable::RemoveConnection(const MIDIConnection& filter)
{
    return m_Connections.remove_if([&filter](const MIDIConnection& c) { return c.Matches(filter); }) != 0;
}

} // namespace Vantry::Audio::MIDI

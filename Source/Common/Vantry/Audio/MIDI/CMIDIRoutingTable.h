#pragma once

#include "Vantry/DataModel/Objects/IDynamicPropertyValue.h"
#include "Vantry/Runtime/TTypeInfo.h"
#include "Vantry/Serialization/ISerializable.h"

#include <cstdint>
#include <list>

namespace Vantry::Audio::MIDI {

inline constexpr Runtime::STypeIdentity kTypeCMIDIRoutingTable{"CMIDIRoutingTable",
                                                               "{8AEA2701-2745-4DF5-A676-A38410DC2723}"};

// Connections from MIDI sources to MIDI destinations, each on one channel (1..16) or on all
// (0), kept sorted; the value of a custom property. What the kinds and indexes of sources
// and destinations mean is up to the user of the table. No lock: once published a table is
// not changed, its users change a clone.
class CMIDIRoutingTable : public virtual DataModel::Objects::IDynamicPropertyValue
{
public:
    // The highest channel a connection may name.
    static constexpr int32_t kMaxChannel = 16;

    class MIDIConnection : public virtual Serialization::ISerializable
    {
    public:
        MIDIConnection() = default;
        MIDIConnection(int32_t sourceTypeValue, int32_t sourceIndexValue, int32_t destinationTypeValue,
                       int32_t destinationIndexValue, int32_t channelValue);
        MIDIConnection(const MIDIConnection&) = default;
        MIDIConnection& operator=(const MIDIConnection&) = default;
        ~MIDIConnection() override = default;

        // "sourceType", "sourceIndex", "destinationType", "destinationIndex", "channel".
        bool Serialize(Serialization::IWriteDataStream& stream) const override;
        // Values not found stay as they were; true when all were found or the stream is
        // incremental.
        bool DeSerialize(Serialization::IReadDataStream& stream) override;

        // Every field at least 0 and the channel at most kMaxChannel.
        bool IsValid() const;
        // Same source and destination, whatever the channel.
        bool Connects(const MIDIConnection& other) const;
        // Fields equal to the filter's, or the filter's is -1 (channel: 0).
        bool Matches(const MIDIConnection& filter) const;

        bool operator==(const MIDIConnection& other) const;
        // Lexicographic on (sourceType, sourceIndex, destinationType, destinationIndex, channel).
        bool operator<(const MIDIConnection& other) const;

        int32_t sourceType = -1;
        int32_t sourceIndex = -1;
        int32_t destinationType = -1;
        int32_t destinationIndex = -1;
        int32_t channel = 0;
    };

    using CConnections = std::list<MIDIConnection>;

    CMIDIRoutingTable() = default;
    CMIDIRoutingTable(const CMIDIRoutingTable& other) = default;
    CMIDIRoutingTable& operator=(const CMIDIRoutingTable&) = delete;

    // The table itself for its class id, else null (also for a null id).
    void* QueryInterface(const char* pInterfaceId) override;
    const void* QueryConstInterface(const char* pInterfaceId) const override;
    ~CMIDIRoutingTable() override = default;
    IDynamicPropertyValue* Clone() const override;
    // Another routing table with equal connections in the same order.
    bool Equals(const IDynamicPropertyValue& other) const override;
    const char* GetTypeId() const override;
    // The child "connections" {"cCount", "c0", ...}; the writer's result.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Reads the child "connections", sorts, then drops exact duplicates and connections that
    // are not valid (the read then answers false). Channel-0 exclusivity is left as stored.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

    // False, changing nothing, for an invalid connection or one already present. A connection
    // on one channel replaces the all-channels one of its source and destination; an
    // all-channels connection replaces every connection of its source and destination.
    bool AddConnection(const MIDIConnection& connection);
    // Removes every connection matching the filter; true when one was removed.
    bool RemoveConnection(const MIDIConnection& filter);

    const CConnections& GetConnections() const { return m_Connections; }

private:
    CConnections m_Connections;
};

} // namespace Vantry::Audio::MIDI

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Audio::MIDI::kTypeCMIDIRoutingTable, Vantry::Audio::MIDI::CMIDIRoutingTable);

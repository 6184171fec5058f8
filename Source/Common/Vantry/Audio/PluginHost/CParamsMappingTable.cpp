/*
 * Stores and compares the table that maps controls to plug-in parameters, and reads and writes it
 * as a stream object. The table hands its vector to the container serializers through a small
 * adapter, and these call each entry's own Serialize or DeSerialize. Type checks go through the
 * class id text.
 */
#include "Vantry/Audio/PluginHost/CParamsMappingTable.h"

#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/Serialization/TDynamicVectorDeSerializer.h"
#include "Vantry/Serialization/TVectorSerializer.h"

#include <cstring>

VANTRY_REGISTER_STATIC_FACTORY(Vantry::Audio::PluginHost::CParamsMappingTable,
                               Vantry::DataModel::Objects::IDynamicPropertyValue);

namespace Vantry::Audio::PluginHost {

namespace {

constexpr const char* kMapName = "map";
constexpr const char* kEntryPrefix = "m";

// Compares the text, not the pointer, so an equal id from another module matches too; strcmp
// cannot take null, hence the first test.
bool IsClassId(const char* pInterfaceId)
{
    return pInterfaceId != nullptr && std::strcmp(pInterfaceId, kTypeCParamsMappingTable.pId) == 0;
}

// The entries seen as a framework dynamic vector, for the container serializers.
class CEntriesVector
{
public:
    using ValueType = CParamsMappingTable::PluginParamIndex;

    explicit CEntriesVector(CParamsMappingTable::CEntries& entries) : m_Entries(entries) {}

    int GetCount() const { return static_cast<int>(m_Entries.size()); }
    // Without the clamp a count of -1 would turn into the largest size_t value.
    void SetSize(int count, bool) { m_Entries.resize(static_cast<size_t>(count < 0 ? 0 : count)); }
    ValueType& operator[](int index) { return m_Entries[static_cast<size_t>(index)]; }
    const ValueType& operator[](int index) const { return m_Entries[static_cast<size_t>(index)]; }

private:
    CParamsMappingTable::CEntries& m_Entries;
};

} // namespace

bool CParamsMappingTable::PluginParamIndex::Serialize(Serialization::IWriteDataStream& stream) const
{
    bool result = stream.WriteInt32("pluginPropIndex", pluginPropIndex);
    // The call stands left of the && so that the second field is written even if the first one
    // failed.
    result = stream.WriteInt32("paramIndex", paramIndex) && result;
    return result;
}

bool CParamsMappingTable::PluginParamIndex::DeSerialize(Serialization::IReadDataStream& stream)
{
    bool result = stream.ReadInt32("pluginPropIndex", pluginPropIndex);
    result = stream.ReadInt32("paramIndex", paramIndex) && result;
    return result || stream.IsIncremental();
}

void* CParamsMappingTable::QueryInterface(const char* pInterfaceId)
{
    // The void pointer stands for a CParamsMappingTable, so a caller must cast it back to exactly
    // that type; with virtual bases, a base may lie at another address.
    return IsClassId(pInterfaceId) ? this : nullptr;
}

const void* CParamsMappingTable::QueryConstInterface(const char* pInterfaceId) const
{
    return IsClassId(pInterfaceId) ? this : nullptr;
}

DataModel::Objects::IDynamicPropertyValue* CParamsMappingTable::Clone() const
{
    return new CParamsMappingTable(*this);
}

bool CParamsMappingTable::Equals(const IDynamicPropertyValue& other) const
{
    // Casting down from the virtual base needs this detour, as static_cast cannot do it directly.
    // Null means that the other value is of another type.
    const auto* pOther =
        static_cast<const CParamsMappingTable*>(other.QueryConstInterface(kTypeCParamsMappingTable.pId));
    return pOther != nullptr && m_Entries == pOther->m_Entries;
}

const char* CParamsMappingTable::GetTypeId() const
{
    return kTypeCParamsMappingTable.pId;
}

bool CParamsMappingTable::Serialize(Serialization::IWriteDataStream& stream) const
{
    // The adapter takes only a mutable reference, hence the cast; the entries must not be changed
    // on this path.
    CEntriesVector entries(const_cast<CEntries&>(m_Entries));
    const Serialization::TVectorSerializer<CEntriesVector> writer(&entries, kEntryPrefix);
    stream.WriteObject(kMapName, writer);
    return true;
}

bool CParamsMappingTable::DeSerialize(Serialization::IReadDataStream& stream)
{
    CEntriesVector entries(m_Entries);
    Serialization::TDynamicVectorDeSerializer<CEntriesVector> reader(&entries, kEntryPrefix);
    return stream.ReadObject(kMapName, reader) || stream.IsIncremental();
}

} // namespace Vantry::Audio::PluginHost

#pragma once

#include "Vantry/DataModel/Objects/IDynamicPropertyValue.h"
#include "Vantry/Runtime/TTypeInfo.h"
#include "Vantry/Serialization/ISerializable.h"

#include <cstdint>
#include <vector>

namespace Vantry::Audio::PluginHost {

inline constexpr Runtime::STypeIdentity kTypeCParamsMappingTable{"CParamsMappingTable",
                                                                 "{D0A22DA4-83B1-4dd4-A037-7509D066EE26}"};

// Which hosted plug-in parameter each mapping control drives: entry j belongs to control j,
// and names the plug-in slot it belongs to and the parameter index. The value of a custom
// property, possibly shared by several slots. Once published a table is not changed: its
// users change a clone and set it as the property's new value.
class CParamsMappingTable : public virtual DataModel::Objects::IDynamicPropertyValue
{
public:
    class PluginParamIndex : public virtual Serialization::ISerializable
    {
    public:
        PluginParamIndex() = default;
        PluginParamIndex(int32_t pluginPropIndexValue, int32_t paramIndexValue)
            : pluginPropIndex(pluginPropIndexValue), paramIndex(paramIndexValue)
        {
        }
        PluginParamIndex(const PluginParamIndex&) = default;
        PluginParamIndex& operator=(const PluginParamIndex&) = default;
        ~PluginParamIndex() override = default;

        // "pluginPropIndex", "paramIndex".
        bool Serialize(Serialization::IWriteDataStream& stream) const override;
        // Fields not found stay as they were; true when both were found or the stream is
        // incremental.
        bool DeSerialize(Serialization::IReadDataStream& stream) override;

        // Either field is -1.
        bool IsUnassigned() const { return pluginPropIndex == -1 || paramIndex == -1; }
        void Unassign()
        {
            pluginPropIndex = -1;
            paramIndex = -1;
        }
        bool operator==(const PluginParamIndex& other) const
        {
            return pluginPropIndex == other.pluginPropIndex && paramIndex == other.paramIndex;
        }

        int32_t pluginPropIndex = -1;
        int32_t paramIndex = -1;
    };

    using CEntries = std::vector<PluginParamIndex>;

    CParamsMappingTable() = default;
    CParamsMappingTable(const CParamsMappingTable& other) = default;
    CParamsMappingTable& operator=(const CParamsMappingTable&) = delete;

    // The table itself for its class id (exact text), else null (also for a null id).
    void* QueryInterface(const char* pInterfaceId) override;
    const void* QueryConstInterface(const char* pInterfaceId) const override;
    ~CParamsMappingTable() override = default;
    IDynamicPropertyValue* Clone() const override;
    // Another mapping table with equal entries in the same order.
    bool Equals(const IDynamicPropertyValue& other) const override;
    const char* GetTypeId() const override;
    // The child "map" {"mCount", "m0", ...}; always true.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Reads the child "map": the entries take the stored count (a count that is negative or
    // above the stored-count maximum is refused, the entries unchanged) and every entry reads
    // itself in place. On failure the result is the stream's incremental flag.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

    const CEntries& GetEntries() const { return m_Entries; }
    CEntries& GetEntries() { return m_Entries; }

private:
    CEntries m_Entries;
};

} // namespace Vantry::Audio::PluginHost

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Audio::PluginHost::kTypeCParamsMappingTable,
                             Vantry::Audio::PluginHost::CParamsMappingTable);

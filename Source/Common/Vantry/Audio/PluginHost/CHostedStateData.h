#pragma once

#include "Vantry/Serialization/CMemDataObject.h"
#include "Vantry/Serialization/ISerializable.h"

namespace Vantry::Audio::PluginHost {

// The stored state of a hosted plug-in while no instance holds it: the named values its
// adapter writes, kept as they were read and written back unchanged. Each format's class
// reads the values of its adapter's state with MergeValue: a value found replaces the held
// one; a value missing from a complete stream is removed, from an incremental stream kept.
class CHostedStateData : public virtual Serialization::ISerializable
{
public:
    CHostedStateData(const CHostedStateData& other);
    CHostedStateData& operator=(const CHostedStateData& other);
    ~CHostedStateData() override;

    // Every held value under its own name; true.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;

    const Serialization::CMemDataObject& GetValues() const { return m_Values; }

protected:
    enum class EValueType
    {
        Int32,
        Bool,
        Data,
        Text,
        Float64
    };

    CHostedStateData();

    // Found: copied into the held values, true. Missing: removed from them unless the stream
    // is incremental, false.
    bool MergeValue(Serialization::IReadDataStream& stream, const char* pName, EValueType type);
    Serialization::CMemDataObject& GetHeldValues() { return m_Values; }

private:
    // Copies the named value of the stream into the held values; false when the stream has none.
    bool CopyValue(Serialization::IReadDataStream& stream, const char* pName, EValueType type);

    Serialization::CMemDataObject m_Values;
};

} // namespace Vantry::Audio::PluginHost

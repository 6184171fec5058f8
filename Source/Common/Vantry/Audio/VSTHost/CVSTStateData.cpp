#include "Vantry/Audio/VSTHost/CVSTStateData.h"

#include "Vantry/Core/CCharString.h"

#include <cstdint>

namespace Vantry::Audio::VSTHost {

namespace {

using Serialization::CMemDataObject;
using Serialization::IReadDataStream;

enum class EStateValue
{
    Int32,
    Bool,
    Data,
    Text,
    Float64
};

// Copies the named value of the stream into the held values; false when the stream has none.
bool CopyStateValue(IReadDataStream& stream, CMemDataObject& values, const char* pName, EStateValue type)
{
    switch (type)
    {
    case EStateValue::Int32:
    {
        std::int32_t value = 0;
        return stream.ReadInt32(pName, value) && values.WriteInt32(pName, value);
    }
    case EStateValue::Bool:
    {
        bool value = false;
        return stream.ReadBool(pName, value) && values.WriteBool(pName, value);
    }
    case EStateValue::Float64:
    {
        double value = 0.0;
        return stream.ReadFloat64(pName, value) && values.WriteFloat64(pName, value);
    }
    case EStateValue::Text:
    {
        char* pText = nullptr;
        if (!stream.ReadString(pName, pText))
            return false;
        values.WriteString(pName, pText);
        delete[] pText;
        return true;
    }
    case EStateValue::Data:
    {
        unsigned char* pData = nullptr;
        std::size_t size = 0;
        if (!stream.ReadData(pName, pData, size))
            return false;
        values.WriteData(pName, pData, size);
        delete[] pData;
        return true;
    }
    }
    return false;
}

// Found: copied. Missing: removed from the held values unless the stream is incremental.
bool MergeStateValue(IReadDataStream& stream, CMemDataObject& values, const char* pName, EStateValue type)
{
    if (CopyStateValue(stream, values, pName, type))
        return true;
    if (!stream.IsIncremental())
        values.Remove(pName);
    return false;
}

} // namespace

CVSTStateData::CVSTStateData() = default;

CVSTStateData::CVSTStateData(const CVSTStateData& other) : m_Values(other.m_Values) {}

CVSTStateData& CVSTStateData::operator=(const CVSTStateData& other)
{
    m_Values = other.m_Values;
    return *this;
}

CVSTStateData::~CVSTStateData() = default;

bool CVSTStateData::Serialize(Serialization::IWriteDataStream& stream) const
{
    m_Values.CopyTo(stream);
    return true;
}

bool CVSTStateData::DeSerialize(IReadDataStream& stream)
{
    std::int32_t version = 2;
    m_Values.ReadInt32("version", version);

    const bool versionFound = MergeStateValue(stream, m_Values, "version", EStateValue::Int32);
    if (versionFound)
        stream.ReadInt32("version", version);
    const bool bypassedFound = MergeStateValue(stream, m_Values, "bypassed", EStateValue::Bool);
    const bool uniqueIDFound = MergeStateValue(stream, m_Values, "uniqueID", EStateValue::Int32);
    const bool chunkFound = MergeStateValue(stream, m_Values, "chunk", EStateValue::Data);

    bool programFound = true;
    if (version > 1)
    {
        const bool numberFound = MergeStateValue(stream, m_Values, "programNumber", EStateValue::Int32);
        const bool nameFound = MergeStateValue(stream, m_Values, "programName", EStateValue::Text);
        programFound = numberFound && nameFound;
    }

    if (!chunkFound)
    {
        // The values run while they are found; the first missing one ends them.
        Core::CCharString name;
        for (int i = 0;; ++i)
        {
            name.Format("p%d", i);
            if (!MergeStateValue(stream, m_Values, name.GetString(), EStateValue::Float64))
                break;
        }
    }

    if (versionFound && bypassedFound && uniqueIDFound && programFound)
        return true;
    return stream.IsIncremental();
}

} // namespace Vantry::Audio::VSTHost

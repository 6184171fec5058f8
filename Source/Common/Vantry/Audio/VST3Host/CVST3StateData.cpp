#include "Vantry/Audio/VST3Host/CVST3StateData.h"

#include <cstdint>

namespace Vantry::Audio::VST3Host {

namespace {

using Serialization::CMemDataObject;
using Serialization::IReadDataStream;

enum class EVST3StateValue
{
    Int32,
    Bool,
    Data
};

bool CopyVST3StateValue(IReadDataStream& stream, CMemDataObject& values, const char* pName, EVST3StateValue type)
{
    switch (type)
    {
    case EVST3StateValue::Int32:
    {
        std::int32_t value = 0;
        return stream.ReadInt32(pName, value) && values.WriteInt32(pName, value);
    }
    case EVST3StateValue::Bool:
    {
        bool value = false;
        return stream.ReadBool(pName, value) && values.WriteBool(pName, value);
    }
    case EVST3StateValue::Data:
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
bool MergeVST3StateValue(IReadDataStream& stream, CMemDataObject& values, const char* pName, EVST3StateValue type)
{
    if (CopyVST3StateValue(stream, values, pName, type))
        return true;
    if (!stream.IsIncremental())
        values.Remove(pName);
    return false;
}

} // namespace

CVST3StateData::CVST3StateData() = default;

CVST3StateData::CVST3StateData(const CVST3StateData& other) : m_Values(other.m_Values) {}

CVST3StateData& CVST3StateData::operator=(const CVST3StateData& other)
{
    m_Values = other.m_Values;
    return *this;
}

CVST3StateData::~CVST3StateData() = default;

bool CVST3StateData::Serialize(Serialization::IWriteDataStream& stream) const
{
    m_Values.CopyTo(stream);
    return true;
}

bool CVST3StateData::DeSerialize(IReadDataStream& stream)
{
    const bool versionFound = MergeVST3StateValue(stream, m_Values, "version", EVST3StateValue::Int32);
    const bool bypassedFound = MergeVST3StateValue(stream, m_Values, "bypassed", EVST3StateValue::Bool);
    const bool chunkFound = MergeVST3StateValue(stream, m_Values, "chunk", EVST3StateValue::Data);
    MergeVST3StateValue(stream, m_Values, "controllerChunk", EVST3StateValue::Data);
    if (versionFound && bypassedFound && chunkFound)
        return true;
    return stream.IsIncremental();
}

} // namespace Vantry::Audio::VST3Host

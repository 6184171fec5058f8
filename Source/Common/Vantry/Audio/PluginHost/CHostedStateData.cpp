/*
 * Holds a hosted plug-in's named values in memory and moves them between data streams. A format's
 * class calls MergeValue once for each value it knows, with the type to read it as, and Serialize
 * later copies the whole held set out again. Names that are not merged are never looked for in the
 * stream.
 */
#include "Vantry/Audio/PluginHost/CHostedStateData.h"

#include <cstdint>

namespace Vantry::Audio::PluginHost {

CHostedStateData::CHostedStateData() = default;

CHostedStateData::CHostedStateData(const CHostedStateData& other) : m_Values(other.m_Values) {}

CHostedStateData& CHostedStateData::operator=(const CHostedStateData& other)
{
    m_Values = other.m_Values;
    return *this;
}

CHostedStateData::~CHostedStateData() = default;

bool CHostedStateData::Serialize(Serialization::IWriteDataStream& stream) const
{
    m_Values.CopyTo(stream);
    return true;
}

bool CHostedStateData::MergeValue(Serialization::IReadDataStream& stream, const char* pName, EValueType type)
{
    if (CopyValue(stream, pName, type))
        return true;
    // CopyValue is also false when a number was read but could not be stored, so a complete stream
    // removes the held value in that case too.
    if (!stream.IsIncremental())
        m_Values.Remove(pName);
    return false;
}

bool CHostedStateData::CopyValue(Serialization::IReadDataStream& stream, const char* pName, EValueType type)
{
    switch (type)
    {
    case EValueType::Int32:
    {
        std::int32_t value = 0;
        return stream.ReadInt32(pName, value) && m_Values.WriteInt32(pName, value);
    }
    case EValueType::Bool:
    {
        bool value = false;
        return stream.ReadBool(pName, value) && m_Values.WriteBool(pName, value);
    }
    case EValueType::Float64:
    {
        double value = 0.0;
        return stream.ReadFloat64(pName, value) && m_Values.WriteFloat64(pName, value);
    }
    case EValueType::Text:
    {
        // ReadString hands over an array that is freed here with delete[] once the text is stored.
        // For text and data the result tells only that the stream had the value, while the numeric
        // cases also need the write to succeed.
        char* pText = nullptr;
        if (!stream.ReadString(pName, pText))
            return false;
        m_Values.WriteString(pName, pText);
        delete[] pText;
        return true;
    }
    case EValueType::Data:
    {
        // The size comes from the stream with the array, so the bytes may contain zeros; the array
        // is freed here as in the text case.
        unsigned char* pData = nullptr;
        std::size_t size = 0;
        if (!stream.ReadData(pName, pData, size))
            return false;
        m_Values.WriteData(pName, pData, size);
        delete[] pData;
        return true;
    }
    }
    return false;
}

} // namespace Vantry::Audio::PluginHost

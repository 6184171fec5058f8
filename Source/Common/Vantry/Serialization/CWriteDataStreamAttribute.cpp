/*
 * Passes typed writes on to a parent stream under one stored name, so that code holding only a
 * value holder can fill a named place. Results are those of the parent. The parent is kept by
 * reference and must outlive this object.
 */
#include "Vantry/Serialization/CWriteDataStreamAttribute.h"

#include "Vantry/Serialization/ISerialize.h"
#include "Vantry/Serialization/IWriteDataStream.h"

namespace Vantry::Serialization {

CWriteDataStreamAttribute::CWriteDataStreamAttribute(IWriteDataStream& parent, const char* name)
    : m_parent(parent), m_name(name)
{
}

bool CWriteDataStreamAttribute::WriteBool(const bool& value)
{
    return m_parent.WriteBool(m_name.GetString(), value);
}

bool CWriteDataStreamAttribute::WriteInt32(const int32_t& value)
{
    return m_parent.WriteInt32(m_name.GetString(), value);
}

bool CWriteDataStreamAttribute::WriteInt64(const int64_t& value)
{
    return m_parent.WriteInt64(m_name.GetString(), value);
}

bool CWriteDataStreamAttribute::WriteFloat32(const float& value)
{
    return m_parent.WriteFloat32(m_name.GetString(), value);
}

bool CWriteDataStreamAttribute::WriteFloat64(const double& value)
{
    return m_parent.WriteFloat64(m_name.GetString(), value);
}

bool CWriteDataStreamAttribute::WriteString(const char* text)
{
    return m_parent.WriteString(m_name.GetString(), text);
}

bool CWriteDataStreamAttribute::WriteData(const void* data, size_t size)
{
    return m_parent.WriteData(m_name.GetString(), data, size);
}

bool CWriteDataStreamAttribute::WriteObject(const ISerialize& object)
{
    // Without a name there is no child: the object's values land beside the parent's own and share
    // its names. Plain values have no such case and hand the empty name on.
    if (m_name.GetLength() == 0)
        return object.Serialize(m_parent);
    return m_parent.WriteObject(m_name.GetString(), object);
}

} // namespace Vantry::Serialization

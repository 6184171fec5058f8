/*
 * Presents one named value of a parent stream as a holder that is read without giving a name. The
 * reads pass the stored name to the parent's method of the same kind and return its result
 * unchanged, while the incremental flag and the context come straight from the parent. The parent
 * is kept by reference, so it must outlive this object.
 */
#include "Vantry/Serialization/CReadDataStreamAttribute.h"

#include "Vantry/Serialization/IDeSerialize.h"
#include "Vantry/Serialization/IReadDataStream.h"

namespace Vantry::Serialization {

CReadDataStreamAttribute::CReadDataStreamAttribute(IReadDataStream& parent, const char* name)
    : m_parent(parent), m_name(name)
{
}

bool CReadDataStreamAttribute::IsIncremental() const
{
    return m_parent.IsIncremental();
}

bool CReadDataStreamAttribute::ReadBool(bool& value)
{
    return m_parent.ReadBool(m_name.GetString(), value);
}

bool CReadDataStreamAttribute::ReadInt32(int32_t& value)
{
    return m_parent.ReadInt32(m_name.GetString(), value);
}

bool CReadDataStreamAttribute::ReadInt64(int64_t& value)
{
    return m_parent.ReadInt64(m_name.GetString(), value);
}

bool CReadDataStreamAttribute::ReadFloat32(float& value)
{
    return m_parent.ReadFloat32(m_name.GetString(), value);
}

bool CReadDataStreamAttribute::ReadFloat64(double& value)
{
    return m_parent.ReadFloat64(m_name.GetString(), value);
}

bool CReadDataStreamAttribute::ReadString(char*& text)
{
    return m_parent.ReadString(m_name.GetString(), text);
}

bool CReadDataStreamAttribute::ReadData(unsigned char*& data, int32_t& size)
{
    return m_parent.ReadData(m_name.GetString(), data, size);
}

bool CReadDataStreamAttribute::ReadData(unsigned char*& data, size_t& size)
{
    return m_parent.ReadData(m_name.GetString(), data, size);
}

bool CReadDataStreamAttribute::ReadObject(IDeSerialize& object)
{
    // Without a name there is no nested entry to open, so the object reads at the parent's own
    // level. The other reads pass an empty name on as it is.
    if (m_name.GetLength() == 0)
        return object.DeSerialize(m_parent);
    return m_parent.ReadObject(m_name.GetString(), object);
}

const Containers::IConstNamedAttributes* CReadDataStreamAttribute::GetContext() const
{
    return m_parent.GetContext();
}

} // namespace Vantry::Serialization

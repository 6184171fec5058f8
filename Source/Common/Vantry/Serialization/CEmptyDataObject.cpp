#include "Vantry/Serialization/CEmptyDataObject.h"

namespace Vantry::Serialization {

CEmptyDataObject::CEmptyDataObject(bool incremental, const Containers::IConstNamedAttributes* pContext)
    : m_incremental(incremental), m_pContext(pContext)
{
}

bool CEmptyDataObject::IsIncremental() const
{
    return m_incremental;
}

bool CEmptyDataObject::ReadBool(const char*, bool&)
{
    return false;
}

bool CEmptyDataObject::ReadInt32(const char*, int32_t&)
{
    return false;
}

bool CEmptyDataObject::ReadInt64(const char*, int64_t&)
{
    return false;
}

bool CEmptyDataObject::ReadFloat32(const char*, float&)
{
    return false;
}

bool CEmptyDataObject::ReadFloat64(const char*, double&)
{
    return false;
}

bool CEmptyDataObject::ReadString(const char*, char*&)
{
    return false;
}

bool CEmptyDataObject::ReadData(const char*, unsigned char*&, int32_t&)
{
    return false;
}

bool CEmptyDataObject::ReadData(const char*, unsigned char*&, size_t&)
{
    return false;
}

bool CEmptyDataObject::ReadObject(const char*, IDeSerialize&)
{
    return false;
}

bool CEmptyDataObject::ReadDataInto(const char*, void*, size_t&)
{
    return false;
}

const Containers::IConstNamedAttributes* CEmptyDataObject::GetContext() const
{
    return m_pContext;
}

bool CEmptyDataObject::WriteBool(const char*, const bool&)
{
    return false;
}

bool CEmptyDataObject::WriteInt32(const char*, const int32_t&)
{
    return false;
}

bool CEmptyDataObject::WriteInt64(const char*, const int64_t&)
{
    return false;
}

bool CEmptyDataObject::WriteFloat32(const char*, const float&)
{
    return false;
}

bool CEmptyDataObject::WriteFloat64(const char*, const double&)
{
    return false;
}

bool CEmptyDataObject::WriteString(const char*, const char*)
{
    return false;
}

bool CEmptyDataObject::WriteData(const char*, const void*, size_t)
{
    return false;
}

bool CEmptyDataObject::WriteObject(const char*, const ISerialize&)
{
    return false;
}

} // namespace Vantry::Serialization

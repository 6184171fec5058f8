#include "Vantry/Serialization/CIncrementalDataBuffer.h"

#include "Vantry/Serialization/CIncrementalMemDataObject.h"
#include "Vantry/Serialization/IDeSerialize.h"
#include "Vantry/Serialization/ISerialize.h"

#include <cstring>

namespace Vantry::Serialization {

CIncrementalDataBuffer::CIncrementalDataBuffer(size_t size, const Containers::IConstNamedAttributes* pContext)
    : m_length(size), m_pContext(pContext)
{
    if (size > 0)
        m_pData = new unsigned char[size]();
}

CIncrementalDataBuffer::~CIncrementalDataBuffer()
{
    Free();
}

void CIncrementalDataBuffer::Free()
{
    if (m_pData != nullptr)
    {
        if (m_type == eDataBufferObject)
            delete static_cast<CIncrementalMemDataObject*>(m_pData);
        else
            delete[] static_cast<unsigned char*>(m_pData);
        m_pData = nullptr;
    }
    m_length = 0;
}

CIncrementalMemDataObject* CIncrementalDataBuffer::GetChild() const
{
    return m_type == eDataBufferObject && m_length != 0 ? static_cast<CIncrementalMemDataObject*>(m_pData) : nullptr;
}

void CIncrementalDataBuffer::Attach(void* data, uint64_t length, int32_t type)
{
    m_pData = data;
    m_length = length;
    m_type = type;
}

void CIncrementalDataBuffer::Store(int32_t type, const void* data, size_t size)
{
    Free();
    if (data != nullptr && size > 0)
    {
        auto* pBytes = new unsigned char[size];
        std::memcpy(pBytes, data, size);
        m_pData = pBytes;
        m_length = size;
    }
    m_type = type;
}

bool CIncrementalDataBuffer::ReadBool(bool& value)
{
    return View().ReadBool(value);
}

bool CIncrementalDataBuffer::ReadInt32(int32_t& value)
{
    return View().ReadNumber(eDataBufferInt32, value);
}

bool CIncrementalDataBuffer::ReadInt64(int64_t& value)
{
    return View().ReadNumber(eDataBufferInt64, value);
}

bool CIncrementalDataBuffer::ReadFloat32(float& value)
{
    return View().ReadNumber(eDataBufferFloat32, value);
}

bool CIncrementalDataBuffer::ReadFloat64(double& value)
{
    return View().ReadNumber(eDataBufferFloat64, value);
}

bool CIncrementalDataBuffer::ReadString(char*& text)
{
    return View().CopyText(text);
}

bool CIncrementalDataBuffer::ReadData(unsigned char*& data, int32_t& size)
{
    return View().CopyBlock(data, size);
}

bool CIncrementalDataBuffer::ReadData(unsigned char*& data, size_t& size)
{
    return View().CopyBlock(data, size);
}

bool CIncrementalDataBuffer::ReadDataInto(void* buffer, size_t& size)
{
    return View().CopyBlockInto(buffer, size);
}

bool CIncrementalDataBuffer::ReadObject(IDeSerialize& object)
{
    CIncrementalMemDataObject* pChild = GetChild();
    return pChild != nullptr && object.DeSerialize(*pChild);
}

bool CIncrementalDataBuffer::WriteBool(const bool& value)
{
    const unsigned char byte = value ? 1 : 0;
    Store(eDataBufferBool, &byte, 1);
    return true;
}

bool CIncrementalDataBuffer::WriteInt32(const int32_t& value)
{
    Store(eDataBufferInt32, &value, sizeof(value));
    return true;
}

bool CIncrementalDataBuffer::WriteInt64(const int64_t& value)
{
    Store(eDataBufferInt64, &value, sizeof(value));
    return true;
}

bool CIncrementalDataBuffer::WriteFloat32(const float& value)
{
    Store(eDataBufferFloat32, &value, sizeof(value));
    return true;
}

bool CIncrementalDataBuffer::WriteFloat64(const double& value)
{
    Store(eDataBufferFloat64, &value, sizeof(value));
    return true;
}

bool CIncrementalDataBuffer::WriteString(const char* text)
{
    Store(eDataBufferString, text, text != nullptr ? std::strlen(text) + 1 : 0);
    return true;
}

bool CIncrementalDataBuffer::WriteData(const void* data, size_t size)
{
    Store(eDataBufferBytes, data, size);
    return true;
}

bool CIncrementalDataBuffer::WriteObject(const ISerialize& object, const CIncrementalDataBuffer* pBaseCell,
                                         bool& unchanged)
{
    Free();
    bool result = false;
    Attach(CIncrementalMemDataObject::MakeChild(object, pBaseCell != nullptr ? pBaseCell->GetChild() : nullptr,
                                                m_pContext, result, unchanged),
           kChildLength, eDataBufferObject);
    return result;
}

bool CIncrementalDataBuffer::EqualsBool(const bool& value) const
{
    return View().EqualsBool(value);
}

bool CIncrementalDataBuffer::EqualsInt32(const int32_t& value) const
{
    return View().EqualsNumber(eDataBufferInt32, value);
}

bool CIncrementalDataBuffer::EqualsInt64(const int64_t& value) const
{
    return View().EqualsNumber(eDataBufferInt64, value);
}

bool CIncrementalDataBuffer::EqualsFloat32(const float& value) const
{
    return View().EqualsNumber(eDataBufferFloat32, value);
}

bool CIncrementalDataBuffer::EqualsFloat64(const double& value) const
{
    return View().EqualsNumber(eDataBufferFloat64, value);
}

bool CIncrementalDataBuffer::EqualsString(const char* text) const
{
    return View().EqualsText(text);
}

bool CIncrementalDataBuffer::EqualsData(const void* data, size_t size) const
{
    return View().EqualsBlock(data, size);
}

bool CIncrementalDataBuffer::Equals(const CIncrementalDataBuffer& other) const
{
    if (m_length != other.m_length || m_type != other.m_type)
        return false;
    if (m_pData == nullptr || other.m_pData == nullptr)
        return m_pData == nullptr && other.m_pData == nullptr;
    if (m_type == eDataBufferObject)
        return m_pData == other.m_pData;
    return std::memcmp(m_pData, other.m_pData, m_length) == 0;
}

} // namespace Vantry::Serialization

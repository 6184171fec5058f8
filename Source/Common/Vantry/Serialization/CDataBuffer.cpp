#include "Vantry/Serialization/CDataBuffer.h"

#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/Serialization/CMemDataObject.h"
#include "Vantry/Serialization/CMemDataObjectWriter.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"

#include <climits>
#include <cmath>
#include <cstring>

VANTRY_REGISTER_STATIC_FACTORY(Vantry::Serialization::CDataBuffer, Vantry::Serialization::CDataBuffer);

namespace Vantry::Serialization {

namespace {

const char kTypeName[] = "type";
const char kValueName[] = "value";

} // namespace

CDataBuffer::CDataBuffer(size_t size, const Containers::IConstNamedAttributes* pContext) : m_pContext(pContext)
{
    if (size > 0)
    {
        m_pData = new unsigned char[size]();
        m_size = size;
    }
}

CDataBuffer::~CDataBuffer()
{
    Release();
}

void CDataBuffer::Release()
{
    delete[] m_pData;
    m_pData = nullptr;
    delete m_pObject;
    m_pObject = nullptr;
    m_size = 0;
    m_type = eDataBufferNone;
}

void CDataBuffer::Store(EDataBufferType type, const void* data, size_t size)
{
    if (m_pData != nullptr && m_size == size && (m_type == type || m_type == eDataBufferNone))
    {
        std::memcpy(m_pData, data, size);
        m_type = type;
        return;
    }
    Release();
    if (size > 0)
    {
        m_pData = new unsigned char[size];
        std::memcpy(m_pData, data, size);
    }
    m_size = size;
    m_type = type;
}

template <class T>
bool CDataBuffer::ReadValue(EDataBufferType type, T& value) const
{
    if (m_type != type || m_size != sizeof(T) || m_pData == nullptr)
        return false;
    std::memcpy(&value, m_pData, sizeof(T));
    return true;
}

bool CDataBuffer::IsIncremental() const
{
    return m_incremental;
}

bool CDataBuffer::ReadBool(bool& value)
{
    if (m_type != eDataBufferBool || m_size != 1 || m_pData == nullptr)
        return false;
    value = m_pData[0] != 0;
    return true;
}

bool CDataBuffer::ReadInt32(int32_t& value)
{
    return ReadValue(eDataBufferInt32, value);
}

bool CDataBuffer::ReadInt64(int64_t& value)
{
    return ReadValue(eDataBufferInt64, value);
}

bool CDataBuffer::ReadFloat32(float& value)
{
    return ReadValue(eDataBufferFloat32, value);
}

bool CDataBuffer::ReadFloat64(double& value)
{
    return ReadValue(eDataBufferFloat64, value);
}

bool CDataBuffer::ReadString(char*& text)
{
    if (m_type != eDataBufferString)
        return false;
    if (m_pData == nullptr || m_size == 0)
    {
        text = nullptr;
        return true;
    }
    text = new char[m_size];
    std::memcpy(text, m_pData, m_size);
    text[m_size - 1] = '\0';
    return true;
}

bool CDataBuffer::ReadData(unsigned char*& data, int32_t& size)
{
    if (m_type != eDataBufferBytes || m_size > static_cast<size_t>(INT32_MAX))
        return false;
    size_t fullSize = 0;
    ReadData(data, fullSize);
    size = static_cast<int32_t>(fullSize);
    return true;
}

bool CDataBuffer::ReadData(unsigned char*& data, size_t& size)
{
    if (m_type != eDataBufferBytes)
        return false;
    if (m_pData == nullptr || m_size == 0)
    {
        data = nullptr;
        size = 0;
        return true;
    }
    data = new unsigned char[m_size];
    std::memcpy(data, m_pData, m_size);
    size = m_size;
    return true;
}

bool CDataBuffer::ReadObject(IDeSerialize& object)
{
    if (m_type != eDataBufferObject || m_pObject == nullptr)
        return false;
    return object.DeSerialize(*m_pObject);
}

const Containers::IConstNamedAttributes* CDataBuffer::GetContext() const
{
    return m_pContext;
}

bool CDataBuffer::ReadDataInto(void* buffer, size_t& size)
{
    if (m_type != eDataBufferBytes)
        return false;
    const size_t stored = m_pData != nullptr ? m_size : 0;
    if (buffer == nullptr)
    {
        size = stored;
        return true;
    }
    if (size < stored)
    {
        size = stored;
        return false;
    }
    if (stored > 0)
        std::memcpy(buffer, m_pData, stored);
    size = stored;
    return true;
}

bool CDataBuffer::WriteBool(const bool& value)
{
    const unsigned char byte = value ? 1 : 0;
    Store(eDataBufferBool, &byte, 1);
    return true;
}

bool CDataBuffer::WriteInt32(const int32_t& value)
{
    Store(eDataBufferInt32, &value, sizeof(value));
    return true;
}

bool CDataBuffer::WriteInt64(const int64_t& value)
{
    Store(eDataBufferInt64, &value, sizeof(value));
    return true;
}

bool CDataBuffer::WriteFloat32(const float& value)
{
    Store(eDataBufferFloat32, &value, sizeof(value));
    return true;
}

bool CDataBuffer::WriteFloat64(const double& value)
{
    Store(eDataBufferFloat64, &value, sizeof(value));
    return true;
}

bool CDataBuffer::WriteString(const char* text)
{
    if (text == nullptr)
    {
        Release();
        m_type = eDataBufferString;
        return true;
    }
    Store(eDataBufferString, text, std::strlen(text) + 1);
    return true;
}

bool CDataBuffer::WriteData(const void* data, size_t size)
{
    if (data == nullptr || size == 0)
    {
        Release();
        m_type = eDataBufferBytes;
        return true;
    }
    Store(eDataBufferBytes, data, size);
    return true;
}

bool CDataBuffer::WriteObject(const ISerialize& object)
{
    if (m_type != eDataBufferObject || m_pObject == nullptr)
    {
        Release();
        m_pObject = new CMemDataObject(m_pContext);
        m_type = eDataBufferObject;
    }
    return object.Serialize(*m_pObject);
}

template <class T>
bool CDataBuffer::EqualsValue(EDataBufferType type, const T& value) const
{
    T stored{};
    return ReadValue(type, stored) && stored == value;
}

template <class T>
bool CDataBuffer::EqualsFloat(EDataBufferType type, T value) const
{
    T stored{};
    if (!ReadValue(type, stored))
        return false;
    if (std::isnan(stored) || std::isnan(value))
        return std::isnan(stored) && std::isnan(value);
    return stored == value;
}

bool CDataBuffer::EqualsBool(bool value) const
{
    return m_type == eDataBufferBool && m_size == 1 && m_pData != nullptr && (m_pData[0] != 0) == value;
}

bool CDataBuffer::EqualsInt32(int32_t value) const
{
    return EqualsValue(eDataBufferInt32, value);
}

bool CDataBuffer::EqualsInt64(int64_t value) const
{
    return EqualsValue(eDataBufferInt64, value);
}

bool CDataBuffer::EqualsFloat32(float value) const
{
    return EqualsFloat(eDataBufferFloat32, value);
}

bool CDataBuffer::EqualsFloat64(double value) const
{
    return EqualsFloat(eDataBufferFloat64, value);
}

bool CDataBuffer::EqualsString(const char* text) const
{
    if (m_type != eDataBufferString)
        return false;
    if (text == nullptr || m_pData == nullptr)
        return text == nullptr && m_pData == nullptr;
    return m_size == std::strlen(text) + 1 && std::memcmp(m_pData, text, m_size) == 0;
}

bool CDataBuffer::EqualsData(const void* data, size_t size) const
{
    if (m_type != eDataBufferBytes)
        return false;
    const size_t stored = m_pData != nullptr ? m_size : 0;
    if (data == nullptr)
        return stored == 0;
    return stored == size && (size == 0 || std::memcmp(m_pData, data, size) == 0);
}

bool CDataBuffer::SerializeValue(IWriteDataStream& stream) const
{
    switch (m_type)
    {
    case eDataBufferBool:
        if (m_size != 1 || m_pData == nullptr)
            return false;
        return stream.WriteBool(kValueName, m_pData[0] != 0);
    case eDataBufferInt32:
    {
        int32_t value = 0;
        return ReadValue(m_type, value) && stream.WriteInt32(kValueName, value);
    }
    case eDataBufferInt64:
    {
        int64_t value = 0;
        return ReadValue(m_type, value) && stream.WriteInt64(kValueName, value);
    }
    case eDataBufferFloat32:
    {
        float value = 0;
        return ReadValue(m_type, value) && stream.WriteFloat32(kValueName, value);
    }
    case eDataBufferFloat64:
    {
        double value = 0;
        return ReadValue(m_type, value) && stream.WriteFloat64(kValueName, value);
    }
    case eDataBufferString:
        return stream.WriteString(kValueName, reinterpret_cast<const char*>(m_pData));
    case eDataBufferBytes:
        return stream.WriteData(kValueName, m_pData, m_pData != nullptr ? m_size : 0);
    case eDataBufferNone:
    case eDataBufferObject:
        break;
    }
    return false;
}

bool CDataBuffer::Serialize(IWriteDataStream& stream) const
{
    const bool typeWritten = stream.WriteString(kTypeName, GetDataBufferTypeName(m_type));
    if (m_type == eDataBufferNone)
        return typeWritten;
    if (m_type == eDataBufferObject)
    {
        if (m_pObject != nullptr)
            stream.WriteObject(kValueName, *m_pObject);
        return typeWritten;
    }
    const bool valueWritten = SerializeValue(stream);
    return typeWritten && valueWritten;
}

bool CDataBuffer::DeSerialize(IReadDataStream& stream)
{
    EDataBufferType type = m_type;
    bool result = false;
    char* typeName = nullptr;
    if (stream.ReadString(kTypeName, typeName) && FindDataBufferType(typeName, type))
        result = true;
    delete[] typeName;
    if (!result)
    {
        if (!stream.IsIncremental())
            return false;
        type = m_type;
    }

    const bool incremental = stream.IsIncremental();
    const bool held = m_type == type;
    switch (type)
    {
    case eDataBufferNone:
        Release();
        return true;

    case eDataBufferObject:
        if (!held)
            Release();
        if (m_pObject == nullptr)
            m_pObject = new CMemDataObject(m_pContext);
        m_type = eDataBufferObject;
        if (stream.ReadObject(kValueName, *m_pObject))
            return result;
        if (!incremental || !held)
        {
            Release();
            return false;
        }
        return result;

    case eDataBufferString:
    {
        char* text = nullptr;
        if (stream.ReadString(kValueName, text))
        {
            WriteString(text);
            delete[] text;
            return result;
        }
        if (incremental && held)
            return result;
        Release();
        return false;
    }

    case eDataBufferBytes:
    {
        unsigned char* data = nullptr;
        int32_t size = 0;
        if (stream.ReadData(kValueName, data, size))
        {
            Release();
            m_type = eDataBufferBytes;
            if (data != nullptr && size > 0)
            {
                m_pData = data;
                m_size = static_cast<size_t>(size);
            }
            else
            {
                delete[] data;
            }
            return result;
        }
        if (incremental && held)
            return result;
        Release();
        return false;
    }

    case eDataBufferBool:
    case eDataBufferInt32:
    case eDataBufferInt64:
    case eDataBufferFloat32:
    case eDataBufferFloat64:
    {
        bool read = false;
        switch (type)
        {
        case eDataBufferBool:
        {
            bool value = false;
            read = stream.ReadBool(kValueName, value) && WriteBool(value);
            break;
        }
        case eDataBufferInt32:
        {
            int32_t value = 0;
            read = stream.ReadInt32(kValueName, value) && WriteInt32(value);
            break;
        }
        case eDataBufferInt64:
        {
            int64_t value = 0;
            read = stream.ReadInt64(kValueName, value) && WriteInt64(value);
            break;
        }
        case eDataBufferFloat32:
        {
            float value = 0;
            read = stream.ReadFloat32(kValueName, value) && WriteFloat32(value);
            break;
        }
        default:
        {
            double value = 0;
            read = stream.ReadFloat64(kValueName, value) && WriteFloat64(value);
            break;
        }
        }
        if (read)
            return true;
        if (!(incremental && held))
            Release();
        return false;
    }
    }
    return false;
}

const char* CDataBuffer::GetTypeId() const
{
    return kTypeCDataBuffer.pId;
}

bool CDataBuffer::CopyTo(IWriteDataStream& stream, const char* name) const
{
    switch (m_type)
    {
    case eDataBufferObject:
    {
        if (m_pObject == nullptr)
            return false;
        const CMemDataObjectWriter writer(m_pObject);
        return stream.WriteObject(name, writer);
    }
    case eDataBufferString:
        // A cell without text copies as a null text.
        return stream.WriteString(name, reinterpret_cast<const char*>(m_pData));
    case eDataBufferBytes:
        return stream.WriteData(name, m_pData, m_pData != nullptr ? m_size : 0);
    case eDataBufferBool:
        return m_size == 1 && m_pData != nullptr && stream.WriteBool(name, m_pData[0] != 0);
    case eDataBufferInt32:
    {
        int32_t value = 0;
        return ReadValue(m_type, value) && stream.WriteInt32(name, value);
    }
    case eDataBufferInt64:
    {
        int64_t value = 0;
        return ReadValue(m_type, value) && stream.WriteInt64(name, value);
    }
    case eDataBufferFloat32:
    {
        float value = 0;
        return ReadValue(m_type, value) && stream.WriteFloat32(name, value);
    }
    case eDataBufferFloat64:
    {
        double value = 0;
        return ReadValue(m_type, value) && stream.WriteFloat64(name, value);
    }
    case eDataBufferNone:
        break;
    }
    return false;
}

} // namespace Vantry::Serialization

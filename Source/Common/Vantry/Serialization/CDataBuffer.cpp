/*
 * Holds one value together with its type, either as a block of bytes or as a nested
 * CMemDataObject. The typed writes go through Store or Release, which replace the earlier value,
 * and the typed reads and comparisons go through a borrowed STypedBytes view. Serialize saves the
 * cell as a type name followed by a value, and DeSerialize reads them in that order because the
 * type decides how the value is read. An incremental stream may leave parts out, and the cell then
 * keeps what it held as long as the type is unchanged.
 */
#include "Vantry/Serialization/CDataBuffer.h"

#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/Serialization/CMemDataObject.h"
#include "Vantry/Serialization/CMemDataObjectWriter.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"

#include <cstring>

// The factory makes the object with new C(), so CDataBuffer must stay constructible without
// arguments.
VANTRY_REGISTER_STATIC_FACTORY(Vantry::Serialization::CDataBuffer, Vantry::Serialization::CDataBuffer);

namespace Vantry::Serialization {

namespace {

// These names are part of the saved form; changing one makes earlier data unreadable.
const char kTypeName[] = "type";
const char kValueName[] = "value";

} // namespace

// The context is kept as a pointer, handed on to nested objects and not deleted by Release, so it
// has to outlive the cell.
CDataBuffer::CDataBuffer(size_t size, const Containers::IConstNamedAttributes* pContext) : m_pContext(pContext)
{
    if (size > 0)
    {
        // The trailing parentheses fill the block with zeros.
        m_pData = new unsigned char[size]();
        m_size = size;
    }
}

CDataBuffer::~CDataBuffer()
{
    Release();
}

// Frees both kinds of content and returns the cell to the empty state. Callers that want a typed
// cell without data set m_type afterwards, since this resets it.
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
    // A block of the right size is overwritten in place, for instance when one int32 follows
    // another. A block that has no type yet is accepted too.
    if (m_pData != nullptr && m_size == size && (m_type == type || m_type == eDataBufferNone))
    {
        std::memcpy(m_pData, data, size);
        m_type = type;
        return;
    }
    // The old block is freed before the new one is filled, so data must not point into this cell.
    Release();
    if (size > 0)
    {
        m_pData = new unsigned char[size];
        std::memcpy(m_pData, data, size);
    }
    // Size and type are set last: if the allocation throws, the cell is left empty and consistent.
    m_size = size;
    m_type = type;
}

STypedBytes CDataBuffer::View() const
{
    // The view borrows the block, so it must not be kept past the next write. An object cell shows
    // no bytes.
    return {m_type, m_size, m_type != eDataBufferObject ? m_pData : nullptr};
}

bool CDataBuffer::IsIncremental() const
{
    return m_incremental;
}

bool CDataBuffer::ReadBool(bool& value)
{
    // Here and in the reads below no conversion is made by the cell; the view receives the stored
    // type and the wanted one.
    return View().ReadBool(value);
}

bool CDataBuffer::ReadInt32(int32_t& value)
{
    return View().ReadNumber(eDataBufferInt32, value);
}

bool CDataBuffer::ReadInt64(int64_t& value)
{
    return View().ReadNumber(eDataBufferInt64, value);
}

bool CDataBuffer::ReadFloat32(float& value)
{
    return View().ReadNumber(eDataBufferFloat32, value);
}

bool CDataBuffer::ReadFloat64(double& value)
{
    return View().ReadNumber(eDataBufferFloat64, value);
}

bool CDataBuffer::ReadString(char*& text)
{
    return View().CopyText(text);
}

bool CDataBuffer::ReadData(unsigned char*& data, int32_t& size)
{
    return View().CopyBlock(data, size);
}

bool CDataBuffer::ReadData(unsigned char*& data, size_t& size)
{
    return View().CopyBlock(data, size);
}

bool CDataBuffer::ReadObject(IDeSerialize& object)
{
    if (m_type != eDataBufferObject || m_pObject == nullptr)
        return false;
    // The nested CMemDataObject now serves as the stream that the caller's object reads itself
    // from.
    return object.DeSerialize(*m_pObject);
}

const Containers::IConstNamedAttributes* CDataBuffer::GetContext() const
{
    return m_pContext;
}

bool CDataBuffer::ReadDataInto(void* buffer, size_t& size)
{
    return View().CopyBlockInto(buffer, size);
}

bool CDataBuffer::WriteBool(const bool& value)
{
    // Stored as one byte of 0 or 1, so the content does not depend on how the compiler represents
    // bool.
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
        // A null text is kept as a string cell without data, distinct from "", which takes one
        // byte for its terminator.
        Release();
        m_type = eDataBufferString;
        return true;
    }
    // The terminator is stored as well, so "ab" takes 3 bytes; WriteValue relies on it when it
    // passes the block on as text.
    Store(eDataBufferString, text, std::strlen(text) + 1);
    return true;
}

bool CDataBuffer::WriteData(const void* data, size_t size)
{
    // Null data and zero size end in the same state, a bytes cell without a block.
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
    // An object already held is written into again and not emptied first; any other content is
    // released.
    if (m_type != eDataBufferObject || m_pObject == nullptr)
    {
        Release();
        m_pObject = new CMemDataObject(m_pContext);
        m_type = eDataBufferObject;
    }
    return object.Serialize(*m_pObject);
}

bool CDataBuffer::EqualsBool(bool value) const
{
    // The comparisons work on the borrowed view, so they copy nothing and leave the cell
    // unchanged.
    return View().EqualsBool(value);
}

bool CDataBuffer::EqualsInt32(int32_t value) const
{
    return View().EqualsNumber(eDataBufferInt32, value);
}

bool CDataBuffer::EqualsInt64(int64_t value) const
{
    return View().EqualsNumber(eDataBufferInt64, value);
}

bool CDataBuffer::EqualsFloat32(float value) const
{
    return View().EqualsNumber(eDataBufferFloat32, value);
}

bool CDataBuffer::EqualsFloat64(double value) const
{
    return View().EqualsNumber(eDataBufferFloat64, value);
}

bool CDataBuffer::EqualsString(const char* text) const
{
    return View().EqualsText(text);
}

bool CDataBuffer::EqualsData(const void* data, size_t size) const
{
    return View().EqualsBlock(data, size);
}

// Writes the bare value under the given name, without the type. Both callers deal with object
// cells before coming here.
bool CDataBuffer::WriteValue(IWriteDataStream& stream, const char* name) const
{
    const STypedBytes bytes = View();
    switch (m_type)
    {
    case eDataBufferString:
        // A cell without text writes a null text.
        return stream.WriteString(name, reinterpret_cast<const char*>(m_pData));
    case eDataBufferBytes:
        return stream.WriteData(name, m_pData, m_pData != nullptr ? m_size : 0);
    case eDataBufferBool:
    {
        bool value = false;
        // Nothing reaches the stream when the cell's own bytes cannot be read as its type; the
        // number cases work the same way.
        return bytes.ReadBool(value) && stream.WriteBool(name, value);
    }
    case eDataBufferInt32:
    {
        int32_t value = 0;
        return bytes.ReadNumber(m_type, value) && stream.WriteInt32(name, value);
    }
    case eDataBufferInt64:
    {
        int64_t value = 0;
        return bytes.ReadNumber(m_type, value) && stream.WriteInt64(name, value);
    }
    case eDataBufferFloat32:
    {
        float value = 0;
        return bytes.ReadNumber(m_type, value) && stream.WriteFloat32(name, value);
    }
    case eDataBufferFloat64:
    {
        double value = 0;
        return bytes.ReadNumber(m_type, value) && stream.WriteFloat64(name, value);
    }
    case eDataBufferNone:
    case eDataBufferObject:
        break;
    }
    return false;
}

bool CDataBuffer::Serialize(IWriteDataStream& stream) const
{
    const bool typeWritten = stream.WriteString(kTypeName, GetDataBufferTypeName(m_type));
    // An empty cell consists of its type name alone.
    if (m_type == eDataBufferNone)
        return typeWritten;
    if (m_type == eDataBufferObject)
    {
        if (m_pObject != nullptr)
            stream.WriteObject(kValueName, *m_pObject);
        return typeWritten;
    }
    const bool valueWritten = WriteValue(stream, kValueName);
    return typeWritten && valueWritten;
}

bool CDataBuffer::DeSerialize(IReadDataStream& stream)
{
    EDataBufferType type = m_type;
    bool result = false;
    char* typeName = nullptr;
    // An unknown type name is treated like a missing one.
    if (stream.ReadString(kTypeName, typeName) && FindDataBufferType(typeName, type))
        result = true;
    delete[] typeName;
    if (!result)
    {
        // A full read needs the type, and fails here with the cell untouched. An incremental read
        // goes on with the type already held.
        if (!stream.IsIncremental())
            return false;
        type = m_type;
    }

    const bool incremental = stream.IsIncremental();
    // Taken before anything is released, because the cases below change m_type.
    const bool held = m_type == type;
    switch (type)
    {
    case eDataBufferNone:
        Release();
        return true;

    case eDataBufferObject:
        // A nested object of the same type is kept, so an incremental read can update it in place.
        if (!held)
            Release();
        if (m_pObject == nullptr)
            m_pObject = new CMemDataObject(m_pContext);
        m_type = eDataBufferObject;
        if (stream.ReadObject(kValueName, *m_pObject))
            return result;
        // A failed read leaves the cell alone only if the stream is incremental and the type is
        // the same; otherwise the cell ends up empty.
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
            // WriteString makes its own copy, so the text from the stream is deleted right after.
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
            // Must come before the type is set, since Release resets it.
            Release();
            m_type = eDataBufferBytes;
            if (data != nullptr && size > 0)
            {
                // The block is taken over, not copied; Release later frees it with array delete.
                m_pData = data;
                m_size = static_cast<size_t>(size);
            }
            else
            {
                // A block without usable size is not kept, so it has to be freed here.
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
        // The five fixed-size types share the failure handling below. The cell is written only
        // after the stream has delivered a value.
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
        // Only eDataBufferFloat64 can arrive here, as the outer cases admit no other remaining
        // type.
        default:
        {
            double value = 0;
            read = stream.ReadFloat64(kValueName, value) && WriteFloat64(value);
            break;
        }
        }
        if (read)
            return true;
        // An int32 cell holding 5 keeps it when an incremental stream has no value for it; after a
        // full read it is empty.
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

// Unlike Serialize, this puts the value directly under the caller's name, with no type beside it.
// An empty cell gives false.
bool CDataBuffer::CopyTo(IWriteDataStream& stream, const char* name) const
{
    if (m_type != eDataBufferObject)
        return WriteValue(stream, name);
    if (m_pObject == nullptr)
        return false;
    // The writer is a local wrapper around the held object, so the stream can use it only during
    // the call.
    const CMemDataObjectWriter writer(m_pObject);
    return stream.WriteObject(name, writer);
}

} // namespace Vantry::Serialization

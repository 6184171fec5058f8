#pragma once

#include "Vantry/Serialization/EDataBufferType.h"
#include "Vantry/Serialization/STypedBytes.h"

#include <cstddef>
#include <cstdint>

namespace Vantry::Containers {
class IConstNamedAttributes;
}

namespace Vantry::Serialization {

class CIncrementalMemDataObject;
class IDeSerialize;
class ISerialize;

// One typed value of a snapshot. Owned by exactly one CSharedDataBuffer and never changed
// once shared. An object cell owns a child snapshot; its length only marks the child present.
class CIncrementalDataBuffer final
{
public:
    // The length of an object cell that holds its child.
    static constexpr uint64_t kChildLength = 1;

    // Kind "None"; a non-zero size allocates that many bytes.
    CIncrementalDataBuffer(size_t size, const Containers::IConstNamedAttributes* pContext);
    CIncrementalDataBuffer(const CIncrementalDataBuffer&) = delete;
    CIncrementalDataBuffer& operator=(const CIncrementalDataBuffer&) = delete;
    ~CIncrementalDataBuffer();

    void* GetData() const { return m_pData; }
    int32_t GetType() const { return m_type; }
    uint64_t GetLength() const { return m_length; }
    // The child of an object cell, or null.
    CIncrementalMemDataObject* GetChild() const;
    // Takes ownership of the data without freeing the old one (fresh cells only).
    void Attach(void* data, uint64_t length, int32_t type);

    virtual bool ReadBool(bool& value);
    virtual bool ReadInt32(int32_t& value);
    virtual bool ReadInt64(int64_t& value);
    virtual bool ReadFloat32(float& value);
    virtual bool ReadFloat64(double& value);
    // A copy with the NUL, or null for a text cell without data.
    virtual bool ReadString(char*& text);
    // Fails for a block too large for a 32-bit size.
    virtual bool ReadData(unsigned char*& data, int32_t& size);
    // A copy and its size, or null and 0 without data.
    virtual bool ReadData(unsigned char*& data, size_t& size);
    // Null buffer: the stored size. Buffer too small: the needed size, false.
    virtual bool ReadDataInto(void* buffer, size_t& size);
    virtual bool ReadObject(IDeSerialize& object);
    virtual bool WriteBool(const bool& value);
    virtual bool WriteInt32(const int32_t& value);
    virtual bool WriteInt64(const int64_t& value);
    virtual bool WriteFloat32(const float& value);
    virtual bool WriteFloat64(const double& value);
    // A null text stores no data.
    virtual bool WriteString(const char* text);
    // An empty block (size 0 or null data) stores no data.
    virtual bool WriteData(const void* data, size_t size);
    // Writes the object into a new child built over the child of baseCell (when that is an
    // object cell); unchanged tells whether the child equals that base child. The child is
    // kept whatever the object's result.
    virtual bool WriteObject(const ISerialize& object, const CIncrementalDataBuffer* pBaseCell, bool& unchanged);
    virtual bool EqualsBool(const bool& value) const;
    virtual bool EqualsInt32(const int32_t& value) const;
    virtual bool EqualsInt64(const int64_t& value) const;
    // Floats equal when they compare equal, or are both NaN.
    virtual bool EqualsFloat32(const float& value) const;
    virtual bool EqualsFloat64(const double& value) const;
    // A null text equals a text cell without data.
    virtual bool EqualsString(const char* text) const;
    // An empty block equals a block cell without data.
    virtual bool EqualsData(const void* data, size_t size) const;
    // Same kind and bytes; object cells are equal only when they hold the same child.
    virtual bool Equals(const CIncrementalDataBuffer& other) const;

private:
    void Free();
    void Store(int32_t type, const void* data, size_t size);
    // An object cell's data is its child, never bytes.
    STypedBytes View() const { return {m_type, m_length, m_type != eDataBufferObject ? m_pData : nullptr}; }

    uint64_t m_length;
    int32_t m_type = eDataBufferNone;
    void* m_pData = nullptr;
    const Containers::IConstNamedAttributes* m_pContext;
};

} // namespace Vantry::Serialization

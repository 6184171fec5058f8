#pragma once

#include "Vantry/Runtime/TTypeInfo.h"
#include "Vantry/Serialization/EDataBufferType.h"
#include "Vantry/Serialization/IReadWriteDataHolder.h"
#include "Vantry/Serialization/ISerializable.h"
#include "Vantry/Serialization/STypedBytes.h"

#include <cstddef>
#include <cstdint>

namespace Vantry::Serialization {

class CMemDataObject;
class IWriteDataStream;

inline constexpr Runtime::STypeIdentity kTypeCDataBuffer{"CDataBuffer", "{E39EF26D-BED5-40a7-8E3F-F563B4FC5CCE}"};

// One value of any kind in memory: the cell of a memory data object. Reads are strictly
// typed (kind and stored size must match). "Object" cells own a child memory data object.
class CDataBuffer : public virtual IReadWriteDataHolder, public virtual ISerializable
{
public:
    // Kind "None"; a non-zero size reserves that many bytes. The context (not owned) goes
    // to a child object made in the cell.
    explicit CDataBuffer(size_t size = 0, const Containers::IConstNamedAttributes* pContext = nullptr);
    CDataBuffer(const CDataBuffer&) = delete;
    CDataBuffer& operator=(const CDataBuffer&) = delete;

    bool IsIncremental() const override;
    bool ReadBool(bool& value) override;
    bool ReadInt32(int32_t& value) override;
    bool ReadInt64(int64_t& value) override;
    bool ReadFloat32(float& value) override;
    bool ReadFloat64(double& value) override;
    // A copy with the NUL, or null when the cell holds no text; succeeds in both cases.
    bool ReadString(char*& text) override;
    // A copy and its size, or null and 0 when the block is empty.
    bool ReadData(unsigned char*& data, int32_t& size) override;
    bool ReadData(unsigned char*& data, size_t& size) override;
    bool ReadObject(IDeSerialize& object) override;
    const Containers::IConstNamedAttributes* GetContext() const override;
    ~CDataBuffer() override;

    virtual bool ReadDataInto(void* buffer, size_t& size);

    bool WriteBool(const bool& value) override;
    bool WriteInt32(const int32_t& value) override;
    bool WriteInt64(const int64_t& value) override;
    bool WriteFloat32(const float& value) override;
    bool WriteFloat64(const double& value) override;
    // A null text makes a "String" cell without data.
    bool WriteString(const char* text) override;
    bool WriteData(const void* data, size_t size) override;
    // Keeps the child object of an "Object" cell, else makes one; returns the object's result.
    bool WriteObject(const ISerialize& object) override;

    // True when the cell holds that kind and value. Floats: NaN equals NaN and never a number.
    virtual bool EqualsBool(bool value) const;
    virtual bool EqualsInt32(int32_t value) const;
    virtual bool EqualsInt64(int64_t value) const;
    virtual bool EqualsFloat32(float value) const;
    virtual bool EqualsFloat64(double value) const;
    // A null text equals a cell without text.
    virtual bool EqualsString(const char* text) const;
    // Null data equals an empty block.
    virtual bool EqualsData(const void* data, size_t size) const;

    // Stored form: "type" (the kind's name) and "value".
    bool Serialize(IWriteDataStream& stream) const override;
    bool DeSerialize(IReadDataStream& stream) override;
    virtual const char* GetTypeId() const;
    // Writes the value under the name with the write of its kind.
    virtual bool CopyTo(IWriteDataStream& stream, const char* name) const;

    EDataBufferType GetType() const { return m_type; }
    size_t GetSize() const { return m_size; }
    const CMemDataObject* GetObject() const { return m_pObject; }

private:
    // Frees the bytes or the child; the kind becomes "None".
    void Release();
    // Stores the bytes under the kind, in place when kind and size are unchanged.
    void Store(EDataBufferType type, const void* data, size_t size);
    // The stored bytes and their kind (no bytes for an "Object" cell).
    STypedBytes View() const;
    // Writes a value that is not an object under the name; false for "None" and "Object".
    bool WriteValue(IWriteDataStream& stream, const char* name) const;

    bool m_incremental = false;
    size_t m_size = 0;
    EDataBufferType m_type = eDataBufferNone;
    unsigned char* m_pData = nullptr;
    CMemDataObject* m_pObject = nullptr;
    const Containers::IConstNamedAttributes* m_pContext;
};

} // namespace Vantry::Serialization

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Serialization::kTypeCDataBuffer, Vantry::Serialization::CDataBuffer);

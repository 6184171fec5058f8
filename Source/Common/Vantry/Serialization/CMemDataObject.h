#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/CoreUtilities/CCharStringEquals.h"
#include "Vantry/CoreUtilities/CCharStringHash.h"
#include "Vantry/Serialization/IReadWriteDataStream.h"
#include "Vantry/Serialization/ISerializable.h"

#include <memory>
#include <unordered_map>

namespace Vantry::Serialization {

class CDataBuffer;

// Named typed values in memory, one CDataBuffer cell per name (names case-sensitive).
// Reads are strictly typed. Serialisable itself: its stored form is the sorted name list
// "ids" ("idCount", "id0", ...) and the child "data" with one child per value.
class CMemDataObject : public virtual IReadWriteDataStream, public virtual ISerializable
{
public:
    // Empty; the context (not owned) is handed to every cell made by a write.
    explicit CMemDataObject(const Containers::IConstNamedAttributes* pContext = nullptr);
    // The same context and a copy of every value.
    CMemDataObject(const CMemDataObject& other);
    CMemDataObject& operator=(const CMemDataObject& other);

    bool IsIncremental() const override;
    bool ReadBool(const char* name, bool& value) override;
    bool ReadInt32(const char* name, int32_t& value) override;
    bool ReadInt64(const char* name, int64_t& value) override;
    bool ReadFloat32(const char* name, float& value) override;
    bool ReadFloat64(const char* name, double& value) override;
    bool ReadString(const char* name, char*& text) override;
    bool ReadData(const char* name, unsigned char*& data, int32_t& size) override;
    bool ReadData(const char* name, unsigned char*& data, size_t& size) override;
    bool ReadObject(const char* name, IDeSerialize& object) override;
    bool ReadDataInto(const char* name, void* buffer, size_t& size) override;
    const Containers::IConstNamedAttributes* GetContext() const override;
    ~CMemDataObject() override;

    virtual bool Exists(const char* name) const;

    // Every write replaces what the name held; the value is stored only when the cell's
    // write succeeded. A null or empty name stores nothing and fails.
    bool WriteBool(const char* name, const bool& value) override;
    bool WriteInt32(const char* name, const int32_t& value) override;
    bool WriteInt64(const char* name, const int64_t& value) override;
    bool WriteFloat32(const char* name, const float& value) override;
    bool WriteFloat64(const char* name, const double& value) override;
    bool WriteString(const char* name, const char* text) override;
    bool WriteData(const char* name, const void* data, size_t size) override;
    bool WriteObject(const char* name, const ISerialize& object) override;

    // Succeeds also for a null or absent name.
    virtual bool Remove(const char* name);
    virtual bool Clear();

    bool Serialize(IWriteDataStream& stream) const override;
    bool DeSerialize(IReadDataStream& stream) override;

    // Writes every value into the stream under its name; true when every write succeeded.
    bool CopyTo(IWriteDataStream& stream) const;
    // The cell of the name, or null.
    const CDataBuffer* GetBuffer(const char* name) const;
    int GetCount() const { return static_cast<int>(m_values.size()); }

private:
    using Map = std::unordered_map<Core::CCharString, std::unique_ptr<CDataBuffer>, CoreUtilities::CCharStringHash,
                                   CoreUtilities::CCharStringEquals>;

    CDataBuffer* Find(const char* name) const;
    // Remove, then a new cell written by the write; stored when it succeeded.
    template <class TWrite>
    bool WriteCell(const char* name, TWrite write);

    bool m_incremental = false;
    Map m_values;
    const Containers::IConstNamedAttributes* m_pContext;
};

} // namespace Vantry::Serialization

#pragma once

#include "Vantry/Serialization/IReadWriteDataStream.h"

namespace Vantry::Serialization {

// A data object that holds nothing: every read and write fails. Made on the stack to
// reset an object to its defaults by letting it read from nothing.
class CEmptyDataObject : public virtual IReadWriteDataStream
{
public:
    CEmptyDataObject(bool incremental, const Containers::IConstNamedAttributes* pContext);
    ~CEmptyDataObject() override = default;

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

    bool WriteBool(const char* name, const bool& value) override;
    bool WriteInt32(const char* name, const int32_t& value) override;
    bool WriteInt64(const char* name, const int64_t& value) override;
    bool WriteFloat32(const char* name, const float& value) override;
    bool WriteFloat64(const char* name, const double& value) override;
    bool WriteString(const char* name, const char* text) override;
    bool WriteData(const char* name, const void* data, size_t size) override;
    bool WriteObject(const char* name, const ISerialize& object) override;

private:
    bool m_incremental;
    const Containers::IConstNamedAttributes* m_pContext;
};

} // namespace Vantry::Serialization

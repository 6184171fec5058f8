#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Serialization/IWriteDataHolder.h"

namespace Vantry::Serialization {

class IWriteDataStream;

// Writes under one name of a parent stream (not owned). With an empty name,
// WriteObject lets the object write straight into the parent stream.
class CWriteDataStreamAttribute : public virtual IWriteDataHolder
{
public:
    CWriteDataStreamAttribute(IWriteDataStream& parent, const char* name);
    ~CWriteDataStreamAttribute() override = default;

    bool WriteBool(const bool& value) override;
    bool WriteInt32(const int32_t& value) override;
    bool WriteInt64(const int64_t& value) override;
    bool WriteFloat32(const float& value) override;
    bool WriteFloat64(const double& value) override;
    bool WriteString(const char* text) override;
    bool WriteData(const void* data, size_t size) override;
    bool WriteObject(const ISerialize& object) override;

private:
    IWriteDataStream& m_parent;
    Core::CCharString m_name;
};

} // namespace Vantry::Serialization

#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Serialization/IReadDataHolder.h"

namespace Vantry::Serialization {

class IReadDataStream;

// Reads of one name of a parent stream (not owned). With an empty name, ReadObject
// lets the object read the parent stream itself.
class CReadDataStreamAttribute : public virtual IReadDataHolder
{
public:
    CReadDataStreamAttribute(IReadDataStream& parent, const char* name);
    ~CReadDataStreamAttribute() override = default;

    bool IsIncremental() const override;
    bool ReadBool(bool& value) override;
    bool ReadInt32(int32_t& value) override;
    bool ReadInt64(int64_t& value) override;
    bool ReadFloat32(float& value) override;
    bool ReadFloat64(double& value) override;
    bool ReadString(char*& text) override;
    bool ReadData(unsigned char*& data, int32_t& size) override;
    bool ReadData(unsigned char*& data, size_t& size) override;
    bool ReadObject(IDeSerialize& object) override;
    const Containers::IConstNamedAttributes* GetContext() const override;

private:
    IReadDataStream& m_parent;
    Core::CCharString m_name;
};

} // namespace Vantry::Serialization

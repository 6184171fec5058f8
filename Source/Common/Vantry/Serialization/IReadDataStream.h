#pragma once

#include <cstddef>
#include <cstdint>

namespace Vantry::Containers {
class IConstNamedAttributes;
}

namespace Vantry::Serialization {

class IDeSerialize;

// Named, typed reads. Every read reports success and leaves its outputs untouched on
// failure. Texts and byte blocks are new copies made with array new; the caller
// deletes them with array delete.
class IReadDataStream
{
public:
    // True when absent values mean "unchanged".
    virtual bool IsIncremental() const = 0;
    virtual bool ReadBool(const char* name, bool& value) = 0;
    virtual bool ReadInt32(const char* name, int32_t& value) = 0;
    virtual bool ReadInt64(const char* name, int64_t& value) = 0;
    virtual bool ReadFloat32(const char* name, float& value) = 0;
    virtual bool ReadFloat64(const char* name, double& value) = 0;
    virtual bool ReadString(const char* name, char*& text) = 0;
    virtual bool ReadData(const char* name, unsigned char*& data, int32_t& size) = 0;
    virtual bool ReadData(const char* name, unsigned char*& data, size_t& size) = 0;
    // Lets the object read the named child; false when there is no such child.
    virtual bool ReadObject(const char* name, IDeSerialize& object) = 0;
    // Null buffer: stores the block size and succeeds. Capacity (size) too small:
    // stores the needed size and fails. Otherwise copies and stores the copied size.
    virtual bool ReadDataInto(const char* name, void* buffer, size_t& size) = 0;
    // The context attribute set (not owned), or null.
    virtual const Containers::IConstNamedAttributes* GetContext() const = 0;
    virtual ~IReadDataStream() = default;
};

} // namespace Vantry::Serialization

/*
 * Declares the writing side of a store that holds a single value, so no write takes a name. Unlike
 * IWriteDataStream it offers neither a context nor write records.
 */
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vantry::Serialization {

class ISerialize;

// Writes of one unnamed value.
class IWriteDataHolder
{
public:
    virtual bool WriteBool(const bool& value) = 0;
    virtual bool WriteInt32(const int32_t& value) = 0;
    virtual bool WriteInt64(const int64_t& value) = 0;
    virtual bool WriteFloat32(const float& value) = 0;
    virtual bool WriteFloat64(const double& value) = 0;
    virtual bool WriteString(const char* text) = 0;
    virtual bool WriteData(const void* data, size_t size) = 0;
    virtual bool WriteObject(const ISerialize& object) = 0;
    virtual ~IWriteDataHolder() = default;
};

} // namespace Vantry::Serialization

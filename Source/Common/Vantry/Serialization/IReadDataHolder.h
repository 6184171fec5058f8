/*
 * Declares the reading side of a store that holds a single value, so no read takes a name.
 */
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vantry::Containers {
class IConstNamedAttributes;
}

namespace Vantry::Serialization {

class IDeSerialize;

// Reads of one unnamed value; same rules as IReadDataStream.
class IReadDataHolder
{
public:
    virtual bool IsIncremental() const = 0;
    virtual bool ReadBool(bool& value) = 0;
    virtual bool ReadInt32(int32_t& value) = 0;
    virtual bool ReadInt64(int64_t& value) = 0;
    virtual bool ReadFloat32(float& value) = 0;
    virtual bool ReadFloat64(double& value) = 0;
    virtual bool ReadString(char*& text) = 0;
    // The two overloads differ only in the size type. A class that overrides just one of them
    // hides the other from calls made through that class.
    virtual bool ReadData(unsigned char*& data, int32_t& size) = 0;
    virtual bool ReadData(unsigned char*& data, size_t& size) = 0;
    virtual bool ReadObject(IDeSerialize& object) = 0;
    virtual const Containers::IConstNamedAttributes* GetContext() const = 0;
    virtual ~IReadDataHolder() = default;
};

} // namespace Vantry::Serialization

#pragma once

namespace Vantry::Serialization {

class IWriteDataStream;

// An object that writes its values into a data stream.
class ISerialize
{
public:
    virtual bool Serialize(IWriteDataStream& stream) const = 0;
    virtual ~ISerialize() = default;
};

} // namespace Vantry::Serialization

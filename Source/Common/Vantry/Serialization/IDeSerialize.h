#pragma once

namespace Vantry::Serialization {

class IReadDataStream;

// An object that reads its values back from a data stream.
class IDeSerialize
{
public:
    virtual bool DeSerialize(IReadDataStream& stream) = 0;
    virtual ~IDeSerialize() = default;
};

} // namespace Vantry::Serialization

#pragma once

#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"

namespace Vantry::Serialization {

class IReadWriteDataStream : public virtual IReadDataStream, public virtual IWriteDataStream
{
public:
    // Both sides answer the same context.
    using IReadDataStream::GetContext;

    ~IReadWriteDataStream() override = default;
};

} // namespace Vantry::Serialization

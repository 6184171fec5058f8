#pragma once

namespace Vantry::Core {

// A read-only byte block.
class IConstBuffer
{
public:
    virtual const void* GetBytes() const = 0;
    virtual int GetSize() const = 0;
    virtual ~IConstBuffer() = default;
};

} // namespace Vantry::Core

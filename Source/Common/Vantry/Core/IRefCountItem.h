#pragma once

namespace Vantry::Core {

// A reference-counted holder through which one object is reached as a T. The holder
// destroys itself, and the object with it, when its count drops to 0.
template <class T>
class IRefCountItem
{
public:
    // Adds 1 and returns the new count.
    virtual int AddRef() = 0;
    // Subtracts 1 and returns the new count; at 0 the holder is destroyed.
    virtual int Release() = 0;
    virtual int GetRefCount() const = 0;
    virtual T GetValue() const = 0;
    // The same as GetValue.
    virtual T Get() const = 0;
    virtual T GetConstValue() const = 0;
    virtual T GetObject() const = 0;
    virtual ~IRefCountItem() = default;
};

} // namespace Vantry::Core

#pragma once

namespace Vantry::Core {

// A lock that can be taken by the calling thread.
class ILock
{
public:
    // Blocks until the calling thread holds the lock.
    virtual void Lock() = 0;
    // Releases one level of the caller's hold.
    virtual void Unlock() = 0;
    virtual ~ILock() = default;
    // Takes the lock only if that is possible at once; true when taken.
    virtual bool TryLock() = 0;
};

} // namespace Vantry::Core

#pragma once

namespace Vantry::Containers {

// Iteration protocol: Begin positions on the first element (at the end when there is none);
// GetValue is valid only while not IsEnd; Next moves on; Close puts the iterator at the end.
// Iterators handed out by create operations belong to the caller.
template <class I>
class IConstIterator {
public:
    virtual bool IsEnd() const = 0;
    virtual void Close() = 0;
    virtual void Begin() = 0;
    virtual void Next() = 0;
    virtual const I* GetValue() const = 0;
    virtual ~IConstIterator() = default;
};

} // namespace Vantry::Containers

#pragma once

namespace Vantry::Containers {

// Iterator handing out values of type V; same protocol as IConstIterator.
template <class V>
class IConstValueIterator {
public:
    virtual bool IsEnd() const = 0;
    virtual void Close() = 0;
    virtual void Begin() = 0;
    virtual void Next() = 0;
    virtual V GetValue() const = 0;
    virtual ~IConstValueIterator() = default;
};

} // namespace Vantry::Containers

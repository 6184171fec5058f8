#pragma once

#include "Vantry/Core/IRefCountItem.h"

#include <atomic>
#include <cstdint>
#include <type_traits>

namespace Vantry::Core {

// Count of a holder used by one thread.
class CPlainRefCount
{
public:
    explicit CPlainRefCount(int32_t count) : m_count(count) {}
    int32_t Add(int32_t delta) { return m_count += delta; }
    int32_t Get() const { return m_count; }

private:
    int32_t m_count;
};

// Count of a holder shared between threads: atomic additions with a full barrier.
class CAtomicRefCount
{
public:
    explicit CAtomicRefCount(int32_t count) : m_count(count) {}
    int32_t Add(int32_t delta) { return m_count.fetch_add(delta, std::memory_order_seq_cst) + delta; }
    int32_t Get() const { return m_count.load(std::memory_order_seq_cst); }

private:
    std::atomic<int32_t> m_count;
};

// The reference-counted holder of one object over a holder policy (OwnedPtr) and a count.
// Created with count 1 on the heap; the Release that reaches 0 deletes it. T is what the
// getters hand out: a reference to the object, or, for a pointer type the policy's pointer
// converts to, the held pointer itself.
template <class T, class Holder, class Count>
class TBaseRefCountItem : public virtual IRefCountItem<T>
{
public:
    explicit TBaseRefCountItem(typename Holder::Pointer pObject) : m_holder(pObject), m_count(1) {}

    TBaseRefCountItem(const TBaseRefCountItem&) = delete;
    TBaseRefCountItem& operator=(const TBaseRefCountItem&) = delete;

    int AddRef() override { return m_count.Add(1); }

    int Release() override
    {
        const int count = m_count.Add(-1);
        if (count == 0)
            delete this;
        return count;
    }

    int GetRefCount() const override { return m_count.Get(); }
    // The held object; the holder must hold one.
    T GetValue() const override
    {
        if constexpr (std::is_pointer_v<T> && std::is_convertible_v<decltype(m_holder.Get()), T>)
            return m_holder.Get();
        else
            return *m_holder.Get();
    }
    T Get() const override { return GetValue(); }
    T GetConstValue() const override { return GetValue(); }
    T GetObject() const override { return GetValue(); }
    ~TBaseRefCountItem() override = default;

private:
    Holder m_holder;
    Count m_count;
};

} // namespace Vantry::Core

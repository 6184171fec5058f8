#pragma once

#include <cstddef>
#include <new>

namespace Vantry::Core {

// Storage provider of Array: Allocate (slot 0) gives a block of bytes, Free (slot 1) takes it
// back with its byte size.
class IArrayAllocator {
public:
    virtual void* Allocate(std::size_t bytes) = 0;
    virtual void Free(void* block, std::size_t bytes) = 0;
    virtual ~IArrayAllocator() = default;
};

// Plain array sized exactly, never geometrically. The count is held apart from the capacity
// only when the count-tracked flag is set; otherwise every allocated slot counts.
template <class T>
class Array {
public:
    using ValueType = T;

    Array() = default;
    explicit Array(IArrayAllocator* allocator, bool countTracked = true)
        : m_CountTracked(countTracked)
        , m_Allocator(allocator)
    {
    }
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;
    ~Array() { Release(m_Items, m_Capacity); }

    // When n differs from the capacity, moves the storage to exactly n elements keeping the
    // first min(n, valid). Returns valid: the count when count-tracked, else the capacity. The
    // capacity and count fields are left to the caller.
    int SetCapacity(int n)
    {
        const int valid = GetValidCount();
        if (n == m_Capacity)
            return valid;
        T* items = n > 0 ? Make(n) : nullptr;
        const int kept = n < valid ? n : valid;
        for (int i = 0; i < kept; ++i)
            items[i] = m_Items[i];
        Release(m_Items, m_Capacity);
        m_Items = items;
        return valid;
    }

    // Within the capacity only zero-fills the newly counted elements; beyond it reallocates to
    // exactly count, zero-filling from the old valid count on.
    void SetCount(int count)
    {
        if (count > m_Capacity) {
            const int valid = SetCapacity(count);
            for (int i = valid > 0 ? valid : 0; i < count; ++i)
                m_Items[i] = T();
            m_Capacity = count;
        } else {
            for (int i = m_Count > 0 ? m_Count : 0; i < count; ++i)
                m_Items[i] = T();
        }
        m_Count = count;
    }

    int GetValidCount() const { return m_CountTracked ? m_Count : m_Capacity; }
    int GetCount() const { return m_Count; }

    // Dynamic-vector form of SetCount (for the container serializers): a smaller count also
    // releases the surplus storage when shrinking is allowed.
    void SetSize(int count, bool allowShrink)
    {
        if (count < 0)
            count = 0;
        if (allowShrink && count < m_Capacity) {
            SetCapacity(count);
            m_Capacity = count;
            if (m_Count > count)
                m_Count = count;
        }
        SetCount(count);
    }

    T& operator[](int index) { return m_Items[index]; }
    const T& operator[](int index) const { return m_Items[index]; }

    int m_Capacity = 0;
    int m_Count = 0;
    bool m_CountTracked = true;
    T* m_Items = nullptr;
    IArrayAllocator* m_Allocator = nullptr;

private:
    T* Make(int n)
    {
        if (!m_Allocator)
            return new T[static_cast<std::size_t>(n)]();
        void* block = m_Allocator->Allocate(sizeof(T) * static_cast<std::size_t>(n));
        if (!block)
            throw std::bad_alloc();
        T* items = static_cast<T*>(block);
        for (int i = 0; i < n; ++i)
            new (items + i) T();
        return items;
    }

    void Release(T* items, int capacity)
    {
        if (!items)
            return;
        if (!m_Allocator) {
            delete[] items;
            return;
        }
        for (int i = 0; i < capacity; ++i)
            items[i].~T();
        m_Allocator->Free(items, sizeof(T) * static_cast<std::size_t>(capacity));
    }
};

} // namespace Vantry::Core

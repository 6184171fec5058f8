#pragma once

#include "Vantry/Core/CStepGrowthStrategy.h"

#include <utility>

namespace Vantry::Core {

// Dynamic array whose resize does not keep the old elements: used where the elements are
// rewritten after every resize. Every slot holds a value-initialised element (scalars are 0).
template <class T, class TGrowth = CStepGrowthStrategy>
class TNCDynamicVector {
public:
    using ValueType = T;
    using GrowthStrategy = TGrowth;

    TNCDynamicVector() = default;

    explicit TNCDynamicVector(int count)
    {
        if (count > 0) {
            m_Data = new T[count]();
            m_Count = count;
            m_Capacity = count;
        }
    }

    // Exact copy of the other's elements: capacity = count, default step.
    TNCDynamicVector(const TNCDynamicVector& other)
        : TNCDynamicVector(other.m_Count)
    {
        for (int i = 0; i < m_Count; ++i)
            m_Data[i] = other.m_Data[i];
    }

    TNCDynamicVector(TNCDynamicVector&& other) noexcept
        : m_Data(std::exchange(other.m_Data, nullptr))
        , m_Count(std::exchange(other.m_Count, 0))
        , m_Capacity(std::exchange(other.m_Capacity, 0))
        , m_Growth(other.m_Growth)
    {
    }

    TNCDynamicVector& operator=(const TNCDynamicVector& other)
    {
        if (this != &other) {
            TNCDynamicVector::SetSize(other.m_Count, true);
            for (int i = 0; i < m_Count; ++i)
                m_Data[i] = other.m_Data[i];
        }
        return *this;
    }

    TNCDynamicVector& operator=(TNCDynamicVector&& other) noexcept
    {
        if (this != &other) {
            delete[] m_Data;
            m_Data = std::exchange(other.m_Data, nullptr);
            m_Count = std::exchange(other.m_Count, 0);
            m_Capacity = std::exchange(other.m_Capacity, 0);
            m_Growth = other.m_Growth;
        }
        return *this;
    }

    virtual ~TNCDynamicVector()
    {
        delete[] m_Data;
        m_Data = nullptr;
        m_Count = 0;
        m_Capacity = 0;
    }

    // Sets the count; reallocates when the growth strategy asks for another capacity (a smaller
    // one only when allowShrink is set). The old elements are lost on reallocation.
    virtual void SetSize(int count, bool allowShrink)
    {
        ResizeWith(count, allowShrink, [](T*, const T*, int) {});
    }

    T* GetData() { return m_Data; }
    const T* GetData() const { return m_Data; }
    int GetCount() const { return m_Count; }
    int GetCapacity() const { return m_Capacity; }
    bool IsEmpty() const { return m_Count <= 0; }

    T& operator[](int index) { return m_Data[index]; }
    const T& operator[](int index) const { return m_Data[index]; }

    T* begin() { return m_Data; }
    T* end() { return m_Data + (m_Count > 0 ? m_Count : 0); }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + (m_Count > 0 ? m_Count : 0); }

    TGrowth& GetGrowthStrategy() { return m_Growth; }
    const TGrowth& GetGrowthStrategy() const { return m_Growth; }

    // Takes an array-new array of capacity slots whose first count elements are in use; the
    // old array is freed.
    void AttachData(T* data, int count, int capacity)
    {
        if (data != m_Data)
            delete[] m_Data;
        m_Data = data;
        m_Count = data ? count : 0;
        m_Capacity = data ? capacity : 0;
    }

    // Hands the array (possibly null) to the caller; the vector is left empty.
    T* DetachData()
    {
        m_Count = 0;
        m_Capacity = 0;
        return std::exchange(m_Data, nullptr);
    }

protected:
    // Shared resize; copy transfers the first min(old count, new capacity) elements into the
    // new array (a no-op for the non-keeping form).
    template <class TCopy>
    void ResizeWith(int count, bool allowShrink, TCopy copy)
    {
        if (count < 0)
            count = 0;
        const int oldCount = m_Count;
        const int capacity = m_Growth.GetCapacity(count, m_Capacity);
        if (capacity == m_Capacity || (capacity < m_Capacity && !allowShrink)) {
            m_Count = count;
            return;
        }
        T* data = capacity > 0 ? new T[capacity]() : nullptr;
        const int kept = oldCount < capacity ? oldCount : capacity;
        if (data && kept > 0) {
            try {
                copy(data, m_Data, kept);
            } catch (...) {
                delete[] data;
                throw;
            }
        }
        delete[] m_Data;
        m_Data = data;
        m_Capacity = capacity;
        m_Count = count;
    }

    T* m_Data = nullptr;
    int m_Count = 0;
    int m_Capacity = 0;
    [[no_unique_address]] TGrowth m_Growth {};
};

} // namespace Vantry::Core

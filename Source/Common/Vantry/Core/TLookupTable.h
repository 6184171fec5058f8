#pragma once

#include "Vantry/Containers/ICount.h"
#include "Vantry/Core/CStepGrowthStrategy.h"
#include "Vantry/Core/TConstrainedSplineInterpolator.h"
#include "Vantry/Core/TDynamicVector.h"
#include "Vantry/Core/TLinearInterpolator.h"
#include "Vantry/Core/TMemoryCopier.h"
#include "Vantry/Core/TNearestInterpolator.h"

namespace Vantry::Core {

// A curve given by n values at evenly spaced points of [min, max], read at any x through
// the interpolator policy. Point k lies at x = min + k / scale. The storage holds the
// interpolator's guard values around the points: every leading guard repeats point 0 and
// every trailing guard repeats point n - 1 (kept by SetAt and RestoreGuards, not by
// SetCount). Reading is constant time and allocates nothing.
template <class T, class Interpolator>
class TLookupTable : public virtual Containers::ICount
{
public:
    using ValueType = T;
    using InterpolatorType = Interpolator;

    static constexpr int kLeadingGuards = Interpolator::kLeadingGuards;
    static constexpr int kTrailingGuards = Interpolator::kTrailingGuards;
    static constexpr int kGuards = kLeadingGuards + kTrailingGuards;
    // Most points a table holds; keeps every position exact in float.
    static constexpr int kMaxCount = 1 << 22;

    TLookupTable() : m_storage(kGuards) { RefreshValues(); }

    TLookupTable(const TLookupTable& other)
        : m_count(other.m_count), m_storage(other.m_storage), m_min(other.m_min), m_max(other.m_max),
          m_scale(other.m_scale)
    {
        RefreshValues();
    }

    TLookupTable& operator=(const TLookupTable& other)
    {
        if (this != &other)
        {
            m_count = other.m_count;
            m_storage = other.m_storage;
            m_min = other.m_min;
            m_max = other.m_max;
            m_scale = other.m_scale;
            RefreshValues();
        }
        return *this;
    }

    int GetCount() const override { return m_count; }
    ~TLookupTable() override = default;

    // Resizes to count points (clamped to [0, kMaxCount]), keeping the stored elements that
    // still fit; new points and the guards are left for the caller to write. Recomputes the
    // scale when max differs from min.
    void SetCount(int count) override
    {
        if (count < 0)
            count = 0;
        else if (count > kMaxCount)
            count = kMaxCount;
        m_count = count;
        m_storage.SetSize(count + kGuards, true);
        RefreshValues();
        UpdateScale();
    }

    T GetMin() const { return m_min; }
    T GetMax() const { return m_max; }
    T GetScale() const { return m_scale; }

    void SetMin(T min)
    {
        m_min = min;
        UpdateScale();
    }

    void SetMax(T max)
    {
        m_max = max;
        UpdateScale();
    }

    // SetMin, then SetMax.
    void SetRange(T min, T max)
    {
        SetMin(min);
        SetMax(max);
    }

    // Point k, 0 <= k < n.
    T GetAt(int k) const { return m_pValues[k + kLeadingGuards]; }

    // Stores point k (0 <= k < n); point 0 and point n - 1 also set their guards.
    void SetAt(int k, T value)
    {
        T* points = GetPoints();
        points[k] = value;
        if (k == 0)
            for (int g = 1; g <= kLeadingGuards; ++g)
                points[-g] = value;
        if (k == m_count - 1)
            for (int g = 1; g <= kTrailingGuards; ++g)
                points[k + g] = value;
    }

    void SetValue(int k, T value) { SetAt(k, value); }

    // The n points, contiguous from point 0. A writer that fills them calls RestoreGuards.
    T* GetPoints() { return m_pValues + kLeadingGuards; }
    const T* GetPoints() const { return m_pValues + kLeadingGuards; }

    // Sets the guards from point 0 and point n - 1; nothing without points.
    void RestoreGuards()
    {
        if (m_count <= 0)
            return;
        SetAt(0, GetAt(0));
        SetAt(m_count - 1, GetAt(m_count - 1));
    }

    // The first stored element (guards included); null while the storage is empty.
    const T* GetStorage() const { return m_pValues; }

    // The value at a point index clamped to [0, n - 1] (NaN reads point 0); 0 without points.
    T Lookup(T position) const
    {
        if (m_count <= 0)
            return T(0);
        return Interpolator::Interpolate(m_pValues, ClampPosition(position));
    }

    // The value at x: NaN reads min, x is clamped to [min, max] (max tested first).
    T GetValue(T x) const { return Lookup(GetPosition(x)); }

    // The point index of x, (x - min) * scale, after the NaN rule and the clamp of GetValue.
    T GetPosition(T x) const
    {
        if (x != x)
            x = m_min;
        if (x > m_max)
            x = m_max;
        else if (x < m_min)
            x = m_min;
        return (x - m_min) * m_scale;
    }

    // A position clamped to [0, n - 1], NaN to 0; for n > 0.
    T ClampPosition(T position) const
    {
        if (!(position > T(0)))
            return T(0);
        const T last = static_cast<T>(m_count - 1);
        return position > last ? last : position;
    }

private:
    void RefreshValues() { m_pValues = m_storage.GetCount() > 0 ? m_storage.GetData() : nullptr; }

    void UpdateScale()
    {
        if (m_max != m_min)
            m_scale = static_cast<T>(m_count - 1) / (m_max - m_min);
    }

    [[no_unique_address]] Interpolator m_interpolator{};
    int m_count = 0;
    TDynamicVector<T, CStepGrowthStrategy, TMemoryCopier> m_storage;
    T* m_pValues = nullptr;
    T m_min = T(0);
    T m_max = T(0);
    T m_scale = T(0);
};

// The tables of the system.
using CFloatNearestLookupTable = TLookupTable<float, TNearestInterpolator<float, float>>;
using CFloatLinearLookupTable = TLookupTable<float, TLinearInterpolator<float, float>>;
using CFloatSplineLookupTable = TLookupTable<float, TConstrainedSplineInterpolator<float, float>>;
using CDoubleNearestLookupTable = TLookupTable<double, TNearestInterpolator<double, double>>;
using CDoubleLinearLookupTable = TLookupTable<double, TLinearInterpolator<double, double>>;
using CDoubleSplineLookupTable = TLookupTable<double, TConstrainedSplineInterpolator<double, double>>;

} // namespace Vantry::Core

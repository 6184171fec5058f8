#pragma once

namespace Vantry::Core {

// Constrained cubic spline: the Hermite segment between two points whose end slopes are
// the harmonic mean of the neighbouring differences when they share a strict sign, else 0.
// It passes through every point, is flat at peaks, dips and plateaus, and never overshoots.
// One leading and two trailing guards give every segment its four neighbours.
template <class T, class TPosition>
struct TConstrainedSplineInterpolator
{
    static constexpr int kLeadingGuards = 1;
    static constexpr int kTrailingGuards = 2;

    // storage: the table's first stored element (the leading guard); position: a point
    // index in [0, n - 1].
    static T Interpolate(const T* storage, TPosition position)
    {
        const TPosition q = position + TPosition(1);
        const int i = static_cast<int>(q);
        const T t = q - static_cast<TPosition>(i);
        const T y0 = storage[i - 1];
        const T y1 = storage[i];
        const T y2 = storage[i + 1];
        const T y3 = storage[i + 2];

        constexpr T kTwoThirds = T(2) / T(3);
        const T d = y2 - y1;
        T s2 = T(0);
        const T right = (y3 - y2) * d;
        if (right > T(0))
            s2 = right * kTwoThirds / (y3 - y1);
        T s1 = T(0);
        const T left = (y1 - y0) * d;
        if (left > T(0))
            s1 = left * kTwoThirds / (y2 - y0);

        const T b = d - s2 - T(2) * s1;
        const T a = T(2) * s2 - d + s1 - b;
        const T c = d - T(3) * b - a;
        return ((a * t + T(3) * b) * t + c) * t + y1;
    }
};

} // namespace Vantry::Core

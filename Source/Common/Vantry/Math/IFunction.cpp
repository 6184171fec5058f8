#include "Vantry/Math/IFunction.h"

#include <algorithm>

namespace Vantry::Math {

void IFunction::GetLargestValues(const double* pX, const double* pBounds, double* pY, int count) const
{
    if (count <= 0)
        return;
    // The whole range of the intervals, not-a-number bounds passed over.
    double lo = pBounds[0], hi = pBounds[0];
    for (int i = 1; i <= count; ++i)
    {
        const double b = pBounds[i];
        if (b < lo || lo != lo)
            lo = b;
        if (b > hi || hi != hi)
            hi = b;
    }
    thread_local std::vector<double> s_Xs;
    thread_local std::vector<double> s_Values;
    s_Xs.clear();
    if (lo != lo || !GetTableXs(lo, hi, s_Xs))
    {
        GetValues(pX, pY, count);
        return;
    }
    std::sort(s_Xs.begin(), s_Xs.end());
    const size_t points = s_Xs.size();
    s_Values.resize(points + static_cast<size_t>(count) + 1);
    GetValues(s_Xs.data(), s_Values.data(), static_cast<int>(points));
    double* ends = s_Values.data() + points;
    GetValues(pBounds, ends, count + 1);
    for (int i = 0; i < count; ++i)
    {
        const double a = std::min(pBounds[i], pBounds[i + 1]);
        const double b = std::max(pBounds[i], pBounds[i + 1]);
        double best = LargerValue(ends[i], ends[i + 1]);
        for (auto k = static_cast<size_t>(std::lower_bound(s_Xs.begin(), s_Xs.end(), a) - s_Xs.begin());
             k < points && s_Xs[k] <= b; ++k)
            best = LargerValue(best, s_Values[k]);
        pY[i] = best;
    }
}

} // namespace Vantry::Math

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
    thread_local std::vector<double> s_Merged;
    thread_local std::vector<double> s_Values;
    s_Xs.clear();
    if (lo != lo || !GetTableXs(lo, hi, s_Xs))
    {
        GetValues(pX, pY, count);
        return;
    }
    // Each table gives its x values in order: a few runs are merged (more are sorted), and
    // operands over the same table give the same x values, each evaluated once.
    int merges = 0;
    for (auto run = std::is_sorted_until(s_Xs.begin(), s_Xs.end()); run != s_Xs.end();
         run = std::is_sorted_until(s_Xs.begin(), s_Xs.end()))
    {
        if (++merges > 8)
        {
            std::sort(s_Xs.begin(), s_Xs.end());
            break;
        }
        const auto next = std::is_sorted_until(run, s_Xs.end());
        s_Merged.resize(static_cast<size_t>(next - s_Xs.begin()));
        std::merge(s_Xs.begin(), run, run, next, s_Merged.begin());
        std::copy(s_Merged.begin(), s_Merged.end(), s_Xs.begin());
    }
    s_Xs.erase(std::unique(s_Xs.begin(), s_Xs.end()), s_Xs.end());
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

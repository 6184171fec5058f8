#pragma once

// Helpers shared by the benchmark programs.

#include <algorithm>
#include <ctime>
#include <vector>

namespace BenchSupport {

// CPU time of the calling thread, in seconds.
inline double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The value below which the given fraction of the values lie (1.0: the largest); 0 for none.
inline double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    return values[index];
}

} // namespace BenchSupport

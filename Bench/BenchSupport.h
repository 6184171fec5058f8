#pragma once

// Helpers shared by the benchmark programs.

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace BenchSupport {

// Points VANTRY_HOME at a temporary folder of that name unless it is set, so that the user
// folders the first plug-in instance makes stay out of the real home.
inline void UseBenchHome(const char* pFolder)
{
    const std::string home = (std::filesystem::temp_directory_path() / pFolder).string();
    std::filesystem::create_directories(home);
    setenv("VANTRY_HOME", home.c_str(), 0);
}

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

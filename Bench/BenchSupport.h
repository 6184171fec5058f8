#pragma once

// Helpers shared by the benchmark programs.

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace BenchSupport {

// A temporary tree of preset files ("Folder <n>/Preset <i>.preset"), removed with the object.
class CPresetTree
{
public:
    CPresetTree(const char* pName, int folders, int presetsPerFolder)
        : m_Path(std::filesystem::temp_directory_path() / (std::string(pName) + "-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(m_Path);
        for (int folder = 0; folder < folders; ++folder)
        {
            const std::filesystem::path sub = m_Path / ("Folder " + std::to_string(folder));
            std::filesystem::create_directories(sub);
            for (int i = 0; i < presetsPerFolder; ++i)
                std::ofstream(sub / ("Preset " + std::to_string(i) + ".preset")) << "<Preset/>";
        }
    }
    ~CPresetTree()
    {
        std::error_code error;
        std::filesystem::remove_all(m_Path, error);
    }
    CPresetTree(const CPresetTree&) = delete;
    CPresetTree& operator=(const CPresetTree&) = delete;

    const std::filesystem::path& Path() const { return m_Path; }

private:
    std::filesystem::path m_Path;
};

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

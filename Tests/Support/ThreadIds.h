#pragma once

// The threads of this process by id, so that a test follows the threads the code under test
// starts and joins, whatever other threads of the process start or end meanwhile.

#include <dirent.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

namespace TestSupport {

// The ids of this process's threads.
inline std::set<int> ThreadIds()
{
    std::set<int> ids;
    if (DIR* dir = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                ids.insert(std::atoi(entry->d_name));
        closedir(dir);
    }
    return ids;
}

// The threads alive now that were not among the given ones: threads of this process that
// other code ends meanwhile do not count.
inline std::set<int> ThreadsBesides(const std::set<int>& before)
{
    std::set<int> added;
    for (const int id : ThreadIds())
        if (before.count(id) == 0)
            added.insert(id);
    return added;
}

// Which of the given threads are still alive. A joined thread leaves /proc/self/task a moment
// after its join returns: this waits (10 s at most) for the kernel to reap them all.
inline std::set<int> ThreadsAliveAfterJoins(const std::set<int>& threads)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;)
    {
        const std::set<int> now = ThreadIds();
        std::set<int> alive;
        for (const int id : threads)
            if (now.count(id) != 0)
                alive.insert(id);
        if (alive.empty() || std::chrono::steady_clock::now() > deadline)
            return alive;
        std::this_thread::yield();
    }
}

} // namespace TestSupport

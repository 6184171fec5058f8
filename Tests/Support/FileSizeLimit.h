#pragma once

// Simulates a full disk for one scope: files of this process cannot grow beyond the given
// size (writes past it fail with EFBIG instead of raising SIGXFSZ).

#include <csignal>

#include <sys/resource.h>

namespace TestSupport {

class CFileSizeLimit
{
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_Saved);
        m_PreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_Saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_Saved);
        std::signal(SIGXFSZ, m_PreviousHandler);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

private:
    rlimit m_Saved{};
    void (*m_PreviousHandler)(int) = SIG_DFL;
};

} // namespace TestSupport

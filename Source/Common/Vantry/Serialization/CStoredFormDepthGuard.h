#pragma once

namespace Vantry::Serialization {

// Stored forms read recursively (polymorphic objects and the function trees they hold,
// memory data objects) nest at most this deep on one thread; a deeper read fails.
inline constexpr int kMaxStoredFormDepth = 256;

// Counts one level of stored-form reading on the calling thread for its lifetime.
class CStoredFormDepthGuard
{
public:
    CStoredFormDepthGuard() noexcept : m_withinBound(++Depth() <= kMaxStoredFormDepth) {}
    ~CStoredFormDepthGuard() { --Depth(); }
    CStoredFormDepthGuard(const CStoredFormDepthGuard&) = delete;
    CStoredFormDepthGuard& operator=(const CStoredFormDepthGuard&) = delete;

    // False when this level lies past the bound: the read must fail.
    bool IsWithinBound() const { return m_withinBound; }

private:
    static int& Depth() noexcept
    {
        thread_local int s_depth = 0;
        return s_depth;
    }

    bool m_withinBound;
};

} // namespace Vantry::Serialization

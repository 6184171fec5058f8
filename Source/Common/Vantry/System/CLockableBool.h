#pragma once

#include "Vantry/System/CCriticalSection.h"

#include <atomic>

namespace Vantry::System {

// A critical section with one flag beside it, set by its owner after construction. The flag
// may be read without the lock (release on set, acquire on read).
class CLockableBool : public CCriticalSection
{
public:
    CLockableBool() = default;
    explicit CLockableBool(bool value) : m_bValue(value) {}
    ~CLockableBool() override = default;

    bool GetValue() const { return m_bValue.load(std::memory_order_acquire); }
    void SetValue(bool value) { m_bValue.store(value, std::memory_order_release); }

private:
    std::atomic<bool> m_bValue{false};
};

} // namespace Vantry::System

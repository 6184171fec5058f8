#pragma once

#include "Vantry/System/CCriticalSection.h"

namespace Vantry::System {

// A critical section with one flag beside it, set by its owner after construction.
class CLockableBool : public CCriticalSection
{
public:
    CLockableBool() = default;
    explicit CLockableBool(bool value) : m_bValue(value) {}
    ~CLockableBool() override = default;

    bool GetValue() const { return m_bValue; }
    void SetValue(bool value) { m_bValue = value; }

private:
    bool m_bValue = false;
};

} // namespace Vantry::System

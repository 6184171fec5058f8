#pragma once

#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/ILock.h"

namespace VantryTest {

// Counts the lock's use and checks that it is held while events fire.
class CCountingLock : public Vantry::Core::ILock
{
public:
    void Lock() override { ++m_depth, ++m_locks; }
    void Unlock() override { --m_depth; }
    bool TryLock() override
    {
        Lock();
        return true;
    }
    int m_depth = 0;
    int m_locks = 0;
};

// Records how deep the lock was held when it last ran.
class CLockProbe : public Vantry::Core::ICommand
{
public:
    explicit CLockProbe(const CCountingLock& lock) : m_lock(lock) {}
    void Execute() override { m_heldDepth = m_lock.m_depth; }
    const CCountingLock& m_lock;
    int m_heldDepth = -1;
};

} // namespace VantryTest

#pragma once

// Holds a lock on a thread of its own from construction until Release or destruction, so a
// test can show that code on its own thread never waits for that lock.

#include "Vantry/Core/ILock.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace TestSupport {

class CLockHolder
{
public:
    // Returns once the lock is held.
    explicit CLockHolder(Vantry::Core::ILock& lock)
        : m_Thread([this, &lock] {
            lock.Lock();
            {
                std::unique_lock<std::mutex> guard(m_Mutex);
                m_bHeld = true;
                m_Condition.notify_all();
                m_Condition.wait(guard, [this] { return m_bRelease; });
            }
            lock.Unlock();
        })
    {
        std::unique_lock<std::mutex> guard(m_Mutex);
        m_Condition.wait(guard, [this] { return m_bHeld; });
    }

    CLockHolder(const CLockHolder&) = delete;
    CLockHolder& operator=(const CLockHolder&) = delete;

    // Lets the lock go and joins the thread.
    void Release()
    {
        {
            std::lock_guard<std::mutex> guard(m_Mutex);
            m_bRelease = true;
        }
        m_Condition.notify_all();
        if (m_Thread.joinable())
            m_Thread.join();
    }

    ~CLockHolder() { Release(); }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Condition;
    bool m_bHeld = false;
    bool m_bRelease = false;
    std::thread m_Thread;
};

} // namespace TestSupport

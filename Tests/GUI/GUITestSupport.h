#pragma once

// Commands and run-loop helpers of the GUI tests (which run on the main thread).

#include <CoreFoundation/CFRunLoopTestHooks.h>
#include <CoreFoundation/CoreFoundation.h>
#include <Foundation/Foundation.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "Vantry/Core/ICommand.h"

namespace GUITest {

class CFunctionCommand : public Vantry::Core::ICommand
{
public:
    explicit CFunctionCommand(std::function<void()> function = {}, std::atomic<bool>* pDeleted = nullptr)
        : m_Function(std::move(function)), m_pDeleted(pDeleted)
    {
    }
    ~CFunctionCommand() override
    {
        if (m_pDeleted)
            *m_pDeleted = true;
    }
    void Set(std::function<void()> function) { m_Function = std::move(function); }
    void Execute() override
    {
        ++m_nRuns;
        if (m_Function)
            m_Function();
    }
    int GetRuns() const { return m_nRuns; }

private:
    std::function<void()> m_Function;
    std::atomic<bool>* m_pDeleted;
    std::atomic<int> m_nRuns{0};
};

// Records the order in which commands run.
class CTrace
{
public:
    void Add(const std::string& step)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Steps += step;
    }
    std::string Get() const
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Steps;
    }

private:
    mutable std::mutex m_Lock;
    std::string m_Steps;
};

inline CFStringRef Mode(NSString* mode)
{
    return reinterpret_cast<CFStringRef>(mode);
}

inline id MainThread()
{
    return reinterpret_cast<id (*)(id, SEL)>(objc_msgSend)(reinterpret_cast<id>(objc_getClass("NSThread")),
                                                            sel_registerName("mainThread"));
}

// Runs the main loop until one perform has run (the loop waits for it without a limit).
inline void RunUntilOnePerformRan()
{
    while (CFRunLoopRunInMode(kCFRunLoopDefaultMode, 10, true) != kCFRunLoopRunHandledSource)
    {
    }
}

// Waits, without sleeping, until the main loop holds count performs.
inline void WaitForPendingPerforms(CFIndex count)
{
    while (CFRunLoopTestCountPendingPerforms(CFRunLoopGetMain()) < count)
        std::this_thread::yield();
}

} // namespace GUITest

#pragma once

// Commands shared by the tests and benchmarks that drive invokers and timers.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "Vantry/Core/ICommand.h"

namespace TestSupport {

// Runs a function and counts its runs; flags its deletion where asked to.
class CFunctionCommand : public Vantry::Core::ICommand
{
public:
    explicit CFunctionCommand(std::function<void()> function = {}) : m_Function(std::move(function)) {}
    CFunctionCommand(std::function<void()> function, bool* pDeleted)
        : m_Function(std::move(function)), m_pDeleted(pDeleted)
    {
    }
    CFunctionCommand(std::function<void()> function, std::atomic<bool>* pDeleted)
        : m_Function(std::move(function)), m_pAtomicDeleted(pDeleted)
    {
    }
    ~CFunctionCommand() override
    {
        if (m_pDeleted)
            *m_pDeleted = true;
        if (m_pAtomicDeleted)
            *m_pAtomicDeleted = true;
    }
    // For commands that refer to themselves.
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
    bool* m_pDeleted = nullptr;
    std::atomic<bool>* m_pAtomicDeleted = nullptr;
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

} // namespace TestSupport

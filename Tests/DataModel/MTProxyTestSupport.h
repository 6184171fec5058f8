#pragma once

// A source thread and a held consumer invoker for the cross-thread proxy tests.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "Support/CommandTestSupport.h"
#include "Vantry/System/CMessageLoopThread.h"
#include "Vantry/System/IThreadInvoker.h"

namespace VantryTest {

// The consumer's invoker: synchronous calls run at once, posts (from any thread) wait
// until the test runs them; only the thread that made it is its thread.
class CHeldThreadInvoker : public Vantry::System::IThreadInvoker
{
public:
    CHeldThreadInvoker() : m_Owner(std::this_thread::get_id()) {}
    ~CHeldThreadInvoker() override { Release(false); }

    bool Invoke(Vantry::Core::ICommand* pCommand, bool owned) override
    {
        pCommand->Execute();
        if (owned)
            delete pCommand;
        return true;
    }
    bool InvokeAsync(Vantry::Core::ICommand* pCommand, bool owned) override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Posted.emplace_back(pCommand, owned);
        return true;
    }
    bool IsInvokerThread() const override { return std::this_thread::get_id() == m_Owner; }

    size_t GetPostedCount() const
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Posted.size();
    }
    // Runs the posts made until now, in order; returns how many ran.
    size_t RunPosted() { return Release(true); }

private:
    size_t Release(bool run)
    {
        std::deque<std::pair<Vantry::Core::ICommand*, bool>> posted;
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            posted.swap(m_Posted);
        }
        for (auto& [pCommand, owned] : posted)
        {
            if (run)
                pCommand->Execute();
            if (owned)
                delete pCommand;
        }
        return posted.size();
    }

    std::thread::id m_Owner;
    mutable std::mutex m_Lock;
    std::deque<std::pair<Vantry::Core::ICommand*, bool>> m_Posted;
};

// The source thread: a message loop thread; Run executes a function on it and waits.
class CSourceThread
{
public:
    CSourceThread()
    {
        Run([this] { m_Id = std::this_thread::get_id(); });
    }

    void Run(std::function<void()> function)
    {
        TestSupport::CFunctionCommand command(std::move(function));
        ASSERT_TRUE(m_Loop.Invoke(&command, false));
    }

    Vantry::System::IThreadInvoker* GetInvoker() { return &m_Loop; }
    std::thread::id GetId() const { return m_Id; }

private:
    Vantry::System::CMessageLoopThread m_Loop;
    std::thread::id m_Id;
};

} // namespace VantryTest

#pragma once

// A consumer invoker that holds its posts until the test runs them.

#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "Vantry/System/IThreadInvoker.h"

namespace TestSupport {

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
    // Drops the posts made until now unrun, as an invoker that clears its queue does; returns
    // how many it dropped.
    size_t DropPosted() { return Release(false); }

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

} // namespace TestSupport

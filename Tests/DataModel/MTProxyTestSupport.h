#pragma once

// A source thread and a held consumer invoker for the cross-thread proxy tests.

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>

#include "Support/CommandTestSupport.h"
#include "Support/HeldThreadInvoker.h"
#include "Vantry/System/CMessageLoopThread.h"
#include "Vantry/System/IThreadInvoker.h"

namespace VantryTest {

using TestSupport::CHeldThreadInvoker;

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

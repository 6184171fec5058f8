// What the runs of a skin model's scripts leave behind is collected as the skin runs.

#include "AngelScriptEngine/ScriptEngineTestSupport.h"
#include "Vantry/AppEngineAngelScript/CASAppScriptEngine.h"
#include "Vantry/Core/ICommand.h"

#ifndef AS_USE_NAMESPACE
#define AS_USE_NAMESPACE
#endif
#include <angelscript.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

using Vantry::AppEngineAngelScript::CASAppScriptEngine;

// Runs two compiled script commands ten thousand times each and checks that the garbage collector
// then holds barely more objects than right after the build. The boolean parameter repeats this
// with and without the forced generic calling convention, which SetUp chooses before Init and
// TearDown resets for later tests. Both commands share one engine and one baseline count, so the
// second check also covers what the first loop left.
class AppScriptGarbage : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        SCRIPT_ENGINE_TEST_SKIP_UNDER_ASAN();
        Vantry::AngelScriptEngine::ForceGenericCallingConvention(GetParam());
        ASSERT_TRUE(app.Init());
        app.GetEngine().SetMessageLog(&log);
    }
    void TearDown() override
    {
        app.Disconnect();
        Vantry::AngelScriptEngine::ForceGenericCallingConvention(false);
        if (HasFailure())
            for (const auto& entry : log.GetEntries())
                std::printf("log %d: %s\n", entry.type, entry.text.GetString());
    }

    // The objects the script engine's garbage collector holds.
    unsigned Collected()
    {
        AngelScript::asUINT size = 0;
        app.GetEngine().GetScriptEngine()->GetGCStatistics(&size);
        return size;
    }

    // Declared before app, so it is destroyed after the engine that was given its address.
    Vantry::CoreUtilities::CMemMessageLog log;
    CASAppScriptEngine app;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Conventions, AppScriptGarbage, ::testing::Bool(), ScriptEngineTest::ConventionName);

TEST_P(AppScriptGarbage, RunsLeaveNoGarbageBehind)
{
    ASSERT_TRUE(app.AddScriptText("module",
                                  "class Node { Node@ next; }\n"
                                  "dictionary kept;\n"
                                  "void Make() { dictionary d; d.set(\"k\", 1); array<dictionary@> a = {d, d}; }\n"
                                  "void Cycle() { Node n; @n.next = Node(); @n.next.next = n; }\n",
                                  &log, 0));
    std::unique_ptr<Vantry::Core::ICommand> trigger(app.CreateCommand("Make();", nullptr, "trigger", 0));
    std::unique_ptr<Vantry::Core::ICommand> cycle(app.CreateCommand("Cycle();", nullptr, "canvas", 0));
    ASSERT_TRUE(app.Build(&log));
    const unsigned before = Collected();
    // Each run creates a dictionary and an array of handles to it; uncollected, they would add at
    // least 10000 objects.
    for (int i = 0; i < 10000; ++i)
        trigger->Execute();
    EXPECT_LT(Collected(), before + 100);
    // The two nodes refer to each other, so reference counting alone cannot free them and the
    // collector must detect the cycle.
    for (int i = 0; i < 10000; ++i)
        cycle->Execute();
    EXPECT_LT(Collected(), before + 100);
    EXPECT_TRUE(log.GetEntries().empty());
}

// The bounds of script runs (compiled scripts, exec and eval): time, memory and call depth.

#include "AngelScriptEngine/ScriptEngineTestSupport.h"

#include "Darwin/DarwinTestHooks.h"

#ifndef AS_USE_NAMESPACE
#define AS_USE_NAMESPACE
#endif
#include <angelscript.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using ScriptEngineTest::CASEngine;

namespace {

// Ticks of the driven clock (nanoseconds) that "tick()" moves on: 50 ms.
constexpr std::uint64_t kRunBoundsTick = 50ull * 1000 * 1000;
int g_nRunBoundsTicks = 0;

void RunBoundsTick()
{
    ++g_nRunBoundsTicks;
    DarwinAdvanceClock(kRunBoundsTick);
}

class ScriptRunBounds : public ScriptEngineTest::CScriptEngineFixture
{
protected:
    void SetUp() override
    {
        CScriptEngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_GE(engine.GetScriptEngine()->RegisterGlobalFunction("void tick()", AngelScript::asFUNCTION(RunBoundsTick),
                                                                   AngelScript::asCALL_CDECL),
                  0);
        g_nRunBoundsTicks = 0;
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Conventions, ScriptRunBounds, ::testing::Bool(), ScriptEngineTest::ConventionName);

TEST_P(ScriptRunBounds, EndlessRunsStopAtTheRunBudget)
{
    EXPECT_EQ(engine.GetRunTimeBudget(), 200);
    EXPECT_EQ(engine.GetRunMemoryCeiling(), 64LL << 20);
    const DarwinDrivenClockScope clock;
    const std::vector<std::string> aborted{"Script aborted: it ran longer than 200 ms"};
    // Runs nested in the running script count against its budget.
    for (const char* code : {"while (true) { tick(); }", "while (true) { exec(\"tick();\"); }",
                             "bytecode@ b = compile(\"tick();\"); while (true) { exec(b); }",
                             "while (true) { eval(\"tick(); return null;\"); }"})
    {
        log.Clear();
        g_nRunBoundsTicks = 0;
        EXPECT_FALSE(Run(code)) << code;
        EXPECT_EQ(g_nRunBoundsTicks, 5) << code; // 250 ms: the first look past 200 ms
        EXPECT_EQ(Messages(0), aborted) << code;
    }
    // From a nested exec the whole run stops.
    log.Clear();
    ASSERT_TRUE(Build("int after = 0;"));
    EXPECT_FALSE(Run("exec(\"while (true) { tick(); }\"); after = 1;"));
    EXPECT_EQ(Text("return formatInt(after);"), "0");
    // Build-time runs keep their own budget.
    log.Clear();
    g_nRunBoundsTicks = 0;
    EXPECT_EQ(Text("while (true) { tick(); } return \"x\";"), "<failed>");
    EXPECT_EQ(g_nRunBoundsTicks, 41);
}

TEST_P(ScriptRunBounds, AllocationLoopsStopAtTheRunCeiling)
{
    engine.SetRunMemoryCeiling(16LL << 20);
    // Only the memory bound (the instrumented builds are slow).
    engine.SetRunTimeBudget(0);
    for (const char* code : {"array<array<int>> a; while (true) { a.insertLast(array<int>(100000)); }",
                             "string s = \"x\"; while (true) { s += s; }",
                             "dictionary d; int i = 0; while (true) { d.set(\"k\" + i, i); ++i; }"})
    {
        log.Clear();
        EXPECT_FALSE(Run(code)) << code;
        const std::vector<std::string> errors = Messages(0);
        ASSERT_FALSE(errors.empty()) << code;
        EXPECT_EQ(errors.back(), "Script aborted: it used more than 16777216 bytes of memory") << code;
        engine.CollectGarbage();
    }
    EXPECT_TRUE(Run("array<int> a(1000);"));
}

// One call that asks for a text beyond what the run's ceiling leaves fails at once, before the
// text is allocated. The run counts what it makes, whatever allocator the build has.
TEST_P(ScriptRunBounds, TextsPastTheRunCeilingFailAtOnce)
{
    engine.SetRunMemoryCeiling(16LL << 20);
    engine.SetRunTimeBudget(0);
    const DarwinDrivenClockScope clock;
    for (const char* code : {"string s; s.resize(3000000000);",
                             "string s = \"x\"; s.resize(20000000);",
                             "string s; s.resize(6000000); string t = s + s + s;",
                             "string s; s.resize(6000000); s += s; s += s;",
                             "string s; s.resize(6000000); s.insert(0, s); s.insert(0, s);",
                             "string s = formatInt(1, \"\", 3000000000);",
                             "string s = formatUInt(1, \"\", 3000000000);",
                             "string s = formatFloat(1, \"\", 3000000000, 0);",
                             "string s; s.resize(1000000); array<string> a(100, s);",
                             "string s; s.resize(3000000); array<string> a = {s, s, s}; string j = join(a, s);"})
    {
        log.Clear();
        EXPECT_FALSE(Run(code)) << code;
        const std::vector<std::string> errors = Messages(0);
        ASSERT_FALSE(errors.empty()) << code;
        EXPECT_EQ(errors.front().rfind("Exception: Out of memory", 0), 0u) << errors.front();
        EXPECT_EQ(errors.back(), "Script aborted: it used more than 16777216 bytes of memory") << code;
    }
    // Within the ceiling texts grow as before, and the engine goes on.
    log.Clear();
    EXPECT_EQ(Text("string s; s.resize(1000000); s += s; s.insert(1, \"ab\"); return formatInt(s.length()) + "
                   "formatInt(7, \"0\", 3) + join({\"a\", \"b\"}, \"-\");"),
              "2000002007a-b");
    EXPECT_TRUE(Messages(0).empty());
}

TEST_P(ScriptRunBounds, EndlessRecursionEndsWithAnException)
{
    ASSERT_TRUE(Build("int Deep(int n) { return Deep(n + 1) + 1; }"));
    for (const char* code : {"Deep(0);", "exec(\"Deep(0);\");", "eval(\"Deep(0)\");"})
    {
        log.Clear();
        const bool ran = Run(code);
        const std::vector<std::string> errors = Messages(0);
        ASSERT_FALSE(errors.empty()) << code;
        EXPECT_EQ(errors.front().rfind("Exception: Stack overflow", 0), 0u) << errors.front();
        // A nested run reports its failure to the script, which goes on.
        EXPECT_EQ(ran, std::string(code) != "Deep(0);") << code;
    }
}

TEST_P(ScriptRunBounds, ScriptDestructorsTheCollectorCallsStopAtTheRunBudget)
{
    engine.SetCollectsAfterRuns(true);
    ASSERT_TRUE(Build("class Hog { Hog@ self; ~Hog() { while (true) { tick(); } } }\n"
                      "void Leave() { Hog h; @h.self = h; }\n"));
    const DarwinDrivenClockScope clock;
    // Found by the collector's steps after some run: the run then ends at its budget.
    for (int i = 0; i < 100 && Messages(0).empty(); ++i)
        EXPECT_TRUE(Run("Leave();"));
    EXPECT_EQ(Messages(0), std::vector<std::string>{"Script aborted: it ran longer than 200 ms"});
    EXPECT_EQ(g_nRunBoundsTicks, 5);
    // And what is left when the engine goes.
    log.Clear();
    g_nRunBoundsTicks = 0;
    engine.SetCollectsAfterRuns(false);
    EXPECT_TRUE(Run("Leave();"));
    engine.SetMessageLog(&log);
    engine.Reset();
    engine.SetMessageLog(nullptr);
    EXPECT_EQ(Messages(0), std::vector<std::string>{"Script aborted: it ran longer than 200 ms"});
    EXPECT_EQ(g_nRunBoundsTicks, 5);
    ASSERT_TRUE(engine.Init(&log));
}

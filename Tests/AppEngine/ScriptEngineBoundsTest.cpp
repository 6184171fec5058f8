// The bounds of every script run of the engine wrapper: time, memory and nested calls.

#include "AngelScriptEngine/ScriptEngineTestSupport.h"
#include "System/FileSystemTestSupport.h"

#include "Darwin/DarwinTestHooks.h"
#include "Vantry/AngelScriptEngine/CASEngine.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"

#ifndef AS_USE_NAMESPACE
#define AS_USE_NAMESPACE
#endif
#include <angelscript.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using FileSystemTest::CTempFolder;
using Vantry::AngelScriptEngine::CASEngine;
using Vantry::CoreUtilities::CMemMessageLog;

namespace {

// Ticks of the driven clock (a timebase of 1/1: nanoseconds) that "tick()" moves on.
constexpr std::uint64_t kTick = 500ull * 1000 * 1000;
int g_nTicks = 0;

// Called from scripts: moves the driven clock on by half a second, so a time limit is reached
// after a fixed number of calls, without waiting.
void Tick()
{
    ++g_nTicks;
    DarwinAdvanceClock(kTick);
}

class ScriptEngineBounds : public ::testing::Test
{
protected:
    // The function tick() is registered once Init() has set up the script engine and before any
    // script that names it is compiled. A negative return code means that the registration failed.
    void SetUp() override
    {
        ASSERT_TRUE(engine.Init(&log));
        ASSERT_GE(engine.GetScriptEngine()->RegisterGlobalFunction("void tick()", AngelScript::asFUNCTION(Tick),
                                                                   AngelScript::asCALL_CDECL),
                  0);
        g_nTicks = 0;
    }
    // Evaluates the code; true when it ran to its end.
    bool Evaluate(const char* code)
    {
        // Stays null if the evaluation sets no text. As delete[] accepts null, both outcomes share
        // one path.
        char* text = nullptr;
        const bool done = engine.EvaluateToString(code, text, &log);
        delete[] text;
        return done;
    }
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> texts;
        for (const auto& entry : log.GetEntries())
            if (entry.type == 0)
                texts.push_back(entry.text.GetString());
        return texts;
    }

    CMemMessageLog log;
    CASEngine engine{CASEngine::EProfile::kFull};
};

} // namespace

TEST_F(ScriptEngineBounds, EndlessScriptIsAbortedByItsTimeBudget)
{
    EXPECT_EQ(engine.GetTimeBudget(), 2000);
    const DarwinDrivenClockScope clock;
    EXPECT_FALSE(Evaluate("while (true) { tick(); } return \"x\";"));
    // Four ticks make exactly 2000 ms, which is not yet longer than the budget; the fifth goes
    // past it.
    EXPECT_EQ(g_nTicks, 5); // 2.5 s: the first look past 2 s
    EXPECT_EQ(Errors(), std::vector<std::string>{"Script aborted: it ran longer than 2000 ms"});

    // Settable per engine; each run has a budget of its own.
    log.Clear();
    g_nTicks = 0;
    engine.SetTimeBudget(100);
    EXPECT_FALSE(Evaluate("while (true) { tick(); } return \"x\";"));
    EXPECT_EQ(g_nTicks, 1);
    EXPECT_TRUE(Evaluate("return \"done\";"));
    EXPECT_EQ(Errors(), std::vector<std::string>{"Script aborted: it ran longer than 100 ms"});
}

TEST_F(ScriptEngineBounds, EmptyEndlessLoopIsAbortedToo)
{
    // No driven clock here: the loop never calls tick(), so real time has to pass the 20 ms. The
    // abort must also work in a loop that calls nothing.
    engine.SetTimeBudget(20);
    EXPECT_FALSE(Evaluate("while (true) {} return \"x\";"));
    EXPECT_EQ(Errors(), std::vector<std::string>{"Script aborted: it ran longer than 20 ms"});
}

TEST_F(ScriptEngineBounds, ScriptsGrowingPastTheMemoryCeilingAreAborted)
{
    EXPECT_EQ(engine.GetMemoryCeiling(), 256LL << 20);
    // This is 32 * 1048576 = 33554432 bytes, the number in the message below.
    engine.SetMemoryCeiling(32LL << 20);
    // Only the memory bound, however slowly a loaded machine runs these scripts.
    engine.SetTimeBudget(0);
    // Three ways to grow: a string that doubles, a single request for 100,000,000 ints (about 400
    // MB) that exceeds the ceiling at once, and blocks of about 4 MB that pass it together after
    // some eight rounds.
    const char* cases[] = {
        "string s = \"x\"; while (true) { s += s; } return s;",
        "array<int> a(100000000); return \"x\";",
        "array<array<int>> a; while (true) { a.insertLast(array<int>(1000000)); } return \"x\";",
    };
    for (const char* code : cases)
    {
        log.Clear();
        EXPECT_FALSE(Evaluate(code)) << code;
        const std::vector<std::string> errors = Errors();
        ASSERT_FALSE(errors.empty()) << code;
        // Other errors may be logged before this one, so only the last entry is compared.
        EXPECT_EQ(errors.back(), "Script aborted: it used more than 33554432 bytes of memory") << code;
    }
    // An abort leaves the engine usable: a script within the ceiling still runs to its end.
    EXPECT_TRUE(Evaluate("array<int> a(1000); return \"fine\";"));
}

TEST_F(ScriptEngineBounds, EndlessRecursionAndGlobalInitialisersAreBounded)
{
    EXPECT_EQ(engine.GetMaxCallDepth(), 1000);
    CTempFolder folder;
    const std::string deep = folder.MakeFile("deep.as", "int Deep(int n) { return Deep(n + 1) + 1; }\n");
    ASSERT_TRUE(engine.AddScriptFile(deep.c_str(), &log));
    ASSERT_TRUE(engine.Build(&log));
    EXPECT_FALSE(Evaluate("Deep(0); return \"x\";"));
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors().front().rfind("Exception: Stack overflow", 0), 0u) << Errors().front();

    // A global variable's initialiser runs within the same bounds when the module is built.
    log.Clear();
    const DarwinDrivenClockScope clock;
    // After this second Init(), tick() is registered anew, as in SetUp(), because global.as calls
    // it.
    ASSERT_TRUE(engine.Init(&log));
    ASSERT_GE(engine.GetScriptEngine()->RegisterGlobalFunction("void tick()", AngelScript::asFUNCTION(Tick),
                                                               AngelScript::asCALL_CDECL),
              0);
    // The initialiser of g calls Forever(), so the endless loop runs inside Build(), which then
    // has to fail.
    const std::string global =
        folder.MakeFile("global.as", "int Forever() { while (true) { tick(); } return 0; }\nint g = Forever();\n");
    ASSERT_TRUE(engine.AddScriptFile(global.c_str(), &log));
    EXPECT_FALSE(engine.Build(&log));
    const std::vector<std::string> errors = Errors();
    // Looked for anywhere in the list, since a failed build may log further errors.
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Script aborted: it ran longer than 2000 ms"), errors.end());
}

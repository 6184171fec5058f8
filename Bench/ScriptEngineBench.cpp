#include <benchmark/benchmark.h>

#include "Vantry/AngelScriptEngine/CASEngine.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"

#ifndef AS_USE_NAMESPACE
#define AS_USE_NAMESPACE
#endif
#include <angelscript.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Vantry::AngelScriptEngine::CASEngine;

// Ten lines of typical trigger code.
constexpr const char* kTenLines = "int total = 0;\n"
                                  "for (int i = 0; i < 8; ++i)\n"
                                  "    total += i * 3;\n"
                                  "string label = \"value \" + total;\n"
                                  "array<int> values = {1, 2, 3};\n"
                                  "values.insertLast(total);\n"
                                  "double mean = 0;\n"
                                  "for (uint i = 0; i < values.length(); ++i)\n"
                                  "    mean += values[i];\n"
                                  "mean /= values.length();\n";

// One engine made as every skin model makes one: all add-ons, the XML API, the global functions.
void BM_ScriptEngineInit(benchmark::State& state)
{
    Vantry::CoreUtilities::CMemMessageLog log;
    for (auto _ : state)
    {
        CASEngine engine(CASEngine::EProfile::kFull);
        benchmark::DoNotOptimize(engine.Init(&log));
    }
}
BENCHMARK(BM_ScriptEngineInit)->Unit(benchmark::kMillisecond);

// An engine whose module holds the snippet as the text "code" and compiled once as "compiled".
bool MakeExecEngine(CASEngine& engine, Vantry::CoreUtilities::CMemMessageLog& log)
{
    std::string literal;
    for (const char* p = kTenLines; *p != '\0'; ++p)
    {
        if (*p == '"')
            literal += "\\\"";
        else if (*p == '\n')
            literal += "\\n";
        else
            literal += *p;
    }
    const std::string module = "string code = \"" + literal + "\";\nbytecode@ compiled = compile(code);\n";
    return engine.Init(&log) && engine.AddScriptText("bench", module.c_str(), &log, 0) && engine.Build(&log);
}

// One script run calling "exec" with the text (compiled on every call) or with the compiled form.
void RunExec(benchmark::State& state, const char* call)
{
    CASEngine engine(CASEngine::EProfile::kFull);
    Vantry::CoreUtilities::CMemMessageLog log;
    std::unique_ptr<CASEngine::CASScript> script;
    if (MakeExecEngine(engine, log))
        script.reset(engine.CreateTypedScript(call, AngelScript::asTYPEID_BOOL, &log));
    if (script == nullptr)
    {
        state.SkipWithError("no engine");
        return;
    }
    for (auto _ : state)
    {
        bool ran = false;
        if (!script->Execute(&ran, AngelScript::asTYPEID_BOOL, nullptr) || !ran)
        {
            state.SkipWithError("the snippet did not run");
            return;
        }
    }
}

void BM_ScriptExecText(benchmark::State& state)
{
    RunExec(state, "return exec(code);");
}
BENCHMARK(BM_ScriptExecText)->Unit(benchmark::kMicrosecond);

void BM_ScriptExecCompiled(benchmark::State& state)
{
    RunExec(state, "return exec(compiled);");
}
BENCHMARK(BM_ScriptExecCompiled)->Unit(benchmark::kMicrosecond);

// A trigger run of the ten lines, and of the ten lines with a dictionary left to the collector,
// without and with the collector's steps that follow every run of a skin model's engine; the
// difference is the cost of the collection after one run.
void RunTrigger(benchmark::State& state, const char* extra, bool collects)
{
    CASEngine engine(CASEngine::EProfile::kSandboxed);
    engine.SetCollectsAfterRuns(collects);
    Vantry::CoreUtilities::CMemMessageLog log;
    std::unique_ptr<CASEngine::CASScript> script;
    if (engine.Init(&log))
        script.reset(engine.CreateScript((std::string(kTenLines) + extra).c_str(), &log, "trigger", 0));
    if (script == nullptr)
    {
        state.SkipWithError("no engine");
        return;
    }
    for (auto _ : state)
    {
        if (!script->Execute(nullptr))
        {
            state.SkipWithError("the trigger did not run");
            return;
        }
    }
    engine.CollectGarbage();
}

constexpr const char* kDictionary = "dictionary d;\nd.set(\"mean\", mean);\n";

void BM_ScriptTriggerRun(benchmark::State& state)
{
    RunTrigger(state, "", false);
}
BENCHMARK(BM_ScriptTriggerRun)->Unit(benchmark::kMicrosecond);

void BM_ScriptTriggerRunCollected(benchmark::State& state)
{
    RunTrigger(state, "", true);
}
BENCHMARK(BM_ScriptTriggerRunCollected)->Unit(benchmark::kMicrosecond);

void BM_ScriptTriggerRunWithDictionary(benchmark::State& state)
{
    RunTrigger(state, kDictionary, false);
}
BENCHMARK(BM_ScriptTriggerRunWithDictionary)->Unit(benchmark::kMicrosecond);

void BM_ScriptTriggerRunWithDictionaryCollected(benchmark::State& state)
{
    RunTrigger(state, kDictionary, true);
}
BENCHMARK(BM_ScriptTriggerRunWithDictionaryCollected)->Unit(benchmark::kMicrosecond);

// One step of the collector alone, timed after each trigger run of the ten lines with a
// dictionary.
void BM_ScriptGarbageStepAfterTrigger(benchmark::State& state)
{
    CASEngine engine(CASEngine::EProfile::kSandboxed);
    Vantry::CoreUtilities::CMemMessageLog log;
    std::unique_ptr<CASEngine::CASScript> script;
    if (engine.Init(&log))
        script.reset(engine.CreateScript((std::string(kTenLines) + kDictionary).c_str(), &log, "trigger", 0));
    if (script == nullptr)
    {
        state.SkipWithError("no engine");
        return;
    }
    for (auto _ : state)
    {
        script->Execute(nullptr);
        const auto start = std::chrono::steady_clock::now();
        engine.CollectGarbageStep();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    engine.CollectGarbage();
}
BENCHMARK(BM_ScriptGarbageStepAfterTrigger)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// A one-line script run on a heap holding a million free blocks (every other one of two million
// small allocations freed), as a skin can leave it: a run's memory bound must not walk the heap.
void BM_ScriptRunOnFragmentedHeap(benchmark::State& state)
{
    std::vector<std::unique_ptr<char[]>> blocks(2000000);
    for (auto& pBlock : blocks)
        pBlock.reset(new char[48]);
    for (std::size_t i = 0; i < blocks.size(); i += 2)
        blocks[i].reset();
    Vantry::CoreUtilities::CMemMessageLog log;
    CASEngine engine(CASEngine::EProfile::kSandboxed);
    engine.Init(&log);
    const std::unique_ptr<CASEngine::CASScript> script(engine.CreateScript("int x = 1;", &log, "bench", 1));
    for (auto _ : state)
        benchmark::DoNotOptimize(script->Execute(&log));
    benchmark::DoNotOptimize(blocks.data());
}
BENCHMARK(BM_ScriptRunOnFragmentedHeap)->Unit(benchmark::kMicrosecond);

} // namespace

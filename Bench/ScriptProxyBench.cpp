// A compiled script doing "p += 0.001" on a Param proxy, against a C++ loop doing the same
// reads and writes through the capture-object interfaces.

#include "Vantry/AngelScriptEngine/CASEngine.h"
#include "Vantry/AngelScriptEngine/ScriptCallingConvention.h"
#include "Vantry/AppEngineAngelScript/CASProxies.h"
#include "Vantry/AppEngineAngelScript/CASProxyScriptTypes.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"

#ifndef AS_USE_NAMESPACE
#define AS_USE_NAMESPACE
#endif
#include <angelscript.h>

#include <benchmark/benchmark.h>

#include <new>

namespace {

namespace AS = Vantry::AppEngineAngelScript;
using Vantry::DataModel::Objects::CCaptureParam;
using Vantry::DataModel::Objects::ICaptureParam;

// Has to equal the loop bound written out in both script texts, because the per-operation counters
// are computed from it.
constexpr int kProxyBenchOperations = 1000000;

// One pass adds 0.001 a million times and reaches about 1,000, far below the 1.0e9 set here, so
// the sum does not run into the upper limit.
void WideRange(CCaptureParam& param)
{
    param.GetDescription() = Vantry::DataModel::Objects::CParamInfo(0, "p", "", "", nullptr, 0.0, 1.0e9, 0.0);
}

// Argument: 1 for the generic calling convention; 2 for the same loop on a script double,
// without the proxy.
void BM_ScriptParamAddAssign(benchmark::State& state)
{
    // This switch is global to the process, so it is set before Init and the type registrations
    // below, and put back to false at the end for the benchmarks that follow.
    Vantry::AngelScriptEngine::ForceGenericCallingConvention(state.range(0) == 1);
    Vantry::CoreUtilities::CMemMessageLog log;
    Vantry::AngelScriptEngine::CASEngine engine(Vantry::AngelScriptEngine::CASEngine::EProfile::kSandboxed);
    engine.Init(&log);
    AngelScript::asIScriptEngine* pEngine = engine.GetScriptEngine();
    AS::RegisterObjectScriptType(pEngine, nullptr, "Vn");
    AS::RegisterConstParamScriptType(pEngine, nullptr, "Vn");
    AS::RegisterParamScriptType(pEngine, nullptr, "Vn");
    CCaptureParam param;
    WideRange(param);
    // The proxy is built by placement new inside a raw block that the tree has adopted. It is
    // therefore not deleted here; the tree is released at the end instead.
    auto* pTree = new AS::CASProxyTree(1);
    unsigned char* pBlock = new unsigned char[sizeof(AS::CASCaptureParamProxy)];
    pTree->AdoptBlock(pBlock);
    auto* pProxy = new (pBlock) AS::CASCaptureParamProxy(pTree, static_cast<ICaptureParam*>(&param));
    // The engine keeps the address it is given, so the proxy must outlive the compiled script. The
    // property also has to exist before Build, because the script text refers to p.
    pEngine->RegisterGlobalProperty("Vn::Param p", pProxy);
    // Arguments 0 and 1 compile the same text and differ only in the calling convention.
    engine.AddScriptText("bench",
                         state.range(0) == 2
                             ? "double x; void run() { for (int i = 0; i < 1000000; i++) x += 0.001; }"
                             : "void run() { for (int i = 0; i < 1000000; i++) p += 0.001; }",
                         &log, 0);
    if (!engine.Build(&log))
    {
        state.SkipWithError("the script does not build");
        return;
    }
    AngelScript::asIScriptFunction* pFunction = engine.GetModule()->GetFunctionByDecl("void run()");
    AngelScript::asIScriptContext* pContext = pEngine->CreateContext();
    for (auto _ : state)
    {
        // Starts each pass from zero, so the sums do not pile up from pass to pass.
        param.SetValue(0.0);
        // A context that has finished must be prepared again before it can execute once more.
        pContext->Prepare(pFunction);
        if (pContext->Execute() != AngelScript::asEXECUTION_FINISHED)
            state.SkipWithError("the script did not finish");
    }
    benchmark::DoNotOptimize(param.GetValue());
    // The rate is operations per second and kInvert turns it into seconds per operation. Ten
    // passes in 0.5 s are 20,000,000 operations a second, which inverts to 50 ns.
    state.counters["ns_per_op"] = benchmark::Counter(static_cast<double>(state.iterations()) * kProxyBenchOperations,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Released from user to used: the context first, then the engine that refers to the proxy,
    // then the tree that holds it.
    pContext->Release();
    engine.Reset();
    pTree->Release();
    Vantry::AngelScriptEngine::ForceGenericCallingConvention(false);
}
BENCHMARK(BM_ScriptParamAddAssign)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_NativeParamAddAssign(benchmark::State& state)
{
    CCaptureParam param;
    WideRange(param);
    ICaptureParam* pWrite = &param;
    const Vantry::DataModel::Objects::IConstCaptureParam* pRead = pWrite;
    // Hides where the pointers lead from the optimiser, so the loop keeps calling through the
    // interfaces as the script's proxy does.
    benchmark::DoNotOptimize(pWrite);
    benchmark::DoNotOptimize(pRead);
    for (auto _ : state)
    {
        param.SetValue(0.0);
        for (int i = 0; i < kProxyBenchOperations; i++)
            pWrite->SetValue(pRead->GetValue() + 0.001);
    }
    benchmark::DoNotOptimize(param.GetValue());
    state.counters["ns_per_op"] = benchmark::Counter(static_cast<double>(state.iterations()) * kProxyBenchOperations,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NativeParamAddAssign)->Unit(benchmark::kMillisecond);

} // namespace

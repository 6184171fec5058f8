#include "Tests/Support/AllocationCounter.h"

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/Formula/TParametrizedFunctionFormulaBuilder.h"
#include "Vantry/AppEngine/TParametrizedCaptureObject.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/Core/INotify.h"
#include "Vantry/Core/TIArgReturnCommand.h"
#include "Vantry/Math/TLUTFunction.h"
#include "Vantry/System/IThreadInvoker.h"
#include "Vantry/System/ITimerProvider.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace Vantry;

namespace {

// Timers that never tick.
class CIdleTimers : public System::ITimerProvider
{
public:
    void AddTimer(int, Core::ICommand*) override {}
    void RemoveTimer(Core::ICommand* pCommand, bool destroy) override
    {
        if (destroy)
            delete pCommand;
    }
};

// The calling thread is the model's thread.
class CSameThreadInvoker : public System::IThreadInvoker
{
public:
    bool Invoke(Core::ICommand* pCommand, bool owned) override { return Run(pCommand, owned); }
    bool InvokeAsync(Core::ICommand* pCommand, bool owned) override { return Run(pCommand, owned); }
    bool IsInvokerThread() const override { return true; }

private:
    static bool Run(Core::ICommand* pCommand, bool owned)
    {
        pCommand->Execute();
        if (owned)
            delete pCommand;
        return true;
    }
};

// Counts the errors and drops every message.
class CErrorCount : public Core::IMessageLog
{
public:
    void Log(int type, const char*, unsigned) override { m_nErrors += type == kError ? 1 : 0; }
    void Clear() override { m_nErrors = 0; }
    void RemoveType(int) override {}
    int GetCount() const override { return m_nErrors; }
    int GetCountOfType(int type) const override { return type == kError ? m_nErrors : 0; }

private:
    int m_nErrors = 0;
};

// An element handler that accepts everything and does nothing.
class CIgnoreElement : public AppEngine::CSkinParser::IStartCommand
{
public:
    bool Execute(const Containers::IConstNamedAttributes&) override { return true; }
};

constexpr const char* kElementNames[] = {"MODEL", "REQUIRED_OBJECTS", "PARAM", "FORMULA_PARAM", "CURVE",
                                         "FORMULA_CURVE", "STRING", "CURVE_VALUE_PARAM"};

// A model of 5,000 elements in groups of five: a param, a formula param over two params, a
// curve, a formula curve over a curve and the formula param, and a value param of the curve.
// Without formulas, the formula elements are plain params and curves.
std::string WriteModel(bool formulas)
{
    std::string text = "<MODEL><REQUIRED_OBJECTS object_ids=\"f*;g*;v*\"/>";
    constexpr int kGroups = 1000;
    for (int i = 0; i < kGroups; ++i)
    {
        const std::string n = std::to_string(i);
        const std::string next = std::to_string((i + 1) % kGroups);
        text += "<PARAM id=\"p" + n + "\" min=\"0\" max=\"10\" default=\"1\" name=\"Param " + n + "\"/>";
        if (formulas)
            text += "<FORMULA_PARAM id=\"f" + n + "\" formula=\"p" + n + " * 2 + p" + next + "\" max=\"30\"/>";
        else
            text += "<PARAM id=\"f" + n + "\" max=\"30\"/>";
        text += "<CURVE id=\"c" + n + "\" x_max=\"1\" y_max=\"1\"/>";
        if (formulas)
            text += "<FORMULA_CURVE id=\"g" + n + "\" formula=\"c" + n + "(x) * f" + n + "\"/>";
        else
            text += "<CURVE id=\"g" + n + "\"/>";
        text += "<CURVE_VALUE_PARAM id=\"v" + n + "\" curve_id=\"c" + n + "\" x_param_id=\"p" + n + "\"/>";
    }
    text += "</MODEL>";
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / (formulas ? "ModelElementsBench.xml" : "ModelElementsBenchPlain.xml");
    std::ofstream(path) << text;
    return path.string();
}

// Range 0: the parser alone, with handlers that do nothing; 1: the pre-parse and the build
// of the model; 2: the same without formulas (the formula compiler's share). Only the parse
// and the build are timed: the parser, the model and the factory are made and destroyed with
// the timer paused.
void BM_ParseAndBuildModel(benchmark::State& state)
{
    static const std::string paths[] = {WriteModel(true), WriteModel(false)};
    const std::string& path = paths[state.range(0) == 2 ? 1 : 0];
    CIdleTimers timers;
    CSameThreadInvoker invoker;
    const bool build = state.range(0) != 0;
    long allocations = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto pLog = std::make_unique<CErrorCount>();
        auto pParser = std::make_unique<AppEngine::CSkinParser>(pLog.get());
        auto pModel = std::make_unique<AppEngine::CSkinModel>(&timers, &invoker, nullptr, pLog.get());
        std::unique_ptr<AppEngine::CSkinModelFactory> pFactory;
        if (build)
            pFactory = std::make_unique<AppEngine::CSkinModelFactory>(pLog.get(), pParser.get(), pModel.get(), nullptr);
        else
        {
            pParser->SetRootElementName("MODEL");
            for (const char* pName : kElementNames)
                pParser->SetElementStartHandler(pName, new CIgnoreElement());
        }
        state.ResumeTiming();
        TestSupport::g_bCounting = true;
        const long before = TestSupport::g_nAllocations.load();
        const bool result = build ? pFactory->ParseModel(path.c_str(), true) : pParser->ParseFile(path.c_str());
        allocations += TestSupport::g_nAllocations.load() - before;
        TestSupport::g_bCounting = false;
        state.PauseTiming();
        if (!result || pLog->GetCount() != 0)
            state.SkipWithError("the model did not load");
        pModel->Clear();
        pFactory.reset();
        pModel.reset();
        pParser.reset();
        pLog.reset();
        state.ResumeTiming();
    }
    state.counters["elements_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 5000, benchmark::Counter::kIsRate);
    state.counters["allocations_per_element"] =
        static_cast<double>(allocations) /
        (static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations())) * 5000);
}
BENCHMARK(BM_ParseAndBuildModel)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A curve of 4,096 points whose changes are announced without a copy of its own, so that
// what a change costs is the formula's share alone.
class CAnnouncedCurve : public DataModel::Objects::CCaptureCurve
{
public:
    explicit CAnnouncedCurve(const Math::IFunction& function) : CCaptureCurve(&function, false) {}
    void Announce() { dynamic_cast<Core::INotify&>(GetValueChangedEvent()).Notify(); }
};

// One change of a 4,096-point curve bound to a formula curve that uses it twice, as a curve
// changing at 50 Hz pushes it: the time and the allocations of one change (one clone: the
// function object and its table).
void BM_PushFourThousandPointCurve(benchmark::State& state)
{
    Math::CDoubleLinearLUTFunction table;
    table.GetTable().SetCount(4096);
    table.GetTable().SetRange(0.0, 1.0);
    for (int k = 0; k < 4096; ++k)
        table.GetTable().SetAt(k, k / 4096.0);
    CAnnouncedCurve source(table);
    AppEngine::CParametrizedCaptureCurve formula(CreateParametrizedFunctionFromFormula("c(x) * 2 + c(x / 2)", "x"));
    formula.ConnectFunctionParameter("c", source);
    TestSupport::g_bCounting = true;
    const long before = TestSupport::g_nAllocations.load();
    for (auto _ : state)
    {
        source.Announce();
        benchmark::DoNotOptimize(formula.GetValue().GetValue(0.5));
    }
    const long allocations = TestSupport::g_nAllocations.load() - before;
    TestSupport::g_bCounting = false;
    state.counters["allocations_per_change"] =
        static_cast<double>(allocations) /
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    formula.Disconnect();
}
BENCHMARK(BM_PushFourThousandPointCurve);

} // namespace

/*
 * Times the parts of saving and restoring a plug-in instance's state. Each benchmark picks a
 * filter by its argument, builds a connected CInstance around it before the timed loop, and labels
 * its result with the same argument. The load benchmarks take the text that Save produced once and
 * read it back into the same instance over and over. The two XML benchmarks leave the instance out
 * of the loop, so their times can be subtracted from the others to see what the plug-in's own work
 * costs.
 */
#include <benchmark/benchmark.h>

#include "PluginsFilters/CMorlinMulti.h"
#include "Tests/Support/TestPluginFilter.h"

#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/CAudioPluginInternals.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/Math/TLUTFunction.h"
#include "Vantry/Serialization/CXmlDataObject.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// Saving and loading one instance's state document: Serialize and print, parse and the
// checked ReadState, parse and the tolerant read of the undo path, beside printing and
// parsing the same text alone. For the analyser and for a filter of 500 params with four
// 4,096-point curves.

namespace {

using namespace Vantry::Audio::Plugin;
using Vantry::Serialization::CXmlDataObject;
using CParams = Vantry::CoreUtilities::TDynamicCollection<Vantry::DataModel::Objects::CCaptureParam,
    Vantry::DataModel::TICaptureObject<double, Vantry::DataModel::Objects::IConstParamInfo>, IPluginParams,
    Vantry::Core::TNCDynamicVector<Vantry::DataModel::Objects::CCaptureParam>>;

void UseBenchHome()
{
    // A static initialiser, so this runs once per process. The last argument 0 of setenv keeps a
    // VANTRY_HOME that is already set, and the call still returns 0 then.
    static const bool s_Set = []
    {
        const std::string home = (std::filesystem::temp_directory_path() / "vantry-bench-state").string();
        std::filesystem::create_directories(home);
        return setenv("VANTRY_HOME", home.c_str(), 0) == 0;
    }();
    (void)s_Set;
}

// One connected instance whose params and curves are away from their defaults.
class CInstance
{
public:
    explicit CInstance(Vantry::Audio::DSP::IFilter* pFilter) : m_Settings(nullptr)
    {
        // Comes before the internals are built, so that they already see the bench home.
        UseBenchHome();
        CAudioPluginSetup setup;
        setup.dsp = pFilter;
        m_pInternals = std::make_unique<CAudioPluginInternalsBase>(setup, "AU", m_Settings);
        m_Inputs.GetVector().SetSize(m_pInternals->GetInputParamInfos().GetCount(), true);
        for (int i = 0; i < m_Inputs.GetCount(); ++i)
        {
            auto& param = m_Inputs.GetVector()[i];
            // The description has to be copied before the value is set, because the range below is
            // read from it.
            param.GetDescription().CopyFrom(m_pInternals->GetInputParamInfos().GetAt(i));
            const auto& info = param.GetInfo();
            // A third of the way up the range: a param from -60 to 0 is set to -40.
            param.SetValue(info.GetMin() + (info.GetMax() - info.GetMin()) / 3.0);
        }
        m_Outputs.GetVector().SetSize(m_pInternals->GetOutputParamInfos().GetCount(), true);
        // The internals get pointers to both collections, so these are sized and filled first and
        // must stay alive until Disconnect.
        m_pInternals->Connect(&m_Inputs, &m_Outputs, nullptr, nullptr);
        // Does nothing for a filter without input curves.
        for (int c = 0; c < m_pInternals->GetInputCurves().GetCount(); ++c)
        {
            Vantry::Math::CDoubleLinearLUTFunction curve;
            curve.GetTable().SetCount(4096);
            curve.GetTable().SetRange(0.0, 1.0);
            // The index c shifts the sine by c radians, so that no two curves hold the same
            // points.
            for (int k = 0; k < 4096; ++k)
                curve.GetTable().SetAt(k, std::sin(0.001 * k + c));
            m_pInternals->GetInputCurves().GetFactory(c).SetValue(curve);
        }
    }
    // Needed here because m_Outputs and m_Inputs are declared after m_pInternals and so are
    // destroyed before it; the internals must have let go of them by then.
    ~CInstance() { m_pInternals->Disconnect(); }

    CAudioPluginInternalsBase& Internals() { return *m_pInternals; }

    std::string Save()
    {
        CXmlDataObject document("Preset");
        m_pInternals->WriteState(document);
        char* pText = nullptr;
        document.SaveToString(pText);
        // SaveToString allocates the text and leaves it to the caller; this frees it once the
        // returned string has been made.
        const std::unique_ptr<char[]> text(pText);
        return text.get();
    }

private:
    // Declared before the internals that are built with it, so it outlives them.
    TAudioPluginConfig<CAudioPluginDllFilePaths> m_Settings;
    std::unique_ptr<CAudioPluginInternalsBase> m_pInternals;
    CParams m_Inputs;
    CParams m_Outputs;
};

Vantry::Audio::DSP::IFilter* MakeFilter(int kind)
{
    // 0 selects the analyser and any other kind the test filter; KindName has to make the same
    // choice, or results get the wrong label.
    if (kind == 0)
        return new PluginsFilters::CMorlinMulti();
    return new TestSupport::CTestPluginFilter({.params = 500, .curves = 4});
}

const char* KindName(int kind)
{
    return kind == 0 ? "analyser" : "500 params, 4 curves";
}

void BM_StateSave(benchmark::State& state)
{
    CInstance instance(MakeFilter(static_cast<int>(state.range(0))));
    // Includes building the document, printing it, and copying the text into a string.
    for (auto _ : state)
        benchmark::DoNotOptimize(instance.Save());
    state.SetLabel(KindName(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_StateSave)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The checked read of a host state or a preset file.
void BM_StateLoad(benchmark::State& state)
{
    CInstance instance(MakeFilter(static_cast<int>(state.range(0))));
    // Saved once outside the loop, so only parsing and reading are timed.
    const std::string text = instance.Save();
    for (auto _ : state)
    {
        CXmlDataObject document;
        document.LoadFromString(text.c_str());
        // A failed read marks the benchmark as failed, so that no time is reported for a load that
        // was rejected.
        if (!instance.Internals().ReadState(document))
            state.SkipWithError("the state did not read");
    }
    state.SetLabel(KindName(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_StateLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The tolerant read that the undo history makes, for the cost of the checking.
void BM_StateLoadUnchecked(benchmark::State& state)
{
    CInstance instance(MakeFilter(static_cast<int>(state.range(0))));
    const std::string text = instance.Save();
    for (auto _ : state)
    {
        CXmlDataObject document;
        document.LoadFromString(text.c_str());
        // No result is checked here. Apart from that the loop matches BM_StateLoad, so the
        // difference between the two is the price of ReadState over DeSerialize.
        instance.Internals().DeSerialize(document);
    }
    state.SetLabel(KindName(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_StateLoadUnchecked)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Prints a document that was parsed once before the loop. BM_StateSave does the same printing
// after WriteState, so the gap between them is mainly WriteState.
void BM_XmlPrintAlone(benchmark::State& state)
{
    CInstance instance(MakeFilter(static_cast<int>(state.range(0))));
    CXmlDataObject document;
    document.LoadFromString(instance.Save().c_str());
    for (auto _ : state)
    {
        char* pText = nullptr;
        document.SaveToString(pText);
        // Each print allocates a new array, so its release belongs to the timed work.
        delete[] pText;
    }
    state.SetLabel(KindName(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_XmlPrintAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_XmlParseAlone(benchmark::State& state)
{
    CInstance instance(MakeFilter(static_cast<int>(state.range(0))));
    const std::string text = instance.Save();
    for (auto _ : state)
    {
        // A new document for each pass, as in the load benchmarks, so that its construction and
        // destruction count in all three alike.
        CXmlDataObject document;
        benchmark::DoNotOptimize(document.LoadFromString(text.c_str()));
    }
    state.SetLabel(KindName(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_XmlParseAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

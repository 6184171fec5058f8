/*
 * Measures how long 2,000 parameter values take to pass through the registry-driven object streams
 * into and out of an XML data object. Each stream benchmark is paired with a baseline that calls
 * the data object directly for the same names, so the gap between the two approximates the cost of
 * the registry, its serializers and the policy. Every benchmark builds its own model before the
 * timed loop, and the reading ones also write their document there.
 */
#include "Vantry/DataModel/CDataModelPersistencyPolicy.h"
#include "Vantry/DataModel/ModelObjectStreams.h"
#include "Vantry/DataModel/ModelValueSerializerFactory.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/Runtime/CDynamicObjectsDictionary.h"
#include "Vantry/Serialization/CXmlDataObject.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace Vantry;

namespace {

constexpr int kParamCount = 2000;

// A registry of 2,000 params without metadata, as a skin model keeps them.
struct SParamModel
{
    SParamModel() : params(new DataModel::Objects::CCaptureParam[kParamCount])
    {
        const DataModel::ModelValueSerializerFactory factory(&DataModel::CDataModelPersistencyPolicy::GetInstance());
        for (int i = 0; i < kParamCount; ++i)
        {
            params[i].GetDescription().SetMax(10.0);
            // Values run from 1/3 to 1.999 + 1/3, about 2.33, well under the maximum of 10; the
            // third has no finite decimal form.
            params[i].SetValue(0.001 * i + 1.0 / 3.0);
            names.push_back("param_" + std::to_string(i));
            registry.Add(names.back().c_str(), factory.CreateParamDeSerializer(&params[i], false), true);
        }
    }
    // The registered serializers were created on pointers into params, so they are cleared while
    // that array still exists.
    ~SParamModel() { registry.Clear(); }

    std::unique_ptr<DataModel::Objects::CCaptureParam[]> params;
    std::vector<std::string> names;
    Runtime::CDynamicObjectsDictionary registry;
};

const DataModel::IDataModelPersistencyPolicy* Policy()
{
    return &DataModel::CDataModelPersistencyPolicy::GetInstance();
}

void BM_SerializeModelObjects(benchmark::State& state)
{
    SParamModel model;
    for (auto _ : state)
    {
        // A new document per pass keeps entries from piling up; its construction and destruction
        // are timed here and in the write baseline alike.
        Serialization::CXmlDataObject data;
        benchmark::DoNotOptimize(DataModel::SerializeModelObjects(data, model.registry, Policy()));
    }
    state.SetItemsProcessed(state.iterations() * kParamCount);
}
BENCHMARK(BM_SerializeModelObjects)->Unit(benchmark::kMicrosecond);

// Baseline: the same names and numbers written directly.
void BM_WriteFloat64Baseline(benchmark::State& state)
{
    SParamModel model;
    for (auto _ : state)
    {
        Serialization::CXmlDataObject data;
        for (int i = 0; i < kParamCount; ++i)
            benchmark::DoNotOptimize(data.WriteFloat64(model.names[i].c_str(), model.params[i].GetValue()));
    }
    state.SetItemsProcessed(state.iterations() * kParamCount);
}
BENCHMARK(BM_WriteFloat64Baseline)->Unit(benchmark::kMicrosecond);

void BM_DeSerializeModelObjects(benchmark::State& state)
{
    SParamModel model;
    Serialization::CXmlDataObject data;
    DataModel::SerializeModelObjects(data, model.registry, Policy());
    for (auto _ : state)
        benchmark::DoNotOptimize(DataModel::DeSerializeModelObjects(data, model.registry, Policy()));
    state.SetItemsProcessed(state.iterations() * kParamCount);
}
BENCHMARK(BM_DeSerializeModelObjects)->Unit(benchmark::kMicrosecond);

// Baseline: the same numbers read directly by name.
void BM_ReadFloat64Baseline(benchmark::State& state)
{
    SParamModel model;
    Serialization::CXmlDataObject data;
    // The object streams write the document, so the direct reads rely on each value being readable
    // as a number under its registry name.
    DataModel::SerializeModelObjects(data, model.registry, Policy());
    for (auto _ : state)
    {
        for (int i = 0; i < kParamCount; ++i)
        {
            double value = 0.0;
            benchmark::DoNotOptimize(data.ReadFloat64(model.names[i].c_str(), value));
            // Storing the value keeps the baseline comparable, since deserializing also has to
            // update the params.
            model.params[i].SetValue(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * kParamCount);
}
BENCHMARK(BM_ReadFloat64Baseline)->Unit(benchmark::kMicrosecond);

} // namespace

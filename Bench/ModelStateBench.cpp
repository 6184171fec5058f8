/*
 * Compares two ways of taking and applying undo snapshots of a 2,000-parameter model: through a
 * captured model state, and through the object streams straight from the registry. Push and Step
 * hold the shared measuring loops and receive the way to test as function pointers, so both ways
 * run under the same conditions. Push times writing a snapshot on top of a base and reports the
 * memory it keeps, while Step times reading one back into the model. The model's context must
 * outlive the data objects that are given its address.
 */
#include "Vantry/AppEngine/CModelState.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/DataModel/CDataModelPersistencyPolicy.h"
#include "Vantry/DataModel/CMTSharedMetadata.h"
#include "Vantry/DataModel/ModelObjectStreams.h"
#include "Vantry/DataModel/ModelValueSerializerFactory.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/Runtime/CDynamicObjectsDictionary.h"
#include "Vantry/Serialization/CIncrementalMemDataObject.h"

#include "LiveHeapBytes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace Vantry;
using Serialization::CIncrementalMemDataObject;

namespace {

constexpr int kParamCount = 2000;

const DataModel::IDataModelPersistencyPolicy* Policy()
{
    return &DataModel::CDataModelPersistencyPolicy::GetInstance();
}

// 2,000 params of a skin model; every metadataEvery-th (none for 0) carries a writable
// "locked" item and a "lock_context" item in its metadata. Snapshots are taken in the
// "Undo" context.
struct SModel
{
    explicit SModel(int metadataEvery) : params(new DataModel::Objects::CCaptureParam[kParamCount])
    {
        context.SetValue("ApplicativeContext", "Undo");
        DataModel::CMTSharedMetadata metadata;
        metadata.SetLockedItem(false);
        metadata.AddLockContextItem("Preset");
        const DataModel::ModelValueSerializerFactory factory(Policy());
        for (int i = 0; i < kParamCount; ++i)
        {
            params[i].GetDescription().SetMax(10.0);
            // With 10, indices 0, 10, ... 1990 get metadata, 200 params in all; the test for 0
            // comes first because the modulo would otherwise divide by zero.
            if (metadataEvery > 0 && i % metadataEvery == 0)
                params[i].GetDescription().SetMetadata(&metadata);
            params[i].SetValue(0.001 * i + 1.0 / 3.0);
            const std::string name = "dsp.param_" + std::to_string(i);
            registry.Add(name.c_str(), factory.CreateParamDeSerializer(&params[i], false), true);
        }
    }
    // Clears the serializers before the params they were created on are destroyed.
    ~SModel() { registry.Clear(); }

    std::unique_ptr<DataModel::Objects::CCaptureParam[]> params;
    Runtime::CDynamicObjectsDictionary registry;
    Containers::CNamedAttributes context;
};

// Goes through a temporary state: the registry is captured first, then the state is written as one
// object, so both steps count towards a push.
bool WriteState(const SModel& model, Serialization::IWriteDataStream& data)
{
    AppEngine::CModelState state;
    state.Capture(model.registry, &model.context, false);
    return data.WriteObject("state", state);
}

// The reverse path fills a temporary state from the stream and then applies it to the registry;
// the result reports the read alone.
bool ReadState(SModel& model, Serialization::IReadDataStream& data)
{
    AppEngine::CModelState state;
    const bool read = data.ReadObject("state", state);
    state.Restore(model.registry);
    return read;
}

bool WriteObjects(const SModel& model, Serialization::IWriteDataStream& data)
{
    return DataModel::SerializeModelObjects(data, model.registry, Policy());
}

bool ReadObjects(SModel& model, Serialization::IReadDataStream& data)
{
    return DataModel::DeSerializeModelObjects(data, model.registry, Policy());
}

using Writer = bool (*)(const SModel&, Serialization::IWriteDataStream&);
using Reader = bool (*)(SModel&, Serialization::IReadDataStream&);

// The argument of every benchmark: 10 for metadata on every tenth param, 0 for none.

// One undo push: the state written into a snapshot over the previous one (one value changed).
void Push(benchmark::State& state, Writer write)
{
    SModel model(static_cast<int>(state.range(0)));
    CIncrementalMemDataObject base(nullptr, false, &model.context);
    write(model, base);
    // Param 5 goes from about 0.338 to 7.0 after the base is written, so it is the one value that
    // differs. As 5 is no multiple of 10, it carries no metadata in either run.
    model.params[5].SetValue(7.0);
    for (auto _ : state)
    {
        // Every pass builds on the same base instead of the previous snapshot, so the chain never
        // grows and each pass does equal work.
        CIncrementalMemDataObject snapshot(&base, false, &model.context);
        benchmark::DoNotOptimize(write(model, snapshot));
    }
    // The memory one push keeps: the snapshot over its predecessor.
    const long long before = BenchSupport::g_liveBytes.load();
    // Allocated on the heap so that the object itself counts in the byte difference; it has to
    // stay alive until the counter is read.
    auto pSnapshot = std::make_unique<CIncrementalMemDataObject>(&base, false, &model.context);
    write(model, *pSnapshot);
    state.counters["bytes_per_push"] = static_cast<double>(BenchSupport::g_liveBytes.load() - before);
    state.SetItemsProcessed(state.iterations() * kParamCount);
}

// One undo step back: the snapshot read and applied.
void Step(benchmark::State& state, Writer write, Reader read)
{
    SModel model(static_cast<int>(state.range(0)));
    CIncrementalMemDataObject snapshot(nullptr, false, &model.context);
    // Written while param 5 still holds its initial value of about 0.338, which is what each step
    // back restores.
    write(model, snapshot);
    for (auto _ : state)
    {
        // Changes the param again before each read; without this, passes after the first would
        // find the model already equal to the snapshot. The assignment is part of the timed work.
        model.params[5].SetValue(7.0);
        benchmark::DoNotOptimize(read(model, snapshot));
    }
    state.SetItemsProcessed(state.iterations() * kParamCount);
}

void BM_ModelStateCaptureSerialize(benchmark::State& state)
{
    Push(state, &WriteState);
}
BENCHMARK(BM_ModelStateCaptureSerialize)->Arg(10)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_SerializeModelObjectsBaseline(benchmark::State& state)
{
    Push(state, &WriteObjects);
}
BENCHMARK(BM_SerializeModelObjectsBaseline)->Arg(10)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_ModelStateDeSerializeRestore(benchmark::State& state)
{
    Step(state, &WriteState, &ReadState);
}
BENCHMARK(BM_ModelStateDeSerializeRestore)->Arg(10)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_DeSerializeModelObjectsBaseline(benchmark::State& state)
{
    Step(state, &WriteObjects, &ReadObjects);
}
BENCHMARK(BM_DeSerializeModelObjectsBaseline)->Arg(10)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace

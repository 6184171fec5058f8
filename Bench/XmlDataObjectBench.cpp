/*
 * Times the saving and loading of 2,000 doubles through an XML document, once as a list of named
 * pairs and once as single named values. Each layout is a state type that fills itself with fixed
 * data when constructed, and two benchmark templates run either type through the same steps.
 * Saving goes from state to document to text, loading from text to document to state, with a new
 * document in each iteration.
 */
#include "Vantry/Serialization/CXmlDataObject.h"
#include "Vantry/Serialization/ISerializable.h"
#include "Vantry/Serialization/TSerializableNamedValue.h"
#include "Vantry/Serialization/TStdContainerDeSerializer.h"
#include "Vantry/Serialization/TStdContainerSerializer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <list>
#include <string>
#include <vector>

using namespace Vantry::Serialization;

namespace {

// Sizes both states and the item counts; the 2000 in the registered names below is plain text and
// has to be changed with it.
constexpr int kValueCount = 2000;

using Param = TSerializableNamedValue<double>;
using ParamList = std::list<Param>;

// A plug-in state of 2,000 parameter values stored as the model state stores them: the
// list "params" of named pairs ("name", "value") under the prefix "p".
struct ListState : ISerializable
{
    ParamList params;

    ListState()
    {
        // Adding a third gives fractions with no short decimal form: value 0 is 0.333... and value
        // 3 is 0.336333...
        for (int i = 0; i < kValueCount; ++i)
            params.emplace_back(("dsp.param_" + std::to_string(i)).c_str(), 0.001 * i + 1.0 / 3.0);
    }

    bool Serialize(IWriteDataStream& stream) const override
    {
        // The list is written only if the version was.
        return stream.WriteInt32("version", 5) && stream.WriteObject("params", TStdContainerSerializer<ParamList>(&params, "p"));
    }

    bool DeSerialize(IReadDataStream& stream) override
    {
        int32_t version = 0;
        stream.ReadInt32("version", version);
        TStdContainerDeSerializer<Param> reader(&params, "p");
        return stream.ReadObject("params", reader);
    }
};

// The same 2,000 values as attributes of one element.
struct FlatState : ISerializable
{
    // Parallel to values: names[i] belongs to values[i].
    std::vector<std::string> names;
    std::vector<double> values;

    FlatState()
    {
        for (int i = 0; i < kValueCount; ++i)
        {
            names.push_back("param_" + std::to_string(i));
            values.push_back(0.001 * i + 1.0 / 3.0);
        }
    }

    bool Serialize(IWriteDataStream& stream) const override
    {
        bool result = true;
        // The call stands before && result, so one failure does not stop the remaining writes; the
        // other order would skip them.
        for (int i = 0; i < kValueCount; ++i)
            result = stream.WriteFloat64(names[i].c_str(), values[i]) && result;
        return result;
    }

    bool DeSerialize(IReadDataStream& stream) override
    {
        bool result = true;
        // Reads over the entries the constructor made, so both vectors already have their full
        // length.
        for (int i = 0; i < kValueCount; ++i)
            result = stream.ReadFloat64(names[i].c_str(), values[i]) && result;
        return result;
    }
};

// Host save: serialise into a new "Preset" document and print it to text.
template <class TState>
void BM_SaveState(benchmark::State& state)
{
    const TState source;
    size_t bytes = 0;
    for (auto _ : state)
    {
        CXmlDataObject document("Preset");
        if (!source.Serialize(document))
            state.SkipWithError("write failed");
        char* text = nullptr;
        // The text comes back as an array that the caller has to delete[]; measuring and freeing
        // it count towards the time.
        document.SaveToString(text);
        bytes = std::strlen(text);
        benchmark::DoNotOptimize(text);
        delete[] text;
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * kValueCount);
}

// Host restore: parse the text and read the state back in place.
template <class TState>
void BM_LoadState(benchmark::State& state)
{
    CXmlDataObject source("Preset");
    TState target;
    // The state that wrote the text also receives it, so every load stores under the same names.
    target.Serialize(source);
    char* text = nullptr;
    source.SaveToString(text);
    for (auto _ : state)
    {
        CXmlDataObject document("Preset");
        if (!document.LoadFromString(text) || !target.DeSerialize(document))
            state.SkipWithError("read failed");
        // Makes the compiler treat memory as read here, so that it keeps the stores into target.
        benchmark::ClobberMemory();
    }
    delete[] text;
    state.SetItemsProcessed(state.iterations() * kValueCount);
}

BENCHMARK(BM_SaveState<ListState>)->Name("SaveState/NamedPairList2000")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadState<ListState>)->Name("LoadState/NamedPairList2000")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveState<FlatState>)->Name("SaveState/Attributes2000")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadState<FlatState>)->Name("LoadState/Attributes2000")->Unit(benchmark::kMillisecond);

} // namespace

/*
 * Measures what an incremental undo history costs in time and heap when 2,000 doubles are recorded
 * in three shapes: a serialized list, a flat run of values and nested groups. Each shape is a
 * serializable state with the same Change(index, value), so one set of benchmark templates drives
 * them all. The push case changes one value and records the state on each iteration, reading the
 * live byte counter around the pushes. The undo case swings between two recorded states, with
 * incremental restore on or off. A walk into a stream that discards everything gives the
 * serialization cost on its own.
 */
#include "Vantry/Serialization/CIncrementalHistoryManager.h"
#include "Vantry/Serialization/ISerializable.h"
#include "Vantry/Serialization/TSerializableNamedValue.h"
#include "Vantry/Serialization/TStdContainerDeSerializer.h"
#include "Vantry/Serialization/TStdContainerSerializer.h"

#include "LiveHeapBytes.h"

#include <benchmark/benchmark.h>

#include <list>
#include <string>
#include <vector>

using namespace Vantry::Serialization;

namespace {

constexpr int kValueCount = 2000;

// 2,000 parameter values stored as the model state stores them: the list "params" of
// named pairs ("name", "value") under the prefix "p".
struct ListState : ISerializable
{
    using Param = TSerializableNamedValue<double>;
    std::list<Param> params;

    ListState()
    {
        for (int i = 0; i < kValueCount; ++i)
            params.emplace_back(("dsp.param_" + std::to_string(i)).c_str(), 0.001 * i);
    }

    // Reaches the element by stepping through the list, so the cost grows with the index, up to
    // 1,999 steps. The push benchmark calls this inside its timed loop.
    void Change(int index, double value) { std::next(params.begin(), index % kValueCount)->SetValue(value); }

    bool Serialize(IWriteDataStream& stream) const override
    {
        return stream.WriteInt32("version", 5) &&
               stream.WriteObject("params", TStdContainerSerializer<std::list<Param>>(&params, "p"));
    }

    bool DeSerialize(IReadDataStream& stream) override
    {
        TStdContainerDeSerializer<Param> reader(&params, "p");
        return stream.ReadObject("params", reader);
    }
};

// 2,000 values, all at the top of the state.
struct FlatState : ISerializable
{
    // Built once and parallel to values: names[i] belongs to values[i]. A walk of this state
    // therefore formats no strings.
    std::vector<std::string> names;
    std::vector<double> values;

    FlatState()
    {
        for (int i = 0; i < kValueCount; ++i)
        {
            names.push_back("param_" + std::to_string(i));
            values.push_back(0.001 * i);
        }
    }

    void Change(int index, double value) { values[index % kValueCount] = value; }

    bool Serialize(IWriteDataStream& stream) const override
    {
        bool result = true;
        // The write stands left of &&, so the remaining values are still written after one fails,
        // while a single failure keeps the result false.
        for (int i = 0; i < kValueCount; ++i)
            result = stream.WriteFloat64(names[i].c_str(), values[i]) && result;
        return result;
    }

    bool DeSerialize(IReadDataStream& stream) override
    {
        for (int i = 0; i < kValueCount; ++i)
            stream.ReadFloat64(names[i].c_str(), values[i]);
        return true;
    }
};

// The 2,000 values in 40 nested objects of 50.
struct GroupedState : ISerializable
{
    static constexpr int kGroups = 40;
    // The division must leave no remainder. With 2,000 and 40 it gives 50; 30 groups would give
    // 66, and Change(1999) would then pick group 30, past the end.
    static constexpr int kPerGroup = kValueCount / kGroups;

    struct Group : ISerializable
    {
        // Not owned: points at valueNames of the enclosing state, which must outlive the group. It
        // has to be set before either method below runs. All groups share the same 50 names, which
        // are unique only within one nested object.
        const std::vector<std::string>* pNames = nullptr;
        std::vector<double> values = std::vector<double>(kPerGroup);

        bool Serialize(IWriteDataStream& stream) const override
        {
            for (int i = 0; i < kPerGroup; ++i)
                stream.WriteFloat64((*pNames)[i].c_str(), values[i]);
            return true;
        }
        bool DeSerialize(IReadDataStream& stream) override
        {
            for (int i = 0; i < kPerGroup; ++i)
                stream.ReadFloat64((*pNames)[i].c_str(), values[i]);
            return true;
        }
    };

    std::vector<std::string> groupNames;
    std::vector<std::string> valueNames;
    std::vector<Group> groups = std::vector<Group>(kGroups);

    GroupedState()
    {
        for (int i = 0; i < kPerGroup; ++i)
            valueNames.push_back("param_" + std::to_string(i));
        for (int g = 0; g < kGroups; ++g)
        {
            groupNames.push_back("group_" + std::to_string(g));
            groups[g].pNames = &valueNames;
            for (int i = 0; i < kPerGroup; ++i)
                groups[g].values[i] = 0.001 * (g * kPerGroup + i);
        }
    }

    void Change(int index, double value)
    {
        index %= kValueCount;
        // Index 1919, for example, lands in group 38, slot 19.
        groups[index / kPerGroup].values[index % kPerGroup] = value;
    }

    bool Serialize(IWriteDataStream& stream) const override
    {
        for (int g = 0; g < kGroups; ++g)
            stream.WriteObject(groupNames[g].c_str(), groups[g]);
        return true;
    }

    bool DeSerialize(IReadDataStream& stream) override
    {
        for (int g = 0; g < kGroups; ++g)
            stream.ReadObject(groupNames[g].c_str(), groups[g]);
        return true;
    }
};

// Each push records the state with one value changed; the history has no limit, so the
// live bytes it gains per push are what one step costs.
template <class TState>
void BM_PushOneChange(benchmark::State& state)
{
    TState target;
    // Taken after the target exists but before the history does, so the first figure covers the
    // manager object and its first snapshot, not the target's own values.
    const long long beforeFirst = BenchSupport::g_liveBytes.load();
    auto history = std::make_unique<CIncrementalHistoryManager>(&target);
    history->PushState();
    const long long first = BenchSupport::g_liveBytes.load() - beforeFirst;

    int step = 0;
    // A fresh baseline after the first snapshot keeps that full recording out of the per-push
    // average.
    const long long before = BenchSupport::g_liveBytes.load();
    for (auto _ : state)
    {
        // 7919 shares no factor with 2,000, so 500 steps touch 500 different values: 0, 1919, 1838
        // and so on. The new values start at 1000, above the initial maximum of 1.999, so every
        // push finds a real difference.
        target.Change(step * 7919, 1000.0 + step);
        ++step;
        history->PushState();
    }
    const long long grown = BenchSupport::g_liveBytes.load() - before;
    state.counters["bytes_per_push"] = static_cast<double>(grown) / step;
    state.counters["bytes_first_snapshot"] = static_cast<double>(first);
    state.counters["snapshots"] = history->GetCount();
}

// One restore per iteration, undo and redo in turn, over a step that changed one value.
template <class TState, bool kIncremental>
void BM_UndoOneChange(benchmark::State& state)
{
    TState target;
    CIncrementalHistoryManager history(&target);
    history.SetIncrementalRestore(kIncremental);
    history.PushState();
    // Changes value 1003, near the middle, from 1.003 to 42.
    target.Change(kValueCount / 2 + 3, 42.0);
    history.PushState();
    for (auto _ : state)
    {
        // Relies on exactly two snapshots: from the second it undoes, from the first it redoes. A
        // third push above would make the loop undo twice in a row.
        if (history.CanUndo())
            history.Undo();
        else
            history.Redo();
    }
}

// Walks the list state into a stream that stores nothing: what any push of it costs before the
// history does anything (the list's item names are made on every walk).
class CNullWriteStream : public IWriteDataStream
{
public:
    bool WriteBool(const char*, const bool&) override { return true; }
    bool WriteInt32(const char*, const int32_t&) override { return true; }
    bool WriteInt64(const char*, const int64_t&) override { return true; }
    bool WriteFloat32(const char*, const float&) override { return true; }
    bool WriteFloat64(const char*, const double&) override { return true; }
    bool WriteString(const char*, const char*) override { return true; }
    bool WriteData(const char*, const void*, size_t) override { return true; }
    // Must recurse into the object; otherwise the walk would stop at the list's outer "params"
    // entry and its items would go unmeasured.
    bool WriteObject(const char*, const ISerialize& object) override { return object.Serialize(*this); }
    const Vantry::Containers::IConstNamedAttributes* GetContext() const override { return nullptr; }
};

template <class TState>
void BM_SerializeWalk(benchmark::State& state)
{
    TState target;
    CNullWriteStream stream;
    IWriteDataStream* pStream = &stream;
    for (auto _ : state)
    {
        // Hides from the optimizer which stream the pointer refers to, so the empty virtual writes
        // are not inlined away.
        benchmark::DoNotOptimize(pStream);
        benchmark::DoNotOptimize(target.Serialize(*pStream));
    }
}

} // namespace

BENCHMARK_TEMPLATE(BM_SerializeWalk, ListState)->Unit(benchmark::kMicrosecond);
// The iteration count is fixed because the history grows with each push: a count chosen by the
// library would vary the memory in use and make bytes_per_push harder to compare between shapes.
BENCHMARK_TEMPLATE(BM_PushOneChange, ListState)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_PushOneChange, FlatState)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_PushOneChange, GroupedState)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_UndoOneChange, ListState, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_UndoOneChange, ListState, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_UndoOneChange, FlatState, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_UndoOneChange, FlatState, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_UndoOneChange, GroupedState, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_UndoOneChange, GroupedState, false)->Unit(benchmark::kMicrosecond);

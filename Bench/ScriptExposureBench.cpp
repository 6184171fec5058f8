// The script engine of skin models: DeclareObjects and ExposeObjects over 1,000 objects
// of five members each, the re-synchronisation after a collection grows or shrinks by one, making
// an engine through the factory, and Build with 100 pending commands.

#include "Vantry/AppEngine/CAppObjectsDictionary.h"
#include "Vantry/AppEngineAngelScript/CASAppScriptEngine.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TArgEventProvider.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/ICollection.h"

#include <benchmark/benchmark.h>

#include <list>
#include <memory>
#include <vector>
#include <string>

namespace {

namespace DO = Vantry::DataModel::Objects;
using Vantry::AppEngineAngelScript::CASAppScriptEngine;

// A param as a dynamic object.
class CExposureBenchParam : public Vantry::Runtime::IDynamicObject
{
public:
    // Compares the text of the id, not its address. The result travels as a void pointer, so each
    // branch first casts to the exact interface that was asked for: the caller casts back to that
    // type, and the address of another base could differ. An unknown id gives null.
    void* QueryInterface(const char* pId) override
    {
        if (std::string(pId) == Vantry::Runtime::TTypeInfo<DO::ICaptureParam>::Id())
            return static_cast<DO::ICaptureParam*>(&m_param);
        if (std::string(pId) == Vantry::Runtime::TTypeInfo<DO::IConstCaptureParam>::Id())
            return static_cast<DO::IConstCaptureParam*>(&m_param);
        return nullptr;
    }
    // The lookup changes nothing, so the const form can reuse it through a const_cast.
    const void* QueryConstInterface(const char* pId) const override
    {
        return const_cast<CExposureBenchParam*>(this)->QueryInterface(pId);
    }

private:
    DO::CCaptureParam m_param;
};

// A collection that has a count but no items: GetItem gives null for every index, and the
// benchmark registers the members of the items in the dictionary itself. A resize comes in two
// halves so that the dictionary can be changed between the two notifications.
class CExposureBenchCollection : public virtual DO::IConstCollection, public Vantry::Runtime::IDynamicObject
{
public:
    int GetCount() const override { return m_count; }
    Vantry::Core::TIArgEventProvider<int>& GetCountChangingEvent() override { return m_countChanging; }
    Vantry::Core::IEventProvider& GetChangedEvent() override { return m_changed; }
    DO::ICollectionItem* GetItem(int) const override { return nullptr; }
    bool PreCompile() override { return true; }
    void Disconnect() override {}
    void* QueryInterface(const char* pId) override
    {
        return std::string(pId) == Vantry::Runtime::TTypeInfo<DO::IConstCollection>::Id()
                   ? static_cast<DO::IConstCollection*>(this)
                   : nullptr;
    }
    const void* QueryConstInterface(const char* pId) const override
    {
        return const_cast<CExposureBenchCollection*>(this)->QueryInterface(pId);
    }
    // Listeners are told the new count while GetCount still returns the old one. Growing from 100
    // to 101 notifies 101 with GetCount at 100, so a handler can tell growth from shrinking.
    void BeginResize(int count)
    {
        m_countChanging.Notify(count);
        m_count = count;
    }
    // To be called once the dictionary agrees with the new count, since listeners may look the
    // items up from here.
    void EndResize() { m_changed.Notify(); }

private:
    int m_count = 0;
    Vantry::Core::TArgEventProvider<int> m_countChanging;
    Vantry::Core::CEventProvider m_changed;
};

void BM_DeclareAndExposeObjects(benchmark::State& state)
{
    // A list keeps its elements in place as it grows, so the pointers given to the dictionary stay
    // valid; a growing vector would move them. It is declared before the dictionary and so
    // outlives it.
    std::list<CExposureBenchParam> params;
    Vantry::AppEngine::CAppObjectsDictionary objects;
    for (int i = 0; i < 1000; ++i)
        for (int j = 0; j < 5; ++j)
            objects.Add(("object" + std::to_string(i) + ".member" + std::to_string(j)).c_str(), &params.emplace_back(),
                        false);
    for (auto _ : state)
    {
        // Each pass declares into an engine that has seen no objects yet. Its construction, Init
        // and destruction are kept off the clock.
        state.PauseTiming();
        auto engine = std::make_unique<CASAppScriptEngine>();
        if (!engine->Init())
        {
            state.SkipWithError("the engine does not initialise");
            return;
        }
        state.ResumeTiming();
        engine->DeclareObjects(objects, nullptr);
        engine->ExposeObjects(objects, nullptr);
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    // 1,000 objects times five members, to be kept in step with the loops above.
    state.counters["identifiers"] = 5000;
}
BENCHMARK(BM_DeclareAndExposeObjects)->Unit(benchmark::kMillisecond);

// Argument 0: the collection's item count; argument 1: 1 to time the growth by one item, 0 to
// time the shrinking back.
void BM_CollectionResynchronisation(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool timeGrowth = state.range(1) == 1;
    std::list<CExposureBenchParam> params;
    CExposureBenchCollection collection;
    // No engine is connected yet, so this only sets the starting count and needs no EndResize.
    collection.BeginResize(count);
    Vantry::AppEngine::CAppObjectsDictionary objects;
    objects.Add("list", &collection, false);
    for (int i = 0; i < count; ++i)
        objects.Add(("list[" + std::to_string(i) + "].x").c_str(), &params.emplace_back(), false);
    CASAppScriptEngine engine;
    if (!engine.Init())
    {
        state.SkipWithError("the engine does not initialise");
        return;
    }
    // Done once before the loop, so the passes measure the change of a collection that is already
    // exposed, not its first exposure.
    engine.DeclareObjects(objects, nullptr);
    engine.ExposeObjects(objects, nullptr);
    CExposureBenchParam extra;
    // The id just past the last item: a count of 100 uses the indexes 0 to 99, so this is
    // "list[100].x".
    const std::string extraId = "list[" + std::to_string(count) + "].x";
    // The order matters: the first notification goes out while the dictionary still holds the old
    // items, the second once the new one can be found in it.
    auto grow = [&]() {
        collection.BeginResize(count + 1);
        objects.Add(extraId.c_str(), &extra, false);
        collection.EndResize();
    };
    // The mirror of grow: the id is gone from the dictionary before listeners hear that the change
    // is complete.
    auto shrink = [&]() {
        collection.BeginResize(count);
        objects.Remove(extraId.c_str());
        collection.EndResize();
    };
    for (auto _ : state)
    {
        // Every pass grows and shrinks once and times only one of the two. It therefore ends at
        // the count it began with, and the extra id is not added while it is still registered.
        if (timeGrowth)
        {
            grow();
            state.PauseTiming();
            shrink();
            state.ResumeTiming();
        }
        else
        {
            state.PauseTiming();
            grow();
            state.ResumeTiming();
            shrink();
        }
    }
    // Done explicitly while the collection, the dictionary and the extra param are all still
    // alive; extra is declared after the engine and would be destroyed before it.
    engine.Disconnect();
}
// Gives six runs: each of the three sizes once for growth and once for shrinking.
BENCHMARK(BM_CollectionResynchronisation)
    ->ArgsProduct({{100, 1000, 10000}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// One engine made through the factory: the wrapper, the base types, "getObjectById" and "Vn::GUI".
void BM_CreateScriptEngine(benchmark::State& state)
{
    // Argument 1 selects the full factory, any other value the sandboxed one.
    auto& factory = state.range(0) == 1 ? Vantry::AppEngineAngelScript::CASAppScriptEngineFactory::GetFullFactory()
                                        : Vantry::AppEngineAngelScript::CASAppScriptEngineFactory::GetSandboxedFactory();
    for (auto _ : state)
    {
        // The engine is destroyed at the end of each pass, so the figure covers its teardown as
        // well as its creation.
        std::unique_ptr<Vantry::AppEngine::IAppScriptEngine> engine(factory.CreateScriptEngine());
        if (engine == nullptr)
        {
            state.SkipWithError("no engine");
            return;
        }
    }
}
BENCHMARK(BM_CreateScriptEngine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Build with 100 pending one-line commands over a small module.
void BM_BuildPendingCommands(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        // The commands must be pending when Build starts, so each pass prepares a new engine,
        // module and set of commands off the clock.
        std::unique_ptr<Vantry::AppEngine::IAppScriptEngine> engine(
            Vantry::AppEngineAngelScript::CASAppScriptEngineFactory::GetSandboxedFactory().CreateScriptEngine());
        // Defines the function that the commands call.
        engine->AddScriptText("module", "int counter = 0; void bump(int n) { counter += n; }", nullptr, 0);
        std::vector<std::unique_ptr<Vantry::Core::ICommand>> commands;
        // The texts run from "bump(0);" to "bump(99);", so no two commands are alike.
        for (int i = 0; i < 100; ++i)
            commands.emplace_back(engine->CreateCommand(("bump(" + std::to_string(i) + ");").c_str(), "", "bench", i));
        state.ResumeTiming();
        if (!engine->Build(nullptr))
            state.SkipWithError("the commands do not build");
        state.PauseTiming();
        // The commands go before the engine that created them.
        commands.clear();
        engine.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildPendingCommands)->Unit(benchmark::kMillisecond);

} // namespace

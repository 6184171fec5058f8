// What the GUI thread pays for the model actions of a skin: a principal-component analysis
// over many preset files, a directory scan (inline, threaded) and its publication into a
// collection, and one synthesize per drag event over a large analysis.

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/IAppModelConnect.h"
#include "Vantry/AppEngine/ICustomAction.h"
#include "Vantry/AppEngine/ModelActions/CPCADataPropertyValue.h"
#include "Vantry/AppEngine/ModelActions/CPCAnalyzeAction.h"
#include "Vantry/AppEngine/ModelActions/CPCSynthesizeAction.h"
#include "Vantry/AppEngine/ModelActions/CScanDirectoryAction.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TArgEventProvider.h"
#include "Vantry/DataModel/Objects/CCaptureCustomProperty.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/DataModel/Objects/ICollection.h"
#include "Vantry/DataModel/Objects/ICollectionItem.h"
#include "Vantry/System/IThreadInvoker.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Vantry;

namespace {

// Runs posted commands when asked; posts may come from any thread.
class CBenchInvoker : public System::IThreadInvoker
{
public:
    // Runs the command at once on the calling thread, past the queue, and deletes it if owned.
    bool Invoke(Core::ICommand* pCommand, bool owned) override
    {
        pCommand->Execute();
        if (owned)
            delete pCommand;
        return true;
    }
    // Only queues the command; it executes in a later Run, on the thread that calls Run. A command
    // posted with owned false must live until then.
    bool InvokeAsync(Core::ICommand* pCommand, bool owned) override
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        m_Posted.emplace_back(pCommand, owned);
        m_Changed.notify_all();
        return true;
    }
    // True on whichever thread asks, a posting worker included.
    bool IsInvokerThread() const override { return true; }
    // Waits for a post.
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // The condition is tested before sleeping, so a post that came before Wait is not missed
        // and Wait returns at once.
        m_Changed.wait(lock, [this] { return !m_Posted.empty(); });
    }
    // Runs everything posted.
    void Run()
    {
        // The queue is swapped out under the lock and executed without it. A command can therefore
        // post again without deadlock, and what it posts stays queued for the next Run.
        std::vector<std::pair<Core::ICommand*, bool>> posted;
        {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            posted.swap(m_Posted);
        }
        for (auto& [pCommand, owned] : posted)
        {
            pCommand->Execute();
            if (owned)
                delete pCommand;
        }
    }
    void WaitAndRun()
    {
        Wait();
        Run();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    // Guarded by m_Mutex. The flag tells Run whether to delete the command after executing it.
    std::vector<std::pair<Core::ICommand*, bool>> m_Posted;
};

// Wraps a capture string as a dynamic object that answers to the ICaptureString id alone; another
// id, or null, gives null.
class CBenchStringObject : public Runtime::IDynamicObject
{
public:
    void* QueryInterface(const char* pId) override
    {
        // Ids are compared by their text, not their address. The cast to the interface comes
        // before the conversion to void*, so the caller can cast the pointer straight back to
        // ICaptureString.
        return pId && std::strcmp(pId, Runtime::TTypeInfo<DataModel::Objects::ICaptureString>::Id()) == 0
                   ? static_cast<DataModel::Objects::ICaptureString*>(&string)
                   : nullptr;
    }
    const void* QueryConstInterface(const char* pId) const override
    {
        // The lookup changes nothing, so the const version can share it.
        return const_cast<CBenchStringObject*>(this)->QueryInterface(pId);
    }
    DataModel::Objects::CCaptureString string;
};

// A collection item with four string fields, looked up by name. The name's position in kNames is
// also the string's position in m_Strings, so the two arrays must keep the same length and order.
class CBenchItem : public DataModel::Objects::ICollectionItem
{
public:
    void Disconnect() override {}
    Runtime::IDynamicObject* FindObject(const char* pName) override
    {
        for (int i = 0; i < 4; ++i)
            if (std::strcmp(pName, kNames[i]) == 0)
                return &m_Strings[i];
        return nullptr;
    }

private:
    static constexpr const char* kNames[4] = {"name", "path", "relative_path", "absolute_path"};
    CBenchStringObject m_Strings[4];
};

// A collection that owns its items and creates them on demand. Changing the count raises neither
// of its events, so a listener's work is not part of the timings.
class CBenchCollection : public DataModel::Objects::ICollection
{
public:
    int GetCount() const override { return static_cast<int>(m_Items.size()); }
    void SetCount(int count) override
    {
        // A negative count is taken as 0. Growing adds empty slots, shrinking destroys the items
        // at the end, and the items that remain are kept.
        m_Items.resize(static_cast<size_t>(count < 0 ? 0 : count));
        // Only empty slots get a new item: going from 5,000 to 5,000 creates none, which is what
        // the publication benchmark relies on.
        for (auto& pItem : m_Items)
            if (!pItem)
                pItem = std::make_unique<CBenchItem>();
    }
    Core::TIArgEventProvider<int>& GetCountChangingEvent() override { return m_Changing; }
    Core::IEventProvider& GetChangedEvent() override { return m_Changed; }
    DataModel::Objects::ICollectionItem* GetItem(int index) const override
    {
        // The collection keeps ownership; an index out of range gives null.
        return index >= 0 && index < GetCount() ? m_Items[static_cast<size_t>(index)].get() : nullptr;
    }
    bool PreCompile() override { return true; }
    void Disconnect() override {}

private:
    std::vector<std::unique_ptr<CBenchItem>> m_Items;
    Core::TArgEventProvider<int> m_Changing;
    Core::CEventProvider m_Changed;
};

// A skin model holding the objects of one benchmark, found by id.
class CBenchModel : public AppEngine::IAppModelConnect
{
public:
    Runtime::IDynamicObject* FindObject(const char* pId) override { return model.GetObjects().Find(pId); }
    System::IThreadInvoker* GetThreadInvoker() override { return &invoker; }
    System::ITimerProvider* GetRefreshTimer() override { return nullptr; }
    // Clears the model while the invoker and the model are both still whole, before the members
    // are destroyed.
    ~CBenchModel() override { model.Clear(); }

    // Params "p0" ... with the range [0, 1].
    std::string AddParams(const char* pPrefix, int count)
    {
        // Returns the ids joined by semicolons, ready to use as an attribute value: prefix "t" and
        // count 3 give "t0;t1;t2".
        std::string ids;
        for (int i = 0; i < count; ++i)
        {
            auto* pParam = new DataModel::Objects::CCaptureParam;
            pParam->GetDescription().SetMax(1);
            std::string id(pPrefix);
            id += std::to_string(i);
            // Here the last argument is 1 for objects made with new, which nothing in these
            // benchmarks deletes, and 0 for collections on the stack.
            model.AddParam(id.c_str(), pParam, nullptr, 1);
            if (i > 0)
                ids += ';';
            ids += id;
        }
        return ids;
    }

    // Declared before the model, which is given its address: members are built in this order and
    // destroyed in reverse, so the invoker outlives the model.
    CBenchInvoker invoker;
    AppEngine::CSkinModel model{nullptr, &invoker, nullptr, nullptr};
};

// Creates an action from name and value pairs, as attributes of a skin element would give them,
// and links it to the model. The benchmarks add the objects named in the attributes before this
// call, some of them while its arguments are evaluated.
std::unique_ptr<AppEngine::ICustomAction> MakeBenchAction(AppEngine::ICustomActionFactory&& factory,
                                                          const std::map<std::string, std::string>& values,
                                                          CBenchModel& model)
{
    Containers::CNamedAttributes attributes;
    for (const auto& [name, value] : values)
        attributes.SetValue(name.c_str(), value.c_str());
    std::unique_ptr<AppEngine::ICustomAction> pAction(factory.Create(attributes));
    pAction->Link(model);
    return pAction;
}

// 2,000 preset files of 8 params, made once per process.
const fs::path& AnalysisPresets()
{
    // A local static: the files are written on the first call and removed when the process ends.
    static const struct CFiles
    {
        // The process id keeps the folders of benchmarks running side by side apart.
        CFiles() : path(fs::temp_directory_path() / ("model-actions-bench-" + std::to_string(::getpid())))
        {
            // A fixed seed, so each run analyses the same values.
            std::mt19937 random(7);
            std::uniform_real_distribution<double> value(0, 1);
            fs::create_directories(path);
            for (int f = 0; f < 2000; ++f)
            {
                std::string name = std::to_string(f);
                name += ".xml";
                std::ofstream file(path / name);
                file << "<Preset>";
                for (int p = 0; p < 8; ++p)
                    file << "<P" << p << " value=\"" << value(random) << "\"/>";
                file << "</Preset>";
            }
        }
        ~CFiles()
        {
            // With an error code, a failed removal does not throw out of the destructor.
            std::error_code error;
            fs::remove_all(path, error);
        }
        fs::path path;
    } files;
    return files.path;
}

void BM_PCAnalyze2000Files(benchmark::State& state)
{
    CBenchModel model;
    model.model.AddCustomProperty("pca", new DataModel::Objects::CCaptureCustomProperty, nullptr, 1);
    // Becomes "P0/value;P1/value;" and so on up to P7, in the same order as the param ids p0 to
    // p7.
    std::string paths;
    for (int p = 0; p < 8; ++p)
    {
        paths += p > 0 ? ";P" : "P";
        paths += std::to_string(p);
        paths += "/value";
    }
    // The preset files are written here at the latest, before the timed loop.
    auto pAction = MakeBenchAction(AppEngine::ModelActions::CPCAnalyzeActionFactory(),
                                   {{"property_id", "pca"},
                                    {"param_ids", model.AddParams("p", 8)},
                                    {"param_paths", paths},
                                    {"root_path", AnalysisPresets().string()}},
                                   model);
    for (auto _ : state)
        pAction->Execute();
    // The 2,000 is multiplied by the iterations and divided by the time: 10 iterations in 4 s show
    // as 5,000 files per second.
    state.counters["files_per_second"] = benchmark::Counter(2000.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PCAnalyze2000Files)->Unit(benchmark::kMillisecond);

// 5,000 files in 100 folders.
const fs::path& ScanTree()
{
    // 100 folders of 50 files each, the 5,000 that the scan benchmark checks for.
    static const BenchSupport::CPresetTree tree("model-actions-scan-bench", 100, 50);
    return tree.Path();
}

// Inline and threaded (until the results are published) scans into a files collection.
void BM_ScanDirectory5000Files(benchmark::State& state)
{
    const bool threaded = state.range(0) != 0;
    CBenchModel model;
    // Declared after the model, so it is destroyed first. The model refers to it, which is why the
    // benchmark clears the model before it ends.
    CBenchCollection files;
    model.model.AddCollection("files", &files, nullptr, 0);
    auto pAction = MakeBenchAction(AppEngine::ModelActions::CScanDirectoryActionFactory(),
                                   {{"root_path", ScanTree().string()},
                                    {"recursive", "true"},
                                    {"threaded", threaded ? "true" : "false"},
                                    {"files_collection_id", "files"}},
                                   model);
    for (auto _ : state)
    {
        pAction->Execute();
        // A threaded scan posts its results to the invoker, so the iteration ends only when they
        // have been run on this thread.
        if (threaded)
            model.invoker.WaitAndRun();
    }
    // Only the last scan's count is tested; a scan that missed files would otherwise show up as a
    // fast one.
    if (files.GetCount() != 5000)
        state.SkipWithError("not every file was listed");
    // The action lets go of the model's objects before the model drops them.
    pAction->Unlink();
    model.model.Clear();
}
BENCHMARK(BM_ScanDirectory5000Files)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The publication alone: 5,000 entries into a collection that already has the items.
void BM_PublishScan5000Items(benchmark::State& state)
{
    CBenchModel model;
    CBenchCollection files;
    model.model.AddCollection("files", &files, nullptr, 0);
    auto pAction = MakeBenchAction(AppEngine::ModelActions::CScanDirectoryActionFactory(),
                                   {{"root_path", ScanTree().string()},
                                    {"recursive", "true"},
                                    {"threaded", "true"},
                                    {"files_collection_id", "files"}},
                                   model);
    // An untimed first scan creates the 5,000 items, so the timed publications only fill items
    // that exist.
    pAction->Execute();
    model.invoker.WaitAndRun();
    for (auto _ : state)
    {
        state.PauseTiming();
        pAction->Execute();
        // Waits with the clock stopped until the scan has posted its results, so that Run alone is
        // timed.
        model.invoker.Wait();
        state.ResumeTiming();
        model.invoker.Run();
    }
    pAction->Unlink();
    model.model.Clear();
}
BENCHMARK(BM_PublishScan5000Items)->Unit(benchmark::kMillisecond);

// One synthesize per drag event over 2,000 samples of 16 variables.
void BM_PCSynthesizePerDragEvent(benchmark::State& state)
{
    CBenchModel model;
    AppEngine::ModelActions::CPCADataPropertyValue value;
    // Set before the first sample; each row below has the same 16 values.
    value.GetModel().SetVariablesCount(16);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> position(0, 1);
    std::vector<double> row(16);
    for (int s = 0; s < 2000; ++s)
    {
        for (double& v : row)
            v = position(random);
        value.GetModel().AddSample(row);
    }
    // Called once, after all 2,000 samples are in, and before the value goes into the property.
    value.Rebuild();
    auto* pProperty = new DataModel::Objects::CCaptureCustomProperty;
    pProperty->SetValue(value);
    model.model.AddCustomProperty("pca", pProperty, nullptr, 1);
    model.AddParams("xy", 2);
    auto pAction = MakeBenchAction(AppEngine::ModelActions::CPCSynthesizeActionFactory(),
                                   {{"property_id", "pca"},
                                    {"x_param_id", "xy0"},
                                    {"y_param_id", "xy1"},
                                    {"param_ids", model.AddParams("t", 16)}},
                                   model);
    auto* pX = Runtime::QueryInterfaceAs<DataModel::Objects::ICaptureParam>(model.FindObject("xy0"));
    auto* pY = Runtime::QueryInterfaceAs<DataModel::Objects::ICaptureParam>(model.FindObject("xy1"));
    double t = 0;
    for (auto _ : state)
    {
        // A small step per event, so both coordinates drift as in a drag. They stay between 0.05
        // and 0.95, inside the params' range: the first event gives x of about 0.503 and y of
        // about 0.95.
        t += 0.001;
        pX->SetValue(0.5 + 0.45 * std::sin(t * 7));
        pY->SetValue(0.5 + 0.45 * std::cos(t * 5));
        pAction->Execute();
    }
    pAction->Unlink();
}
BENCHMARK(BM_PCSynthesizePerDragEvent)->Unit(benchmark::kMicrosecond);

} // namespace

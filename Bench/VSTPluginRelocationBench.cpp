#include <benchmark/benchmark.h>

#include "Vantry/Audio/VSTHost/CVSTPluginPropertyValue.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/Runtime/INamedObjectsFactory.h"
#include "Vantry/Serialization/CMemDataObject.h"

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

// DeSerialize of a VST 2 plug-in property value whose plug-in moved, over a first root of
// 2,000 bundle folders in 100 sub-folders (names that share nothing with the wanted one, so no
// candidate is loaded) and a second root holding the moved bundle (an empty package: found by
// name, it does not load). Cold: every iteration names another missing path, so the roots are
// searched; cached: the same missing path, found in the relocation cache without a search.
namespace {

namespace VH = Vantry::Audio::VSTHost;

constexpr int kSubFolders = 100;
constexpr int kBundlesPerFolder = 20;

class CRelocationRoots : public Vantry::Runtime::INamedObjectsFactory
{
public:
    CRelocationRoots()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantry-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_Base = pattern;
        for (int folder = 0; folder < kSubFolders; ++folder)
            for (int bundle = 0; bundle < kBundlesPerFolder; ++bundle)
                std::filesystem::create_directories(m_Base + "/R1/f" + std::to_string(folder) + "/b" +
                                                    std::to_string(bundle) + ".vst/Contents");
        std::filesystem::create_directories(m_Base + "/R2/Wanted.vst/Contents");
        m_Roots = m_Base + "/R1;" + m_Base + "/R2";
    }
    ~CRelocationRoots() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_Base, ignored);
    }
    void* Create(const char* pName, const char*, void*) const override
    {
        if (std::strcmp(pName, "vst_plugins_paths") != 0)
            return nullptr;
        return static_cast<Vantry::DataModel::Objects::IConstCaptureString*>(
            new Vantry::DataModel::Objects::CCaptureString(m_Roots.c_str()));
    }
    bool Release(void*, const char*) const override { return false; }
    Vantry::Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override { return nullptr; }

private:
    std::string m_Base;
    std::string m_Roots;
};

CRelocationRoots& Roots()
{
    static CRelocationRoots s_roots;
    return s_roots;
}

Vantry::Serialization::CMemDataObject MovedStream(const std::string& missing)
{
    Vantry::Serialization::CMemDataObject stream;
    stream.WriteString("type", "vst");
    stream.WriteString("path", missing.c_str());
    stream.WriteInt32("pluginID", 1234);
    stream.WriteBool("savedState", false);
    return stream;
}

void BM_RelocationColdCache(benchmark::State& state)
{
    CRelocationRoots& roots = Roots();
    int n = 0;
    for (auto _ : state)
    {
        auto stream = MovedStream("/gone/cold" + std::to_string(n++) + "/Wanted");
        VH::CVSTPluginPropertyValue value;
        value.Connect(&roots);
        value.DeSerialize(stream);
        if (value.GetPath().GetString() == nullptr || std::strstr(value.GetPath().GetString(), "/R2/Wanted.vst") == nullptr)
            state.SkipWithError("the moved bundle was not found");
    }
    state.SetLabel("ms per load");
}
BENCHMARK(BM_RelocationColdCache)->Unit(benchmark::kMillisecond);

void BM_RelocationCachedPath(benchmark::State& state)
{
    CRelocationRoots& roots = Roots();
    auto stream = MovedStream("/gone/cached/Wanted");
    {
        VH::CVSTPluginPropertyValue value;
        value.Connect(&roots);
        value.DeSerialize(stream);
    }
    const int searches = VH::GetVSTRelocationSearchCount();
    for (auto _ : state)
    {
        VH::CVSTPluginPropertyValue value;
        value.Connect(&roots);
        value.DeSerialize(stream);
    }
    if (VH::GetVSTRelocationSearchCount() != searches)
        state.SkipWithError("the cached case searched the roots");
    state.SetLabel("us per load");
}
BENCHMARK(BM_RelocationCachedPath)->Unit(benchmark::kMicrosecond);

} // namespace

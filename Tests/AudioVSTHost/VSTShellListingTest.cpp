// The plug-ins of a bundle: a shell lists what it reports, a plain plug-in lists itself with
// id 0, a bundle that does not load lists nothing; a shell makes the plug-in its loader asked
// for, also when several threads load plug-ins of one shell at once.

#include "AudioVSTHost/VSTAdapterTestSupport.h"

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace VSTShellListingTest {

using namespace VSTAdapterTest;
using Vantry::Audio::VSTHost::BundleHasPlugin;
using Vantry::Audio::VSTHost::ListVSTPlugins;

struct SListedPlugin
{
    int32_t id;
    std::string name;
    bool operator==(const SListedPlugin& other) const { return id == other.id && name == other.name; }
};

void PrintTo(const SListedPlugin& plugin, std::ostream* pStream)
{
    *pStream << plugin.id << " \"" << plugin.name << "\"";
}

std::vector<SListedPlugin> ListedPlugins(const std::string& path)
{
    std::vector<SListedPlugin> listed;
    for (const auto& entry : ListVSTPlugins(path.c_str()))
        listed.push_back({entry.id, entry.name.GetString()});
    return listed;
}

TEST(VSTShellListing, EachBundleListsItsPlugins)
{
    const std::vector<SListedPlugin> shell = {{1001, "Shell Plugin 1001"}, {1002, "Shell Plugin 1002"}};
    const std::vector<SListedPlugin> plain = {{0, "Test VST2"}};
    const struct
    {
        std::string path;
        std::vector<SListedPlugin> plugins;
    } cases[] = {
        {kShellBundle, shell},
        {kShellSharedObject, shell},
        {kPlainBundle, plain},
        {kPlainSharedObject, plain},
        {kMainBundle, plain},
        {kNoEntryBundle, {}},
        {kNullEntryBundle, {}},
        {kPlainBundle + "-missing", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListedPlugins(c.path), c.plugins) << c.path;
}

TEST(VSTShellListing, AShellMakesThePluginItsLoaderAsks)
{
    CVSTTestBundle bundle(kShellBundle);
    for (int32_t id : {1001, 1002})
    {
        auto pAdapter = bundle.Create(id);
        ASSERT_NE(pAdapter, nullptr) << id;
        EXPECT_EQ(pAdapter->GetUniqueID(), id);
        EXPECT_EQ(std::string(pAdapter->GetProductInfo().GetName()), "Shell Plugin " + std::to_string(id));
        // Outside a load the current shell ID is 0 again.
        EXPECT_EQ(bundle.callHost(pAdapter->GetEffect(), audioMasterCurrentId, 0, 0, nullptr, 0.0f), 0);
    }
    EXPECT_TRUE(BundleHasPlugin(kShellBundle.c_str(), 1002));
    EXPECT_TRUE(BundleHasPlugin(kShellSharedObject.c_str(), 1001));
    EXPECT_FALSE(BundleHasPlugin(kShellBundle.c_str(), 1003));
    EXPECT_FALSE(BundleHasPlugin(kNoEntryBundle.c_str(), 0));
    EXPECT_TRUE(BundleHasPlugin(kPlainBundle.c_str(), 0x56547332));
    // Without a plug-in asked for, the shell itself.
    auto pShell = bundle.Create(0);
    ASSERT_NE(pShell, nullptr);
    EXPECT_EQ(pShell->GetProductInfo().GetCategory(), 14);
}

TEST(VSTShellListing, ThreadsLoadingPluginsOfOneShellEachGetTheirOwn)
{
    CVSTTestBundle bundle(kShellBundle);
    constexpr int kLoads = 20;
    std::latch start(2);
    int mismatches[2] = {0, 0};
    auto load = [&](int slot, int32_t id) {
        start.arrive_and_wait();
        for (int k = 0; k < kLoads; ++k)
        {
            auto pAdapter = bundle.Create(id);
            if (pAdapter == nullptr || pAdapter->GetUniqueID() != id)
                ++mismatches[slot];
        }
    };
    std::thread first(load, 0, 1001);
    std::thread second(load, 1, 1002);
    first.join();
    second.join();
    EXPECT_EQ(mismatches[0], 0);
    EXPECT_EQ(mismatches[1], 0);
}

} // namespace VSTShellListingTest

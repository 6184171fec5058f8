// VST 2 plug-ins of another maker through the adapter: the stereo limiter and the 16-band
// equalizer of Debian's lsp-plugins-vst, in their own Linux layout and once the limiter in a
// macOS-layout bundle made here. Skipped when the package is not installed. Their editors are
// never opened (they want an X11 window as parent).

#include "AudioPluginHost/HostedBlockTestSupport.h"
#include "AudioVSTHost/VSTAdapterTestSupport.h"
#include "AudioVSTHost/VSTHostTestSupport.h"
#include "Support/AllocationCounterState.h"
#include "Support/HeldThreadInvoker.h"
#include "System/FileSystemTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace VSTThirdPartyAdapterTest {

using namespace VSTAdapterTest;
using HostedBlockTest::CHostStreams;
using HostedBlockTest::MakeBlock;
using Vantry::Audio::VSTHost::CreateVSTPluginAdapter;
using Vantry::Audio::VSTHost::ListVSTPlugins;
using Vantry::Serialization::CMemDataObject;

const std::string kLimiter = "/usr/lib/vst/lsp-plugins/limiter-stereo.so";
const std::string kEqualizer = "/usr/lib/vst/lsp-plugins/para-equalizer-x16-stereo.so";
constexpr int kThirdPartyBlock = 512;

// Reads the whole file as raw bytes. A file that can't be opened gives an empty string, on which a
// later substr(8, 4) throws std::out_of_range, so callers assert that Save succeeded first.
std::string ThirdPartyRead(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Assembles four bytes, most significant first: 00 00 01 02 gives 0x0102 = 258. The caller must
// make sure that offset + 3 lies inside the string, as nothing here checks it.
int32_t ThirdPartyBigEndian(const std::string& bytes, size_t offset)
{
    // The shifts run on an unsigned value, and each byte passes through unsigned char, so a byte
    // of 0x80 or more is neither sign-extended nor shifted into a sign bit.
    uint32_t value = 0;
    for (size_t k = 0; k < 4; ++k)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + k]);
    return static_cast<int32_t>(value);
}

// Serializes the adapter and takes the "chunk" entry out of the result. A state without that entry
// gives an empty string, so a test that compares two chunks must also check that one is not empty,
// or two missing chunks would pass as equal.
std::string ThirdPartyChunk(CVSTPluginAdapter& adapter)
{
    CMemDataObject state;
    EXPECT_TRUE(adapter.Serialize(state));
    unsigned char* pData = nullptr;
    size_t size = 0;
    if (!state.ReadData("chunk", pData, size))
        return {};
    // The length is passed explicitly because a chunk is binary and may hold zero bytes. The array
    // from ReadData belongs to the caller, so it is copied and then freed with delete[].
    std::string chunk(reinterpret_cast<const char*>(pData), size);
    delete[] pData;
    return chunk;
}

class VSTThirdPartyAdapter : public ::testing::Test
{
protected:
    // Skipping in SetUp keeps the test body from running. Both libraries are required even for
    // tests that use just one, so the group runs or is skipped as a whole.
    void SetUp() override
    {
        if (access(kLimiter.c_str(), R_OK) != 0 || access(kEqualizer.c_str(), R_OK) != 0)
            GTEST_SKIP() << "lsp-plugins-vst is not installed: third-party VST 2 tests skipped";
    }

    static std::unique_ptr<CVSTPluginAdapter> Load(const std::string& path)
    {
        std::unique_ptr<CVSTPluginAdapter> pAdapter(CreateVSTPluginAdapter(path.c_str(), 0));
        // A non-fatal check, since ASSERT_ can't be used in a function that returns a value.
        // Callers therefore assert on the pointer themselves before they use it.
        EXPECT_NE(pAdapter, nullptr) << path;
        return pAdapter;
    }

    // One block of stereo with a unit impulse at sample 0 of both channels; the left output.
    static std::vector<float> ImpulseBlock(CVSTPluginAdapter& adapter)
    {
        // The processor must already be set up for blocks of at least this length. Successive
        // calls feed one continuous signal, so what the plug-in still holds from one block comes
        // out at the start of the next.
        CHostStreams in(2, kThirdPartyBlock);
        CHostStreams out(2, kThirdPartyBlock);
        in.At(0, 0) = 1.0f;
        in.At(1, 0) = 1.0f;
        adapter.GetProcessor().Process(MakeBlock(&in, &out, kThirdPartyBlock));
        return out.Memory(0);
    }
};

TEST_F(VSTThirdPartyAdapter, TheLimiterListsAndDescribesItself)
{
    const auto plugins = ListVSTPlugins(kLimiter.c_str());
    ASSERT_EQ(plugins.size(), 1u);
    EXPECT_EQ(plugins[0].id, 0);
    EXPECT_STREQ(plugins[0].name.GetString(), "Limiter Stereo");

    auto pAdapter = Load(kLimiter);
    ASSERT_NE(pAdapter, nullptr);
    EXPECT_STREQ(pAdapter->GetProductInfo().GetName(), "Limiter Stereo");
    EXPECT_STREQ(pAdapter->GetProductInfo().GetManufacturer(), "LSP VST");
    EXPECT_EQ(pAdapter->GetProcessor().GetProcessInfo().GetInputInfos().GetCount(), 2);
    EXPECT_EQ(pAdapter->GetProcessor().GetProcessInfo().GetOutputInfos().GetCount(), 2);
    EXPECT_NE(pAdapter->GetEditor(), nullptr);
    EXPECT_EQ(pAdapter->GetPresets().GetCount(), 0);
    CMemDataObject state;
    EXPECT_TRUE(pAdapter->Serialize(state));
    // A state holds either one opaque "chunk" or separate parameter entries from "p0" on. The
    // limiter keeps its state as a chunk, so the parameter form must be absent.
    EXPECT_TRUE(state.Exists("chunk"));
    EXPECT_FALSE(state.Exists("p0"));
}

TEST_F(VSTThirdPartyAdapter, TheLimitersImpulseComesOutAtItsLatencyBypassedOrNot)
{
    auto pAdapter = Load(kLimiter);
    ASSERT_NE(pAdapter, nullptr);
    auto& processor = pAdapter->GetProcessor();
    processor.Setup(VSTHostTest::VSTTestSetup(kThirdPartyBlock), 48000.0);
    const std::vector<float> output = ImpulseBlock(*pAdapter);
    // Read after a block has run, so this is the figure in force while the plug-in processes.
    const int latency = processor.GetLatencySamples();
    ASSERT_GT(latency, 0);
    // The delayed impulse has to land inside the block just captured. Otherwise the peak search
    // would miss it and the output[latency] lookup below would run past the end.
    ASSERT_LT(latency, kThirdPartyBlock);
    int peak = 0;
    // The strict comparison keeps the earliest of equal peaks, and the absolute value lets an
    // inverted impulse count too.
    for (int k = 1; k < kThirdPartyBlock; ++k)
        if (std::fabs(output[static_cast<size_t>(k)]) > std::fabs(output[static_cast<size_t>(peak)]))
            peak = k;
    EXPECT_EQ(peak, latency);
    EXPECT_NEAR(output[static_cast<size_t>(latency)], 1.0f, 1e-6f);

    // The limiter answers 0 to "bypass": bypassed, the input comes out delayed by the latency.
    processor.SetBypass(true);
    // The samples before the latency come from the end of the previous block's input, which was
    // silent, so only the new impulse shows. Bypass is a pure delay, hence exact equality here
    // where the processed impulse needed a tolerance.
    const std::vector<float> bypassed = ImpulseBlock(*pAdapter);
    for (int k = 0; k < kThirdPartyBlock; ++k)
        EXPECT_EQ(bypassed[static_cast<size_t>(k)], k == latency ? 1.0f : 0.0f) << k;
    processor.Stop();
}

TEST_F(VSTThirdPartyAdapter, TheEqualizersStateCarriesItsValuesToAnotherInstance)
{
    auto pSource = Load(kEqualizer);
    auto pTarget = Load(kEqualizer);
    ASSERT_NE(pSource, nullptr);
    ASSERT_NE(pTarget, nullptr);
    EXPECT_EQ(pSource->GetProcessor().GetParams().GetCount(), 157);
    // 0.5 has an exact float form, so it survives the trip through the plug-in's float parameters
    // and can be compared with == below.
    pSource->GetProcessor().GetParams().GetAt(1).SetValue(0.5);
    CMemDataObject state;
    ASSERT_TRUE(pSource->Serialize(state));
    // The counter is attached before DeSerialize so that it catches the events raised while the
    // state is being restored.
    VSTHostTest::CVSTEventCounter changes(pTarget->GetProcessor().GetParams().GetAt(1).GetValueChangedEvent());
    EXPECT_TRUE(pTarget->DeSerialize(state));
    EXPECT_EQ(pTarget->GetProcessor().GetParams().GetAt(1).GetValue(), 0.5);
    // The plug-in announced its values through audioMasterAutomate.
    EXPECT_GE(changes.Count(), 1);
}

TEST_F(VSTThirdPartyAdapter, ABankSavedHereLoadsIntoAFreshInstance)
{
    FileSystemTest::CTempFolder folder;
    auto pSource = Load(kEqualizer);
    ASSERT_NE(pSource, nullptr);
    pSource->GetProcessor().GetParams().GetAt(1).SetValue(0.5);
    // A second parameter is moved as well, so the bank has to carry more than one changed value.
    pSource->GetProcessor().GetParams().GetAt(5).SetValue(0.25);
    const std::string path = folder / "equalizer.fxb";
    ASSERT_TRUE(pSource->GetPresetFileSaver().Save(path.c_str()));
    // The four bytes at offset 8 tell the kind of file: "FBCh" is a bank stored as a chunk, while
    // a single program stored that way has "FPCh".
    EXPECT_EQ(ThirdPartyRead(path).substr(8, 4), "FBCh");
    auto pFresh = Load(kEqualizer);
    ASSERT_NE(pFresh, nullptr);
    ASSERT_TRUE(pFresh->GetPresetFileLoader().Load(path.c_str()));
    const std::string expected = ThirdPartyChunk(*pSource);
    EXPECT_FALSE(expected.empty());
    // Comparing whole chunks byte by byte covers everything the plug-in saves, not just the two
    // parameters moved above.
    EXPECT_EQ(ThirdPartyChunk(*pFresh), expected);
}

TEST_F(VSTThirdPartyAdapter, TheLimitersProgramFileHasThePublishedHeaderAndItsChunk)
{
    FileSystemTest::CTempFolder folder;
    auto pAdapter = Load(kLimiter);
    ASSERT_NE(pAdapter, nullptr);
    const std::string path = folder / "limiter.fxp";
    ASSERT_TRUE(pAdapter->GetPresetFileSaver().Save(path.c_str()));
    AEffect* pEffect = pAdapter->GetEffect();
    void* pChunk = nullptr;
    // Index 1 asks for the current program's chunk, where 0 would ask for the whole bank. The
    // memory stays the plug-in's own, so it is not freed here. No parameter changes between Save
    // and this call, so both see the same state.
    const intptr_t size = pEffect->dispatcher(pEffect, effGetChunk, 1, 0, &pChunk, 0.0f);
    ASSERT_GT(size, 0);
    ASSERT_NE(pChunk, nullptr);
    const std::string file = ThirdPartyRead(path);
    // The size field at offset 56 takes four bytes, so the chunk starts at 60. This check is fatal
    // because the reads below index the string directly.
    ASSERT_EQ(file.size(), 60u + static_cast<size_t>(size));
    EXPECT_EQ(file.substr(0, 4), "CcnK");
    EXPECT_EQ(ThirdPartyBigEndian(file, 4), 0);
    EXPECT_EQ(file.substr(8, 4), "FPCh");
    EXPECT_EQ(ThirdPartyBigEndian(file, 12), 1);
    EXPECT_EQ(ThirdPartyBigEndian(file, 16), pEffect->uniqueID);
    EXPECT_EQ(ThirdPartyBigEndian(file, 20), pEffect->version);
    EXPECT_EQ(ThirdPartyBigEndian(file, 24), pEffect->numParams);
    EXPECT_EQ(ThirdPartyBigEndian(file, 56), size);
    EXPECT_EQ(file.substr(60), std::string(static_cast<const char*>(pChunk), static_cast<size_t>(size)));
    EXPECT_TRUE(pAdapter->GetPresetFileLoader().Load(path.c_str()));
}

TEST_F(VSTThirdPartyAdapter, BothLayoutsOfTheLimiterLoadTheSamePlugin)
{
    // Declared before the adapter, so it is destroyed after it: the plug-in is released before the
    // folder is cleaned up.
    FileSystemTest::CTempFolder folder;
    const std::string bundle = folder.MakeFolder("Limiter.vst/Contents/MacOS");
    // A link instead of a copy, so both layouts lead to the same library and any difference in the
    // results comes from how the path is resolved.
    std::filesystem::create_symlink(kLimiter, bundle + "/Limiter");
    // CFBundleExecutable has to match the name of the link in Contents/MacOS, as it names the
    // bundle's binary.
    folder.MakeFile("Limiter.vst/Contents/Info.plist",
        "<plist><dict><key>CFBundleExecutable</key><string>Limiter</string></dict></plist>");
    const std::string path = folder / "Limiter.vst";
    const auto fromBundle = ListVSTPlugins(path.c_str());
    const auto fromFile = ListVSTPlugins(kLimiter.c_str());
    ASSERT_EQ(fromBundle.size(), 1u);
    ASSERT_EQ(fromFile.size(), 1u);
    EXPECT_EQ(fromBundle[0].id, fromFile[0].id);
    EXPECT_STREQ(fromBundle[0].name.GetString(), fromFile[0].name.GetString());
    auto pAdapter = Load(path);
    ASSERT_NE(pAdapter, nullptr);
    EXPECT_STREQ(pAdapter->GetProductInfo().GetName(), "Limiter Stereo");
    // The second adapter is a temporary that lives to the end of this statement, so two instances
    // of the library exist side by side for the comparison.
    EXPECT_EQ(pAdapter->GetUniqueID(), Load(kLimiter)->GetUniqueID());
}

} // namespace VSTThirdPartyAdapterTest

namespace VSTThirdPartyAdapterTest {

// The limiter's automation as it reports it from its processing thread (through the host
// callback), with the model's invoker set: after the first change, which wakes the invoker,
// the calls allocate nothing and run no listener there; the invoker fires each changed
// parameter's event once.
TEST_F(VSTThirdPartyAdapter, TheLimitersAutomationAllocatesNothingAndReachesTheInvokerCoalesced)
{
    auto pAdapter = Load(kLimiter);
    ASSERT_NE(pAdapter, nullptr);
    auto& params = pAdapter->GetVSTProcessor().GetVSTParams();
    ASSERT_GE(params.GetCount(), 3);
    // Held by pointer so that a counter keeps its address while the vector grows.
    std::vector<std::unique_ptr<VSTHostTest::CVSTEventCounter>> changes;
    for (int i = 0; i < 3; ++i)
        changes.push_back(std::make_unique<VSTHostTest::CVSTEventCounter>(params.GetParam(i).GetValueChangedEvent()));
    // Destroyed before the adapter, being declared after it, so the parameters must be detached
    // from it at the end of the test.
    TestSupport::CHeldThreadInvoker invoker;
    params.SetChangeInvoker(&invoker, &invoker);
    AEffect* pEffect = pAdapter->GetEffect();
    // Starts at -1 so that the check for 0 passes only if the thread really stored a count.
    long allocations = -1;
    std::thread processing([&] {
        Vantry::Audio::VSTHost::VSTHostCallback(pEffect, audioMasterAutomate, 0, 0, nullptr, 0.5f);
        // The count is zeroed before counting is switched on, and read after it is switched off,
        // so only the loop is measured and not the first, waking call.
        TestSupport::g_nAllocations = 0;
        TestSupport::t_bCountingThisThread = true;
        // The calls go round parameters 0, 1 and 2, 1000 times each. With the first call,
        // parameter 0 is reported 1001 times.
        for (int call = 0; call < 3000; ++call)
            Vantry::Audio::VSTHost::VSTHostCallback(pEffect, audioMasterAutomate, call % 3, 0, nullptr, 0.5f);
        TestSupport::t_bCountingThisThread = false;
        allocations = TestSupport::g_nAllocations.load();
    });
    // The join orders the thread's writes before the reads below, so allocations needs no lock.
    processing.join();
    EXPECT_EQ(allocations, 0);
    // All 3001 reports share one post, because the invoker has not run yet. The counters are still
    // at 0, which shows that no listener ran on the processing thread.
    EXPECT_EQ(invoker.GetPostedCount(), 1u);
    for (const auto& counter : changes)
        EXPECT_EQ(counter->Count(), 0);
    EXPECT_EQ(invoker.RunPosted(), 1u);
    for (const auto& counter : changes)
        EXPECT_EQ(counter->Count(), 1);
    params.ClearChangeInvoker(&invoker);
}

} // namespace VSTThirdPartyAdapterTest

// VST 2 plug-ins of three other makers, each of another framework, from Debian: lsp-plugins-vst
// (entry "VSTPluginMain" only, chunks), dpf-plugins-vst (entry "main" only, no chunks: parameter
// lists) and iem-plugin-suite-vst (chunks; its plug-ins offer up to 64 channels, set up here
// for stereo). Through the adapter: listing, loading, processing, parameters, state, and program
// and bank files saved and loaded back. Each maker's tests are skipped, naming the package,
// where it is not installed (scripts/install-deps installs all three).

#include "AudioPluginHost/HostedBlockTestSupport.h"
#include "AudioVSTHost/VSTAdapterTestSupport.h"
#include "AudioVSTHost/VSTHostTestSupport.h"
#include "System/FileSystemTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace VSTThirdPartyMakersTest {

using HostedBlockTest::CHostStreams;
using HostedBlockTest::MakeBlock;
using Vantry::Audio::VSTHost::CreateVSTPluginAdapter;
using Vantry::Audio::VSTHost::CVSTPluginAdapter;
using Vantry::Audio::VSTHost::ListVSTPlugins;
using Vantry::Serialization::CMemDataObject;

constexpr int kMakersBlock = 512;

// One row of expectations per maker. Every TEST_P runs once for each row, so a new maker needs
// only a new row, provided its plug-in has a second parameter that can be moved and read back.
struct SMaker
{
    const char* package;
    const char* path;
    const char* name;
    const char* manufacturer;
    // Decides the expected forms of saving: true means a "chunk" entry and files marked "FPCh" or
    // "FBCh", false means entries from "p0" on and files marked "FxCk" or "FxBk".
    bool chunks;
    // The entries its library exports.
    bool pluginMain;
    bool main;
};

const SMaker kMakers[] = {
    {"lsp-plugins-vst", "/usr/lib/vst/lsp-plugins/compressor-stereo.so", "Compressor Stereo", "LSP VST", true, true, false},
    {"dpf-plugins-vst", "/usr/lib/vst/MVerb-vst.so", "MVerb", "Martin Eastwood, falkTX", false, false, true},
    {"iem-plugin-suite-vst", "/usr/lib/vst/iem.at/libDualDelay.so", "DualDelay", "IEM", true, true, true},
};

std::string MakersRead(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class VSTThirdPartyMakers : public ::testing::TestWithParam<SMaker>
{
protected:
    void SetUp() override
    {
        if (access(GetParam().path, R_OK) != 0)
            GTEST_SKIP() << GetParam().package << " is not installed: its VST 2 tests skipped";
    }

    // Makes a new instance on each call, which lets a test hold a source and a target at once. A
    // failure is only recorded here, so callers assert on the pointer before using it.
    std::unique_ptr<CVSTPluginAdapter> Load() const
    {
        std::unique_ptr<CVSTPluginAdapter> pAdapter(CreateVSTPluginAdapter(GetParam().path, 0));
        EXPECT_NE(pAdapter, nullptr) << GetParam().path;
        return pAdapter;
    }
    // A parameter value the plug-in holds as given (its first parameter, moved off its value).
    static double Moved(CVSTPluginAdapter& adapter, int index)
    {
        // Only computes the new value; the caller sets it. The result is at least 0.25 away from
        // the current one: 0.1 gives 0.75, and 0.5 gives 0.25.
        return adapter.GetProcessor().GetParams().GetAt(index).GetValue() < 0.5 ? 0.75 : 0.25;
    }
    static double Value(CVSTPluginAdapter& adapter, int index)
    {
        return adapter.GetProcessor().GetParams().GetAt(index).GetValue();
    }
};

TEST_P(VSTThirdPartyMakers, ListsLoadsAndDescribesItself)
{
    const SMaker& maker = GetParam();
    // RTLD_LOCAL keeps the library's symbols out of the lookups of others, which matters as
    // several plug-ins export the same entry names. RTLD_NOW makes an unresolved symbol fail here
    // and not at a later call.
    void* pLibrary = dlopen(maker.path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(pLibrary, nullptr) << dlerror();
    EXPECT_EQ(dlsym(pLibrary, "VSTPluginMain") != nullptr, maker.pluginMain);
    // A lookup through the handle covers the library and its dependencies, so the test program's
    // own main is not found by mistake.
    EXPECT_EQ(dlsym(pLibrary, "main") != nullptr, maker.main);
    dlclose(pLibrary);

    const auto plugins = ListVSTPlugins(maker.path);
    ASSERT_EQ(plugins.size(), 1u);
    EXPECT_STREQ(plugins[0].name.GetString(), maker.name);
    auto pAdapter = Load();
    ASSERT_NE(pAdapter, nullptr);
    EXPECT_STREQ(pAdapter->GetProductInfo().GetName(), maker.name);
    EXPECT_STREQ(pAdapter->GetProductInfo().GetManufacturer(), maker.manufacturer);
    // At least two and not exactly two, since a plug-in may offer more channels than stereo.
    EXPECT_GE(pAdapter->GetProcessor().GetProcessInfo().GetInputInfos().GetCount(), 2);
    EXPECT_GE(pAdapter->GetProcessor().GetProcessInfo().GetOutputInfos().GetCount(), 2);
    EXPECT_GT(pAdapter->GetProcessor().GetParams().GetCount(), 1);
    EXPECT_NE(pAdapter->GetEditor(), nullptr);
    // The plug-in's own flag must agree with the table, and the entries of the saved state below
    // must then follow that flag.
    EXPECT_EQ((pAdapter->GetEffect()->flags & effFlagsProgramChunks) != 0, maker.chunks);
    CMemDataObject state;
    ASSERT_TRUE(pAdapter->Serialize(state));
    EXPECT_EQ(state.Exists("chunk"), maker.chunks);
    EXPECT_EQ(state.Exists("p0"), !maker.chunks);
}

TEST_P(VSTThirdPartyMakers, ProcessesStereoBlocks)
{
    auto pAdapter = Load();
    ASSERT_NE(pAdapter, nullptr);
    auto& processor = pAdapter->GetProcessor();
    processor.Setup(VSTHostTest::VSTTestSetup(kMakersBlock, 2, 2), 48000.0);
    double energy = 0.0;
    for (int block = 0; block < 8; ++block)
    {
        CHostStreams in(2, kMakersBlock);
        CHostStreams out(2, kMakersBlock);
        for (int k = 0; k < kMakersBlock; ++k)
        {
            // The phase runs on across blocks: block 1 starts at sample 512, where block 0 left
            // off, so the block boundaries put no jump into the tone.
            in.At(0, k) = 0.25f * std::sin(0.05f * float(block * kMakersBlock + k));
            in.At(1, k) = in.At(0, k);
        }
        processor.Process(MakeBlock(&in, &out, kMakersBlock));
        for (int c = 0; c < 2; ++c)
            for (float sample : out.Memory(c))
            {
                // Checked sample by sample because an infinite output would still pass the energy
                // check at the end.
                ASSERT_TRUE(std::isfinite(sample));
                energy += double(sample) * sample;
            }
    }
    // The energy is summed over all eight blocks, so a plug-in that delays its output by more than
    // one block still passes.
    EXPECT_GT(energy, 0.0) << "sound comes out";
    processor.Stop();
}

TEST_P(VSTThirdPartyMakers, ParametersAndStateReachAnotherInstance)
{
    auto pSource = Load();
    auto pTarget = Load();
    ASSERT_NE(pSource, nullptr);
    ASSERT_NE(pTarget, nullptr);
    const double moved = Moved(*pSource, 1);
    pSource->GetProcessor().GetParams().GetAt(1).SetValue(moved);
    // The value is read back instead of reusing moved, so the comparisons below rest on what the
    // parameter really holds even if that differs from what was asked for.
    const double held = Value(*pSource, 1);
    EXPECT_NEAR(pSource->GetEffect()->getParameter(pSource->GetEffect(), 1), held, 1e-6);
    // Without a difference beforehand, the last check would pass even if the state carried nothing
    // over.
    EXPECT_NE(held, Value(*pTarget, 1));
    CMemDataObject state;
    ASSERT_TRUE(pSource->Serialize(state));
    ASSERT_TRUE(pTarget->DeSerialize(state));
    // Asks the plug-in itself and not the adapter's parameter, which shows that the state reached
    // the plug-in. The tolerance covers the step between float and double.
    EXPECT_NEAR(pTarget->GetEffect()->getParameter(pTarget->GetEffect(), 1), held, 1e-6);
}

TEST_P(VSTThirdPartyMakers, ProgramAndBankFilesSavedHereLoadBack)
{
    FileSystemTest::CTempFolder folder;
    // The extension picks the form: ".fxp" saves one program and ".fxb" the bank. Each round uses
    // new instances, so the second gets nothing from the first.
    for (const char* pName : {"saved.fxp", "saved.fxb"})
    {
        SCOPED_TRACE(pName);
        auto pAdapter = Load();
        ASSERT_NE(pAdapter, nullptr);
        AEffect* pEffect = pAdapter->GetEffect();
        pAdapter->GetProcessor().GetParams().GetAt(1).SetValue(Moved(*pAdapter, 1));
        // Taken from the plug-in before saving, as the reference for the instance that loads the
        // file.
        const float held = pEffect->getParameter(pEffect, 1);
        const std::string path = folder / pName;
        ASSERT_TRUE(pAdapter->GetPresetFileSaver().Save(path.c_str()));
        const bool bank = std::string(pName).find(".fxb") != std::string::npos;
        // Two choices give four marks. A plug-in without chunks saving "saved.fxb" must produce
        // "FxBk", and one with chunks saving "saved.fxp" must produce "FPCh".
        const char* pForm = GetParam().chunks ? (bank ? "FBCh" : "FPCh") : (bank ? "FxBk" : "FxCk");
        EXPECT_EQ(MakersRead(path).substr(8, 4), pForm);
        auto pFresh = Load();
        ASSERT_NE(pFresh, nullptr);
        ASSERT_TRUE(pFresh->GetPresetFileLoader().Load(path.c_str()));
        EXPECT_NEAR(pFresh->GetEffect()->getParameter(pFresh->GetEffect(), 1), held, 1e-6);
    }
}

// A gain-like parameter: DPF's 3-band equaliser, its bands at 0 dB, passes a tone at its
// "Master" gain. The output level measured follows the level the plug-in displays for the
// parameter, within 0.1 dB over the parameter's range (the level measured departs from the
// shown one by up to 0.08 dB, at +24 dB).
TEST(VSTThirdPartyGain, TheOutputLevelFollowsTheDisplayedGain)
{
    const char* pPath = "/usr/lib/vst/3BandEQ-vst.so";
    if (access(pPath, R_OK) != 0)
        GTEST_SKIP() << "dpf-plugins-vst is not installed: its gain test skipped";
    std::unique_ptr<CVSTPluginAdapter> pAdapter(CreateVSTPluginAdapter(pPath, 0));
    ASSERT_NE(pAdapter, nullptr);
    AEffect* pEffect = pAdapter->GetEffect();
    // Fetches a text straight from the plug-in. The buffer starts zeroed, so an opcode that writes
    // nothing gives an empty string, and the last byte is forced to zero so that an unterminated
    // answer can't be read past the end.
    auto Text = [&](std::int32_t opcode, int index) {
        char text[256] = {};
        pEffect->dispatcher(pEffect, opcode, index, 0, text, 0.0f);
        text[sizeof(text) - 1] = '\0';
        return std::string(text);
    };
    // The parameter is found by its name, so the test doesn't depend on its position. -1 means not
    // found and stops the test before it is used as an index.
    int master = -1;
    for (int k = 0; k < pEffect->numParams; ++k)
        if (Text(effGetParamName, k) == "Master")
            master = k;
    ASSERT_GE(master, 0) << "the equaliser's \"Master\" gain";
    auto& processor = pAdapter->GetProcessor();
    processor.Setup(VSTHostTest::VSTTestSetup(kMakersBlock, 2, 2), 48000.0);
    // The processor keeps running from one value to the next. Each round feeds 24 * 512 = 12288
    // samples, exactly 256 periods of 48 samples, so the tone carries on without a jump although t
    // starts again at 0.
    for (double value : {0.1, 0.3, 0.5, 0.8, 1.0})
    {
        processor.GetParams().GetAt(master).SetValue(value);
        const std::string shown = Text(effGetParamDisplay, master);
        SCOPED_TRACE(shown);
        // std::stod reads the leading number and ignores a unit after it. It throws if the text
        // does not start with a number, which fails the test.
        const double shownDB = std::stod(shown);
        // A 1 kHz tone; the level is measured over the last blocks, once the change has settled.
        double in = 0.0;
        double out = 0.0;
        for (int block = 0; block < 24; ++block)
        {
            CHostStreams input(2, kMakersBlock);
            CHostStreams output(2, kMakersBlock);
            for (int k = 0; k < kMakersBlock; ++k)
            {
                const double t = double(block * kMakersBlock + k) / 48000.0;
                input.At(0, k) = float(0.1 * std::sin(2.0 * M_PI * 1000.0 * t));
                input.At(1, k) = input.At(0, k);
            }
            processor.Process(MakeBlock(&input, &output, kMakersBlock));
            // The first 16 blocks, 8192 samples or about 171 ms, are processed but not measured,
            // so the move from the previous gain does not enter the sums.
            if (block < 16)
                continue;
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < kMakersBlock; ++k)
                {
                    in += double(input.At(c, k)) * input.At(c, k);
                    // Input and output are summed over the same samples and both channels, so the
                    // length of the window cancels out in the ratio.
                    out += double(output.At(c, k)) * output.At(c, k);
                }
        }
        // Guards the logarithm below against a silent output.
        ASSERT_GT(out, 0.0);
        // The factor is 10 and not 20 because the sums are of squares: doubled amplitude gives
        // four times the energy, and 10 * log10(4) is about 6.02 dB.
        EXPECT_NEAR(10.0 * std::log10(out / in), shownDB, 0.1);
    }
    processor.Stop();
}

INSTANTIATE_TEST_SUITE_P(VSTThirdParty, VSTThirdPartyMakers, ::testing::ValuesIn(kMakers),
                         [](const ::testing::TestParamInfo<SMaker>& info) {
                             std::string name = info.param.package;
                             // GoogleTest allows no hyphens in parameter names, so
                             // "lsp-plugins-vst" becomes "lsppluginsvst". The names must stay
                             // unique once the hyphens are gone.
                             std::erase(name, '-');
                             return name;
                         });

} // namespace VSTThirdPartyMakersTest

// A VST 2 plug-in of another maker through the processor and its parameters: the stereo limiter
// of Debian's lsp-plugins-vst, opened with dlopen and made through its "VSTPluginMain". Its
// editor is never opened (it wants an X11 display).

#include "AudioPluginHost/HostedBlockTestSupport.h"
#include "VSTHostTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using HostedBlockTest::CHostStreams;
using HostedBlockTest::MakeBlock;
using Vantry::Audio::VSTHost::CVSTAudioProcessor;
using VSTHostTest::CVSTTestEffect;
using VSTHostTest::VSTTestSetup;

constexpr const char* kLimiterPath = "/usr/lib/vst/lsp-plugins/limiter-stereo.so";
constexpr int kLimiterBlock = 512;

// The limiter's library, open for the test.
class CLimiterLibrary
{
public:
    // A failed open does not throw. The handle stays null, Entry() then returns null, and SetUp
    // reports the reason through Error().
    CLimiterLibrary() : m_pHandle(dlopen(kLimiterPath, RTLD_NOW | RTLD_LOCAL)) {}
    ~CLimiterLibrary()
    {
        if (m_pHandle != nullptr)
            dlclose(m_pHandle);
    }
    // A copy would hold the same handle and close it a second time.
    CLimiterLibrary(const CLimiterLibrary&) = delete;
    CLimiterLibrary& operator=(const CLimiterLibrary&) = delete;

    // The returned function lies inside the library, so it can be called only while this object
    // lives.
    VSTPluginEntryProc Entry() const
    {
        return m_pHandle ? reinterpret_cast<VSTPluginEntryProc>(dlsym(m_pHandle, kVSTPluginMainEntryName)) : nullptr;
    }
    // dlerror hands out a failure's message once. Entry() makes no dlsym call on a null handle, so
    // the message from the failed dlopen is still there to be read.
    std::string Error() const { return m_pHandle ? std::string() : std::string(dlerror()); }

private:
    void* m_pHandle;
};

class VSTThirdParty : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (access(kLimiterPath, R_OK) != 0)
            GTEST_SKIP() << "lsp-plugins-vst is not installed: third-party VST 2 tests skipped";
        m_pLibrary = std::make_unique<CLimiterLibrary>();
        const VSTPluginEntryProc entry = m_pLibrary->Entry();
        ASSERT_NE(entry, nullptr) << m_pLibrary->Error();
        m_pEffect = std::make_unique<CVSTTestEffect>(entry);
        ASSERT_NE(m_pEffect->Effect(), nullptr);
    }
    // The effect goes first because closing it runs code in the library, which must still be
    // loaded. This also runs after a skipped SetUp, where both pointers are null and reset does
    // nothing.
    void TearDown() override
    {
        m_pEffect.reset();
        m_pLibrary.reset();
    }

    // One block of stereo with a unit impulse at sample 0 of both channels; the left output.
    std::vector<float> ImpulseBlock()
    {
        CHostStreams in(2, kLimiterBlock);
        CHostStreams out(2, kLimiterBlock);
        in.At(0, 0) = 1.0f;
        in.At(1, 0) = 1.0f;
        m_pEffect->Processor().Process(MakeBlock(&in, &out, kLimiterBlock));
        return out.Memory(0);
    }

    CVSTAudioProcessor& Processor() { return m_pEffect->Processor(); }

    // Declared before the effect, so the members' own destruction keeps the same order: effect
    // first, library last.
    std::unique_ptr<CLimiterLibrary> m_pLibrary;
    std::unique_ptr<CVSTTestEffect> m_pEffect;
};

// Finds the sample with the largest magnitude. Equal peaks give the earliest one, and an empty
// vector gives 0.
int VSTPeakIndex(const std::vector<float>& samples)
{
    int peak = 0;
    for (int k = 1; k < static_cast<int>(samples.size()); ++k)
        if (std::fabs(samples[static_cast<size_t>(k)]) > std::fabs(samples[static_cast<size_t>(peak)]))
            peak = k;
    return peak;
}

TEST_F(VSTThirdParty, TheLimiterDescribesItself)
{
    AEffect* pEffect = m_pEffect->Effect();
    EXPECT_EQ(pEffect->magic, kEffectMagic);
    EXPECT_EQ(pEffect->flags, 0x31);
    EXPECT_EQ(Processor().GetProcessInfo().GetInputInfos().GetCount(), 2);
    EXPECT_EQ(Processor().GetProcessInfo().GetOutputInfos().GetCount(), 2);
    EXPECT_EQ(Processor().GetParams().GetCount(), 27);
    // It answers 0 to "bypass": the processor bypasses it through the delay lines.
    EXPECT_NE(Processor().GetBypassEvent(), nullptr);
    EXPECT_EQ(Processor().GetTailSamples(), -1);
}

TEST_F(VSTThirdParty, TheLimitersLatencyComesOutOfTheFirstBlock)
{
    // Setup comes before the first block and fixes the rate that the latency belongs to: 240
    // samples at 48000 Hz are 5 ms.
    Processor().Setup(VSTTestSetup(kLimiterBlock), 48000.0);
    const std::vector<float> output = ImpulseBlock();
    EXPECT_EQ(Processor().GetLatencySamples(), 240);
    EXPECT_EQ(VSTPeakIndex(output), 240);
    EXPECT_NEAR(output[240], 1.0f, 1e-6f);
    // The plug-in asked the host for the time in the block.
    EXPECT_TRUE(Processor().WantsTimeInfo());
}

TEST_F(VSTThirdParty, BypassedTheLimitersInputComesOutDelayedByItsLatency)
{
    Processor().Setup(VSTTestSetup(kLimiterBlock), 48000.0);
    // This first block runs with bypass off and its output is dropped. Its impulse leaves at
    // sample 240, within the same block, so none of it spills into the bypassed block checked
    // below.
    ImpulseBlock();
    Processor().SetBypass(true);
    const std::vector<float> output = ImpulseBlock();
    for (int k = 0; k < kLimiterBlock; ++k)
        EXPECT_EQ(output[static_cast<size_t>(k)], k == 240 ? 1.0f : 0.0f) << k;
}

TEST_F(VSTThirdParty, TheLimitersParametersShowItsNamesAndTexts)
{
    AEffect* pEffect = m_pEffect->Effect();
    auto& params = Processor().GetParams();
    int displayed = 0;
    for (int i = 0; i < params.GetCount(); ++i)
    {
        // Both buffers are zeroed anew for each parameter, so one without a text reads as empty
        // instead of showing the text of the one before.
        char name[256] = {};
        pEffect->dispatcher(pEffect, effGetParamName, i, 0, name, 0.0f);
        char display[256] = {};
        pEffect->dispatcher(pEffect, effGetParamDisplay, i, 0, display, 0.0f);
        const auto& info = params.GetAt(i).GetInfo();
        EXPECT_NE(name[0], '\0') << i;
        EXPECT_STREQ(info.GetName(), name) << i;
        // A parameter without a display text has nothing to compare. The count of the others is
        // checked after the loop, so the test can't pass by skipping them all.
        if (display[0] == '\0')
            continue;
        ++displayed;
        EXPECT_STREQ(info.GetValueToText()->ValueToText(params.GetAt(i).GetValue()).GetString(), display) << i;
    }
    EXPECT_GT(displayed, 0);
    params.GetAt(1).SetValue(0.5);
    // Exact comparison works because 0.5 is the same in float and double. With 0.1 the float
    // widened to double would differ from the double.
    EXPECT_EQ(pEffect->getParameter(pEffect, 1), 0.5f);
    EXPECT_EQ(params.GetAt(1).GetValue(), 0.5);
}

} // namespace

// Impulse captures of real VST 2 plug-ins through the capture action: the test plug-in's build
// that delays its audio by 100 samples, and the stereo limiter of Debian's lsp-plugins-vst. The
// action re-creates the plug-in from the slot's stored value, so each plug-in lies in the folder
// VANTRY_VST_PLUGIN_PATH names. The written files are read back with libsndfile.

#include "AudioPluginHost/PluginActionsTestSupport.h"
#include "System/FileSystemTestSupport.h"

#include "Vantry/Audio/PluginHost/CCapturePluginAsImpulseAction.h"
#include "Vantry/Audio/VSTHost/CVSTPluginAdapter.h"
#include "Vantry/Audio/VSTHost/CVSTPluginPropertyValue.h"
#include "Vantry/DataModel/Objects/CCaptureCustomProperty.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/Serialization/CMemDataObject.h"
#include "Vantry/System/StandardFolders.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace VSTCaptureImpulseTest {

using VSTCaptureAction = Vantry::Audio::PluginHost::CCapturePluginAsImpulseAction;
using Vantry::DataModel::Objects::CCaptureCustomProperty;
using Vantry::DataModel::Objects::CCaptureParam;
using Vantry::DataModel::Objects::IConstCaptureCustomProperty;
using Vantry::DataModel::Objects::IConstCaptureParam;

const std::string kVSTCaptureDelayBundle = VANTRY_TEST_VST2_DELAY;
constexpr std::int32_t kVSTCaptureDelayID = 0x56547332; // 'VTs2'
constexpr int kVSTCaptureDelay = 100;
const std::string kVSTCaptureLimiter = "/usr/lib/vst/lsp-plugins/limiter-stereo.so";
// The latency the limiter reports at 48 kHz.
constexpr int kVSTCaptureLimiterLatency = 240;

// A written capture as libsndfile reads it: frames of interleaved channels.
struct SVSTCaptureFile
{
    bool exists = false;
    int channels = 0;
    int rate = 0;
    std::vector<float> samples;

    int PeakFrame() const
    {
        int peak = 0;
        for (std::size_t k = 1; k < samples.size(); ++k)
            if (std::fabs(samples[k]) > std::fabs(samples[static_cast<std::size_t>(peak)]))
                peak = static_cast<int>(k);
        return channels > 0 ? peak / channels : -1;
    }
};

SVSTCaptureFile VSTCaptureRead(const std::string& path)
{
    SVSTCaptureFile file;
    SF_INFO info = {};
    SNDFILE* pFile = sf_open(path.c_str(), SFM_READ, &info);
    if (!pFile)
        return file;
    file.exists = true;
    file.channels = info.channels;
    file.rate = info.samplerate;
    file.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(pFile, file.samples.data(), info.frames);
    sf_close(pFile);
    return file;
}

// A stored value naming a plug-in by its path inside the root folders, as a saved slot holds it.
Vantry::Serialization::CMemDataObject VSTCaptureStoredValue(const char* pPath, std::int32_t id)
{
    Vantry::Serialization::CMemDataObject stream;
    stream.WriteString("type", "vst");
    stream.WriteString("path", pPath);
    stream.WriteInt32("pluginID", id);
    stream.WriteBool("savedState", false);
    stream.WriteString("pluginName", "Stored");
    return stream;
}

// A slot whose property holds a VST 2 plug-in, with its rate and block-size params, and the
// action linked to them.
class VSTCaptureSlot
{
public:
    VSTCaptureSlot()
    {
        model.Add("slot.plugin", propertyObject);
        model.Add("slot.rate", rateObject);
        model.Add("slot.block", blockObject);
        action.SetPluginPropertyId("slot.plugin");
        action.SetSampleRateParamId("slot.rate");
        action.SetMaxBlockSizeParamId("slot.block");
        action.SetMessageLog(&log);
    }

    // Captures the value at the rate and block size; the file written, if any.
    SVSTCaptureFile Capture(const Vantry::Audio::VSTHost::CVSTPluginPropertyValue& value, double rate, double block)
    {
        property.SetValue(value);
        rateParam.SetValueDirect(rate);
        blockParam.SetValueDirect(block);
        if (!action.Link(model))
            return {};
        char* pDocuments = nullptr;
        if (!Vantry::System::GetUserDocumentsFolder(pDocuments))
            return {};
        const std::string documents = FileSystemTest::TakeText(pDocuments);
        ::mkdir(documents.c_str(), 0755);
        const int before = VSTCaptureAction::GetCaptureCounter();
        action.Execute();
        const int after = VSTCaptureAction::GetCaptureCounter();
        if (after == before)
            return {};
        return VSTCaptureRead(documents + "/IRCapture" + std::to_string(after - 1) + ".wav");
    }

    CCaptureCustomProperty property;
    CCaptureParam rateParam;
    CCaptureParam blockParam;
    PluginActionsTest::TActionsModelObject<IConstCaptureCustomProperty> propertyObject{property};
    PluginActionsTest::TActionsModelObject<IConstCaptureParam> rateObject{rateParam};
    PluginActionsTest::TActionsModelObject<IConstCaptureParam> blockObject{blockParam};
    PluginActionsTest::CActionsModel model;
    PluginActionsTest::CActionsMessageLog log;
    VSTCaptureAction action;
};

TEST(VSTCaptureImpulse, TheDelayingTestPluginsImpulseIsAtItsDelay)
{
    const std::string folder = std::filesystem::path(kVSTCaptureDelayBundle).parent_path();
    FileSystemTest::CScopedEnvironment vstPath("VANTRY_VST_PLUGIN_PATH", folder.c_str());
    // Read back as a stored slot: the path is loaded because it lies inside the root folder.
    Vantry::Audio::VSTHost::CVSTPluginPropertyValue value;
    Vantry::Serialization::CMemDataObject stored = VSTCaptureStoredValue("TestVST2Delay", kVSTCaptureDelayID);
    ASSERT_TRUE(value.DeSerialize(stored));
    ASSERT_NE(value.GetAdapter(), nullptr);
    EXPECT_EQ(value.GetAdapter()->GetEffect()->initialDelay, kVSTCaptureDelay);

    VSTCaptureSlot slot;
    const SVSTCaptureFile file = slot.Capture(value, 44100.0, 256.0);
    ASSERT_TRUE(file.exists);
    EXPECT_EQ(file.channels, 1);
    EXPECT_EQ(file.rate, 44100);
    // Trimmed after the impulse, the one sample above the floor.
    ASSERT_EQ(file.samples.size(), static_cast<std::size_t>(kVSTCaptureDelay + 1));
    EXPECT_EQ(file.PeakFrame(), kVSTCaptureDelay);
    EXPECT_FLOAT_EQ(file.samples.back(), 1.0f);
    for (int k = 0; k < kVSTCaptureDelay; ++k)
        EXPECT_EQ(file.samples[static_cast<std::size_t>(k)], 0.0f) << k;
}

// Named so that the ThreadSanitizer run leaves it out with the other third-party tests.
class VSTThirdPartyCapture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (access(kVSTCaptureLimiter.c_str(), R_OK) != 0)
            GTEST_SKIP() << "lsp-plugins-vst is not installed: third-party VST 2 tests skipped";
    }
};

TEST_F(VSTThirdPartyCapture, TheLimitersImpulseIsAtItsLatencyInOneChannel)
{
    const std::string folder = std::filesystem::path(kVSTCaptureLimiter).parent_path();
    FileSystemTest::CScopedEnvironment vstPath("VANTRY_VST_PLUGIN_PATH", folder.c_str());
    Vantry::Audio::VSTHost::CVSTPluginPropertyValue value;
    Vantry::Serialization::CMemDataObject stored = VSTCaptureStoredValue("limiter-stereo", 0);
    ASSERT_TRUE(value.DeSerialize(stored));
    ASSERT_NE(value.GetAdapter(), nullptr);

    VSTCaptureSlot slot;
    const SVSTCaptureFile file = slot.Capture(value, 48000.0, 512.0);
    ASSERT_TRUE(file.exists);
    EXPECT_EQ(file.channels, 1);
    EXPECT_EQ(file.rate, 48000);
    ASSERT_GT(file.samples.size(), static_cast<std::size_t>(kVSTCaptureLimiterLatency));
    EXPECT_EQ(file.PeakFrame(), kVSTCaptureLimiterLatency);
    EXPECT_NEAR(file.samples[kVSTCaptureLimiterLatency], 1.0f, 1e-6f);
}

} // namespace VSTCaptureImpulseTest

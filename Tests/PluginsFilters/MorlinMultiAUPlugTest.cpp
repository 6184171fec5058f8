// The analyser behind the Audio Unit object, built through the product's own hooks: its
// channel configurations, the texts of its params and the default preset's part.

#include <gtest/gtest.h>

#include "Platform/AUTestUnits.h"

#include "VantryExt/AUPlugin/AUOutputCurveProperty.h"
#include "VantryExt/AUPlugin/AUPlugEntry.h"
#include "VantryExt/AUPlugin/CAUPlug.h"

#include <string>

namespace {

using VantryExt::AUPlugin::CAUPlug;

// The index of the analyser's "Stereo Mode" among the Audio Unit parameters ("Bypass" first).
constexpr AudioUnitParameterID kStereoMode = 12;
// The tests check this index and the one above against the param's name before use, so a reordered
// param list stops the test instead of exercising another param.
constexpr AudioUnitParameterID kAbsThreshold = 6;

// Looks the component up before registering it, so the tests of one process share a single
// registration whichever runs first.
AudioComponent AnalyserComponent()
{
    const AudioComponentDescription desc = AUTest::Description(kAudioUnitType_MusicEffect, AUTest::Code("MrMa"));
    if (AudioComponent found = AudioComponentFindNext(nullptr, &desc))
        return found;
    // The version packs 2.3.2 as 0x00020302: major in the upper half, then one byte each for minor
    // and dot. The channel test expects the same number back from the plug.
    return AudioComponentRegister(&desc, CFSTR("Test analyser"), 0x20302, AudioUnitPlugFactoryEntry);
}

// Copies the string without releasing it, so the caller keeps ownership. A null string gives an
// empty result because the buffer starts zeroed.
std::string Text(CFStringRef string)
{
    char buffer[128] = {};
    if (string != nullptr)
        CFStringGetCString(string, buffer, sizeof(buffer), kCFStringEncodingUTF8);
    return buffer;
}

} // namespace

TEST(MorlinMultiAUPlug, TheAnalyserOffersStereoAndMono)
{
    AUTest::CUnit unit(AnalyserComponent());
    ASSERT_EQ(unit.status, noErr);
    CAUPlug& plug = *AUTest::Object<CAUPlug>(unit);
    const AUChannelInfo* pInfos = nullptr;
    // A fatal check, since the lines below index two entries.
    ASSERT_EQ(plug.SupportedNumChannels(&pInfos), 2u);
    EXPECT_EQ(pInfos[0].inChannels, 2);
    EXPECT_EQ(pInfos[0].outChannels, 2);
    EXPECT_EQ(pInfos[1].inChannels, 1);
    EXPECT_EQ(pInfos[1].outChannels, 1);
    EXPECT_EQ(static_cast<UInt32>(plug.Version()), 0x20302u);
}

TEST(MorlinMultiAUPlug, ParamTextsConvertBothWays)
{
    AUTest::CUnit unit(AnalyserComponent());
    ASSERT_EQ(unit.status, noErr);
    CAUPlug& plug = *AUTest::Object<CAUPlug>(unit);
    ASSERT_STREQ(plug.GetInputParams().GetVector()[kStereoMode].GetInfo().GetName(), "Stereo Mode");
    // A start value outside the normalized range: a conversion that reported success without
    // writing would fail the comparison.
    float value = -1.0f;
    ASSERT_EQ(plug.ParameterValueFromText(kStereoMode, CFSTR("Mid-Side"), value), noErr);
    // The text comes back as a normalized value, not as the plain 2 that stands for "Mid-Side".
    EXPECT_EQ(value, plug.GetInputParams().GetVector()[kStereoMode].ToNormalized(2.0));
    CFStringRef text = plug.CopyParameterValueText(kStereoMode, &value);
    EXPECT_EQ(Text(text), "Mid-Side");
    // The Copy function hands over a reference, released once Text has made its own copy.
    CFRelease(text);

    ASSERT_STREQ(plug.GetInputParams().GetVector()[kAbsThreshold].GetInfo().GetName(), "Abs Threshold");
    // Null in place of a value asks for the text of the current value, so only the unit is
    // checked, not the number.
    text = plug.CopyParameterValueText(kAbsThreshold, nullptr);
    const std::string threshold = Text(text);
    CFRelease(text);
    // Also guards the substr below: with 2 characters, size() - 3 would wrap to a huge position
    // and throw.
    ASSERT_GT(threshold.size(), 3u);
    EXPECT_EQ(threshold.substr(threshold.size() - 3), " dB");
}

// The host's offline-render property reaches the analyser; the input analysis property
// tells what became of the input.
TEST(MorlinMultiAUPlug, OfflineRenderingAndTheInputAnalysis)
{
    AUTest::CUnit unit(AnalyserComponent());
    ASSERT_EQ(unit.status, noErr);
    CAUPlug& plug = *AUTest::Object<CAUPlug>(unit);
    auto* pAnalysis = dynamic_cast<Vantry::Audio::DSP::IInputAnalysis*>(plug.GetInternals().GetDSP());
    ASSERT_NE(pAnalysis, nullptr);
    UInt32 size = 0;
    Boolean writable = false;
    ASSERT_EQ(AudioUnitGetPropertyInfo(unit.unit, kAudioUnitProperty_OfflineRender, kAudioUnitScope_Global, 0, &size,
                  &writable),
        noErr);
    EXPECT_EQ(size, sizeof(UInt32));
    EXPECT_TRUE(writable);
    // Neither 0 nor 1, so reading 0 back proves that the getter wrote.
    UInt32 offline = 7;
    // In-out argument: the buffer's capacity going in, the bytes written coming out.
    size = sizeof(offline);
    ASSERT_EQ(AudioUnitGetProperty(unit.unit, kAudioUnitProperty_OfflineRender, kAudioUnitScope_Global, 0, &offline,
                  &size),
        noErr);
    EXPECT_EQ(offline, 0u);
    EXPECT_FALSE(pAnalysis->IsOfflineRendering());
    offline = 1;
    ASSERT_EQ(AudioUnitSetProperty(unit.unit, kAudioUnitProperty_OfflineRender, kAudioUnitScope_Global, 0, &offline,
                  sizeof(offline)),
        noErr);
    // No block is rendered in between: setting the property alone must reach both the plug and its
    // DSP.
    EXPECT_TRUE(plug.IsOfflineRender());
    EXPECT_TRUE(pAnalysis->IsOfflineRendering());
    EXPECT_EQ(AudioUnitSetProperty(unit.unit, kAudioUnitProperty_OfflineRender, kAudioUnitScope_Input, 0, &offline,
                  sizeof(offline)),
        kAudioUnitErr_InvalidScope);

    ASSERT_EQ(AudioUnitGetPropertyInfo(unit.unit, kAudioUnitProperty_InputAnalysis, kAudioUnitScope_Global, 0, &size,
                  &writable),
        noErr);
    EXPECT_EQ(size, sizeof(AudioUnitInputAnalysis));
    EXPECT_FALSE(writable);
    AudioUnitInputAnalysis report {};
    // Overwritten with 0, as this unit has rendered no input to drop.
    report.outDroppedBlocks = 99;
    size = sizeof(report);
    ASSERT_EQ(AudioUnitGetProperty(unit.unit, kAudioUnitProperty_InputAnalysis, kAudioUnitScope_Global, 0, &report,
                  &size),
        noErr);
    EXPECT_EQ(report.outDroppedBlocks, 0u);
    EXPECT_EQ(AudioUnitGetPropertyInfo(unit.unit, kAudioUnitProperty_InputAnalysis, kAudioUnitScope_Global, 1, &size,
                  &writable),
        kAudioUnitErr_InvalidElement);
}

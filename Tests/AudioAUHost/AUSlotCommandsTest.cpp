// The kit's gain effect in a ".component" bundle on the plug-in path: "Load AU..." of a plug-in
// slot run to a successful load, and a preset file written by another tool read into it.

#include "AudioAUHost/ScriptedUnit.h"
#include "AudioPluginHost/PluginSlotTestSupport.h"
#include "AudioUnit/AudioComponentTestHooks.h"
#include "Platform/AUHostTestBundles.h"

#include "Vantry/Audio/AUHost/CAUPluginPropertyValue.h"
#include "Vantry/Audio/AUHost/CAUPresetFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace AUSlotCommandsTest {

using PluginSlotTest::CPluginSlotFixture;
using PluginSlotTest::SlotAction;

// The slot fixture with a plug-in folder of its own. Both tests build a bundle under root, point
// the search path at it and rescan, and TearDown takes these steps back so that the next test does
// not find the bundle's component.
class AUSlotCommands : public CPluginSlotFixture
{
protected:
    void TearDown() override
    {
        // The order matters: the base fixture goes first, while the bundle is still registered,
        // then the variable goes, and the rescan last, so that it runs with the restored
        // environment. The folder itself still exists here, since root is destroyed with the
        // fixture object after TearDown.
        CPluginSlotFixture::TearDown();
        pathVariable.reset();
        AudioComponentTestRescanBundles();
    }

    AUHostTest::CTempFolder root;
    std::unique_ptr<AUHostTest::CScopedEnvironment> pathVariable;
};

TEST_F(AUSlotCommands, LoadingTheKitsGainFromItsBundle)
{
    AUHostTest::SEntry entry;
    entry.subtype = "sgai";
    entry.name = "Vantry Tests: Slot Gain";
    const std::string bundle =
        AUHostTest::MakeBundle(root, "plugins", "Gain", AUHostTest::InfoPlist("Gain", {entry}), AUHostTest::ModuleA());
    pathVariable = std::make_unique<AUHostTest::CScopedEnvironment>("VANTRY_AU_PLUGIN_PATH", (root / "plugins").c_str());
    // The rescan has to follow the change of the variable, or the scan would run with the earlier
    // search path.
    AudioComponentTestRescanBundles();
    SlotAction& slot = MakeAndLink();
    // The panel's answer is scripted before the command runs, because LoadAUPlugin asks for the
    // path while it runs.
    AppKitTestScriptPanelPath(bundle);
    slot.LoadAUPlugin();
    const auto records = AppKitTestModalRecords();
    ASSERT_EQ(records.size(), 1u) << "one component: no list, no error";
    EXPECT_EQ(records[0].messageText, "Open Audio Unit (64-bit)");
    // The property holds the value through a general interface, so the test asks for the concrete
    // class to reach the plug-in's ID. A null result would mean that a value of another kind was
    // stored.
    const auto* pValue =
        Vantry::Runtime::QueryConstInterfaceAs<Vantry::Audio::AUHost::CAUPluginPropertyValue>(&property.GetValue());
    ASSERT_NE(pValue, nullptr);
    EXPECT_EQ(pValue->GetPluginID().type, kAudioUnitType_Effect);
    EXPECT_EQ(pValue->GetPluginID().subType, AUHostUnit::Code("sgai"));
    EXPECT_EQ(pValue->GetPluginID().manufacturer, AUHostUnit::Code("Vtst"));
    ASSERT_NE(HeldItem(), nullptr);
    EXPECT_EQ(loaded.GetValue(), 1.0);
    EXPECT_EQ(error.GetValue(), 0.0);
    EXPECT_STREQ(name.GetValue(), HeldItem()->GetValue()->GetProductInfo().GetName());
    EXPECT_EQ(show.GetValue(), 1.0) << "the editor is shown";
    action.reset();
}

// A preset another tool wrote from the published layout (Tests/Support/Presets/make-presets.py)
// sets the gain's parameters and its preset's name.
TEST_F(AUSlotCommands, APresetWrittenByAnotherToolSetsTheGainsParametersAndName)
{
    AUHostTest::SEntry entry;
    entry.subtype = "sgai";
    entry.name = "Vantry Tests: Slot Gain";
    AUHostTest::MakeBundle(root, "plugins", "Gain", AUHostTest::InfoPlist("Gain", {entry}), AUHostTest::ModuleA());
    pathVariable = std::make_unique<AUHostTest::CScopedEnvironment>("VANTRY_AU_PLUGIN_PATH", (root / "plugins").c_str());
    AudioComponentTestRescanBundles();
    // The three codes must match the bundle's entry for the search to find it; the two zeros set
    // no condition on the flags.
    const AudioComponentDescription desc{kAudioUnitType_Effect, AUHostUnit::Code("sgai"), AUHostUnit::Code("Vtst"), 0,
                                         0};
    AudioComponent component = AudioComponentFindNext(nullptr, &desc);
    ASSERT_NE(component, nullptr);
    AudioUnit unit = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(component, &unit), noErr);
    {
        // The inner scope ends the preset file object before the unit it was given is disposed of.
        Vantry::Audio::AUHost::CAUPresetFile file(unit);
        const std::string path = std::string(VANTRY_TESTS_DIR) + "/Support/Presets/gain.aupreset";
        ASSERT_TRUE(file.Load(path.c_str()));
    }
    // Both variables start at zero, which differs from the expected values, so a read that stores
    // nothing shows up. 1.5 and 0.25 have exact float forms, which allows the comparison without a
    // tolerance.
    AudioUnitParameterValue gain = 0.0f;
    AudioUnitParameterValue mix = 0.0f;
    EXPECT_EQ(AudioUnitGetParameter(unit, 0, kAudioUnitScope_Global, 0, &gain), noErr);
    EXPECT_EQ(AudioUnitGetParameter(unit, 1, kAudioUnitScope_Global, 0, &mix), noErr);
    EXPECT_EQ(gain, 1.5f);
    EXPECT_EQ(mix, 0.25f);
    AUPreset preset{};
    UInt32 size = sizeof(preset);
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &preset, &size),
              noErr);
    ASSERT_NE(preset.presetName, nullptr);
    EXPECT_STREQ(CFStringGetCStringPtr(preset.presetName, kCFStringEncodingUTF8), "Fixture Gain");
    // The name that comes with the present preset is a reference owned by the caller, so the test
    // releases it.
    CFRelease(preset.presetName);
    EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr);
}

} // namespace AUSlotCommandsTest

// "Load AU..." of a plug-in slot run to a successful load: the kit's gain effect in a
// ".component" bundle on the plug-in path, chosen in the file panel.

#include "AudioAUHost/ScriptedUnit.h"
#include "AudioPluginHost/PluginSlotTestSupport.h"
#include "AudioUnit/AudioComponentTestHooks.h"
#include "Platform/AUHostTestBundles.h"

#include "Vantry/Audio/AUHost/CAUPluginPropertyValue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace AUSlotCommandsTest {

using PluginSlotTest::CPluginSlotFixture;
using PluginSlotTest::SlotAction;

class AUSlotCommands : public CPluginSlotFixture
{
protected:
    void TearDown() override
    {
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
    AudioComponentTestRescanBundles();
    SlotAction& slot = MakeAndLink();
    AppKitTestScriptPanelPath(bundle);
    slot.LoadAUPlugin();
    const auto records = AppKitTestModalRecords();
    ASSERT_EQ(records.size(), 1u) << "one component: no list, no error";
    EXPECT_EQ(records[0].messageText, "Open Audio Unit (64-bit)");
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

} // namespace AUSlotCommandsTest

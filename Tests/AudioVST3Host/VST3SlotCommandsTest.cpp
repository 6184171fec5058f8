// "Load VST3..." and "Relocate..." of a plug-in slot with the test module: a module of several
// classes shows the list and loads the one chosen; a reference whose module was moved away is
// relocated to the module at its new place.

#include "AudioPluginHost/PluginSlotTestSupport.h"
#include "AudioVST3Host/VST3ModuleTestSupport.h"
#include "System/FileSystemTestSupport.h"

#include "Vantry/Audio/VST3Host/CVST3PluginAdapter.h"
#include "Vantry/Audio/VST3Host/CVST3PluginPropertyValue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace VST3SlotCommandsTest {

using PluginSlotTest::CPluginSlotFixture;
using PluginSlotTest::SlotAction;
namespace V3 = Vantry::Audio::VST3Host;

class VST3SlotCommands : public CPluginSlotFixture
{
protected:
    // Null when the slot's property holds something other than a VST3 plug-in value.
    const V3::CVST3PluginPropertyValue* HeldVST3() const
    {
        return Vantry::Runtime::QueryConstInterfaceAs<V3::CVST3PluginPropertyValue>(&property.GetValue());
    }
    std::string Copy(const std::string& to) const
    {
        // The parent folders must exist before the copy, and the copy is recursive because the
        // macOS layout of the module is a folder.
        std::filesystem::create_directories(std::filesystem::path(to).parent_path());
        std::filesystem::copy(VST3ModuleTest::TestVST3Path(VST3ModuleTest::ELayout::MacOS), to,
                              std::filesystem::copy_options::recursive);
        return to;
    }
    static void PressReturn() { NSEventTestInjectKey(NSEventTypeKeyDown, "\r", nullptr, 36, 0); }

    // The order of these three members matters: the root folder is made inside temp, and the
    // environment variable points at root. They go in reverse, so the variable is restored before
    // the folder is removed.
    FileSystemTest::CTempFolder temp;
    std::string root = temp.MakeFolder("VST3");
    FileSystemTest::CScopedEnvironment vst3Path{"VANTRY_VST3_PLUGIN_PATH", root.c_str()};
};

TEST_F(VST3SlotCommands, LoadingTheChosenClassOfAModule)
{
    const std::string module = Copy(root + "/Test.vst3");
    const auto classes = V3::ListAudioModuleClasses(module.c_str());
    ASSERT_GE(classes.size(), 2u);
    SlotAction& slot = MakeAndLink();
    // Both answers are scripted before the command, since the panel and the class list run modally
    // inside LoadVST3Plugin.
    AppKitTestScriptPanelPath(module);
    AppKitTestScriptAction(AppKitModalKind::Window, [] { PressReturn(); });
    slot.LoadVST3Plugin();
    const auto records = AppKitTestModalRecords();
    // One record for the file panel and one for the class list, in the order they were shown.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].messageText, "Open VST3 Plug-In (64-bit)");
    EXPECT_EQ(records[1].messageText, "VST3 Plug-In Shell - Select");
    ASSERT_NE(HeldVST3(), nullptr);
    EXPECT_EQ(std::string(HeldVST3()->GetPath().GetString()), module);
    EXPECT_EQ(HeldVST3()->GetClassId(), classes[0].classId) << "the selected, first, class";
    ASSERT_NE(HeldItem(), nullptr);
    EXPECT_STREQ(HeldItem()->GetValue()->GetProductInfo().GetName(), classes[0].name.GetString());
    EXPECT_EQ(loaded.GetValue(), 1.0);
    EXPECT_EQ(error.GetValue(), 0.0);
    EXPECT_EQ(show.GetValue(), 1.0) << "the editor is shown";
    // Dropped while the temp folder and the environment still stand: this class's members are
    // destroyed before the inherited ones.
    action.reset();
}

TEST_F(VST3SlotCommands, RelocatingAReferenceToTheModuleMovedAway)
{
    const std::string old = Copy(root + "/Old.vst3");
    // The classes are listed while the module is still at its old place; after the rename that
    // path no longer leads to it.
    const auto classes = V3::ListAudioModuleClasses(old.c_str());
    ASSERT_FALSE(classes.empty());
    const std::string moved = root + "/Moved/New.vst3";
    std::filesystem::create_directories(root + "/Moved");
    std::filesystem::rename(old, moved);
    SlotAction& slot = MakeAndLink();
    // The failed load still leaves a value to put into the property, which gives the slot its
    // missing plug-in.
    V3::CVST3PluginPropertyValue missing;
    EXPECT_FALSE(missing.LoadPlugin(old.c_str(), classes[0].classId));
    property.SetValue(missing);
    ASSERT_EQ(HeldItem(), nullptr);
    EXPECT_STREQ(name.GetValue(), "Plug-In Missing!");
    custom.SetValue("Lead");

    // Clears the earlier modal records, so the count below covers the relocation alone.
    AppKitTestResetModal();
    AppKitTestScriptPanelPath(moved);
    slot.RelocateVST3Plugin();
    const auto records = AppKitTestModalRecords();
    ASSERT_EQ(records.size(), 1u) << "the panel alone: no error";
    EXPECT_EQ(records[0].kind, AppKitModalKind::Panel);
    ASSERT_NE(HeldVST3(), nullptr);
    EXPECT_EQ(std::string(HeldVST3()->GetPath().GetString()), moved);
    // The class id is the one the missing reference was given, so relocating changes the path and
    // not the chosen class.
    EXPECT_EQ(HeldVST3()->GetClassId(), classes[0].classId);
    EXPECT_NE(HeldItem(), nullptr);
    EXPECT_EQ(error.GetValue(), 0.0);
    EXPECT_STREQ(custom.GetValue(), "Lead") << "relocating keeps the slot's name";
    action.reset();
}

} // namespace VST3SlotCommandsTest

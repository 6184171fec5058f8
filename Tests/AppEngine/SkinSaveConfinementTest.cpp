// Where a skin's "SaveObject" may write when nobody chose the file: anywhere for a trusted
// skin; for a skin of unknown origin only inside its own folder and the writable roots (the
// plug-in's user folders) and never inside an unwritable root (the user's presets and skins),
// folders resolved through links and "..".

#include "SkinRootWidgetTestSupport.h"
#include "System/FileSystemTestSupport.h"
#include "Support/TimerTestSupport.h"

#include "Vantry/AppEngine/CGUISkinData.h"
#include "Vantry/Core/IMessageLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class SkinSaveConfinement : public SkinRootWidgetTest::CRootWidgetFixture
{
protected:
    void SetUp() override
    {
        CRootWidgetFixture::SetUp();
        skinFolder = folders.MakeFolder("skin");
        folders.MakeFolder("skin/sub");
        outside = folders.MakeFolder("outside");
        user = folders.MakeFolder("user");
        fs::create_directory_symlink(outside, skinFolder + "/link");
        // A change of the path runs the save: no click, as a trigger, a timer or a script does.
        skinPath = folders.MakeFile("skin/skin.xml", SkinRootWidgetTest::RootSkin(R"X(<MODEL>
            <REQUIRED_OBJECTS object_ids="path;save"/>
            <PARAM id="gain" default="0.5"/><STRING id="path"/>
            <ACTION id="save" type="SaveObject" object_id="gain" file_path_string_id="path"/>
            <ACTION_TRIGGER action_id="save" event_id="path.value_changed"/></MODEL>)X"));
    }

    // Loads the skin, sets the path and answers whether the file was written; the load log
    // keeps what the save said.
    bool Saves(const std::string& path)
    {
        Widget().GetLoadLog().Clear();
        EXPECT_TRUE(Widget().GetFactory().LoadSkinFile(skinPath.c_str(), nullptr));
        std::error_code ignored;
        fs::remove(path, ignored);
        auto* pPath = Vantry::AppEngine::FindStringById(Model().GetObjects(), "path", false);
        EXPECT_NE(pPath, nullptr);
        if (pPath)
            pPath->SetValue(path.c_str());
        RunUntilIdle();
        Widget().GetFactory().ResetHandlerState();
        Widget().UnloadSkin();
        return fs::exists(path);
    }

    struct SCase
    {
        std::string path;
        bool written;
    };
    // Each path saved or refused as the case says, a refusal said once; `unsaid` is refused
    // without the confinement's message (its folder is missing).
    void ExpectSaves(const std::vector<SCase>& cases, const std::string& unsaid = "")
    {
        for (const SCase& c : cases)
        {
            SCOPED_TRACE(c.path);
            EXPECT_EQ(Saves(c.path), c.written);
            const auto errors = Messages(Vantry::Core::IMessageLog::kError);
            if (c.written)
            {
                EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
                continue;
            }
            ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors) << " said once";
            if (c.path != unsaid)
                EXPECT_NE(errors[0].find("is not written: a skin of unknown origin"), std::string::npos) << errors[0];
        }
    }

    FileSystemTest::CTempFolder folders;
    std::string skinFolder;
    std::string outside;
    std::string user;
    std::string skinPath;
};

} // namespace

TEST_F(SkinSaveConfinement, AnUntrustedSkinSavesOnlyInItsFolderAndTheUserFolders)
{
    Widget().GetSkinData().AddWritableRoot(user.c_str());
    ExpectSaves({{skinFolder + "/object.xml", true},
                 {skinFolder + "/sub/object.xml", true},
                 {skinFolder + "/sub/../object.xml", true},
                 {user + "/object.xml", true},
                 {outside + "/object.xml", false},
                 {skinFolder + "/../outside/object.xml", false},
                 {skinFolder + "/link/object.xml", false},
                 {folders.Root() + "/object.xml", false},
                 {skinFolder + "/missing/object.xml", false}},
                skinFolder + "/missing/object.xml");
    EXPECT_TRUE(fs::is_empty(outside)) << "nothing reached the outside folder through the link either";
}

// The user data folder is writable and holds the presets and skins, which are not: they are
// refused whatever writable root (or the skin's own tree) contains them.
TEST_F(SkinSaveConfinement, AnUntrustedSkinNeverSavesIntoAnUnwritableRoot)
{
    const std::string presets = folders.MakeFolder("user/Presets");
    const std::string skins = folders.MakeFolder("user/Skins");
    fs::create_directory_symlink(presets, user + "/presets-link");
    Vantry::AppEngine::CGUISkinData& data = Widget().GetSkinData();
    data.AddWritableRoot(user.c_str());
    for (const std::string& folder : {presets, skins, skinFolder + "/sub"})
        data.AddUnwritableRoot(folder.c_str());
    ExpectSaves({{user + "/object.xml", true},
                 {presets + "/../object.xml", true},
                 {skinFolder + "/object.xml", true},
                 {presets + "/object.xml", false},
                 {skins + "/object.xml", false},
                 {user + "/presets-link/object.xml", false},
                 {skinFolder + "/sub/object.xml", false}});
}

// A trigger that saves outside again and again: the refusal is logged once, its repeats are
// counted and their count logged at most once a second and when the skin unloads.
TEST_F(SkinSaveConfinement, RepeatedRefusalsOfOnePathAreCountedNotLoggedEachTime)
{
    DarwinDrivenClockScope clock;
    const std::string repeating = folders.MakeFile("skin/repeat.xml", SkinRootWidgetTest::RootSkin(R"X(<MODEL>
        <REQUIRED_OBJECTS object_ids="path;save;go"/>
        <PARAM id="gain" default="0.5"/><PARAM id="go" max="100000"/><STRING id="path"/>
        <ACTION id="save" type="SaveObject" object_id="gain" file_path_string_id="path"/>
        <ACTION_TRIGGER action_id="save" event_id="go.value_changed"/></MODEL>)X"));
    Widget().GetLoadLog().Clear();
    ASSERT_TRUE(Widget().GetFactory().LoadSkinFile(repeating.c_str(), nullptr));
    auto* pPath = Vantry::AppEngine::FindStringById(Model().GetObjects(), "path", false);
    auto* pGo = Vantry::AppEngine::FindParamById(Model().GetObjects(), "go", false);
    ASSERT_NE(pPath, nullptr);
    ASSERT_NE(pGo, nullptr);
    const std::string first = outside + "/a.xml";
    const std::string second = outside + "/b.xml";
    int value = 0;
    const auto save = [&](const std::string& path, int times)
    {
        pPath->SetValue(path.c_str());
        for (int i = 0; i < times; ++i)
        {
            pGo->SetValue(++value);
            RunUntilIdle();
            TestSupport::Advance(1);
        }
    };
    const auto errors = [&] { return Messages(Vantry::Core::IMessageLog::kError); };
    save(first, 500);
    ASSERT_EQ(errors().size(), 1u) << ::testing::PrintToString(errors());
    EXPECT_NE(errors()[0].find("a.xml\" is not written"), std::string::npos) << errors()[0];
    save(second, 10);
    ASSERT_EQ(errors().size(), 2u) << "another path is another refusal";
    // Past a second since the first was logged, the next repeat writes the count.
    save(first, 600);
    ASSERT_EQ(errors().size(), 3u) << ::testing::PrintToString(errors());
    EXPECT_EQ(errors()[2], "SaveObject: \"" + first + "\" refused 990 more times.");
    save(first, 5);
    EXPECT_EQ(errors().size(), 3u);
    Widget().GetFactory().ResetHandlerState();
    Widget().UnloadSkin();
    const auto atUnload = errors();
    ASSERT_EQ(atUnload.size(), 5u) << ::testing::PrintToString(atUnload);
    const std::vector<std::string> counts(atUnload.begin() + 3, atUnload.end());
    for (const std::string& expected : {"SaveObject: \"" + first + "\" refused 114 more times.",
                                        "SaveObject: \"" + second + "\" refused 9 more times."})
        EXPECT_EQ(std::count(counts.begin(), counts.end(), expected), 1) << ::testing::PrintToString(counts);
    EXPECT_TRUE(fs::is_empty(outside));
}

TEST_F(SkinSaveConfinement, ATrustedSkinSavesWhereItsPathPoints)
{
    Widget().GetSkinData().AddTrustedRoot(skinFolder.c_str());
    EXPECT_TRUE(Saves(outside + "/object.xml"));
    EXPECT_TRUE(Saves(folders.Root() + "/object.xml"));
    EXPECT_TRUE(Messages(Vantry::Core::IMessageLog::kError).empty());
}

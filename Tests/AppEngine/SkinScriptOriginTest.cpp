/*
 * Checks which skin documents get a full script engine, which get a sandboxed one and which get
 * none. Real files, a symbolic link and paths with ".." first test the path rule of the skin data
 * by itself. The fixture then loads one skin from a file and from a string, reads the engine's
 * profile and runs a script action whose result must agree with it. Trust granted to the widget
 * stays for later loads, so the sandboxed cases come first. The last test builds documents into a
 * separate container model and resets the shared factories after each load.
 */
#include "AngelScriptEngine/ScriptEngineTestSupport.h"
#include "Support/TemporaryFolder.h"
#include "SkinRootWidgetTestSupport.h"
#include "Vantry/AppEngine/CGUISkinData.h"
#include "Vantry/AppEngineAngelScript/CASAppScriptEngine.h"
#include "Vantry/DataModel/Objects/IAction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Compares whole texts, so a message that merely contains the wanted one does not count.
bool SSOHasText(const std::vector<std::string>& texts, const char* pText)
{
    for (const std::string& text : texts)
        if (text == pText)
            return true;
    return false;
}
using Vantry::AngelScriptEngine::CASEngine;

// A folder "root" with a skin, a folder "outside" with another, a link inside the root to the
// outside skin and a path that leaves the root with "..".
class SkinScriptOriginFolders
{
public:
    // The files hold a single letter because their paths are tested and their content is not
    // parsed. The filesystem calls take no error code, so a failed setup throws instead of leaving
    // a half-made tree.
    SkinScriptOriginFolders()
    {
        base = m_TemporaryFolder.Path();
        fs::create_directories(base + "/root/skins");
        fs::create_directories(base + "/outside");
        std::ofstream(base + "/root/skins/in.xml") << "x";
        std::ofstream(base + "/outside/out.xml") << "x";
        fs::create_symlink(base + "/outside/out.xml", base + "/root/skins/link.xml");
    }
    TestSupport::CTemporaryFolder m_TemporaryFolder{"vantry-origin"};
    std::string base;
};

TEST(SkinScriptTrustedRoots, FilesLieInsideARootOnceResolved)
{
    SkinScriptOriginFolders folders;
    Vantry::AppEngine::CGUISkinData data(nullptr, nullptr, nullptr, nullptr, nullptr);
    // Three additions leave one root: the path with a trailing slash is accepted, while the
    // missing folder and the null pointer add nothing.
    data.AddTrustedRoot((folders.base + "/root/").c_str());
    data.AddTrustedRoot((folders.base + "/missing").c_str());
    data.AddTrustedRoot(nullptr);
    EXPECT_EQ(data.GetTrustedRoots().size(), 1u);
    // The rows include two near misses. The root folder itself is not a file inside the root, and
    // "rootless.xml" begins with the same letters as "root", so a plain prefix comparison would
    // wrongly accept it. The first two rows name the same file, once directly and once through
    // ".." and ".".
    const struct
    {
        std::string path;
        bool trusted;
    } cases[] = {
        {folders.base + "/root/skins/in.xml", true},
        {folders.base + "/root/skins/../skins/./in.xml", true},
        {folders.base + "/outside/out.xml", false},
        {folders.base + "/root/skins/link.xml", false},
        {folders.base + "/root/../outside/out.xml", false},
        {folders.base + "/root", false},
        {folders.base + "/rootless.xml", false},
        {"", false},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(data.IsTrustedFile(entry.path.c_str()), entry.trusted) << entry.path;
    EXPECT_FALSE(data.IsTrustedFile(nullptr));

    // The child has no roots of its own and accepts the file through its parent, the third
    // argument.
    Vantry::AppEngine::CGUISkinData child(nullptr, nullptr, &data, nullptr, nullptr);
    EXPECT_TRUE(child.IsTrustedFile((folders.base + "/root/skins/in.xml").c_str()));
}

class SkinScriptOrigin : public SkinRootWidgetTest::CRootWidgetFixture
{
protected:
    // The profile of the engine the loaded skin's model made, or -1 without one.
    int LoadedProfile(const std::string& source, bool file)
    {
        Vantry::AppEngine::CSkinUIFactory& factory = Widget().GetFactory();
        const bool loaded = file ? factory.LoadSkinFile(source.c_str(), nullptr)
                                 : factory.LoadSkinString(source.c_str(), nullptr);
        // A non-fatal check, since the fatal ones cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(loaded);
        auto* pEngine = dynamic_cast<Vantry::AppEngineAngelScript::CASAppScriptEngine*>(
            Model().GetScriptEngineIfMade());
        const int profile = pEngine != nullptr ? static_cast<int>(pEngine->GetEngine().GetProfile()) : -1;
        // "system" with an empty text asks for a command processor: -1 when commands are refused.
        auto* pAction = Vantry::Runtime::QueryInterfaceAs<Vantry::DataModel::Objects::IConstAction>(
            Model().GetObjects().Find("act"));
        EXPECT_NE(pAction, nullptr);
        if (pAction != nullptr)
        {
            pAction->Execute();
            const auto* pResult = Param("result");
            // The script reduces the number from system to its sign: a full engine must give 1 and
            // any other outcome -1. A missing parameter counts as 0.0, which fails in both cases.
            EXPECT_EQ(pResult != nullptr ? pResult->GetValue() : 0.0,
                      profile == static_cast<int>(CASEngine::EProfile::kFull) ? 1.0 : -1.0);
        }
        // Leaves the widget empty so that the test can load again in the same fixture.
        factory.ResetHandlerState();
        Widget().UnloadSkin();
        return profile;
    }
};

TEST_F(SkinScriptOrigin, WholeSkinsGetFullEnginesOnlyFromTrustedDocuments)
{
    const std::string skin = SkinRootWidgetTest::RootSkin(
        R"X(<MODEL><REQUIRED_OBJECTS object_ids="act;result"/><PARAM id="result" min="-1" max="1"/>
                   <ACTION type="Script" id="act" script="int r = system(&quot;&quot;); result = r &lt; 0 ? -1 : (r &gt; 0 ? 1 : 0);"
                           requires="result"/></MODEL>)X");
    const std::string path = Write(skin);
    const int full = static_cast<int>(CASEngine::EProfile::kFull);
    const int sandboxed = static_cast<int>(CASEngine::EProfile::kSandboxed);
    // Neither source is trusted yet. Adding the file's folder as a root changes the file's engine
    // but not the string's, since a string has no path to check; the string needs the flag set
    // further down.
    EXPECT_EQ(LoadedProfile(path, true), sandboxed);
    EXPECT_EQ(LoadedProfile(skin, false), sandboxed);
    Widget().GetSkinData().AddTrustedRoot(fs::path(path).parent_path().c_str());
    EXPECT_EQ(LoadedProfile(path, true), full);
    EXPECT_EQ(LoadedProfile(skin, false), sandboxed);
    Widget().GetFactory().SetTrustedString(true);
    EXPECT_EQ(LoadedProfile(skin, false), full);
}

// A document built into a container's model (as a nested skin is) gets no engine when the
// container's is full and the document is not trusted; a sandboxed container shares its engine.
TEST_F(SkinScriptOrigin, UntrustedDocumentsBuiltIntoAFullModelGetNoEngine)
{
    const std::string skin = SkinRootWidgetTest::RootSkin(R"X(<MODEL><SCRIPT script="void f() {}"/></MODEL>)X");
    const char* pWarning = "SCRIPT: current engine does not supports scripts.";
    // Declared before the container, which holds a pointer to it, so that the log is destroyed
    // after the container.
    Vantry::CoreUtilities::CMemMessageLog containerLog;
    Vantry::AppEngine::CSkinModel container(nullptr, nullptr, nullptr, &containerLog);
    Vantry::AppEngine::CSkinUIFactory& factory = Widget().GetFactory();
    Vantry::AppEngine::CSkinModelFactory& modelFactory = factory.GetElementsHandler().GetModelFactory();
    // Loads the skin into the container with the given engine factory and trust, and returns
    // whether the warning was logged and whether an engine was made.
    auto load = [&](Vantry::AppEngine::IAppScriptEngineFactory* pEngines, bool trusted) {
        container.SetScriptEngineFactory(pEngines);
        modelFactory.SetTargetModel(&container);
        factory.SetTrustedString(trusted);
        // Without this a warning of the previous case would be counted again.
        Widget().GetLoadLog().Clear();
        factory.LoadSkinString(skin.c_str(), nullptr);
        const bool warned = SSOHasText(Messages(Vantry::Core::IMessageLog::kWarning), pWarning);
        // Must be read before the container is cleared at the end of the case.
        const bool made = container.GetScriptEngineIfMade() != nullptr;
        factory.ResetHandlerState();
        Widget().UnloadSkin();
        // The model factory is shared by the three cases: its target and its withheld flag are put
        // back so that one case cannot decide the next.
        modelFactory.SetTargetModel(nullptr);
        modelFactory.SetScriptEnginesWithheld(false);
        container.Clear();
        return std::make_pair(warned, made);
    };
    using Vantry::AppEngineAngelScript::CASAppScriptEngineFactory;
    // The pairs are (warned, made). The same full factory gives (true, false) without trust and
    // (false, true) with it, so trust alone makes the difference.
    EXPECT_EQ(load(&CASAppScriptEngineFactory::GetFullFactory(), false), std::make_pair(true, false));
    EXPECT_EQ(load(&CASAppScriptEngineFactory::GetFullFactory(), true), std::make_pair(false, true));
    EXPECT_EQ(load(&CASAppScriptEngineFactory::GetSandboxedFactory(), false), std::make_pair(false, true));
    container.SetScriptEngineFactory(nullptr);
}

} // namespace

// What the scripts of an untrusted skin read: the files of its own folder tree and of the
// plug-in's data folders, and nothing beside them.

#include "AngelScriptEngine/ScriptEngineTestSupport.h"
#include "AngelScriptEngine/ScriptSandboxFolders.h"
#include "SkinRootWidgetTestSupport.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/AppEngineAngelScript/CASAppScriptEngine.h"
#include "Vantry/DataModel/Objects/IAction.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ScriptEngineTest::CSandboxFolders;

class SkinScriptSandbox : public SkinRootWidgetTest::CRootWidgetFixture
{
protected:
    double Value(const char* pId)
    {
        const auto* pParam = Param(pId);
        return pParam != nullptr ? pParam->GetValue() : -1.0;
    }
    bool Has(int type, const std::string& text) const
    {
        for (const std::string& message : Messages(type))
            if (message == text)
                return true;
        return false;
    }
};

// 1 when the script reads the document, 0 when it gets null.
std::string ReadsXml(const std::string& path)
{
    return "(XmlParseFile(\"" + path + "\") is null ? 0 : 1)";
}

TEST_F(SkinScriptSandbox, UntrustedSkinsReadTheirOwnFilesAndTheDataFolders)
{
    CSandboxFolders folders;
    const std::string own = folders.folder.MakeFile("skin/data/own.xml", "<r/>");
    const std::string shared = folders.folder.MakeFile("plugin-data/shared.xml", "<r/>");
    folders.folder.MakeFile("outside.as", "double Secret() { return 1; }\n");
    folders.folder.MakeFile("skin/lib.as", "double Reply() { return 0.5; }\n"
                                           "int ReadOwn() { return " + ReadsXml(own) + "; }\n");
    folders.folder.MakeFile("skin/bad.as", "#include \"../outside.as\"\n");
    // One bit for each read: the skin's own source, its own document, a document of the data
    // folders, a document beside the skin (refused), and the data document read at build time.
    const std::string action = "result = (Reply() == 0.5 ? 1 : 0) + 2 * ReadOwn() + 4 * " + ReadsXml(shared) +
                               " + 8 * " + ReadsXml(folders.outsideXML) + " + 16 * $built$;";
    const std::string skin = folders.folder.MakeFile(
        "skin/main.xml",
        SkinRootWidgetTest::RootSkin(
            "<MODEL><REQUIRED_OBJECTS object_ids=\"act;result\"/><PARAM id=\"result\" min=\"-1\" max=\"100\"/>"
            "<VARIABLE id=\"built\" script='return formatInt(" + ReadsXml(shared) + ");'/>"
            "<SCRIPT src=\"lib.as\"/><SCRIPT src=\"bad.as\"/>"
            "<ACTION type=\"Script\" id=\"act\" script='" + action + "' requires=\"result\"/></MODEL>"));
    Widget().GetFactory().GetElementsHandler().GetParser().AddScriptReadableFolder(
        (folders.folder / "plugin-data").c_str());

    Vantry::AppEngine::CSkinUIFactory& factory = Widget().GetFactory();
    // The refused include fails its SCRIPT element, which the load reports; the skin opens.
    EXPECT_FALSE(factory.LoadSkinFile(skin.c_str(), nullptr));
    auto* pEngine =
        dynamic_cast<Vantry::AppEngineAngelScript::CASAppScriptEngine*>(Model().GetScriptEngineIfMade());
    ASSERT_NE(pEngine, nullptr);
    EXPECT_EQ(pEngine->GetEngine().GetProfile(), ScriptEngineTest::CASEngine::EProfile::kSandboxed);
    // The include that leaves the skin's folder is refused once; the skin's own source is read.
    EXPECT_TRUE(Has(1, folders.folder / "skin/../outside.as: reading files outside the skin's folders is not allowed."));
    auto* pAction =
        Vantry::Runtime::QueryInterfaceAs<Vantry::DataModel::Objects::IConstAction>(Model().GetObjects().Find("act"));
    ASSERT_NE(pAction, nullptr);
    pAction->Execute();
    EXPECT_EQ(Value("result"), 1 + 2 + 4 + 16);
    factory.ResetHandlerState();
    Widget().UnloadSkin();
}

} // namespace

namespace {

bool StartsAny(const SkinRootWidgetTest::Texts& texts, const std::string& start)
{
    for (const std::string& text : texts)
        if (text.rfind(start, 0) == 0)
            return true;
    return false;
}

} // namespace

// A skin another program wrote, whose build-time script nests 4,096 parentheses, loads with the
// script refused; exec of the same text from an action is refused too, and the skin goes on.
TEST_F(SkinScriptSandbox, DeeplyNestedScriptsAreRefusedAndTheSkinGoesOn)
{
    const std::string deep = std::string(VANTRY_TESTS_DIR) + "/Support/Hostile/deep-parentheses-skin.xml";
    Vantry::AppEngine::CSkinUIFactory& factory = Widget().GetFactory();
    factory.LoadSkinFile(deep.c_str(), nullptr);
    EXPECT_TRUE(StartsAny(Messages(0), "Error: Script nested deeper than 256 levels: not compiled"))
        << ::testing::PrintToString(Messages(0));
    factory.ResetHandlerState();
    Widget().UnloadSkin();

    CSandboxFolders folders;
    const std::string skin = folders.folder.MakeFile(
        "skin/main.xml",
        SkinRootWidgetTest::RootSkin(
            "<MODEL><REQUIRED_OBJECTS object_ids=\"act;result\"/><PARAM id=\"result\" min=\"-1\" max=\"100\"/>"
            "<ACTION type=\"Script\" id=\"act\" requires=\"result\" script='string s; for (int i = 0; i &lt; 4096; ++i) "
            "s += \"(\"; s += \"1\"; for (int i = 0; i &lt; 4096; ++i) s += \")\"; "
            "result = (exec(\"int x = \" + s + \";\") ? 1 : 0) + 2 * (exec(\"int y = ((1));\") ? 1 : 0);'/></MODEL>"));
    EXPECT_TRUE(factory.LoadSkinFile(skin.c_str(), nullptr)) << ::testing::PrintToString(Messages(0));
    auto* pAction =
        Vantry::Runtime::QueryInterfaceAs<Vantry::DataModel::Objects::IConstAction>(Model().GetObjects().Find("act"));
    ASSERT_NE(pAction, nullptr);
    pAction->Execute();
    EXPECT_EQ(Value("result"), 2);
    factory.ResetHandlerState();
    Widget().UnloadSkin();
}

// A refusal in a run after the load, which has no log of its own, reaches the skin's log once.
TEST_F(SkinScriptSandbox, RefusalsAfterTheLoadReachTheSkinsLogOnce)
{
    CSandboxFolders folders;
    const std::string skin = folders.folder.MakeFile(
        "skin/main.xml",
        SkinRootWidgetTest::RootSkin("<MODEL><REQUIRED_OBJECTS object_ids=\"act\"/>"
                                     "<ACTION type=\"Script\" id=\"act\" script='XmlParseFile(\"" + folders.outsideXML +
                                     "\");'/></MODEL>"));
    Vantry::AppEngine::CSkinUIFactory& factory = Widget().GetFactory();
    ASSERT_TRUE(factory.LoadSkinFile(skin.c_str(), nullptr)) << ::testing::PrintToString(Messages(0));
    auto* pAction =
        Vantry::Runtime::QueryInterfaceAs<Vantry::DataModel::Objects::IConstAction>(Model().GetObjects().Find("act"));
    ASSERT_NE(pAction, nullptr);
    const std::string refusal = folders.outsideXML + ": reading files outside the skin's folders is not allowed.";
    for (int i = 0; i < 3; ++i)
        pAction->Execute();
    int count = 0;
    for (const std::string& message : Messages(1))
        count += message == refusal ? 1 : 0;
    EXPECT_EQ(count, 1) << ::testing::PrintToString(Messages(1));
    factory.ResetHandlerState();
    Widget().UnloadSkin();
}

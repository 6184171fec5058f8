// A whole skin's model is built at the end of its MODEL element and again at the end of the
// skin, each build exposing the model's objects to its engine anew: the scripts reach the
// objects through the last exposure.

#include "AngelScriptEngine/ScriptEngineTestSupport.h"
#include "SkinRootWidgetTestSupport.h"
#include "System/FileSystemTestSupport.h"
#include "Vantry/AppEngineAngelScript/CASAppScriptEngine.h"
#include "Vantry/DataModel/Objects/IAction.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Reads parameters and runs actions by id, so that the test can compare what a script wrote with
// what the model holds.
class SkinScriptExposure : public SkinRootWidgetTest::CRootWidgetFixture
{
protected:
    // A missing parameter gives -1.0. The parameters of this skin range from 0 to 1, so -1.0
    // cannot pass for a real value.
    double Value(const char* pId)
    {
        const auto* pParam = Param(pId);
        return pParam != nullptr ? pParam->GetValue() : -1.0;
    }
    // The fatal assertion leaves just this helper: after a missing action the test goes on, and
    // its next value checks fail as well.
    void Execute(const char* pId)
    {
        auto* pAction =
            Vantry::Runtime::QueryInterfaceAs<Vantry::DataModel::Objects::IConstAction>(Model().GetObjects().Find(pId));
        ASSERT_NE(pAction, nullptr) << pId;
        pAction->Execute();
    }
};

TEST_F(SkinScriptExposure, ScriptsReachTheObjectsOfTheLastExposure)
{
    FileSystemTest::CTempFolder folder;
    const std::string skin = folder.MakeFile(
        "skin/main.xml",
        SkinRootWidgetTest::RootSkin(
            R"X(<MODEL><REQUIRED_OBJECTS object_ids="act;band"/>
                  <PARAM id="reply" min="0" max="1"/><PARAM id="own" min="0" max="1"/>
                  <PARAM id="shared" min="0" max="1"/><PARAM id="outside" min="0" max="1" default="1"/>
                  <PARAM id="eq.gain" min="0" max="1"/><PARAM id="eq.freq" min="0" max="1"/>
                  <SCRIPT_OBJECT_CLASS object_id="eq" class_name="Band"/>
                  <SCRIPT requires="eq.gain;eq.freq" script="void raise(Band@ b) { b.gain = b.freq + 0.5; }"/>
                  <ACTION type="Script" id="act" script="shared = 1; outside = 0;" requires="reply;own;shared;outside"/>
                  <ACTION type="Script" id="band" script="eq.freq = 0.25; raise(eq);" requires="eq"/></MODEL>)X"));
    // A trusted skin gets a full engine; a sandboxed one is built the same way.
    Widget().GetSkinData().AddTrustedRoot((folder / "skin").c_str());
    Vantry::AppEngine::CSkinUIFactory& factory = Widget().GetFactory();
    ASSERT_TRUE(factory.LoadSkinFile(skin.c_str(), nullptr)) << ::testing::PrintToString(Messages(1));
    auto* pEngine =
        dynamic_cast<Vantry::AppEngineAngelScript::CASAppScriptEngine*>(Model().GetScriptEngineIfMade());
    ASSERT_NE(pEngine, nullptr);
    EXPECT_EQ(pEngine->GetEngine().GetProfile(), ScriptEngineTest::CASEngine::EProfile::kFull);
    // Whole texts are compared, so other info messages do not count. With a single build the
    // checks below would still pass, but would say nothing about a second exposure.
    int exposures = 0;
    for (const std::string& text : Messages(Vantry::Core::IMessageLog::kInfo))
        exposures += text == "Building Script Model..." ? 1 : 0;
    EXPECT_EQ(exposures, 2);
    EXPECT_TRUE(Messages(Vantry::Core::IMessageLog::kWarning).empty())
        << ::testing::PrintToString(Messages(Vantry::Core::IMessageLog::kWarning));

    // The script writes two of its four required parameters: shared goes from 0 to 1, and outside
    // from its default 1 to 0. The untouched reply must stay 0.
    Execute("act");
    EXPECT_EQ(Value("shared"), 1.0);
    EXPECT_EQ(Value("outside"), 0.0);
    EXPECT_EQ(Value("reply"), 0.0);
    // The script sets eq.freq to 0.25 and passes eq as a handle to raise, which stores 0.25 + 0.5
    // = 0.75 in eq.gain. The function comes from a separate SCRIPT element, so both must see the
    // same objects. These values are exact in binary, which permits comparison without a
    // tolerance.
    Execute("band");
    EXPECT_EQ(Value("eq.freq"), 0.25);
    EXPECT_EQ(Value("eq.gain"), 0.75);
    factory.ResetHandlerState();
    Widget().UnloadSkin();
}

} // namespace

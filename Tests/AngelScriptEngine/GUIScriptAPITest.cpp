/*
 * Runs small scripts against the keyboard, mouse and cursor functions that the GUI module adds to
 * the script engine. AppKit test hooks stand in for pressed keys and the current cursor, and are
 * reset before and after each test so that no state carries over. Most checks have the script
 * return a short text that encodes several results at once.
 */
#include "AngelScriptEngine/ScriptEngineTestSupport.h"
#include "Vantry/AngelScriptEngine/ScriptGUIAPI.h"
#include "Vantry/GUI/GUIServices.h"

#include <AppKit/AppKitTestHooks.h>

#include <gtest/gtest.h>

#include <string>

namespace {

class GUIScriptAPI : public ScriptEngineTest::CScriptEngineFixture
{
protected:
    GUIScriptAPI() : CScriptEngineFixture(ScriptEngineTest::CASEngine::EProfile::kSandboxed) {}
    void SetUp() override
    {
        CScriptEngineFixture::SetUp();
        // A skip or fatal failure in the base class's SetUp only returns from that function, so it
        // has to be checked here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        NSEventTestReset();
        NSCursorTestReset();
        ASSERT_TRUE(engine.LoadScriptAPIModule("Vn::GUI"));
    }
    void TearDown() override
    {
        NSEventTestReset();
        NSCursorTestReset();
        CScriptEngineFixture::TearDown();
    }
};

INSTANTIATE_TEST_SUITE_P(Conventions, GUIScriptAPI, ::testing::Bool(), ScriptEngineTest::ConventionName);

TEST_P(GUIScriptAPI, KeyboardAndMouseReadTheSystemState)
{
    // One character per answer: Option, Shift, Command and Control give their letter or a dash,
    // and the last tells whether buttons 0 and 32 agree.
    const auto flags = [this]() {
        return Text("string s; s += Vn::Keyboard::IsAltKeyDown() ? \"a\" : \"-\"; s += Vn::Keyboard::IsShiftKeyDown() ? \"s\" : \"-\";\n"
                    "s += Vn::Keyboard::IsCmdKeyDown() ? \"c\" : \"-\"; s += Vn::Keyboard::IsCtrlKeyDown() ? \"k\" : \"-\";\n"
                    "s += Vn::Mouse::IsButtonDown(0) == Vn::Mouse::IsButtonDown(32) ? \"=\" : \"!\"; return s;");
    };
    EXPECT_EQ(flags(), "----=");
    NSEventTestSetRightKey(61, true);
    EXPECT_EQ(flags(), "a---=") << "the right Option key";
    NSEventTestSetRightKey(54, true);
    EXPECT_EQ(flags(), "a---=") << "only the left Command key counts";
    NSEventTestSetRightKey(60, true);
    NSEventTestSetRightKey(62, true);
    // Keys 60 and 62 add the s and the k; the c stays a dash although key 54 is still down.
    EXPECT_EQ(flags(), "as-k=");
    const Vantry::Core::C2DPoint position = Vantry::GUI::GetMouseScreenPosition();
    EXPECT_EQ(Text("return Vn::Mouse::GetXPosition() + \",\" + Vn::Mouse::GetYPosition();"),
              std::to_string(position.GetX()) + "," + std::to_string(position.GetY()));
}

TEST_P(GUIScriptAPI, CursorsByName)
{
    // Only the first and last names load: case matters, the prefix is required, and the prefix
    // alone names nothing.
    EXPECT_EQ(Text("string s; for (uint i = 0; i < 5; i++) {\n"
                   "  array<string> names = {\"system::Ibeam\", \"system::ibeam\", \"hand\", \"system::\", \"system::open_hand\"};\n"
                   "  s += Vn::Mouse::LoadCursor(names[i]) is null ? \"0\" : \"1\"; }\n"
                   "return s;"),
              "10001");
    EXPECT_TRUE(Run("Vn::Mouse::Cursor@ c = Vn::Mouse::LoadCursor(\"system::Ibeam\"); Vn::Mouse::SetCursor(c);\n"
                    "Vn::Mouse::SetCursor(c); Vn::Mouse::SetCursor(null); @c = null;"));
    // Neither setting null nor dropping the script's handle changed the cursor set before.
    EXPECT_STREQ(NSCursorTestCurrentName(), "IBeamCursor");
    // The loop is long in the sanitizer builds: a generous time bound.
    engine.SetRunTimeBudget(600000);
    EXPECT_TRUE(Run("for (int i = 0; i < 10000; i++) { Vn::Mouse::Cursor@ c = Vn::Mouse::LoadCursor(\"system::hand\"); }"));
    // Each pass drops its handle at the end of the loop body, so none of the 10000 may remain.
    EXPECT_EQ(Vantry::AngelScriptEngine::CASCursorHandle::GetLiveCount(), 0);
}

} // namespace

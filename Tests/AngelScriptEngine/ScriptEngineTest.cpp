// The engine wrapper: initialisation, sections, snippets, messages and the global script functions.

#include "AngelScriptEngine/ScriptEngineTestSupport.h"

#include "Vantry/AngelScriptEngine/CASCommand.h"

#ifndef AS_USE_NAMESPACE
#define AS_USE_NAMESPACE
#endif
#include <angelscript.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using ScriptEngineTest::CASEngine;
using ScriptEngineTest::CMemMessageLog;

namespace {

class ScriptEngine : public ScriptEngineTest::CScriptEngineFixture
{
};

// The engine a native function of another engine runs a script of.
CASEngine::CASScript* g_pOtherEngineScript = nullptr;

// Registered as a script function without parameters, so the script to run has to arrive through
// the global pointer. It does nothing while that is null.
void RunOtherEngineScript()
{
    if (g_pOtherEngineScript != nullptr)
        g_pOtherEngineScript->Execute(nullptr);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Conventions, ScriptEngine, ::testing::Bool(), ScriptEngineTest::ConventionName);

TEST_P(ScriptEngine, InitSetsPropertiesTypesAndStartsFromNothingAgain)
{
    AngelScript::asIScriptEngine* e = engine.GetScriptEngine();
    ASSERT_NE(e, nullptr);
    // Automatic collection is off, so garbage such as cyclic references stays until CollectGarbage
    // is called.
    EXPECT_EQ(e->GetEngineProperty(AngelScript::asEP_AUTO_GARBAGE_COLLECT), 0u);
    EXPECT_EQ(e->GetEngineProperty(AngelScript::asEP_ALLOW_UNSAFE_REFERENCES), 1u);
    EXPECT_EQ(e->GetEngineProperty(AngelScript::asEP_BUILD_WITHOUT_LINE_CUES), 1u);
    EXPECT_EQ(e->GetEngineProperty(AngelScript::asEP_OPTIMIZE_BYTECODE), 1u);
    EXPECT_EQ(e->GetEngineProperty(AngelScript::asEP_USE_CHARACTER_LITERALS), 1u);
    EXPECT_EQ(e->GetEngineProperty(AngelScript::asEP_PROPERTY_ACCESSOR_MODE), 2u);
    EXPECT_EQ(engine.GetAnyTypeId(), e->GetTypeIdByDecl("any@"));
    EXPECT_EQ(engine.GetStringTypeId(), e->GetTypeIdByDecl("string"));
    // The stored id is that of any@, a handle and not the object. Callers reading such a result
    // therefore receive a pointer.
    EXPECT_NE(engine.GetAnyTypeId() & AngelScript::asTYPEID_OBJHANDLE, 0);
    EXPECT_EQ(CASEngine::FromScriptEngine(e), &engine);
    // The engine answers an unknown declaration with a negative number, so 0 or more means the
    // type is registered.
    for (const char* type : {"string", "array<int>", "dictionary", "any", "ref", "datetime", "XmlNode", "bytecode"})
        EXPECT_GE(e->GetTypeIdByDecl(type), 0) << type;

    ASSERT_TRUE(Build("int g = 4;"));
    EXPECT_EQ(Text("return formatInt(g);"), "4");
    // A second Init on the same object discards the built module, so g no longer exists and Text
    // gives its failure mark. The log is cleared in between so that the message found belongs to
    // that failed lookup.
    ASSERT_TRUE(engine.Init(&log));
    log.Clear();
    EXPECT_EQ(Text("return formatInt(g);"), "<failed>");
    EXPECT_FALSE(log.GetEntries().empty());

    // After Reset there is no engine at all, and each of these calls must report this through its
    // result.
    engine.Reset();
    EXPECT_EQ(engine.GetScriptEngine(), nullptr);
    EXPECT_FALSE(engine.AddScriptText("s", "int a;", &log, 0));
    EXPECT_EQ(engine.CreateScript("int a;", &log, nullptr, 0), nullptr);
    EXPECT_EQ(Text("return \"x\";"), "<failed>");
}

TEST_P(ScriptEngine, EvalWrapsExpressionsAndTakesReturnsAsWritten)
{
    // The variable is named so that an expression using it contains the word "return", which is
    // what eval looks for.
    ASSERT_TRUE(Build("int returnValue = 7;"));
    const char* cases[][2] = {
        {"eval(\"1+2\")", "ok3"},
        {"eval(\"1+2;\")", "ok3"},
        {"eval(\"int x = 4; return any(x);\")", "ok4"},
        {"eval(compileEval(\"2*3\"))", "ok6"},
        // Holds "return": compiled as it stands, where it does not return a value.
        {"eval(\"returnValue\")", "null"},
        // A function returning nothing has no value to read.
        {"eval(compile(\"int y = 1;\"))", "null"},
        {"eval(\"1+\")", "null"},
        {"eval(\"1/0\")", "null"},
    };
    for (const auto& c : cases)
    {
        // The three outcomes stay apart: "null" when eval gave nothing, "no0" when the value isn't
        // an int, and "ok" with the number otherwise. For 1+2 the result is ok3.
        const std::string code = std::string("any@ a = ") + c[0] + "; if (a is null) return \"null\"; int v = 0;"
                                                                  " return (a.retrieve(v) ? \"ok\" : \"no\") + v;";
        EXPECT_EQ(Text(code), c[1]) << c[0];
    }
    // A syntax error makes both functions return null, and the calling script carries on.
    EXPECT_EQ(Text("return compileEval(\"1+\") is null && compile(\"x y z\") is null ? \"null\" : \"compiled\";"),
              "null");
}

TEST_P(ScriptEngine, ExecRunsNestedInTheRunningScriptAndReportsFailureAsFalse)
{
    // The nested code sets g to 10, then Main adds its local 5 and the string length 3, giving 18.
    // Any other total would mean that the nested run had disturbed the caller's variables.
    ASSERT_TRUE(Build("int g = 0;\n"
                      "void Main() { int local = 5; string s = \"abc\"; bool ok = exec(\"g = 10; int z = 3;\");"
                      " g += local + s.length(); if (!ok) g = -1; }"));
    ASSERT_TRUE(Run("Main();"));
    EXPECT_EQ(Text("return formatInt(g);"), "18");
    log.Clear();
    // The first exec fails while running, as an array of one element has no index 3, and the
    // second fails because the function is unknown. Neither stops the outer script. The compiled
    // code runs twice, so g goes from 1 to 3 to 5.
    EXPECT_EQ(Text("bool a = exec(\"int[] v(1); v[3] = 1;\"); bool b = exec(\"nothing();\"); g = 1;"
                   " bytecode@ c = compile(\"g += 2;\"); bool d = exec(c) && exec(c);"
                   " return a + \",\" + b + \",\" + d + \",\" + g;"),
              "false,false,true,5");
    const std::vector<std::string> errors = Messages(0);
    // Both failures have to be logged, and the running error comes first because its exec was
    // called first.
    ASSERT_GE(errors.size(), 2u);
    EXPECT_EQ(errors[0].rfind("Exception: Index out of bounds in _LocalScript_(", 0), 0u) << errors[0];
}

TEST_P(ScriptEngine, AScriptOfAnotherEngineRunsThisEngineWithoutTouchingItsContext)
{
    // Declared before the engine that writes to it, so the log is destroyed after that engine.
    CMemMessageLog otherLog;
    CASEngine other(CASEngine::EProfile::kFull);
    ASSERT_TRUE(other.Init(&otherLog));
    // Has to come before any script naming runOther is compiled. A negative result would mean that
    // the registration was refused.
    ASSERT_GE(other.GetScriptEngine()->RegisterGlobalFunction("void runOther()",
                                                              AngelScript::asFUNCTION(RunOtherEngineScript),
                                                              AngelScript::asCALL_CDECL),
              0);
    ASSERT_TRUE(other.AddScriptText("other", "int h = 0;", &otherLog, 0) && other.Build(&otherLog));
    ASSERT_TRUE(Build("int g = 0;"));
    // This adds a third level: a script of the other engine calls native code, which runs this
    // script, which in turn calls exec. g becomes 7 and then 8.
    std::unique_ptr<CASEngine::CASScript> script(engine.CreateScript("g = 7; exec(\"g += 1;\");", &log, nullptr, 0));
    ASSERT_NE(script, nullptr);
    g_pOtherEngineScript = script.get();
    // The local is set before the call and used after it. h is 2 only if the caller's own context
    // came through the runs of the first engine unchanged.
    std::unique_ptr<CASEngine::CASScript> caller(
        other.CreateScript("int local = 1; runOther(); h = local + 1;", &otherLog, nullptr, 0));
    ASSERT_NE(caller, nullptr);
    EXPECT_TRUE(caller->Execute(&otherLog));
    g_pOtherEngineScript = nullptr;
    EXPECT_EQ(Text("return formatInt(g);"), "8");
    // The text comes back in an array that the caller has to free with delete[].
    char* h = nullptr;
    ASSERT_TRUE(other.EvaluateToString("return formatInt(h);", h, &otherLog));
    EXPECT_STREQ(h, "2");
    delete[] h;
}

TEST_P(ScriptEngine, PrintWritesToTheLogOrToStandardOutput)
{
    ::testing::internal::CaptureStdout();
    // Each print makes one log entry, even for an empty text, and a line break in the text is
    // kept.
    EXPECT_TRUE(Run("print(\"abc\"); print(\"\"); print(\"d\\n\");"));
    // Without a current log.
    std::unique_ptr<CASEngine::CASScript> script(engine.CreateScript("print(\"ab\"); print(\"\"); print(\"c\");",
                                                                     nullptr, nullptr, 0));
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(script->Execute(nullptr));
    // Only the script without a log writes here, and its three pieces run together because print
    // adds no line break. Anything from the first script would appear before them.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "abc");
    std::vector<std::string> texts;
    for (const auto& entry : log.GetEntries())
    {
        EXPECT_EQ(entry.type, 2);
        texts.emplace_back(entry.text.GetString());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"abc", "", "d\n"}));
}

TEST_P(ScriptEngine, RandStaysInItsRange)
{
    // Set ahead of the loop of a million calls, which runs far longer than the other snippets.
    engine.SetTimeBudget(0);
    EXPECT_EQ(Text("for (int i = 0; i < 1000000; ++i) { double r = rand(); if (r >= 1 || r < 0) return \"out\"; }"
                   " return \"in\";"),
              "in");
    // With equal bounds the range is empty and the result is the bound itself. Otherwise the lower
    // bound is included and the upper one is not.
    EXPECT_EQ(Text("return formatFloat(rand(5, 5), \"\", 0, 1);"), "5.0");
    EXPECT_EQ(Text("double r = rand(-2, 2); return (r >= -2 && r < 2) ? \"in\" : \"out\";"), "in");
}

TEST_P(ScriptEngine, CompilationMessagesNameTheSectionRowAndColumn)
{
    // The statement using the unknown x is on the fourth line after one space, hence row 4 and
    // column 2 below. With a start line of 0 the first line counts as row 1.
    EXPECT_TRUE(engine.AddScriptText("skin.xml#1", "void f()\n{\n  int a = 0;\n x = 1;\n}\n", &log, 0));
    EXPECT_FALSE(engine.Build(&log));
    const std::vector<std::string> errors = Messages(0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Error: ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(" in skin.xml#1(4:2)"), std::string::npos) << errors[0];
    // Information has no prefix; a warning has its own.
    ASSERT_FALSE(Messages(2).empty());
    EXPECT_EQ(Messages(2)[0], "Compiling void f() in skin.xml#1(1:1)");
    // Starts over without the section that failed, so the next build sees only its own text.
    ASSERT_TRUE(engine.Init(&log));
    log.Clear();
    // The start line is added to the row, so the first line of this text is reported as 11. The
    // warning comes from storing a + 0.5 in an int, and the build still succeeds.
    EXPECT_TRUE(engine.AddScriptText("w", "void f() { int a = 1; int b = a + 0.5; }", &log, 10) &&
                engine.Build(&log));
    ASSERT_EQ(Messages(1).size(), 1u);
    EXPECT_EQ(Messages(1)[0].rfind("Warning: ", 0), 0u);
    EXPECT_NE(Messages(1)[0].find(" in w(11:"), std::string::npos) << Messages(1)[0];
}

TEST_P(ScriptEngine, SnippetLinesCountFromTheGivenLine)
{
    // The error is on the second line of the snippet, so a start of 20 gives row 22. The code the
    // engine puts around a snippet must not shift that number.
    EXPECT_EQ(engine.CreateScript("int a = 1;\nx = 2;", &log, "trigger", 20), nullptr);
    const std::vector<std::string> errors = Messages(0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(" in trigger(22:1)"), std::string::npos) << errors[0];
    log.Clear();
    std::unique_ptr<CASEngine::CASScript> script(engine.CreateScript("int[] v; v[1] = 0;", nullptr, "", 0));
    ASSERT_NE(script, nullptr);
    EXPECT_FALSE(script->Execute(&log));
    // The row and column are those of v[1] in the snippet as written: the second v is its tenth
    // character. The script was created without a log, so the message goes to the one given to
    // Execute.
    EXPECT_EQ(Messages(0), std::vector<std::string>{"Exception: Index out of bounds in _LocalScript_(1:10)"});
}

TEST_P(ScriptEngine, AddScriptTextKeepsTheFirstTextOfASection)
{
    EXPECT_TRUE(engine.AddScriptText("same", "int a = 1;", &log, 0));
    // The second text is ignored but the call still succeeds. If both had been kept, a would be
    // declared twice and the build would fail.
    EXPECT_TRUE(engine.AddScriptText("same", "int a = 2;", &log, 0));
    ASSERT_TRUE(engine.Build(&log));
    EXPECT_EQ(Text("return formatInt(a);"), "1");
}

TEST_P(ScriptEngine, OptionalModulesLoadOnceByTheirExactNames)
{
    // Vn::GUI is listed twice because a repeated request has to succeed too.
    for (const char* name : {"Vn::GUI", "Vn::GUI", "Vn::Graphics", "OpenGL"})
        EXPECT_TRUE(engine.LoadScriptAPIModule(name)) << name;
    // Names are matched with their case and prefix, and null is refused. The cast is needed
    // because a braced list in a range-based for must have one element type, and a bare nullptr
    // has its own.
    for (const char* name : {"vn::gui", "GUI", "", static_cast<const char*>(nullptr)})
        EXPECT_FALSE(engine.LoadScriptAPIModule(name));
}

TEST_P(ScriptEngine, TypedScriptsReturnTheirValueOnlyForTheirType)
{
    std::unique_ptr<CASEngine::CASScript> twice(engine.CreateTypedScript("return 21 * 2;", AngelScript::asTYPEID_INT32, &log));
    ASSERT_NE(twice, nullptr);
    int value = 0;
    EXPECT_TRUE(twice->Execute(&value, AngelScript::asTYPEID_INT32, nullptr));
    EXPECT_EQ(value, 42);
    double other = -1;
    // The script was made for an int. Asking for a double fails without converting 42, and the
    // caller's variable keeps its -1.
    EXPECT_FALSE(twice->Execute(&other, AngelScript::asTYPEID_DOUBLE, nullptr));
    EXPECT_EQ(other, -1);

    std::unique_ptr<CASEngine::CASScript> text(engine.CreateTypedScript("return \"t\" + 1;", engine.GetStringTypeId(), &log));
    ASSERT_NE(text, nullptr);
    std::string result;
    EXPECT_TRUE(text->Execute(&result, engine.GetStringTypeId(), nullptr));
    EXPECT_EQ(result, "t1");

    std::unique_ptr<CASEngine::CASScript> any(engine.CreateTypedScript("return any(5);", engine.GetAnyTypeId(), &log));
    ASSERT_NE(any, nullptr);
    // The result is a handle, so Execute stores a pointer here and the caller then owns a
    // reference, which is released through the engine below.
    void* pAny = nullptr;
    EXPECT_TRUE(any->Execute(&pAny, engine.GetAnyTypeId(), nullptr));
    ASSERT_NE(pAny, nullptr);
    engine.GetScriptEngine()->ReleaseScriptObject(pAny, engine.GetScriptEngine()->GetTypeInfoById(engine.GetAnyTypeId()));
    engine.CollectGarbage();
}

TEST_P(ScriptEngine, CommandsRunTheirScriptAndOwnItWhenTold)
{
    ASSERT_TRUE(Build("int g = 0;"));
    // The second argument makes the command the owner of the script. Running it twice shows that
    // one script can be executed repeatedly.
    Vantry::AngelScriptEngine::CASCommand command(engine.CreateScript("g += 1;", &log, nullptr, 0), true, &log);
    command.Execute();
    command.Execute();
    EXPECT_EQ(Text("return formatInt(g);"), "2");
    std::unique_ptr<CASEngine::CASScript> kept(engine.CreateScript("g += 10;", &log, nullptr, 0));
    // Passed with false because the unique_ptr keeps ownership; with true the script would be
    // deleted twice. g goes from 2 to 12.
    command.SetScript(kept.get(), false);
    command.Execute();
    EXPECT_EQ(Text("return formatInt(g);"), "12");
    // A command without a script does nothing when executed, so g stays at 12. It also means the
    // command no longer refers to the kept script, which is destroyed before it.
    command.SetScript(nullptr, true);
    command.Execute();
    Vantry::AngelScriptEngine::CASCommand empty(nullptr, true, nullptr);
    empty.Execute();
    EXPECT_EQ(Text("return formatInt(g);"), "12");
}

TEST(ScriptCallingConvention, NativeUnlessTheLibraryOrATestAsksForPortability)
{
    // Debian's library calls native functions directly.
    EXPECT_EQ(std::string(AngelScript::asGetLibraryOptions()).find("AS_MAX_PORTABILITY"), std::string::npos);
    EXPECT_FALSE(Vantry::AngelScriptEngine::IsGenericCallingConvention());
    // The setting is held outside any engine and outlasts this test, so it is switched back below.
    // Otherwise later code in the same process would see the generic convention.
    Vantry::AngelScriptEngine::ForceGenericCallingConvention(true);
    EXPECT_TRUE(Vantry::AngelScriptEngine::IsGenericCallingConvention());
    Vantry::AngelScriptEngine::ForceGenericCallingConvention(false);
    EXPECT_FALSE(Vantry::AngelScriptEngine::IsGenericCallingConvention());
}

// What one piece of hostile input may cost the script engine: code nested past what the compiler's
// stack bears, code, documents and bitmaps past what a run may take, and refusals with no log.

#include "AngelScriptEngine/ScriptEngineTestSupport.h"
#include "AngelScriptEngine/ScriptSandboxFolders.h"

#include "Vantry/AngelScriptEngine/ScriptNesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using ScriptEngineTest::CASEngine;
using Vantry::AngelScriptEngine::kMaxScriptNesting;
using Vantry::AngelScriptEngine::MeasureScriptNesting;

namespace {

class ScriptInputBounds : public ScriptEngineTest::CScriptEngineFixture
{
protected:
    ScriptInputBounds() : CScriptEngineFixture(CASEngine::EProfile::kSandboxed) {}
};

const char kNestingRefusal[] = "Error: Script nested deeper than 256 levels: not compiled";

std::string Repeat(const std::string& text, std::size_t count)
{
    std::string result;
    result.reserve(text.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        result += text;
    return result;
}

// Code nested depth levels deep in the kind of nesting.
std::string Nested(const std::string& kind, std::size_t depth)
{
    if (kind == "()")
        return "int x = " + Repeat("(", depth) + "1" + Repeat(")", depth) + ";";
    if (kind == "[]")
        return "array<int> a = {0}; int x = " + Repeat("a[", depth) + "0" + Repeat("]", depth) + ";";
    if (kind == "{}")
        return Repeat("{", depth) + Repeat("}", depth);
    if (kind == "?:")
        return "int x = 1; int y = " + Repeat("x > 0 ? 1 : ", depth) + "0;";
    if (kind == "if")
        return "int x = 1; " + Repeat("if (x > 0) ", depth) + "x = 2;";
    return "int x = 1; int y = 0; " + Repeat("y = ", depth) + "x;";
}

// The first message that starts with the text, or "".
std::string FirstStarting(const std::vector<std::string>& texts, const std::string& start)
{
    for (const std::string& text : texts)
        if (text.rfind(start, 0) == 0)
            return text;
    return "";
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Conventions, ScriptInputBounds, ::testing::Bool(), ScriptEngineTest::ConventionName);

TEST(ScriptNesting, CountsBracketsAndRecursingTokensOutsideLiteralsAndComments)
{
    const struct
    {
        const char* code;
        std::size_t depth;
    } cases[] = {
        {"", 0},
        {"f(a[1], {2});", 2},
        {"int x = (1 + (2));", 3},
        {"string s = \"((((\"; string t = '[[' ; // {{{{\n /* (((( */ x = \"\"\"(((\"\"\";", 1},
        {"string s = \"\\\"(((\";", 1},
        {"y = a ? b : c ? d : e;", 3},
        {"if (a) if (b) if (c) x = 1;", 4},
        // A statement ends at ";" and after a block, unless "else" follows.
        {"if (a) { x; } if (b) { y; } if (c) { z; }", 2},
        {"if (a) { } else if (b) { } else if (c) { } else { }", 4},
        {"for (int i = 0; i < n; ++i) { x += i; } y = 1;", 3},
        {"if (a == b && c <= d && e >= f && g != h) x = 1;", 2},
        {"x <<= 1; y >>= 2; z >>>= 3;", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MeasureScriptNesting(c.code), c.depth) << c.code;
    EXPECT_EQ(MeasureScriptNesting(Nested("()", 100000)), 100001u);
    EXPECT_EQ(MeasureScriptNesting("\"" + Repeat("(", 100000) + "\""), 0u);
    EXPECT_EQ(MeasureScriptNesting("// " + Repeat("{", 100000)), 0u);
}

// Every entry that compiles code refuses it past the bound with one error, as a compile error:
// false or a null handle. Within the bound the same code compiles and runs.
TEST_P(ScriptInputBounds, CodeNestedTooDeepIsRefusedBeforeItIsCompiled)
{
    for (const std::string kind : {"()", "[]", "{}", "?:", "if", "="})
    {
        SCOPED_TRACE(kind);
        for (const std::size_t depth : {std::size_t(1000), std::size_t(100000)})
        {
            const std::string code = Nested(kind, depth);
            log.Clear();
            EXPECT_FALSE(Run(code));
            EXPECT_EQ(Messages(0), std::vector<std::string>{std::string(kNestingRefusal) + " in test(0:0)"});
        }
        log.Clear();
        EXPECT_TRUE(Run(Nested(kind, 200))) << ::testing::PrintToString(Messages(0));
        EXPECT_GT(MeasureScriptNesting(Nested(kind, kMaxScriptNesting)), kMaxScriptNesting - 2);
    }
    // exec, eval, compile and compileEval of the text, from a running script, and a built section.
    ASSERT_TRUE(engine.AddScriptText("module", ("string deep = \"" + Nested("()", 4096) + "\";").c_str(), &log, 0));
    ASSERT_TRUE(engine.Build(&log));
    for (const char* code : {"return exec(deep) ? \"ran\" : \"refused\";",
                             "return eval(deep) is null ? \"refused\" : \"ran\";",
                             "return compile(deep) is null ? \"refused\" : \"ran\";",
                             "return compileEval(deep) is null ? \"refused\" : \"ran\";"})
    {
        log.Clear();
        EXPECT_EQ(Text(code), "refused") << code;
        EXPECT_EQ(Messages(0), std::vector<std::string>{std::string(kNestingRefusal) + " in _LocalScript_(0:0)"});
    }
    log.Clear();
    EXPECT_FALSE(engine.AddScriptText("deep", ("void f() { " + Nested("()", 4096) + " }").c_str(), &log, 0));
    EXPECT_EQ(Messages(0), std::vector<std::string>{std::string(kNestingRefusal) + " in deep(0:0)"});
}

TEST_P(ScriptInputBounds, OneCallTakesNoMoreThanTheRunAllows)
{
    const std::string code(CASEngine::kMaxSnippetBytes + 1, ' ');
    ASSERT_TRUE(engine.AddScriptText("module", "string code;", &log, 0));
    ASSERT_TRUE(engine.Build(&log));
    ASSERT_TRUE(Run("code.resize(" + std::to_string(code.size()) + ");"));
    for (const std::string function : {"exec", "eval", "compile", "compileEval"})
    {
        log.Clear();
        EXPECT_EQ(Text("return " + function + "(code) " + (function == "exec" ? "? \"ran\" : \"refused\";" :
                                                                               "is null ? \"refused\" : \"ran\";")),
                  "refused");
        EXPECT_EQ(Messages(0), std::vector<std::string>{"Error: " + function + ": 65537 bytes of code, more than the "
                                                        "65536 one call compiles"});
    }

    // A document whose nodes would pass the ceiling is not parsed; a small one is.
    engine.SetRunMemoryCeiling(16LL << 20);
    engine.SetRunTimeBudget(0);
    log.Clear();
    EXPECT_TRUE(Run("string s = \"<r>\"; for (int i = 0; i < 100000; ++i) s += \"<a/>\"; s += \"</r>\";"
                    "XmlNode@ n = XmlParse(s); if (n !is null) print(\"parsed\");"
                    "XmlNode@ m = XmlParse(\"<r><a/></r>\"); if (m !is null) print(\"small\");"));
    EXPECT_EQ(Messages(1), std::vector<std::string>{"XmlParse: a document of up to 200005 nodes is more than the "
                                                    "script's memory ceiling of 16777216 bytes allows."});
    EXPECT_EQ(Messages(2), std::vector<std::string>{"small"});

    // A file past what the run leaves is not read.
    ScriptEngineTest::CSandboxFolders folders;
    engine.SetReadableFolders({folders.skin});
    const std::string big = folders.folder.MakeFile("skin/big.xml", "<r>" + std::string(17 << 20, ' ') + "</r>");
    log.Clear();
    EXPECT_TRUE(Run("XmlNode@ n = XmlParseFile(\"" + big + "\"); if (n is null) print(\"null\");"));
    EXPECT_EQ(Messages(1), std::vector<std::string>{"XmlParseFile: " + big + ": a file of 17825799 bytes is more than "
                                                    "the script's memory ceiling of 16777216 bytes allows."});

    // Nor a bitmap.
    ASSERT_TRUE(engine.LoadScriptAPIModule("Vn::Graphics"));
    log.Clear();
    EXPECT_TRUE(Run("Vn::Graphics::Bitmap@ b = Vn::Graphics::CreateBitmap(4096, 4096); if (b is null) "
                    "print(\"null\"); @b = Vn::Graphics::CreateBitmap(512, 512); if (b !is null) print(\"made\");"));
    EXPECT_EQ(Messages(1), std::vector<std::string>{"CreateBitmap: a bitmap of 4096 x 4096 pixels is more than the "
                                                    "script's memory ceiling of 16777216 bytes allows."});
    EXPECT_EQ(FirstStarting(Messages(2), "made"), "made");
}

// Refusals of runs with no current log go to the refusal log, each once per Init; a later run
// with a log of its own gets no repeat of them: a file's repeats are counted, the command is told
// once per engine.
TEST_P(ScriptInputBounds, RefusalsWithoutALogGoToTheRefusalLogOncePerLoad)
{
    ScriptEngineTest::CSandboxFolders folders;
    engine.SetReadableFolders({folders.skin});
    ASSERT_TRUE(engine.LoadScriptAPIModule("Vn::Graphics"));
    Vantry::CoreUtilities::CMemMessageLog refusals;
    engine.SetRefusalLog(&refusals);
    const std::string code = "Vn::Graphics::LoadImageFile(\"" + folders.outsidePNG + "\"); XmlParseFile(\"" +
                             folders.outsideXML + "\"); system(\"true\");";
    std::unique_ptr<CASEngine::CASScript> script(engine.CreateScript(code.c_str(), &log, "test", 1));
    ASSERT_NE(script, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(script->Execute(nullptr));
    const std::vector<std::string> expected{
        folders.outsidePNG + ": reading files outside the skin's folders is not allowed.",
        folders.outsideXML + ": reading files outside the skin's folders is not allowed.",
        "system: running commands is not allowed for this skin."};
    std::vector<std::string> texts;
    for (const auto& entry : refusals.GetEntries())
        texts.emplace_back(entry.text.GetString());
    EXPECT_EQ(texts, expected);
    EXPECT_TRUE(log.GetEntries().empty());

    log.Clear();
    EXPECT_TRUE(script->Execute(&log));
    EXPECT_TRUE(Messages(1).empty()) << ::testing::PrintToString(Messages(1));
    EXPECT_EQ(refusals.GetEntriesCount(), 3);
    EXPECT_EQ(engine.GetReadRefusals().GetUnloggedCount("Reading outside the skin's folders", folders.outsideXML), 3u);
}

TEST(ScriptNesting, FindsVariablesReadInTheirOwnInitialiser)
{
    const struct
    {
        const char* code;
        const char* name;
    } cases[] = {
        {"string s = \"((\" + s + \"))\";", "s"},
        {"string s(s);", "s"},
        {"array<string> a = {a[0]};", "a"},
        {"Node@ n = n.next;", "n"},
        {"int a = 1, b = b + a;", "b"},
        {"string s = \"s\"; int x = t.s + other::s;", ""},
        {"int a = 1, b = a; else x = x + 1; return y = y * 2;", ""},
        {"for (int i = 0; i < n; ++i) { total = total + i; } if (a == a) {}", ""},
        {"void Set(int value) { this.value = value; } class C { int v = 1; }", ""},
        {"string s = 's'; // s = s\n /* string t = t; */", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Vantry::AngelScriptEngine::FindSelfInitialisedVariable(c.code), c.name) << c.code;
}

// The compiler lets an initialiser read its variable before it is made: a text read so is freed
// memory. Such code is refused at every entry.
TEST_P(ScriptInputBounds, VariablesReadInTheirOwnInitialiserAreRefused)
{
    const std::string refusal = "Error: Script reads the variable 's' in its own initialiser: not compiled";
    for (int round = 0; round < 3; ++round)
    {
        EXPECT_TRUE(Run("string t = \"0123456789012345678901234567890123456789\"; t += t;"));
        log.Clear();
        EXPECT_FALSE(Run("string s = \"((\" + s + \"))\";"));
        EXPECT_EQ(Messages(0), std::vector<std::string>{refusal + " in test(0:0)"});
    }
    log.Clear();
    EXPECT_EQ(Text("return exec(\"string s = s + 1;\") ? \"ran\" : \"refused\";"), "refused");
    EXPECT_EQ(Messages(0), std::vector<std::string>{refusal + " in _LocalScript_(0:0)"});
}

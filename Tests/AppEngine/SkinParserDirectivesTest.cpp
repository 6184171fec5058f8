/*
 * Feeds short XML skins to the parser and compares the recorded element events and log messages
 * with exact expected lists, covering definitions, variables, formulas, scripts, REPEAT and
 * templates. A test registers handlers, parses, then reads the events with TakeEvents and the log
 * with Problems or MessagesOfType. Taken events are gone afterwards, while the log keeps growing,
 * so a test that parses twice clears the log in between. Definitions and variables do not carry
 * over from one parse to the next. The parse result is checked apart from the messages, because an
 * invalid definition logs a type 0 message and still parses successfully.
 */
#include "AppEngine/SkinParserTestSupport.h"
#include "System/FileSystemTestSupport.h"

#include "Vantry/AppEngine/CDefineParser.h"
#include "Vantry/Serialization/CMemDataObject.h"

#include <climits>
#include <cstdlib>

using namespace SkinParserTest;
using FileSystemTest::CTempFolder;
using Vantry::AppEngine::CDefineParser;
using Vantry::Containers::CNamedAttributes;

namespace {

class SkinParserDirectives : public CSkinParserFixture
{
protected:
    // Parses <R>body</R> with recording handlers for the tags.
    bool Parse(const std::string& body, std::initializer_list<const char*> tags = {"E", "F"})
    {
        // Handlers have to be registered before the parse, since an element without one is skipped
        // and leaves no event. R gets none here, yet its children are still routed.
        Handle(tags);
        return parser.ParseString(("<R>" + body + "</R>").c_str());
    }
    // The messages other than the skipping of R and of elements without handler.
    Events Problems() const
    {
        // Each message is its type number, a colon and the text. With a start position of 0, rfind
        // can match at the front of the string alone, so this is a prefix test; type 2 messages
        // with other texts stay in the list.
        Events problems;
        for (const auto& message : Messages())
            if (message.rfind("2:Skipping", 0) != 0)
                problems.push_back(message);
        return problems;
    }
};

// Definitions

TEST_F(SkinParserDirectives, DefinitionDefaultsFillMissingAttributes)
{
    // MY_KNOB has no handler of its own. Its definition sends it to the KNOB handler, which also
    // receives base_type as an ordinary attribute.
    EXPECT_TRUE(Parse("<DEFINE><MY_KNOB base_type=\"KNOB\" width=\"20\"/></DEFINE><MY_KNOB/><MY_KNOB width=\"5\"/>",
                      {"KNOB"}));
    // The width of 5 written on the second element beats the default of 20. Events list attributes
    // sorted by name, not in the order of the XML.
    EXPECT_EQ(TakeEvents(), (Events{"+KNOB base_type=KNOB width=20", "-KNOB", "+KNOB base_type=KNOB width=5", "-KNOB"}));
    EXPECT_TRUE(Problems().empty());
}

TEST_F(SkinParserDirectives, ChainedDefinitionsOuterDefaultsWin)
{
    // OUTER resolves to INNER and then to KNOB, and each step adds just the attributes still
    // missing. OUTER supplies w=2 and base_type=INNER, so INNER can add h=1 alone, and the KNOB
    // handler sees base_type=INNER.
    EXPECT_TRUE(Parse("<DEFINE><INNER base_type=\"KNOB\" w=\"1\" h=\"1\"/><OUTER base_type=\"INNER\" w=\"2\"/></DEFINE>"
                      "<OUTER/>",
                      {"KNOB"}));
    EXPECT_EQ(TakeEvents(), (Events{"+KNOB base_type=INNER h=1 w=2", "-KNOB"}));
}

TEST_F(SkinParserDirectives, RedefinitionWarnsAndReplaces)
{
    // The new definition replaces the old one as a whole. Were the two merged, a=1 from the first
    // would show up in the F event.
    EXPECT_TRUE(Parse("<DEFINE><D base_type=\"E\" a=\"1\"/></DEFINE><DEFINE><D base_type=\"F\"/></DEFINE><D/>"));
    EXPECT_EQ(TakeEvents(), (Events{"+F base_type=F", "-F"}));
    EXPECT_EQ(Problems(), (Events{"1:D: this element has already been defined. The new definition overrides the previous one."}));

    log.Clear();
    // The first DEFINE of this parse draws no warning, so the D of the parse above is gone. The
    // second lacks base_type, which is an error, but it still displaces the valid D: the element
    // ends up as an unknown tag with no events.
    EXPECT_TRUE(Parse("<DEFINE><D base_type=\"E\"/></DEFINE><DEFINE><D a=\"1\"/></DEFINE><D/>"));
    EXPECT_EQ(Problems(), (Events{"0:D: invalid definition, the mandatory 'base_type' attribute is not defined",
                                  "1:D: this element has already been defined. The new definition overrides the previous one."}));
    EXPECT_EQ(TakeEvents(), Events{});
    EXPECT_EQ(MessagesOfType(2).back(), "Skipping 'D': unknown tag");
}

TEST_F(SkinParserDirectives, DefinitionProblems)
{
    // A definition based on itself is refused with a logged error, though the parse succeeds.
    // Undefining a name that was never defined is silent.
    EXPECT_TRUE(Parse("<DEFINE><S base_type=\"S\"/></DEFINE><UNDEFINE><NEVER/></UNDEFINE>"));
    EXPECT_EQ(Problems(), (Events{"0:S: base_type cannot be the same as the defined element name."}));

    log.Clear();
    // E is reserved because it has a handler, VARIABLE because it is a directive. Unlike the
    // self-based definition above, these make the parse fail, and E keeps its own handler, as the
    // event without base_type shows.
    EXPECT_FALSE(Parse("<DEFINE><E base_type=\"F\"/><VARIABLE base_type=\"F\"/></DEFINE><E/>"));
    EXPECT_EQ(Problems(), (Events{"0:E: you cannot redefine reserved elements. Please choose another name for your definition",
                                  "0:VARIABLE: you cannot redefine reserved elements. Please choose another name for your definition"}));
    EXPECT_EQ(TakeEvents(), (Events{"+E", "-E"}));
}

TEST_F(SkinParserDirectives, UndefineRemovesADefinition)
{
    // Directives act in document order: the first D is routed to E, the second comes after
    // UNDEFINE and is skipped as unknown. Problems would hide that skip, so the events are what is
    // checked.
    EXPECT_TRUE(Parse("<DEFINE><D base_type=\"E\"/></DEFINE><D/><UNDEFINE><D/></UNDEFINE><D/>"));
    EXPECT_EQ(TakeEvents(), (Events{"+E base_type=E", "-E"}));
}

TEST_F(SkinParserDirectives, CircularDefinitionsEndWithAnError)
{
    // Resolving A leads to B and back to A. The chain is cut with a single error and A yields no
    // event, but its child E and the following F are still routed.
    EXPECT_FALSE(Parse("<DEFINE><A base_type=\"B\"/><B base_type=\"A\"/></DEFINE><A><E/></A><F/>"));
    EXPECT_EQ(Problems(), (Events{"0:A: definition chain too deep or circular"}));
    EXPECT_EQ(TakeEvents(), (Events{"+E", "-E", "+F", "-F"}));
}

TEST_F(SkinParserDirectives, DefinitionsStoredFormRoundTrip)
{
    CDefineParser defines(nullptr);
    CNamedAttributes knob;
    knob.SetValue("base_type", "KNOB");
    knob.SetValue("width", "20");
    defines.Define("MY_KNOB", knob);
    CNamedAttributes slider;
    slider.SetValue("base_type", "MY_KNOB");
    defines.Define("MY_SLIDER", slider);

    Vantry::Serialization::CMemDataObject data;
    ASSERT_TRUE(defines.Serialize(data));
    CDefineParser read(nullptr);
    // The reading side already holds a MY_SLIDER, to show what happens when a stored definition
    // has the same name as an existing one.
    CNamedAttributes kept;
    kept.SetValue("base_type", "KEPT");
    read.Define("MY_SLIDER", kept);
    // Reading adds to what is there: MY_KNOB comes from the data, while MY_SLIDER keeps base_type
    // KEPT instead of the stored MY_KNOB. That makes two definitions, not three.
    ASSERT_TRUE(read.DeSerialize(data));
    // An ASSERT, so that a wrong count ends the test before the returned definitions are
    // dereferenced.
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_EQ(DescribeAttributes(*read.GetDefinition("MY_KNOB")), " base_type=KNOB width=20");
    EXPECT_EQ(DescribeAttributes(*read.GetDefinition("MY_SLIDER")), " base_type=KEPT");
}

// Variables

TEST_F(SkinParserDirectives, SubstitutionDoesNotRescan)
{
    // The unknown $b$ stays as written. In $$a$$ the inner $a$ becomes x and the outer dollars
    // survive as text, so s holds $x$, and F receives exactly that.
    EXPECT_TRUE(Parse("<VARIABLE id=\"a\" value=\"x\"/><VARIABLE id=\"r\" value=\"$a$\"/>"
                      "<E v=\"$a$\" w=\"$b$\" z=\"$a$$a$\"/><VARIABLE id=\"s\" value=\"$$a$$\"/><F v=\"$s$\"/>"));
    EXPECT_EQ(TakeEvents(), (Events{"+E v=x w=$b$ z=xx", "-E", "+F v=$x$", "-F"}));
    EXPECT_TRUE(Problems().empty());
}

TEST_F(SkinParserDirectives, DefinitionDefaultsAreBoundAtDefinitionTime)
{
    // $a$ is known when D is defined, so p is fixed at 1 and the later change to 2 does not reach
    // it. $later$ is still unknown then, stays in the definition as text and becomes L when D is
    // used. The override attribute keeps the second a from logging a warning.
    EXPECT_TRUE(Parse("<VARIABLE id=\"a\" value=\"1\"/><DEFINE><D base_type=\"E\" p=\"$a$\" q=\"$later$\"/></DEFINE>"
                      "<VARIABLE id=\"later\" value=\"L\"/><VARIABLE id=\"a\" value=\"2\" override=\"1\"/><D/>"));
    EXPECT_EQ(TakeEvents(), (Events{"+E base_type=E p=1 q=L", "-E"}));
    EXPECT_TRUE(Problems().empty());
}

TEST_F(SkinParserDirectives, VariableFormulasAndValues)
{
    // Whole results print without a fraction, even past the int range, and 1/10 shows the digits
    // of the nearest double. Division by zero gives inf here instead of an error. A formula wins
    // over a value, and with neither the variable is empty.
    const struct
    {
        const char* attributes;
        const char* expected;
    } cases[] = {
        {"formula=\"6/2\"", "3"},
        {"formula=\"10/4\"", "2.5"},
        {"formula=\"1/10\"", "0.10000000000000000555"},
        {"formula=\"-7\"", "-7"},
        {"formula=\"10^10\"", "10000000000"},
        {"formula=\"2147483647\"", "2147483647"},
        {"formula=\"2147483648\"", "2147483648"},
        {"formula=\"1/0\"", "inf"},
        {"value=\"text\" formula=\"1+1\"", "2"},
        {"value=\"text\"", "text"},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        // The brackets make an empty value visible as []. Every case defines v again without a
        // warning, because variables do not outlive a parse.
        EXPECT_TRUE(Parse(std::string("<VARIABLE id=\"v\" ") + c.attributes + "/><E v=\"[$v$]\"/>")) << c.attributes;
        EXPECT_EQ(TakeEvents(), (Events{"+E v=[" + std::string(c.expected) + "]", "-E"})) << c.attributes;
    }
    EXPECT_TRUE(Problems().empty());
}

TEST_F(SkinParserDirectives, VariableProblems)
{
    // The failing formula 1+ logs the reuse warning first and then its error, and v keeps the 1
    // that E shows. Setting 2 warns again, while both spellings of override, true and 1, replace v
    // silently, so F sees 4.
    EXPECT_FALSE(Parse("<VARIABLE value=\"1\"/><VARIABLE id=\"\"/><VARIABLE id=\"v\" value=\"1\"/>"
                       "<VARIABLE id=\"v\" formula=\"1+\"/><E v=\"$v$\"/>"
                       "<VARIABLE id=\"v\" value=\"2\"/><VARIABLE id=\"v\" override=\"true\" value=\"3\"/>"
                       "<VARIABLE id=\"v\" override=\"1\" value=\"4\"/><F v=\"$v$\"/>"));
    EXPECT_EQ(Problems(), (Events{"0:mandatory id for VARIABLE attribute empty or missing",
                                  "0:mandatory id for VARIABLE attribute empty or missing",
                                  "1:v variable already in use. New definition will overwrite previous one.",
                                  "0:v:'1+' is an invalid formula.",
                                  "1:v variable already in use. New definition will overwrite previous one."}));
    EXPECT_EQ(TakeEvents(), (Events{"+E v=1", "-E", "+F v=4", "-F"}));
}

TEST_F(SkinParserDirectives, LocalVariableScope)
{
    // The new variable l is visible to its later siblings and their children and ends with G, so
    // the last E keeps $l$ as text. A LOCAL_VARIABLE that names an existing variable overwrites it
    // for good: kept is still new after G closes.
    EXPECT_TRUE(Parse("<VARIABLE id=\"kept\" value=\"old\"/>"
                      "<G><LOCAL_VARIABLE id=\"l\" value=\"in\"/><LOCAL_VARIABLE id=\"kept\" value=\"new\"/>"
                      "<E a=\"$l$\"><F a=\"$l$\"/></E></G>"
                      "<E a=\"$l$\" b=\"$kept$\"/>"));
    EXPECT_EQ(TakeEvents(), (Events{"+E a=in", "+F a=in", "-F", "-E", "+E a=$l$ b=new", "-E"}));
}

TEST_F(SkinParserDirectives, FormulaAttributeReaders)
{
    // Fractions are cut toward zero, so 2.7 gives 2 and -2.7 gives -2. Results outside the int
    // range, infinite or undefined are refused: 2147483648 is one too large, whereas -2147483648
    // just fits.
    const struct
    {
        const char* text;
        bool ok;
        int expected;
    } ints[] = {{nullptr, true, 0},    {"", true, 0},       {"12", true, 12},     {" -3", true, -3},
                {"3*4", true, 12},     {"2.7", true, 2},    {"-2.7", true, -2},   {"10^12", false, 99},
                {"1/0", false, 99},    {"0/0", false, 99},  {"x+", false, 99},    {"2147483648", false, 99},
                {"-2147483648", true, INT_MIN}};
    for (const auto& c : ints)
    {
        CNamedAttributes attributes;
        if (c.text != nullptr)
            attributes.SetValue("n", c.text);
        // Starting at 99 tells the outcomes apart: a missing or empty attribute writes 0 and
        // succeeds, a bad formula returns false and leaves 99 alone.
        int value = 99;
        EXPECT_EQ(parser.ReadIntFormulaAttribute(attributes, "n", value), c.ok) << (c.text ? c.text : "(missing)");
        EXPECT_EQ(value, c.expected) << (c.text ? c.text : "(missing)");
    }
    EXPECT_EQ(MessagesOfType(0).front(), "Line 0:'10^12' is an invalid formula.");

    const struct
    {
        const char* text;
        bool ok;
        double expected;
    } doubles[] = {{nullptr, true, -1.0}, {"", true, -1.0}, {"0.5", true, 0.5}, {"1/4", true, 0.25}, {"1+", false, -1.0}};
    for (const auto& c : doubles)
    {
        CNamedAttributes attributes;
        if (c.text != nullptr)
            attributes.SetValue("d", c.text);
        // The double reader differs from the int reader: a missing or empty attribute leaves the
        // value as it was. Since a bad formula does so too, the return value is what separates
        // them.
        double value = -1.0;
        EXPECT_EQ(parser.ReadFormulaAttribute(attributes, "d", value), c.ok) << (c.text ? c.text : "(missing)");
        EXPECT_DOUBLE_EQ(value, c.expected) << (c.text ? c.text : "(missing)");
    }
}

TEST_F(SkinParserDirectives, BuiltInVariables)
{
    CTempFolder home;
    // The documents path is expected below this folder. Declared after home, the object is
    // destroyed before the folder that it points to.
    FileSystemTest::CScopedEnvironment environment("VANTRY_HOME", home.Root().c_str());
    const std::string path = home.MakeFile("skin/main.xml",
                                           "<R><E s=\"$_SYSTEM_TYPE_$\" a=\"$_PROCESSOR_ARCHITECTURE_$\" p=\"$_PROGRAM_FILES_PATH_$\""
                                           " x=\"$_PROGRAM_FILES_PATH_X86_$\" y=\"$_PROGRAM_FILES_PATH_X64_$\""
                                           " d=\"$_USER_DOCUMENTS_PATH_$\" f=\"$_FILE_$\" g=\"$_DIR_$\"/></R>");
    Handle({"E"});
    EXPECT_TRUE(parser.ParseFile(path.c_str()));
    // These values hold for one platform and processor, Mac and x64, where the three program paths
    // are the same. The folder in $_DIR_$ ends with a slash.
    EXPECT_EQ(TakeEvents(), (Events{"+E a=x64 d=" + home.Root() + "/Documents f=" + path + " g=" + home.Root() +
                                        "/skin/ p=/Applications s=Mac x=/Applications y=/Applications",
                                    "-E"}));
}

TEST_F(SkinParserDirectives, ScriptVariables)
{
#if defined(__SANITIZE_ADDRESS__)
    // AngelScript places script strings on its 4-byte aligned stack, which the alignment check
    // of this build refuses; the test runs in the ThreadSanitizer build.
    GTEST_SKIP() << "AngelScript strings are not 8-byte aligned on the script stack";
#endif
    CTempFolder folder;
    folder.MakeFile("skin/build.as", "string Twice(const string &in s) { return s + s; }\n");
    const std::string path = folder.MakeFile(
        "skin/main.xml", "<SKIN build_time_script_include=\"build.as\">"
                         "<VARIABLE id=\"a\" script='return \"n\" + formatInt(6*7);'/>"
                         "<VARIABLE id=\"b\" script='return Twice(\"ab\");'/><E a=\"$a$\" b=\"$b$\"/></SKIN>");
    // The build_time_script_include attribute sits on the root element, which is SKIN in this
    // test. Its build.as is found beside main.xml and provides Twice to the scripts of the
    // variables.
    parser.SetRootElementName("SKIN");
    Handle({"E"});
    EXPECT_TRUE(parser.ParseFile(path.c_str()));
    // The first script joins n with formatInt(42), the second doubles ab.
    EXPECT_EQ(TakeEvents(), (Events{"+E a=n42 b=abab", "-E"}));
    // The streamed text is evaluated on failure alone, so front() is not called on an empty list.
    EXPECT_TRUE(MessagesOfType(0).empty()) << MessagesOfType(0).front();

    log.Clear();
    // A script that does not compile leaves its variable unset, so $c$ reaches E unchanged and the
    // parse fails.
    EXPECT_FALSE(parser.ParseString("<SKIN><VARIABLE id=\"c\" script=\"return nothing();\"/><E c=\"$c$\"/></SKIN>"));
    EXPECT_EQ(TakeEvents(), (Events{"+E c=$c$", "-E"}));
    ASSERT_FALSE(MessagesOfType(0).empty());
    EXPECT_EQ(MessagesOfType(0).front().rfind("Error: ", 0), 0u) << MessagesOfType(0).front();
}

// A build-time script's own includes are held to the skin's folders like INCLUDE.
TEST_F(SkinParserDirectives, BuildTimeScriptIncludesStayInsideTheSkinFolder)
{
    // secret.as lies beside the skin folder, inside.as within it. Both scripts include inside.as,
    // so bad.as differs by the include that climbs out.
    CTempFolder folder;
    folder.MakeFile("secret.as", "int Secret() { return 7; }\n");
    folder.MakeFile("skin/lib/inside.as", "int Inside() { return 1; }\n");
    folder.MakeFile("skin/good.as", "#include \"lib/inside.as\"\nint Twice(int x) { return 2 * Inside() * x; }\n");
    folder.MakeFile("skin/bad.as", "#include \"lib/inside.as\"\n#include \"../secret.as\"\n");
    parser.SetRootElementName("SKIN");
    Handle({"E"});
    for (const char* script : {"good.as", "bad.as"})
    {
        log.Clear();
        const std::string path = folder.MakeFile(
            "skin/main.xml", std::string("<SKIN build_time_script_include=\"") + script + "\"><E/></SKIN>");
        // The result is not checked; what matters is that E is routed in both cases and which
        // errors are logged.
        parser.ParseFile(path.c_str());
        EXPECT_EQ(TakeEvents(), (Events{"+E", "-E"})) << script;
        const std::vector<std::string> errors = MessagesOfType(0);
        // The message shows the path as it was joined, with the .. still in it. Searching for a
        // part of the message allows for other text around it.
        const bool refused = std::any_of(errors.begin(), errors.end(), [&](const std::string& message) {
            return message.find(folder.Root() + "/skin/../secret.as: file is outside the skin folder") !=
                   std::string::npos;
        });
        EXPECT_EQ(refused, std::string(script) == "bad.as") << script;
        if (std::string(script) == "good.as")
        {
            EXPECT_TRUE(errors.empty()) << errors.front();
        }
    }
}

// REPEAT and templates

TEST_F(SkinParserDirectives, RepeatIndexes)
{
    // Naming the index replaces the default name, so $index$ then stays as text, and without a
    // name $i$ does. Lists split at semicolons alone and keep empty items: a;b; makes three passes
    // and ;x y makes two. 10^9 fits an int and meets the iteration limit, 10^12 fails earlier as a
    // formula, and 1e9 is not formula syntax.
    const struct
    {
        const char* attributes;
        Events expected;
        Events problems;
    } cases[] = {
        {"count=\"3\" start=\"1\" index_name=\"i\"", {"+E v=[1]$index$", "-E", "+E v=[2]$index$", "-E", "+E v=[3]$index$", "-E"}, {}},
        {"count=\"2\"", {"+E v=[$i$]0", "-E", "+E v=[$i$]1", "-E"}, {}},
        {"index_list=\"a;b;\" index_name=\"i\"", {"+E v=[a]$index$", "-E", "+E v=[b]$index$", "-E", "+E v=[]$index$", "-E"}, {}},
        {"index_list=\";x y\" count=\"5\" index_name=\"i\"",
         {"+E v=[]$index$", "-E", "+E v=[x y]$index$", "-E"},
         {"1:REPEAT: index_list attribute overrides count attribute"}},
        {"count=\"0\"", {}, {}},
        {"count=\"-2\"", {}, {}},
        {"count=\"2*2-3\" start=\"-1\" index_name=\"i\"", {"+E v=[-1]$index$", "-E"}, {}},
        {"count=\"10^9\"", {}, {"0:REPEAT: 1000000000 iterations exceed the limit of 100000"}},
        {"count=\"100001\"", {}, {"0:REPEAT: 100001 iterations exceed the limit of 100000"}},
        {"count=\"10^12\"", {}, {"0:Line 1:'10^12' is an invalid formula."}},
        {"count=\"1e9\"", {}, {"0:Line 1:'1e9' is an invalid formula."}},
    };
    for (const auto& c : cases)
    {
        log.Clear();
        // The result is ignored because the table mixes valid and refused loops. The F after the
        // loop has to be routed in each case.
        Parse(std::string("<REPEAT ") + c.attributes + "><E v=\"[$i$]$index$\"/></REPEAT><F/>");
        Events expected = c.expected;
        expected.insert(expected.end(), {"+F", "-F"});
        EXPECT_EQ(TakeEvents(), expected) << c.attributes;
        EXPECT_EQ(Problems(), c.problems) << c.attributes;
    }
}

TEST_F(SkinParserDirectives, NestedRepeatsAndLocalVariables)
{
    // The digits are i, j and l. l is set anew in each outer pass without a warning, so it follows
    // i: 000 and 010, then 101 and 111. After the loops it is out of scope.
    EXPECT_TRUE(Parse("<REPEAT count=\"2\" index_name=\"i\"><LOCAL_VARIABLE id=\"l\" value=\"$i$\"/>"
                      "<REPEAT count=\"2\" index_name=\"j\"><E v=\"$i$$j$$l$\"/></REPEAT></REPEAT><F l=\"$l$\"/>"));
    EXPECT_EQ(TakeEvents(), (Events{"+E v=000", "-E", "+E v=010", "-E", "+E v=101", "-E", "+E v=111", "-E", "+F l=$l$",
                                    "-F"}));
    EXPECT_TRUE(Problems().empty());
}

TEST_F(SkinParserDirectives, TemplateInstances)
{
    // Attributes on TEMPLATE are defaults that an instance can replace, as w=2 does. T has no
    // TEMPLATE_INNER_CONTENT, so the F inside its instance follows the template's own elements; W
    // places the F inside E.
    EXPECT_TRUE(Parse("<TEMPLATE id=\"T\" w=\"1\"><E w=\"$w$\"/></TEMPLATE>"
                      "<TEMPLATE id=\"W\"><E p=\"$p$\"><TEMPLATE_INNER_CONTENT/></E></TEMPLATE>"
                      "<T/><T w=\"2\"><F/></T><W p=\"q\"><F/></W>"));
    EXPECT_EQ(TakeEvents(), (Events{"+E w=1", "-E", "+E w=2", "-E", "+F", "-F", "+E p=q", "+F", "-F", "-E"}));
    EXPECT_TRUE(Problems().empty());
}

TEST_F(SkinParserDirectives, SubstituteTextUsesOpenInstancesThenVariables)
{
    std::string seen;
    OnStart("SCRIPT", [&](const IConstNamedAttributes&) {
        // SubstituteText hands back a new array through the reference and the caller has to
        // delete[] it, so the text is copied into seen first.
        char* text = nullptr;
        parser.SubstituteText("$p$-$v$-$q$", text);
        seen += text;
        delete[] text;
        seen += ";";
        return true;
    });
    EXPECT_TRUE(Parse("<VARIABLE id=\"v\" value=\"V\"/><VARIABLE id=\"p\" value=\"P\"/>"
                      "<TEMPLATE id=\"W\" p=\"1\"><TEMPLATE_INNER_CONTENT/></TEMPLATE>"
                      "<TEMPLATE id=\"X\" q=\"2\"><TEMPLATE_INNER_CONTENT/></TEMPLATE>"
                      "<SCRIPT/><W><X><SCRIPT/></X></W><W><TEMPLATE id=\"Y\"><SCRIPT/></TEMPLATE><Y/></W>"));
    // Outside the templates p and v come from the variables and q stays as text. Inside W and X, q
    // is X's 2, but p is still the variable's P and not the 1 of the outer W. Inside Y, which has
    // no attributes of its own, the result is that of the first call.
    EXPECT_EQ(seen, "P-V-$q$;P-V-2;P-V-$q$;");
}

TEST_F(SkinParserDirectives, RecursiveTemplateStopsAfter128Instances)
{
    // The message is of type 1, yet the parse fails.
    EXPECT_FALSE(Parse("<TEMPLATE id=\"T\"><E/><T/></TEMPLATE><T/><F/>"));
    EXPECT_EQ(Problems(), (Events{"1:Recursion detected: 'T has been recursively instantiated more than 128 times."}));
    const Events routed = TakeEvents();
    // 128 instances route one E with a start and an end event each, and F adds two more, 258 in
    // all.
    ASSERT_EQ(routed.size(), 2u * 128 + 2);
    EXPECT_EQ(routed.back(), "-F");
}

TEST_F(SkinParserDirectives, ExpansionStopsWhenTheBudgetIsSpent)
{
    EXPECT_EQ(parser.GetReplayBudget(), 10000000);
    // A smaller budget than the default is spent much sooner, with the same message path.
    parser.SetReplayBudget(100000);
    const struct
    {
        const char* body;
        Events problems;
    } cases[] = {
        {"<TEMPLATE id=\"D\"><D/><D/></TEMPLATE><D/>",
         {"1:Recursion detected: 'D has been recursively instantiated more than 128 times.",
          "0:More than 100000 elements replayed by REPEAT and templates: no further expansion"}},
        {"<REPEAT count=\"1000\"><REPEAT count=\"1000\"><E/></REPEAT></REPEAT>",
         {"0:More than 100000 elements replayed by REPEAT and templates: no further expansion"}},
    };
    // The depth limit alone does not bound D, which doubles at each of up to 128 levels. The
    // nested loops stay below the limit for a single REPEAT with 1000 passes each, but together
    // ask for 1000000 elements. Both run into the shared budget, which is reported once, and the F
    // behind them is still routed.
    for (const auto& c : cases)
    {
        log.Clear();
        EXPECT_FALSE(Parse(std::string(c.body) + "<F/>")) << c.body;
        EXPECT_EQ(Problems(), c.problems) << c.body;
        const Events routed = TakeEvents();
        ASSERT_FALSE(routed.empty());
        EXPECT_EQ(routed.back(), "-F");
    }
}

} // namespace

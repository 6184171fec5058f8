// Crafted documents against the bounds of one parse: element depth, bytes made by substitution,
// the length of a variable, and the files includes may open.

#include "AppEngine/SkinParserTestSupport.h"
#include "System/FileSystemTestSupport.h"

#include "Vantry/AppEngine/CParsedTemplateNodeInstance.h"
#include "Vantry/AppEngine/CTemplateNode.h"
#include "Vantry/AppEngine/IParserElementHandler.h"

#include <pthread.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>

using namespace SkinParserTest;
using FileSystemTest::CTempFolder;
using Vantry::AppEngine::CTemplateNode;
using Vantry::AppEngine::CTemplateRootNode;
using Vantry::AppEngine::IParsedTemplateInstance;
using Vantry::AppEngine::IParserElementHandler;
using Vantry::Containers::CNamedAttributes;
using Vantry::Containers::INamedAttributes;

namespace {

std::string Repeated(const std::string& text, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

// count elements of the tag, each inside the previous one.
std::string Nested(int count, const std::string& tag = "E")
{
    return Repeated("<" + tag + ">", count) + Repeated("</" + tag + ">", count);
}

class SkinParserBounds : public CSkinParserFixture
{
protected:
    // Parses <R>, a line end, then the body, with recording handlers for E and F.
    bool Parse(const std::string& body)
    {
        Handle({"E", "F"});
        return parser.ParseString(("<R>\n" + body + "</R>").c_str());
    }
    Events Errors() const { return MessagesOfType(0); }
};

const char kTooDeep[] = "Line 2: elements nested more than 1000 levels deep";

} // namespace

TEST_F(SkinParserBounds, ElementsNestedTooDeepStopTheParseBeforeTheyAreRecorded)
{
    // R is the first level.
    EXPECT_EQ(CSkinParser::kMaxElementDepth, 1000);
    const struct
    {
        std::string body;
        size_t events;
    } cases[] = {
        {Nested(1000) + "<F/>", 999}, // E starts dispatched up to the limit, no end, no F
        {"<REPEAT count=\"2\">" + Nested(999) + "</REPEAT><F/>", 0},
        {"<TEMPLATE id=\"T\">" + Nested(999) + "</TEMPLATE><T/><F/>", 0},
        {"<UNDEFINE>" + Nested(999, "D") + "</UNDEFINE><F/>", 0},
    };
    for (const auto& c : cases)
    {
        log.Clear();
        EXPECT_FALSE(Parse(c.body));
        EXPECT_EQ(Errors(), Events{kTooDeep});
        const Events routed = TakeEvents();
        EXPECT_EQ(routed.size(), c.events);
        for (const std::string& event : routed)
            EXPECT_EQ(event, "+E");
    }

    // Exactly at the limit everything is read and replayed.
    log.Clear();
    EXPECT_TRUE(Parse("<REPEAT count=\"2\">" + Nested(998) + "</REPEAT><F/>"));
    EXPECT_EQ(Errors(), Events{});
    EXPECT_EQ(TakeEvents().size(), 2u * 2 * 998 + 2);
}

TEST_F(SkinParserBounds, TemplatesInstantiatingTemplatesCountTowardsTheDepth)
{
    // T0 instantiates T1, which instantiates T2, ...: each level opens two elements.
    std::string templates;
    for (int i = 0; i < 600; ++i)
        templates += "<TEMPLATE id=\"T" + std::to_string(i) + "\"><E><T" + std::to_string(i + 1) + "/></E></TEMPLATE>";
    EXPECT_FALSE(Parse(templates + "\n<T0/><F/>"));
    EXPECT_EQ(Errors(), Events{"Line 3: elements nested more than 1000 levels deep"});
    EXPECT_EQ(TakeEvents().size(), 499u);
}

TEST_F(SkinParserBounds, SelfDoublingVariableIsRefusedAtItsLengthLimit)
{
    EXPECT_EQ(CSkinParser::kMaxVariableLength, 1 << 20);
    EXPECT_FALSE(Parse("<VARIABLE id=\"a\" value=\"0123456789abcdef\"/>"
                       "<REPEAT count=\"24\"><VARIABLE id=\"a\" value=\"$a$$a$\" override=\"1\"/></REPEAT><F/>"));
    EXPECT_EQ(Errors(), Events{"Line 2: VARIABLE 'a': value longer than 1048576 bytes"});
    EXPECT_EQ(TakeEvents(), Events{});
}

TEST_F(SkinParserBounds, SubstitutionStopsWhenItHasMadeTheBudget)
{
    EXPECT_EQ(CSkinParser::kSubstitutionBudget, 16 << 20);
    // A variable of exactly the length limit (16 bytes doubled 16 times), used by 20 elements.
    const std::string megabyte = "<VARIABLE id=\"b\" value=\"0123456789abcdef\"/>"
                                 "<REPEAT count=\"16\"><VARIABLE id=\"b\" value=\"$b$$b$\" override=\"1\"/></REPEAT>";
    const struct
    {
        std::string body;
    } cases[] = {
        {megabyte + "<REPEAT count=\"20\"><G v=\"$b$\"/></REPEAT><F/>"},
        {megabyte + "<TEMPLATE id=\"T\" p=\"$b$\"><G v=\"$p$\"/></TEMPLATE><REPEAT count=\"20\"><T/></REPEAT><F/>"},
        // A template parameter doubled at every level of a self-instantiating template.
        {"<TEMPLATE id=\"T\" p=\"0123456789abcdef\"><T p=\"$p$$p$\"/></TEMPLATE><T/><F/>"},
    };
    for (const auto& c : cases)
    {
        log.Clear();
        EXPECT_FALSE(Parse(c.body));
        EXPECT_EQ(Errors(), Events{"Line 2: $name$ substitution made more than 16777216 bytes"});
        EXPECT_EQ(TakeEvents(), Events{});
    }
}

TEST_F(SkinParserBounds, IncludesOpenOnlyRegularFiles)
{
    CTempFolder folder;
    const std::string pipe = folder / "skin/pipe.xml";
    folder.MakeFolder("skin");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    folder.MakeFolder("skin/folder.xml");
    Handle({"E", "F"});
    // Read without a writer, the FIFO would block the parse.
    const std::string main =
        folder.MakeFile("skin/main.xml", "<R><INCLUDE file=\"pipe.xml\"/><INCLUDE_ONCE file=\"pipe.xml\"/><F/></R>");
    EXPECT_FALSE(parser.ParseFile(main.c_str()));
    EXPECT_EQ(Errors(), (Events{pipe + ": not a regular file", pipe + ": not a regular file"}));
    EXPECT_EQ(TakeEvents(), (Events{"+F", "-F"}));
}

namespace {

// Counts the elements replayed into it.
class CCountingHandler : public IParserElementHandler
{
public:
    bool OnElementStart(const char*, INamedAttributes&) override
    {
        ++starts;
        return true;
    }
    bool OnElementEnd(const char*) override
    {
        ++ends;
        return true;
    }

    int starts = 0;
    int ends = 0;
};

// Runs the function on a thread with a small stack.
void RunOnSmallStack(std::function<void()> function)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* pFunction) -> void* {
                      (*static_cast<std::function<void()>*>(pFunction))();
                      return nullptr;
                  },
                  &function),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

} // namespace

TEST(TemplateTreeDepthTest, DeepTreesReplayAndDestroyWithoutRecursion)
{
    // Far deeper than a parse lets through, on a stack that recursion over it would overflow.
    constexpr int kDepth = 20000;
    CCountingHandler handler;
    RunOnSmallStack([&] {
        auto pRoot = std::make_unique<CTemplateRootNode>("DEEP", CNamedAttributes());
        CTemplateNode* pParent = pRoot.get();
        CNamedAttributes attributes;
        attributes.SetValue("v", "$p$");
        for (int i = 0; i < kDepth; ++i)
        {
            auto child = std::make_unique<CTemplateNode>("E", attributes, false);
            CTemplateNode* pChild = child.get();
            pParent->AppendChild(std::move(child));
            pParent = pChild;
        }
        CNamedAttributes parameters;
        parameters.SetValue("p", "x");
        const std::unique_ptr<IParsedTemplateInstance> instance(pRoot->InstantiateTemplate(parameters, &handler));
        EXPECT_TRUE(instance->ResumeReplay());
    });
    EXPECT_EQ(handler.starts, kDepth);
    EXPECT_EQ(handler.ends, kDepth);
}

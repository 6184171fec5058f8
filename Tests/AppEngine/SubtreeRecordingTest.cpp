/*
 * Checks that a parser can turn the contents of one element into a template instead of dispatching
 * them, and that the result can be replayed into another handler or written out as XML text. The
 * fixture starts recording in the REC start handler and takes the result out in the REC end
 * handler, so a test parses a document first and then looks at what was recorded. Replays run
 * through an instance made with no arguments, feeding either a logging handler or the XML writer.
 * One further test drives the XML writer directly, without a recording.
 */
#include "AppEngine/SkinParserTestSupport.h"

#include "Vantry/AppEngine/CSkinParserToXmlString.h"
#include "Vantry/AppEngine/IParsedTemplate.h"
#include "Vantry/AppEngine/IParsedTemplateInstance.h"
#include "Vantry/AppEngine/IParserElementHandler.h"

#include <memory>
#include <string>

using namespace SkinParserTest;
using Vantry::AppEngine::CSkinParserToXmlString;
using Vantry::AppEngine::IParsedTemplate;
using Vantry::AppEngine::IParsedTemplateInstance;
using Vantry::AppEngine::IParserElementHandler;
using Vantry::Containers::CNamedAttributes;
using Vantry::Containers::INamedAttributes;

namespace {

// Logs the elements fed to it as "+name attributes" and "-name".
class CEventsHandler : public IParserElementHandler
{
public:
    bool OnElementStart(const char* name, INamedAttributes& attributes) override
    {
        events.push_back("+" + std::string(name) + DescribeAttributes(attributes));
        return true;
    }
    bool OnElementEnd(const char* name) override
    {
        events.push_back("-" + std::string(name));
        return true;
    }

    Events events;
};

// The whole recorded body replayed into the handler.
void Replay(IParsedTemplate& recorded, IParserElementHandler& handler)
{
    const CNamedAttributes none;
    const std::unique_ptr<IParsedTemplateInstance> instance(recorded.InstantiateTemplate(none, &handler));
    // A single call is enough because these recordings have no content position; a replay that
    // pauses at one returns false.
    EXPECT_TRUE(instance->ResumeReplay());
}

// The writer is itself an element handler, so the replay drives it directly. Its text is copied
// into the returned string before the writer is destroyed.
std::string ToXml(IParsedTemplate& recorded)
{
    Vantry::CoreUtilities::CMemMessageLog log;
    CSkinParserToXmlString writer(&log);
    Replay(recorded, writer);
    return writer.xmlText.GetString();
}

// REC records its subtree; its end takes the recording out.
class SubtreeRecording : public CSkinParserFixture
{
protected:
    SubtreeRecording()
    {
        Handle({"A", "B", "C", "E"});
        OnStart("REC", [this](const IConstNamedAttributes& attributes) {
            events.push_back("+REC" + DescribeAttributes(attributes));
            parser.BeginRecording(&kept);
            // Called again while the recording is open, to show that neither the attribute set nor
            // the nesting changes: one EndRecording still ends it.
            parser.BeginRecording(&other);
            return true;
        });
        parser.SetElementEndHandler("REC", new CEndFunction([this] {
            events.push_back("-REC");
            const IConstNamedAttributes* pAttributes = nullptr;
            // EndRecording hands the template over to the caller, so it goes straight into the
            // unique_ptr. The attribute set comes back through the reference argument and stays a
            // member of the fixture.
            recorded.reset(parser.EndRecording(pAttributes));
            keptOut = pAttributes;
            return true;
        }));
    }

    CNamedAttributes kept;
    CNamedAttributes other;
    // Compared with the address of kept, never dereferenced.
    const IConstNamedAttributes* keptOut = nullptr;
    std::unique_ptr<IParsedTemplate> recorded;
};

TEST_F(SubtreeRecording, RecordsTheSubtreeWithSubstitutedValuesInsteadOfDispatching)
{
    ASSERT_TRUE(parser.ParseString(R"(<SKIN>
        <VARIABLE id="v" value="7"/>
        <DEFINE><WIDE base_type="A" w="9"/></DEFINE>
        <TEMPLATE id="PAIR" n=""><B n="$n$"/><C/></TEMPLATE>
        <REC k="$v$"><A x="$v$"><B/></A><C/><WIDE/><PAIR n="2"/></REC>
        <E/></SKIN>)"));
    // Only the recording element and the elements after it are dispatched; its own end
    // reaches its end handler.
    EXPECT_EQ(TakeEvents(), (Events{"+REC k=7", "-REC", "+E", "-E"}));
    ASSERT_NE(recorded, nullptr);
    // The second BeginRecording changed nothing.
    EXPECT_EQ(keptOut, &kept);
    CEventsHandler replayed;
    Replay(*recorded, replayed);
    // The directives before REC have already run, so the recording holds their results. $v$ has
    // become 7, WIDE has become an A with w=9, and PAIR n="2" has been expanded to B n=2 followed
    // by C.
    EXPECT_EQ(replayed.events, (Events{"+A x=7", "+B", "-B", "-A", "+C", "-C", "+A base_type=A w=9", "-A", "+B n=2", "-B", "+C",
                                       "-C"}));
    EXPECT_TRUE(MessagesOfType(0).empty());
}

TEST_F(SubtreeRecording, EndRecordingWithoutRecordingGivesNull)
{
    // Starts out non-null so that a cleared argument can be told from one left alone.
    const IConstNamedAttributes* pAttributes = &kept;
    EXPECT_EQ(parser.EndRecording(pAttributes), nullptr);
    EXPECT_EQ(pAttributes, nullptr);
}

TEST_F(SubtreeRecording, DirectivesInsideAreRecordedNotExecuted)
{
    ASSERT_TRUE(parser.ParseString(R"(<SKIN>
        <REC><VARIABLE id="w" value="1"/><REPEAT count="2"><A/></REPEAT></REC>
        <E a="$w$"/></SKIN>)"));
    // The recorded VARIABLE never sets w, so $w$ on the later E stays as text.
    EXPECT_EQ(TakeEvents(), (Events{"+REC", "-REC", "+E a=$w$", "-E"}));
    ASSERT_NE(recorded, nullptr);
    CEventsHandler replayed;
    Replay(*recorded, replayed);
    // The REPEAT is kept as a plain element, so its body appears once and not twice.
    EXPECT_EQ(replayed.events, (Events{"+VARIABLE id=w value=1", "-VARIABLE", "+REPEAT count=2", "+A", "-A", "-REPEAT"}));
}

// An element without children is still written as a start and an end tag. Parsing decodes the d
// value to plain quotes, ampersand and angle brackets, and the writer escapes them again.
TEST_F(SubtreeRecording, ReplayWritesOneTagPerLineWithEscapedValues)
{
    ASSERT_TRUE(parser.ParseString(R"(<SKIN><REC>
        <svg width="10"><g><path d="say &quot;hi&quot; &amp; &lt;go&gt;"/></g><rect/></svg>
        </REC></SKIN>)"));
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(ToXml(*recorded), "<svg width=\"10\">\n"
                                "<g>\n"
                                "<path d=\"say &quot;hi&quot; &amp; &lt;go&gt;\">\n"
                                "</path>\n"
                                "</g>\n"
                                "<rect>\n"
                                "</rect>\n"
                                "</svg>\n");
}

TEST(SkinParserToXmlString, DirectivesRunAndAreNotWritten)
{
    Vantry::CoreUtilities::CMemMessageLog log;
    CSkinParserToXmlString writer(&log);
    CNamedAttributes variable;
    variable.SetValue("id", "x");
    variable.SetValue("value", "5");
    CNamedAttributes element;
    element.SetValue("a", "$x$");
    writer.OnElementStart("VARIABLE", variable);
    writer.OnElementEnd("VARIABLE");
    writer.OnElementStart("E", element);
    writer.OnElementEnd("E");
    // The VARIABLE set x to 5 and left no tag behind, so $x$ is written as 5.
    EXPECT_EQ(std::string(writer.xmlText.GetString()), "<E a=\"5\">\n</E>\n");
    // The written element is reported as having no handler.
    ASSERT_EQ(log.GetEntries().size(), 1u);
    EXPECT_STREQ(log.GetEntries()[0].text.GetString(), "Skipping 'E': unknown tag");
}

TEST_F(SubtreeRecording, RecordingLeftOpenByABrokenDocumentEndsWithItsParse)
{
    // The input ends inside REC, so the parse fails and the REC end handler never runs, which
    // leaves the recorded template null.
    EXPECT_FALSE(parser.ParseString("<SKIN><REC><A/>"));
    EXPECT_EQ(recorded, nullptr);
    // Drops the events of the failed parse, so the check below sees just the second document.
    TakeEvents();
    // The next document is dispatched, not recorded.
    EXPECT_TRUE(parser.ParseString("<SKIN><A/></SKIN>"));
    EXPECT_EQ(TakeEvents(), (Events{"+A", "-A"}));
}

} // namespace

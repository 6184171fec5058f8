/*
 * Tests how TEMPLATE bodies are recorded as node trees, instantiated with parameters, replayed
 * around a content position and stored as serialized data. A small router plays the part of a skin
 * parser: while a definition is open it passes elements to the recorder, and otherwise it replays
 * a template into itself or logs the element. A use is replayed in two halves: the first
 * ResumeReplay runs up to the content position, the children of the use are read, and the second
 * call finishes the body. Some tests skip the router and call the recorder, its map or a node
 * directly.
 */
#include "AppEngine/SkinParserTestSupport.h"

#include "Vantry/AppEngine/CParsedTemplateNodeInstance.h"
#include "Vantry/AppEngine/CTemplateParser.h"
#include "Vantry/AppEngine/IParsedTemplateInstance.h"
#include "Vantry/AppEngine/IParserElementHandler.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/Serialization/CMemDataObject.h"
#include "Vantry/Serialization/CNamedAttributesSerializer.h"
#include "Vantry/Serialization/CXmlDataObject.h"
#include "Vantry/Serialization/TSerializableNamedPointer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Vantry::AppEngine;
using Vantry::Containers::CNamedAttributes;
using Vantry::Containers::IConstNamedAttributes;
using Vantry::Containers::IConstValueIterator;
using Vantry::Containers::INamedAttributes;
using Vantry::CoreUtilities::CMemMessageLog;

namespace {

using Events = std::vector<std::string>;

// An element of a test document: tag, attributes and children.
struct SElement
{
    std::string name;
    // The written order does not matter to the expectations, because the logged text lists
    // attributes by name: width, name, v, u is expected as name, u, v, width.
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<SElement> children;
};

using SkinParserTest::DescribeAttributes;

// A recorded tree as text: name, attributes, "*" for a content position, children in braces.
std::string DescribeNode(const CTemplateNode& node)
{
    // A leaf gets no braces, so a node R with a child A and a content child C reads R{A,C*}.
    std::string text = node.GetName() + DescribeAttributes(node.GetAttributes()) + (node.IsContentNode() ? "*" : "");
    if (node.GetChildrenCount() > 0)
    {
        text += "{";
        for (int i = 0; i < node.GetChildrenCount(); ++i)
            text += (i > 0 ? "," : "") + DescribeNode(*node.GetChild(i));
        text += "}";
    }
    return text;
}

// Routes elements as the skin parser does for templates: TEMPLATE elements are recorded,
// an element named like a template instantiates it (its children read between the two
// replays), every other element is logged as "+name attributes" and "-name".
class CTemplateRouter : public IParserElementHandler
{
public:
    // The two tags tell the recorder which elements are nested definitions and which one marks the
    // place for the children of a use.
    explicit CTemplateRouter(CMemMessageLog* pLog) : m_recorder("TEMPLATE", "TEMPLATE_INNER_CONTENT", pLog) {}

    bool OnElementStart(const char* name, INamedAttributes& attributes) override
    {
        // Checked before any lookup by name, so a template used inside another template's body is
        // recorded as an element and expanded when that body is replayed.
        if (m_bTemplateMode)
        {
            m_recorder.RecordElementStart(name, attributes);
            return true;
        }
        if (std::strcmp(name, "TEMPLATE") == 0)
        {
            // Set whatever BeginTemplate decides. The body of a refused definition must still go
            // to the recorder, or its elements would be logged as ordinary ones.
            m_bTemplateMode = true;
            return m_recorder.BeginTemplate(attributes);
        }
        if (IParsedTemplate* pTemplate = m_recorder.GetTemplates().FindTemplate(name))
        {
            // The router is its own replay target, so replayed elements come back through
            // OnElementStart and OnElementEnd. That is how a definition or a template use inside a
            // body takes effect.
            std::unique_ptr<IParsedTemplateInstance> instance(pTemplate->InstantiateTemplate(attributes, this));
            // Runs to the content position, or to the end of the body if it has none. The result
            // is ignored because both are valid here, and the end tag makes the second call either
            // way.
            instance->ResumeReplay();
            // Pushed after the first half has run. If that half pauses inside another template's
            // use, the inner instance is already on the stack below this one, and it is popped
            // later, when the second half of this one replays the inner end tag.
            m_instances.push_back(std::move(instance));
            return true;
        }
        m_events.push_back("+" + std::string(name) + DescribeAttributes(attributes));
        return true;
    }

    bool OnElementEnd(const char* name) override
    {
        if (m_bTemplateMode)
        {
            // The end tag closes the definition when just the root is open, or when it is a
            // TEMPLATE end with no nested TEMPLATE outstanding. The second test is what ends a
            // refused definition, where no node is open and the count stays at 0. An IN defined
            // inside OUT fails both tests at its end tag, since two nodes are open and one nested
            // tag is counted.
            const bool closesDefinition = m_recorder.GetOpenNodesCount() == 1 ||
                                          (std::strcmp(name, "TEMPLATE") == 0 && m_recorder.GetNestedOwnTagCount() <= 0);
            if (!closesDefinition)
            {
                m_recorder.RecordElementEnd(name);
                return true;
            }
            m_bTemplateMode = false;
            return m_recorder.EndTemplate();
        }
        // This lookup has to answer as it did at the start tag, because it decides whether there
        // is an instance to pop.
        if (m_recorder.GetTemplates().FindTemplate(name) != nullptr)
        {
            // Taken off the stack before the second half is replayed, since that replay can
            // re-enter this method and pop the instance of an inner use.
            std::unique_ptr<IParsedTemplateInstance> instance = std::move(m_instances.back());
            m_instances.pop_back();
            // Expected to finish here, because a body pauses at most once: a second content marker
            // is replayed as an ordinary element.
            EXPECT_TRUE(instance->ResumeReplay()) << name;
            return true;
        }
        m_events.push_back("-" + std::string(name));
        return true;
    }

    // Reads the elements as a document reader would.
    void Feed(const std::vector<SElement>& elements)
    {
        for (const auto& element : elements)
        {
            CNamedAttributes attributes;
            for (const auto& attribute : element.attributes)
                attributes.SetValue(attribute.first.c_str(), attribute.second.c_str());
            OnElementStart(element.name.c_str(), attributes);
            // Feeding the children between the two calls is what puts the content of a use between
            // the two halves of its template's replay.
            Feed(element.children);
            OnElementEnd(element.name.c_str());
        }
    }

    CTemplateParser& GetRecorder() { return m_recorder; }
    // Leaves the log empty, so each expectation covers what happened since the previous call.
    Events TakeEvents() { return std::exchange(m_events, {}); }

private:
    CTemplateParser m_recorder;
    // True from a TEMPLATE start tag to its matching end tag, for refused definitions too.
    bool m_bTemplateMode = false;
    // Instances whose end tag is still to come; the last one is the next to be finished.
    std::vector<std::unique_ptr<IParsedTemplateInstance>> m_instances;
    Events m_events;
};

// A TEMPLATE element of the id with the attributes and body.
SElement Template(const std::string& id, std::vector<std::pair<std::string, std::string>> attributes,
                  std::vector<SElement> body)
{
    attributes.insert(attributes.begin(), {"id", id});
    return SElement{"TEMPLATE", std::move(attributes), std::move(body)};
}

const SElement kInnerContent{"TEMPLATE_INNER_CONTENT", {}, {}};

std::vector<std::string> Messages(const CMemMessageLog& log)
{
    // Each text is prefixed with the numeric type of its entry, so a kWarning entry starts with
    // "1:".
    std::vector<std::string> texts;
    for (const auto& entry : log.GetEntries())
        texts.push_back(std::to_string(entry.type) + ":" + entry.text.GetString());
    return texts;
}

TEST(TemplateParserTest, ParametersAndDefaults)
{
    CMemMessageLog log;
    CTemplateRouter router(&log);
    router.Feed({Template("BOX", {{"w", "10"}}, {{"W", {{"width", "$w$"}, {"name", "$id$"}, {"v", "$extra$"}, {"u", "$nope$"}}, {}}})});
    EXPECT_TRUE(router.TakeEvents().empty());

    router.Feed({{"BOX", {{"w", "20"}}, {}}, {"BOX", {}, {}}, {"BOX", {{"id", "b1"}, {"extra", "$w$"}}, {}}});
    // The first use overrides w with 20 and the second falls back to the default 10. The id of the
    // definition is not a parameter, so $id$ stays as text until a use gives its own id. In the
    // third use extra is "$w$" and comes out unchanged, which shows that an inserted value is not
    // scanned again.
    EXPECT_EQ(router.TakeEvents(), (Events{"+W name=$id$ u=$nope$ v=$extra$ width=20", "-W",
                                           "+W name=$id$ u=$nope$ v=$extra$ width=10", "-W",
                                           "+W name=b1 u=$nope$ v=$w$ width=10", "-W"}));
    EXPECT_TRUE(log.GetEntries().empty());
}

// Shows where the child C of a use lands for each body. Without a marker it follows the whole
// body. With two markers the first one takes it, and the second is replayed as an ordinary element
// and costs one warning. An element written inside the marker, here X, does not show up in the
// replay.
TEST(TemplateParserTest, InnerContentPositions)
{
    const SElement child{"C", {}, {}};
    const struct
    {
        const char* name;
        std::vector<SElement> body;
        Events expected;
        int warnings;
    } cases[] = {
        {"none", {{"A", {}, {}}}, {"+A", "-A", "+C", "-C"}, 0},
        {"two deep",
         {{"A", {}, {{"B", {}, {kInnerContent}}, {"D", {}, {}}}}},
         {"+A", "+B", "+C", "-C", "-B", "+D", "-D", "-A"},
         0},
        {"twice",
         {kInnerContent, {"E", {}, {}}, kInnerContent},
         {"+C", "-C", "+E", "-E", "+TEMPLATE_INNER_CONTENT", "-TEMPLATE_INNER_CONTENT"},
         1},
        {"with content", {{"A", {}, {{"TEMPLATE_INNER_CONTENT", {}, {{"X", {}, {}}}}}}}, {"+A", "+C", "-C", "-A"}, 0},
    };
    for (const auto& c : cases)
    {
        // A new log and router for each case, so that T can be defined afresh and warnings do not
        // add up.
        CMemMessageLog log;
        CTemplateRouter router(&log);
        router.Feed({Template("T", {}, c.body), {"T", {}, {child}}});
        EXPECT_EQ(router.TakeEvents(), c.expected) << c.name;
        EXPECT_EQ(log.GetCountOfType(CMemMessageLog::kWarning), c.warnings) << c.name;
        if (c.warnings > 0)
        {
            EXPECT_EQ(Messages(log), (std::vector<std::string>{
                                         "1:TEMPLATE_INNER_CONTENT: cannot be used multiple times within a TEMPLATE"}));
        }
    }
}

TEST(TemplateParserTest, TemplateDefinedInsideABody)
{
    CMemMessageLog log;
    CTemplateRouter router(&log);
    // IN's inner-content tag belongs to IN, not to OUT, which has no content position.
    router.Feed({Template("OUT", {},
                          {Template("IN", {{"p", "1"}}, {{"A", {{"v", "$p$"}}, {kInnerContent}}}), {"IN", {}, {}}})});
    // The inner definition is so far just part of OUT's body; it takes effect when OUT is
    // replayed.
    EXPECT_EQ(router.GetRecorder().GetTemplates().FindTemplate("IN"), nullptr);

    router.Feed({{"OUT", {}, {{"C", {}, {}}}}});
    // Replaying OUT first defines IN and then uses it with the default p=1. The text $p$ survives
    // the replay of OUT because OUT has no parameter of that name. C comes last, after the whole
    // body of OUT.
    EXPECT_EQ(router.TakeEvents(), (Events{"+A v=1", "-A", "+C", "-C"}));
    EXPECT_TRUE(log.GetEntries().empty());
    router.Feed({{"IN", {{"p", "2"}}, {{"Q", {}, {}}}}});
    EXPECT_EQ(router.TakeEvents(), (Events{"+A v=2", "+Q", "-Q", "-A"}));

    router.Feed({{"OUT", {}, {}}});
    EXPECT_EQ(router.TakeEvents(), (Events{"+A v=1", "-A"}));
    // The second use of OUT replays the definition of IN once more. It is refused as a duplicate,
    // and the use of IN that follows still finds the first definition.
    EXPECT_EQ(Messages(log), (std::vector<std::string>{"0:'IN': template already defined."}));
}

// Two definitions are refused, one for a repeated id and one for having none. Their bodies must be
// swallowed whole, including the TEMPLATE nested in Z, so that the last use of T still replays the
// first body.
TEST(TemplateParserTest, RefusedDefinitionsRecordNothing)
{
    CMemMessageLog log;
    CTemplateRouter router(&log);
    router.Feed({Template("T", {}, {{"A", {}, {}}}), Template("T", {}, {{"Z", {}, {{"TEMPLATE", {}, {}}}}}),
                 {"TEMPLATE", {{"x", "1"}}, {{"Y", {}, {}}}}, {"T", {}, {}}});
    EXPECT_EQ(router.TakeEvents(), (Events{"+A", "-A"}));
    EXPECT_EQ(Messages(log), (std::vector<std::string>{"0:'T': template already defined.",
                                                       "0:id attribute missing in template definition."}));
    // Both counters have to be back at zero after a refused body, because the router relies on
    // them to find the end of the next definition.
    EXPECT_EQ(router.GetRecorder().GetOpenNodesCount(), 0);
    EXPECT_EQ(router.GetRecorder().GetNestedOwnTagCount(), 0);
    EXPECT_EQ(router.GetRecorder().GetTemplatesMap().GetCount(), 1);
}

// Repeats the situations that are otherwise logged, with a null log: a missing id, a second
// content marker and a repeated name.
TEST(TemplateParserTest, RecorderWithoutLog)
{
    CTemplateParser recorder("TEMPLATE", "TEMPLATE_INNER_CONTENT", nullptr);
    CNamedAttributes attributes;
    // BeginTemplate returns true even when it refuses a definition; the refusal shows in the
    // number of open nodes staying at 0.
    EXPECT_TRUE(recorder.BeginTemplate(attributes));
    EXPECT_EQ(recorder.GetOpenNodesCount(), 0);
    EXPECT_TRUE(recorder.EndTemplate());

    attributes.SetValue("id", "T");
    attributes.SetValue("p", "1");
    ASSERT_TRUE(recorder.BeginTemplate(attributes));
    for (int i = 0; i < 2; ++i)
    {
        recorder.RecordElementStart("TEMPLATE_INNER_CONTENT", CNamedAttributes());
        recorder.RecordElementEnd("TEMPLATE_INNER_CONTENT");
    }
    EXPECT_TRUE(recorder.EndTemplate());
    EXPECT_TRUE(recorder.BeginTemplate(attributes));
    EXPECT_EQ(recorder.GetOpenNodesCount(), 0);

    const auto* pRoot = dynamic_cast<CTemplateRootNode*>(recorder.GetTemplates().FindTemplate("T"));
    ASSERT_NE(pRoot, nullptr);
    // Both markers keep their content flag in the tree; treating the second as an ordinary element
    // is left to the replay. The id is used as the name of the root and is not among its
    // attributes.
    EXPECT_EQ(DescribeNode(*pRoot), "T p=1{TEMPLATE_INNER_CONTENT*,TEMPLATE_INNER_CONTENT*}");

    recorder.Clear();
    EXPECT_EQ(recorder.GetTemplates().FindTemplate("T"), nullptr);
}

// With null tags no element counts as a nested definition or as a content position, so
// TEMPLATE_INNER_CONTENT is recorded as a plain node without the star.
TEST(TemplateParserTest, EmptyTagsNeverMatch)
{
    CTemplateParser recorder(nullptr, nullptr, nullptr);
    // Opens a root under a name passed as an argument, where BeginTemplate reads it from the id
    // attribute.
    ASSERT_TRUE(recorder.AddTemplate("RecordedContent", CNamedAttributes()));
    recorder.RecordElementStart("A", CNamedAttributes());
    recorder.RecordElementStart("TEMPLATE_INNER_CONTENT", CNamedAttributes());
    recorder.RecordElementEnd("TEMPLATE_INNER_CONTENT");
    recorder.RecordElementEnd("A");
    EXPECT_EQ(recorder.GetNestedOwnTagCount(), 0);
    // A and its child are closed again, which leaves the root open.
    EXPECT_EQ(recorder.GetOpenNodesCount(), 1);
    // The name is already taken while its own recording is still open. Unlike BeginTemplate,
    // AddTemplate reports the refusal in its result.
    EXPECT_FALSE(recorder.AddTemplate("RecordedContent", CNamedAttributes()));
    EXPECT_TRUE(recorder.EndTemplate());

    // Removal passes ownership to the caller, so the template is gone from the map and a second
    // removal gives null.
    std::unique_ptr<IParsedTemplate> taken(recorder.GetTemplates().RemoveTemplate("RecordedContent"));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(DescribeNode(dynamic_cast<CTemplateRootNode&>(*taken)), "RecordedContent{A{TEMPLATE_INNER_CONTENT}}");
    EXPECT_EQ(recorder.GetTemplates().FindTemplate("RecordedContent"), nullptr);
    EXPECT_EQ(recorder.GetTemplates().RemoveTemplate("RecordedContent"), nullptr);
}

// A recorder holding two templates with parameters, nesting, content positions and order.
void RecordSample(CTemplateRouter& router)
{
    // The marker sits two levels deep with siblings after it on both levels, so a paused replay
    // has C and Z still to come. The default of h looks like a parameter itself, which shows
    // whether defaults are scanned again.
    router.Feed({Template("BOX", {{"w", "10"}, {"h", "$H$"}},
                          {{"W", {{"width", "$w$"}}, {{"A", {}, {}}, {"B", {{"b", "2"}}, {kInnerContent}}, {"C", {}, {}}}},
                           {"Z", {}, {}}}),
                 Template("EMPTY", {}, {})});
}

TEST(TemplateParserTest, StoredMapRoundTrip)
{
    CMemMessageLog log;
    CTemplateRouter written(&log);
    RecordSample(written);
    IParsedTemplate* pBox = written.GetRecorder().GetTemplates().FindTemplate("BOX");
    // Held while the map is saved, to show that the number of live instances is not stored: the
    // templates read back report 0. It is declared after the router and therefore released before
    // the template it counts on.
    std::unique_ptr<IParsedTemplateInstance> live(pBox->InstantiateTemplate(CNamedAttributes(), nullptr));
    EXPECT_EQ(pBox->GetInstancesCount(), 1);

    Vantry::Serialization::CXmlDataObject document;
    ASSERT_TRUE(document.WriteObject("templates", written.GetRecorder().GetTemplates()));
    char* text = nullptr;
    ASSERT_TRUE(document.SaveToString(text));
    // SaveToString allocates the text and leaves it to the caller to free as an array.
    const std::unique_ptr<char[]> textOwner(text);
    Vantry::Serialization::CXmlDataObject loaded;
    ASSERT_TRUE(loaded.LoadFromString(text));

    CTemplateRouter read(&log);
    ASSERT_TRUE(loaded.ReadObject("templates", read.GetRecorder().GetTemplates()));
    EXPECT_EQ(read.GetRecorder().GetTemplatesMap().GetCount(), 2);
    for (const char* id : {"BOX", "EMPTY"})
    {
        const auto* pWritten = dynamic_cast<CTemplateRootNode*>(written.GetRecorder().GetTemplates().FindTemplate(id));
        const auto* pRead = dynamic_cast<CTemplateRootNode*>(read.GetRecorder().GetTemplates().FindTemplate(id));
        ASSERT_NE(pRead, nullptr) << id;
        EXPECT_EQ(DescribeNode(*pRead), DescribeNode(*pWritten));
        EXPECT_EQ(pRead->GetInstancesCount(), 0);
    }
    // Comparing the two trees proves just that they agree, so BOX is also checked against fixed
    // text.
    EXPECT_EQ(DescribeNode(*dynamic_cast<CTemplateRootNode*>(read.GetRecorder().GetTemplates().FindTemplate("BOX"))),
              "BOX h=$H$ w=10{W width=$w${A,B b=2{TEMPLATE_INNER_CONTENT*},C},Z}");

    // A loaded template has to replay as well: w=5 fills width, and X lands at the marker inside
    // B.
    read.Feed({{"BOX", {{"w", "5"}}, {{"X", {}, {}}}}});
    EXPECT_EQ(read.TakeEvents(), (Events{"+W width=5", "+A", "-A", "+B b=2", "+X", "-X", "-B", "+C", "-C", "-W", "+Z", "-Z"}));
    EXPECT_TRUE(log.GetEntries().empty());
}

TEST(TemplateParserTest, StoredMapKeepsFirstOfARepeatedNameAndWhatWasReadBeforeAFailure)
{
    CNamedAttributes defaults;
    defaults.SetValue("p", "first");
    CTemplateRootNode first("A", defaults);
    // The set is changed and used again for the later roots. The root made first still reads back
    // as "first", so a node holds its own copy of the attributes.
    defaults.SetValue("p", "second");
    CTemplateRootNode second("A", defaults);
    CTemplateRootNode third("B", defaults);

    using CNamedRoot = Vantry::Serialization::TSerializableNamedPointer<CTemplateRootNode>;
    Vantry::Serialization::CMemDataObject stream;
    // Announces four items where three follow, so reading fails at the fourth after the others
    // have been taken. The two items named A count once, which leaves two templates.
    ASSERT_TRUE(stream.WriteInt32("itemsCount", 4));
    ASSERT_TRUE(stream.WriteObject("item0", CNamedRoot("A", &first)));
    ASSERT_TRUE(stream.WriteObject("item1", CNamedRoot("A", &second)));
    ASSERT_TRUE(stream.WriteObject("item2", CNamedRoot("B", &third)));

    CTemplateParser recorder("TEMPLATE", "TEMPLATE_INNER_CONTENT", nullptr);
    EXPECT_FALSE(recorder.GetTemplates().DeSerialize(stream));
    EXPECT_EQ(recorder.GetTemplatesMap().GetCount(), 2);
    const auto* pA = dynamic_cast<CTemplateRootNode*>(recorder.GetTemplates().FindTemplate("A"));
    ASSERT_NE(pA, nullptr);
    EXPECT_STREQ(pA->GetAttributes().GetValue("p"), "first");
    ASSERT_NE(recorder.GetTemplates().FindTemplate("B"), nullptr);

    Vantry::Serialization::CMemDataObject empty;
    // Reading adds to the map and does not clear it. A stream without a count fails, a count of 0
    // succeeds, and a count of 1073741824 with no items behind it fails; the two templates are
    // still there after all three.
    EXPECT_FALSE(recorder.GetTemplates().DeSerialize(empty));
    ASSERT_TRUE(empty.WriteInt32("itemsCount", 0));
    EXPECT_TRUE(recorder.GetTemplates().DeSerialize(empty));
    ASSERT_TRUE(empty.WriteInt32("itemsCount", 1 << 30));
    EXPECT_FALSE(recorder.GetTemplates().DeSerialize(empty));
    EXPECT_EQ(recorder.GetTemplatesMap().GetCount(), 2);
}

TEST(TemplateParserTest, DamagedNodeDropsTheChild)
{
    Vantry::Serialization::CMemDataObject stream;
    ASSERT_TRUE(stream.WriteString("name", "R"));
    ASSERT_TRUE(stream.WriteBool("contentNode", false));
    CNamedAttributes attributes;
    ASSERT_TRUE(stream.WriteObject("attributes", Vantry::Serialization::CNamedAttributesSerializer(&attributes)));
    // Announces three children while child1 is never written. Reading passes over the gap, still
    // takes child2, and reports the damage through its result.
    ASSERT_TRUE(stream.WriteInt32("childrenCount", 3));
    ASSERT_TRUE(stream.WriteObject("child0", CTemplateNode("A", CNamedAttributes(), false)));
    ASSERT_TRUE(stream.WriteObject("child2", CTemplateNode("C", CNamedAttributes(), true)));
    CTemplateNode node;
    EXPECT_FALSE(node.DeSerialize(stream));
    EXPECT_EQ(DescribeNode(node), "R{A,C*}");

    // Without its attributes a node reads no children.
    ASSERT_TRUE(stream.Remove("attributes"));
    CTemplateNode incomplete;
    EXPECT_FALSE(incomplete.DeSerialize(stream));
    EXPECT_EQ(incomplete.GetChildrenCount(), 0);
}

TEST(TemplateParserTest, LiveInstancesAndPendingChains)
{
    CMemMessageLog log;
    CTemplateRouter router(&log);
    RecordSample(router);
    IParsedTemplate* pBox = router.GetRecorder().GetTemplates().FindTemplate("BOX");
    ASSERT_NE(pBox, nullptr);
    CNamedAttributes attributes;
    attributes.SetValue("w", "7");
    {
        // Creating an instance raises the template's count and replays nothing; events start with
        // the first ResumeReplay.
        std::unique_ptr<IParsedTemplateInstance> first(pBox->InstantiateTemplate(attributes, &router));
        std::unique_ptr<IParsedTemplateInstance> second(pBox->InstantiateTemplate(CNamedAttributes(), &router));
        EXPECT_EQ(pBox->GetInstancesCount(), 2);
        EXPECT_TRUE(router.TakeEvents().empty());

        // Stopped inside W and B: deleting the instance deletes the pending chain.
        EXPECT_FALSE(first->ResumeReplay());
        EXPECT_EQ(router.TakeEvents(), (Events{"+W width=7", "+A", "-A", "+B b=2"}));
        first.reset();
        EXPECT_EQ(pBox->GetInstancesCount(), 1);

        char* replaced = nullptr;
        // $w$ becomes the default 10, and $z$ stays because there is no such parameter. $h$
        // becomes its default $H$, which is left as it is, so the text ends in $z$$H$.
        second->ReplaceParameters("x$w$y$z$$h$", replaced);
        std::unique_ptr<char[]> replacedOwner(replaced);
        EXPECT_STREQ(replaced, "x10y$z$$H$");
        second->ReplaceParameters(nullptr, replaced);
        // The call above overwrote the pointer while the owner still held the first buffer. The
        // reset frees that one and takes over the new one, since a null text also yields an
        // allocated, empty string.
        replacedOwner.reset(replaced);
        EXPECT_STREQ(replaced, "");
    }
    // The second instance was never replayed and still gave its count back when it was deleted.
    EXPECT_EQ(pBox->GetInstancesCount(), 0);

    std::unique_ptr<IParsedTemplateInstance> empty(
        router.GetRecorder().GetTemplates().FindTemplate("EMPTY")->InstantiateTemplate(CNamedAttributes(), &router));
    EXPECT_TRUE(empty->ResumeReplay());
    // Resuming a finished replay is allowed; it returns true again and sends nothing.
    EXPECT_TRUE(empty->ResumeReplay());
    EXPECT_TRUE(router.TakeEvents().empty());
}

} // namespace

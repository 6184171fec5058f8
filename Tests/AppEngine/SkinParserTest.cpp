/*
 * Tests the skin parser on whole documents, given as strings or files: which elements reach the
 * registered handlers, what is logged and what the parse returns. Handlers are registered first,
 * the parse then records events and messages in the fixture, and the test compares them with the
 * expected lists. A wrong root or a failing handler makes the result false while later elements
 * are still routed. The later tests cover what surrounds a parse: the locale of the thread,
 * external entities, entity expansion and prefixed names.
 */
#include "AppEngine/SkinParserTestSupport.h"
#include "Support/BuiltLocale.h"
#include "System/FileSystemTestSupport.h"

#include "Vantry/AppEngine/AttributeReaders.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <future>
#include <thread>

using namespace SkinParserTest;
using FileSystemTest::CTempFolder;

namespace {

class SkinParser : public CSkinParserFixture
{
};

TEST_F(SkinParser, WrongRootFailsOnceAndTheRestIsRouted)
{
    Handle({"A"});
    parser.SetRootElementName("SKIN");
    EXPECT_FALSE(parser.ParseString("<MODEL><A x=\"1\"/></MODEL>"));
    EXPECT_EQ(Messages(), (Events{"0:Invalid file: root element must be 'SKIN'"}));
    EXPECT_EQ(TakeEvents(), (Events{"+A x=1", "-A"}));
}

// The inner SKIN is refused at its start only: its start handler is not called, but its child and
// its end are still routed. The handlers therefore see one start and two ends, and must not count
// on balanced pairs for this tag.
TEST_F(SkinParser, RootNameLaterIsReservedAndItsEndStillPasses)
{
    Handle({"SKIN", "A"});
    parser.SetRootElementName("SKIN");
    EXPECT_FALSE(parser.ParseString("<SKIN><SKIN><A/></SKIN></SKIN>"));
    EXPECT_EQ(Messages(), (Events{"0:Invalid file: 'SKIN' is reserved for root element"}));
    EXPECT_EQ(TakeEvents(), (Events{"+SKIN", "+A", "-A", "-SKIN", "-SKIN"}));
}

// With no root name set, the script attribute is passed on as plain data; an attempt to read the
// missing file would show up as a message or a failed parse.
TEST_F(SkinParser, EmptyRootNameAcceptsAnyRootAndReadsNoScript)
{
    Handle({"ANY"});
    EXPECT_TRUE(parser.ParseString("<ANY build_time_script_include=\"missing.as\"/>"));
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(TakeEvents(), (Events{"+ANY build_time_script_include=missing.as", "-ANY"}));
}

TEST_F(SkinParser, UnknownTagIsSkippedWithItsChildrenHandled)
{
    Handle({"SKIN", "B"});
    EXPECT_TRUE(parser.ParseString("<SKIN><X><B/></X></SKIN>"));
    EXPECT_EQ(Messages(), (Events{"2:Skipping 'X': unknown tag"}));
    EXPECT_EQ(TakeEvents(), (Events{"+SKIN", "+B", "-B", "-SKIN"}));
}

TEST_F(SkinParser, FailingHandlerFailsTheParseWithoutStoppingIt)
{
    Handle({"SKIN", "C"});
    Handle({"BAD"}, false);
    EXPECT_FALSE(parser.ParseString("<SKIN><BAD/><C/></SKIN>"));
    EXPECT_EQ(TakeEvents(), (Events{"+SKIN", "+BAD", "-BAD", "+C", "-C", "-SKIN"}));
}

// T is both a template and a definition here. Its end tag inside DEFINE must not count as the end
// of a template use, which would bring out the template's E elements. The last T resolves to IN
// through the definition, so no E event appears.
TEST_F(SkinParser, EndInDefinitionModeCompletesNoTemplate)
{
    Handle({"SKIN", "E", "IN"});
    EXPECT_TRUE(parser.ParseString("<SKIN><TEMPLATE id=\"T\"><E/><TEMPLATE_INNER_CONTENT/><E/></TEMPLATE>"
                                   "<DEFINE><T base_type=\"IN\"/></DEFINE><T/></SKIN>"));
    EXPECT_EQ(TakeEvents(), (Events{"+SKIN", "+IN base_type=IN", "-IN", "-SKIN"}));
    EXPECT_TRUE(MessagesOfType(0).empty());
}

TEST_F(SkinParser, NullTextAndMalformedDocuments)
{
    EXPECT_FALSE(parser.ParseString(nullptr));
    EXPECT_TRUE(Messages().empty());

    CTempFolder folder;
    const std::string path = folder.MakeFile("skins/bad.xml", "<SKIN>\n<A>\n</SKIN>");
    EXPECT_FALSE(parser.ParseFile(path.c_str()));
    const Events errors = MessagesOfType(0);
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 tests for a prefix. The wording between the line number and the file
    // name is left open, and the name is expected without its folder.
    EXPECT_EQ(errors[0].rfind("Fatal error line 3: ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(" (bad.xml)"), std::string::npos) << errors[0];

    log.Clear();
    EXPECT_FALSE(parser.ParseFile((folder / "skins/none.xml").c_str()));
    EXPECT_EQ(Messages(), (Events{"0:" + (folder / "skins/none.xml") + ": file does not exist"}));
}

TEST_F(SkinParser, ParseStateIsClearedAfterEveryParse)
{
    std::string seen;
    OnStart("A", [&](const IConstNamedAttributes& a) {
        seen += std::string(a.GetValue("v")) + ";";
        return true;
    });
    parser.SetRootPath("/some/where/");
    parser.SetDefine("x", "defined");
    // The first parse resolves $x$ to "defined" and D to A with v="d". In the second one $x$ stays
    // as text and D is unknown, so both kinds of definition are gone, while the handler of A is
    // kept and still runs.
    EXPECT_TRUE(parser.ParseString("<R><DEFINE><D base_type=\"A\" v=\"d\"/></DEFINE><A v=\"$x$\"/><D/></R>"));
    EXPECT_STREQ(parser.GetRootPath(), "");
    EXPECT_TRUE(parser.ParseString("<R><A v=\"$x$\"/><D v=\"nod\"/></R>"));
    EXPECT_EQ(seen, "defined;d;$x$;");
    EXPECT_EQ(Messages(), (Events{"2:Skipping 'R': unknown tag", "2:Skipping 'R': unknown tag", "2:Skipping 'D': unknown tag"}));
}

TEST_F(SkinParser, HandlerRegistration)
{
    int deleted = 0;
    struct CCounted : CStartFunction
    {
        CCounted(int& counter, bool result) : CStartFunction([result](const IConstNamedAttributes&) { return result; }), m_counter(counter) {}
        ~CCounted() override { ++m_counter; }
        int& m_counter;
    };
    // The parser owns a handler from the call on, even when it refuses the registration: the null
    // tag returns false and the handler is deleted at once. Registering A again deletes the
    // handler it replaces.
    EXPECT_FALSE(parser.SetElementStartHandler(nullptr, new CCounted(deleted, true)));
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(parser.SetElementStartHandler("A", new CCounted(deleted, true)));
    EXPECT_TRUE(parser.SetElementStartHandler("A", new CCounted(deleted, false)));
    EXPECT_EQ(deleted, 2);
    EXPECT_FALSE(parser.ParseString("<A/>"));
    // Reset has to run within the test: the parser is a fixture member that outlives the local
    // counter, and a handler deleted later would write to a dead variable. Without its handler A
    // is merely an unknown tag, so the parse succeeds.
    parser.Reset();
    EXPECT_EQ(deleted, 3);
    EXPECT_TRUE(parser.ParseString("<A/>"));
}

TEST_F(SkinParser, CurrentElementAndLineForHandlers)
{
    std::string seen;
    OnStart("B", [&](const IConstNamedAttributes&) {
        seen = std::string(parser.GetCurrentElementName()) + "@" + std::to_string(parser.GetCurrentLineNumber());
        return true;
    });
    EXPECT_TRUE(parser.ParseString("<A>\n\n<B/></A>"));
    EXPECT_EQ(seen, "B@3");
    EXPECT_EQ(parser.GetCurrentLineNumber(), 0);
}

// Numbers are read with a point while the thread's locale writes a comma; the parsing thread
// gets its locale back and another thread keeps its own during the parse.
TEST_F(SkinParser, ClassicLocaleOnTheParsingThreadOnly)
{
    static TestSupport::CBuiltLocale built("de_DE", "UTF-8", "de_DE.UTF-8");
    const locale_t comma = built.UseLocPath() ? newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr))
                                              : static_cast<locale_t>(nullptr);
    // A system that cannot provide the locale skips the test, since with a decimal point
    // everywhere it would prove nothing.
    if (comma == static_cast<locale_t>(nullptr))
        GTEST_SKIP() << "no comma-decimal locale " << built.UseLocPath() << " " << std::strerror(errno);
    const locale_t before = uselocale(comma);
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    // The two promises hold the parse open while the other thread looks at its locale: the handler
    // signals holding and waits, the other thread measures and then signals release. The document
    // needs exactly one A, because without it the other thread would wait forever, and a second
    // set_value would throw.
    std::promise<void> holding;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    double value = 0.0;
    OnStart("A", [&](const IConstNamedAttributes& a) {
        // Read under the comma locale, "0.5" would stop at the point and give 0; the fallback of
        // -1 would show an attribute that was not read as a number.
        value = Vantry::AppEngine::GetDoubleAttribute(a, "v", -1.0);
        holding.set_value();
        released.wait();
        return true;
    });
    std::string point;
    std::string text;
    std::thread other([&] {
        uselocale(comma);
        holding.get_future().wait();
        point = std::localeconv()->decimal_point;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.1f", 0.5);
        text = buffer;
        release.set_value();
        // The thread lets go of the comma locale before it ends, so that it can be freed after the
        // join.
        uselocale(LC_GLOBAL_LOCALE);
    });
    EXPECT_TRUE(parser.ParseString("<A v=\"0.5\"/>"));
    other.join();
    EXPECT_DOUBLE_EQ(value, 0.5);
    EXPECT_EQ(point, ",");
    EXPECT_EQ(text, "0,5");
    // uselocale returns the locale it replaces, so this line both checks that the parse put the
    // comma locale back and restores the one from before the test. Only then may comma be freed.
    EXPECT_EQ(uselocale(before), comma);
    freelocale(comma);
}

TEST_F(SkinParser, LocaleIsRestoredWhenThreadHadItsOwn)
{
    const locale_t own = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    ASSERT_NE(own, static_cast<locale_t>(nullptr));
    const locale_t previous = uselocale(own);
    // The unclosed element makes the parse fail, which shows that the locale is also restored on
    // the error path.
    EXPECT_FALSE(parser.ParseString("<A>"));
    EXPECT_EQ(uselocale(previous), own);
    freelocale(own);
}

// External entities are answered with empty input: a file named by one is never read.
TEST_F(SkinParser, ExternalEntityFileIsNotRead)
{
    Handle({"SKIN", "SECRET"});
    CTempFolder folder;
    const std::string secret = folder.MakeFile("secret.xml", "<SECRET/>");
    // The file is named by a general entity used in the content and by a parameter entity used in
    // the DTD. If either were read as content, the SECRET handler would record an event.
    const std::string document = "<?xml version=\"1.0\"?><!DOCTYPE SKIN [<!ENTITY e SYSTEM \"" + secret +
                                 "\"><!ENTITY % p SYSTEM \"" + secret + "\">%p;]><SKIN>&e;</SKIN>";
    parser.ParseString(document.c_str());
    EXPECT_EQ(TakeEvents(), (Events{"+SKIN", "-SKIN"}));
}

// Neither an external DTD nor an entity naming a URL opens a connection.
TEST_F(SkinParser, ExternalUrlsAreNotFetched)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t length = sizeof address;
    // The address was bound with port 0, so the system picked a free port; it is read back here to
    // build the URL.
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // The kernel completes connections to a listening socket before accept is called, so an
    // attempt made during the parse would still be queued afterwards. Non-blocking mode lets
    // accept report an empty queue with EAGAIN instead of waiting.
    fcntl(listener, F_SETFL, O_NONBLOCK);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    Handle({"SKIN"});
    const std::string withDtd = "<?xml version=\"1.0\"?><!DOCTYPE SKIN SYSTEM \"" + url + "/d.dtd\"><SKIN/>";
    const std::string withEntity = "<?xml version=\"1.0\"?><!DOCTYPE SKIN [<!ENTITY e SYSTEM \"" + url +
                                   "/e.xml\">]><SKIN>&e;</SKIN>";
    parser.ParseString(withDtd.c_str());
    parser.ParseString(withEntity.c_str());
    EXPECT_EQ(TakeEvents(), (Events{"+SKIN", "-SKIN", "+SKIN", "-SKIN"}));
    const int connection = accept(listener, nullptr, nullptr);
    EXPECT_LT(connection, 0);
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
    if (connection >= 0)
        close(connection);
    close(listener);
}

TEST_F(SkinParser, NestedEntityExpansionStops)
{
    std::string document = "<?xml version=\"1.0\"?>\n<!DOCTYPE SKIN [\n<!ENTITY l0 \"lol\">\n";
    // Each entity holds ten references to the one before, so l8 would expand to 10^8 copies of
    // "lol", 300 million characters.
    for (int i = 1; i <= 8; ++i)
    {
        document += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            document += "&l" + std::to_string(i - 1) + ";";
        document += "\">\n";
    }
    document += "]>\n<SKIN>&l8;</SKIN>";
    EXPECT_FALSE(parser.ParseString(document.c_str()));
    const Events errors = MessagesOfType(0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Fatal error line 13: ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("entity expansions"), std::string::npos) << errors[0];
}

TEST_F(SkinParser, QualifiedNamesReachHandlersUnchanged)
{
    Handle({"v:SKIN", "v:A"});
    // Prefixes are kept in element and attribute names, but the xmlns declaration itself is not
    // handed to the handler as an attribute.
    EXPECT_TRUE(parser.ParseString("<v:SKIN xmlns:v=\"urn:x\"><v:A v:k=\"1\"/></v:SKIN>"));
    EXPECT_EQ(TakeEvents(), (Events{"+v:SKIN", "+v:A v:k=1", "-v:A", "-v:SKIN"}));
}

} // namespace

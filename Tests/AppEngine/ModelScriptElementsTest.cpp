/*
 * Feeds small skin documents with SCRIPT and SCRIPT_OBJECT_CLASS elements through the model
 * builder and checks what reaches the script engine. A recording engine factory set on the model
 * keeps the calls as plain strings, so the tests compare whole call lists, and with them the order
 * of the scripts. Failures are checked through the message log as well as the result of the build.
 */
#include "ModelElementsTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>

using TestSupport::Texts;
using Vantry::AppEngine::CSkinModel;
using Vantry::AppEngine::CSkinModelFactory;
using Vantry::Core::IMessageLog;

namespace {

class ModelScriptElements : public TestSupport::CModelElementsTest
{
protected:
    ModelScriptElements() { model.SetScriptEngineFactory(&engines); }
    ~ModelScriptElements() override
    {
        // The engine factory is a member of this class and so dies before the model, which lives
        // in the base. The model therefore has to drop its contents and forget the factory here.
        model.Clear();
        model.SetScriptEngineFactory(nullptr);
    }

    Texts& Calls() { return engines.record.calls; }

    TestSupport::CRecordingScriptEngineFactory engines;
};

} // namespace

TEST_F(ModelScriptElements, InlineScriptsAreNumberedPerFile)
{
    folder.MakeFile("part.xml", R"X(<PART>
<SCRIPT script="c();"/></PART>)X");
    // Scripts arrive in document order with the include expanded in place. The number after #
    // counts per file, so b() is #2 of model.xml although c() came between. A script attribute
    // wins over src, and elements whose only attribute is empty add nothing.
    ASSERT_TRUE(Build(R"X(<SCRIPT script="a();" requires="p;q"/>
<INCLUDE file="part.xml"/><SCRIPT script="b();" src="ignored.as"/>
<SCRIPT script="" /><SCRIPT src=""/>)X"));
    const std::string document = folder / "model.xml";
    const std::string part = folder / "part.xml";
    EXPECT_EQ(Calls(), (Texts{"text " + document + "#1 @0: a();", "text " + part + "#1 @1: c();",
                              "text " + document + "#2 @1: b();"}));
    EXPECT_TRUE(model.GetScriptExposedIds().Contains("p"));
    EXPECT_TRUE(model.GetScriptExposedIds().Contains("q"));
    EXPECT_EQ(Messages(), Texts{});
}

TEST_F(ModelScriptElements, FilesArePassedOnOrPreprocessedIntoSections)
{
    folder.MakeFile("scripts/a.as", "int $V$ = $_PARAM_MAX_INT_$;");
    folder.MakeFile("empty.as", "");
    const std::string absolute = folder.MakeFile("elsewhere/b.as", "b");
    // Only preprocessed files have $...$ names replaced and become numbered text. "./scripts/a.as"
    // is the same file as "scripts/a.as", hence its #2. An empty file still gives a section, and a
    // missing one without preprocess is still passed on by path.
    ASSERT_TRUE(Build(R"X(<VARIABLE id="V" value="count"/>
        <SCRIPT src="scripts/a.as" preprocess="true"/><SCRIPT src="scripts/a.as"/>
        <SCRIPT src="./scripts/a.as" preprocess="1"/><SCRIPT src="empty.as" preprocess="1"/>
        <SCRIPT src=")X" + absolute + R"X("/><SCRIPT src="missing.as" preprocess="1"/><SCRIPT src="missing.as"/>)X"));
    const std::string a = folder / "scripts/a.as";
    EXPECT_EQ(Calls(), (Texts{"text " + a + "#1 @0: int count = 9007199254740992;", "file " + a,
                              "text " + a + "#2 @0: int count = 9007199254740992;",
                              "text " + folder / "empty.as#1 @0: ", "file " + absolute,
                              "file " + folder / "missing.as"}));
    // A file that cannot be read adds nothing and does not fail the element.
    EXPECT_EQ(Messages(), Texts{"Failed to open file '" + folder / "missing.as" + "'"});
}

TEST_F(ModelScriptElements, BadScriptElementsGiveTheirMessages)
{
    EXPECT_FALSE(Build(R"X(<SCRIPT requires="p"/>)X"));
    EXPECT_EQ(Messages(), Texts{"SCRIPT: missing mandatory src attribute."});
    ClearAll();

    // Inside a collection item.
    {
        CSkinModel item(&timer, &invoker, nullptr, &modelLog);
        // The factory gets two models, the item it fills and the model around it, so it is built
        // by hand here.
        CSkinModelFactory factory(&log, &parser, &item, &model);
        factory.RegisterElementHandlers();
        parser.SetRootElementName("ITEM");
        EXPECT_FALSE(parser.ParseFile(folder.MakeFile("item.xml", R"X(<ITEM><SCRIPT script="x"/></ITEM>)X").c_str()));
        EXPECT_EQ(Messages(), Texts{"cannot use SCRIPT tag inside of a collection - tag is ignored."});
        EXPECT_EQ(Calls(), Texts{});
    }
    ClearAll();

    // Without an engine.
    model.SetScriptEngineFactory(nullptr);
    EXPECT_FALSE(Build(R"X(<SCRIPT script="x"/>)X"));
    // The missing engine is reported as a warning only, so the default message list stays empty
    // although the build fails.
    EXPECT_EQ(Messages(IMessageLog::kWarning), Texts{"SCRIPT: current engine does not supports scripts."});
    EXPECT_EQ(Messages(), Texts{});
    ClearAll();
    EXPECT_TRUE(Build(R"X(<SCRIPT_OBJECT_CLASS object_id="p" class_name="Knob"/>)X"));
}

TEST_F(ModelScriptElements, ScriptFilesFollowTheRuleOfIncludes)
{
    folder.MakeFile("outside/x.as", "x");
    const std::string skin = folder.MakeFolder("model");
    const std::string pipe = skin + "/pipe.as";
    // Opening a pipe for reading blocks until a writer appears, so a loader that opened it before
    // checking its kind would hang this test.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The link's own path is inside the skin folder and only its target is outside, so comparing
    // the path text would not be enough.
    std::filesystem::create_symlink(folder / "outside/x.as", skin + "/link.as");
    for (const char* pSource : {"../outside/x.as", "link.as", "pipe.as"})
    {
        ClearAll();
        for (const char* pPreprocess : {"false", "true"})
            EXPECT_FALSE(Build(std::string("<SCRIPT src=\"") + pSource + "\" preprocess=\"" + pPreprocess + "\"/>",
                               true, {}, "model/model.xml"))
                << pSource;
        const std::string shown = skin + "/" + pSource;
        const std::string reason =
            std::string(pSource) == "pipe.as" ? ": not a regular file" : ": file is outside the skin folder";
        EXPECT_EQ(Messages(), (Texts{shown + reason, shown + reason})) << pSource;
        EXPECT_EQ(Calls(), Texts{}) << pSource;
    }
}

TEST_F(ModelScriptElements, AnObjectTakesOneScriptClass)
{
    // Two objects may share a class. The second class for p fails the build and leaves the first
    // one in place.
    EXPECT_FALSE(Build(R"X(<SCRIPT_OBJECT_CLASS object_id="p" class_name="Knob"/>
                           <SCRIPT_OBJECT_CLASS object_id="q" class_name="Knob"/>
                           <SCRIPT_OBJECT_CLASS object_id="p" class_name="Slider"/>)X"));
    EXPECT_EQ(engines.record.classes, (std::map<std::string, std::string>{{"p", "Knob"}, {"q", "Knob"}}));
}

// The container elements of skins built from small documents: plain and coloured widgets,
// script canvases (without and with a script engine), extra windows and nested skins, and the
// pre-parse of nested skins.

#include "SkinWidgetTestSupport.h"

#include "Support/AppKitTestSupport.h"
#include "Support/CommandTestSupport.h"
#include "Vantry/AppEngine/CScriptCanvasGraphics.h"
#include "Vantry/AppEngine/IAppScriptEngine.h"
#include "Vantry/AppEngine/SkinUI/CGUISubSkinLightWidget.h"
#include "Vantry/AppEngine/SkinUI/CWindowController.h"
#include "Vantry/AppEngine/SkinUI/NestedSkinChain.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageGroupBox.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/IDrawSurface.h"

#include <gtest/gtest.h>

#include <AppKit/AppKitTestHooks.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using SkinWidgetTest::Texts;
using Vantry::Containers::IConstNamedAttributes;
using Vantry::Core::C2DSize;
using ContainerLight = Vantry::GUI::LightWidgets::CGraphicsLightWidget;

// Records what the canvas asks of the engine and the runs of its commands.
class CContainerTestScriptEngine : public Vantry::AppEngine::IAppScriptEngine
{
public:
    // The engine keeps a reference to the factory's list, not a copy, so the factory has to
    // outlive the engines it makes and the commands they make. In return, one list shows requests
    // and runs in the order in which they happened.
    explicit CContainerTestScriptEngine(Texts& calls) : m_Calls(calls) {}
    void Disconnect() override {}
    bool AddScriptFile(const char*, Vantry::Core::IMessageLog*) override { return true; }
    bool AddScriptText(const char*, const char*, Vantry::Core::IMessageLog*, int) override { return true; }
    bool RequireModule(const char* pName) override
    {
        m_Calls.push_back(std::string("module ") + pName);
        return true;
    }
    // The record joins code, owner, section and line offset with single spaces. A null owner or
    // section becomes an empty text and its separators stay, so "draw()" with neither and offset 0
    // would be recorded as "command draw()", three spaces and "0".
    Vantry::Core::ICommand* CreateCommand(const char* pCode, const char* pOwnerId, const char* pSection,
                                          int lineOffset) override
    {
        m_Calls.push_back(std::string("command ") + pCode + " " + (pOwnerId ? pOwnerId : "") + " " +
                          (pSection ? pSection : "") + " " + std::to_string(lineOffset));
        // The code is captured by value because pCode need not stay valid after this call. The
        // list is captured by reference and belongs to the factory, so a command can still run
        // after the engine that made it is gone.
        return new TestSupport::CFunctionCommand([&calls = m_Calls, code = std::string(pCode)] {
            calls.push_back("run " + code);
        });
    }
    // Like the other stubbed steps, this answers success, so a load that fails in these tests does
    // not fail because of the engine.
    bool Build(Vantry::Core::IMessageLog*) override { return true; }
    bool SetObjectScriptClass(const char*, const char*) override { return true; }
    bool DeclareObjects(Vantry::AppEngine::IConstAppObjectsDictionary&, Vantry::Core::IMessageLog*) override
    {
        return true;
    }
    bool ExposeObjects(Vantry::AppEngine::IConstAppObjectsDictionary&, Vantry::Core::IMessageLog*) override
    {
        return true;
    }

private:
    Texts& m_Calls;
};

// Owns the list that its engines and their commands write to. The tests create it as a local,
// which is destroyed before the fixture is, so they reset the skin data and take the factory out
// of the model before they return.
class CContainerTestScriptEngineFactory : public Vantry::AppEngine::IAppScriptEngineFactory
{
public:
    Vantry::AppEngine::IAppScriptEngine* CreateScriptEngine() override
    {
        return new CContainerTestScriptEngine(calls);
    }
    Texts calls;
};

// Teaches the parser two elements for its documents: SKIN, which opens a model root, and HOST,
// which directs the widgets inside it into the fixture's light widget. Tests that use the
// pre-parse handlers parse bare elements without this frame.
class SkinContainerElements : public SkinWidgetTest::CSkinWidgetFixture
{
protected:
    SkinContainerElements()
    {
        // The closing callback runs the post-open commands and passes on their result. A command
        // that fails there makes the whole parse answer false, even when the elements themselves
        // were built.
        Element(
            "SKIN",
            [this](const IConstNamedAttributes& attributes) { return Handler().BeginModelRoot(attributes, false); },
            [this] { return Handler().ExecutePostOpenCommands(); });
        Element(
            "HOST",
            [this](const IConstNamedAttributes& attributes) {
                Handler().ApplyTextAttributes(attributes, false);
                // Only the light container is set, with no window and no native parent, so the
                // widgets of the body become children of the light widget, where Children(light)
                // finds them.
                Handler().PushWidgetContext({nullptr, nullptr, &light, 0}, {});
                return true;
            },
            [this] {
                // Undoes the opening callback in reverse order: first the widget context, then the
                // text state that ApplyTextAttributes opened. A missing pop would leave its entry
                // on the handler's stacks for the elements that follow.
                Handler().PopWidgetContext();
                Handler().PopTextState();
                return true;
            });
    }
    // The reset has to happen here because the body of this destructor runs before the base
    // fixture's members are destroyed. What was built is let go while those members still exist.
    ~SkinContainerElements() override { skinData.Reset(); }

    // The model text stands before HOST, so variables, defines and model objects are known by the
    // time the widgets of the body are read. The answer is false when an element or a post-open
    // command fails.
    bool Build(const std::string& body, const std::string& model = "")
    {
        const std::string document = "<SKIN>" + model + "<HOST>" + body + "</HOST></SKIN>";
        return parser.ParseString(document.c_str());
    }
    std::string WriteFile(const std::string& name, const std::string& text)
    {
        const std::string path = folder + "/" + name;
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file. The text is therefore on disk before the path is handed back.
        std::ofstream(path) << text;
        return path;
    }

    // Collects the direct children in their order in the parent, not the deeper ones. The iterator
    // belongs to the caller and is freed here, while the widgets stay with their parent, so the
    // pointers must not be used after the skin data is reset.
    static std::vector<Vantry::GUI::ILightWidget*> Children(Vantry::GUI::ILightWidget& parent)
    {
        std::vector<Vantry::GUI::ILightWidget*> children;
        std::unique_ptr<Vantry::Containers::I2WaysIterator<Vantry::GUI::ILightWidget>> pChildren(parent.GetChildren());
        for (pChildren->Begin(); !pChildren->IsEnd(); pChildren->Next())
            children.push_back(pChildren->GetValue());
        return children;
    }
    Texts Errors() const { return Messages(0); }
};

} // namespace

// The choice of graphics follows from background_color: with it the widget gets a colour drawer,
// without it empty graphics, even when it has a width. The second widget writes its colour without
// "#" and still gets a colour drawer.
TEST_F(SkinContainerElements, AWidgetPaintsItsColourOrNothingAndHoldsTheWidgetsInsideIt)
{
    skinData.SetPixelScale(2.0);
    ASSERT_TRUE(Build(R"X(<WIDGET background_color="#ff0000" width="30" height="20"><WIDGET/></WIDGET>)X"
                      R"X(<WIDGET background_color="ff0000"/><WIDGET width="40"/>)X"));
    const auto children = Children(light);
    ASSERT_EQ(children.size(), 3u);
    auto* pColoured = dynamic_cast<Vantry::Graphics::CColorDrawer*>(&children[0]->GetGraphics());
    ASSERT_NE(pColoured, nullptr);
    // The size is given in skin units and multiplied by the pixel scale: 30 x 20 at scale 2 gives
    // 60 x 40.
    EXPECT_EQ(pColoured->GetSize(), C2DSize(60, 40));
    // The inner widget went into the coloured one and not into the host, which is also why the
    // host counts three children and not four.
    EXPECT_EQ(Children(*children[0]).size(), 1u);
    EXPECT_NE(dynamic_cast<Vantry::Graphics::C2DEmptyGraphics*>(&Children(*children[0])[0]->GetGraphics()), nullptr);
    EXPECT_NE(dynamic_cast<Vantry::Graphics::CColorDrawer*>(&children[1]->GetGraphics()), nullptr);
    EXPECT_NE(dynamic_cast<Vantry::Graphics::C2DEmptyGraphics*>(&children[2]->GetGraphics()), nullptr);
}

// Two ways to end up without a canvas, with different results. Without an engine the element logs
// an error and the parse succeeds; with an engine but an empty script the parse fails. In both
// cases the widget after the canvas is built.
TEST_F(SkinContainerElements, ACanvasThatIsNotBuiltLeavesTheRowItStandsIn)
{
    // No script engine: the error, the element succeeds, nothing is built, and the widget after
    // it still goes into the row. (Skin models get sandboxed engines by default.)
    Model().SetScriptEngineFactory(nullptr);
    ASSERT_TRUE(Build(R"X(<ROW><CANVAS render_script="draw()"/><WIDGET width="5" height="5"/></ROW>)X"));
    EXPECT_EQ(Errors(), (Texts{"No script engine available, cannot use script canvas."}));
    EXPECT_EQ(Children(light).size(), 1u);

    // The reset removes the row of the first document from the host, so the count of one further
    // down belongs to the second document alone. Clearing the log does the same for the errors.
    skinData.Reset();
    log.Clear();
    CContainerTestScriptEngineFactory engines;
    Model().SetScriptEngineFactory(&engines);
    EXPECT_FALSE(Build(R"X(<ROW><CANVAS render_script=""/><WIDGET width="5" height="5"/></ROW>)X"));
    EXPECT_EQ(Errors(), (Texts{"render_script attribute is empty"}));
    EXPECT_EQ(Children(light).size(), 1u);
    // The empty script is refused before the engine is asked for anything: no module is required
    // and no command is created.
    EXPECT_TRUE(engines.calls.empty());
    // The order matters: first the widgets and their commands go, then the model forgets the
    // factory, and only then does the local factory leave its scope.
    skinData.Reset();
    Model().SetScriptEngineFactory(nullptr);
}

// Building a canvas makes two requests of the engine, first the graphics module and then the
// command for the script. No "run" is recorded, because the script runs when the canvas is drawn
// and not when it is built.
TEST_F(SkinContainerElements, ACanvasCompilesItsScriptIntoACommandOfTheModel)
{
    CContainerTestScriptEngineFactory engines;
    Model().SetScriptEngineFactory(&engines);
    // Two line breaks stand before the CANVAS element, so it begins on the third line and its line
    // offset is 2. A file is parsed here instead of a text because the section given to the engine
    // is then the path of that file.
    const std::string path = WriteFile("canvas.xml", "<SKIN><HOST>\n\n<CANVAS id=\"c\" render_script=\"draw()\"/>"
                                                     "</HOST></SKIN>");
    ASSERT_TRUE(parser.ParseFile(path.c_str()));
    ASSERT_EQ(engines.calls.size(), 2u);
    EXPECT_EQ(engines.calls[0], "module Vn::Graphics");
    EXPECT_EQ(engines.calls[1], "command draw() c " + path + " 2");
    skinData.Reset();
    Model().SetScriptEngineFactory(nullptr);
}

// Compares a canvas with its attributes set and one that relies on defaults, then draws them
// before and after the model is disconnected.
TEST_F(SkinContainerElements, ACanvasIsAScaledScriptDrawnWidgetThatStopsWithItsModel)
{
    CContainerTestScriptEngineFactory engines;
    Model().SetScriptEngineFactory(&engines);
    skinData.SetPixelScale(2.0);
    // The reference has to be made before the document is built, since that is when the canvas
    // decides whether to publish its Invalidate command. Canvas "d" gets no reference and so
    // publishes none.
    Reference("c.Invalidate");
    ASSERT_TRUE(Build(R"X(<CANVAS id="c" render_script="draw()" width="10" height="6" scaling="1.5" mouse_sensitive="true"/>)X"
                      R"X(<CANVAS id="d" render_script="other()" script_handles_opacity="1"/>)X"));
    const auto children = Children(light);
    ASSERT_EQ(children.size(), 2u);
    auto* pCanvas = dynamic_cast<Vantry::AppEngine::CScriptCanvasGraphics*>(&children[0]->GetGraphics());
    auto* pOther = dynamic_cast<Vantry::AppEngine::CScriptCanvasGraphics*>(&children[1]->GetGraphics());
    ASSERT_NE(pCanvas, nullptr);
    ASSERT_NE(pOther, nullptr);
    // The drawing scale is the pixel scale times the scaling attribute: 2.0 x 1.5 = 3.0. The size
    // uses the same factor, so 10 x 6 becomes 30 x 18. Canvas "d" has no scaling and keeps the
    // plain pixel scale of 2.0.
    EXPECT_EQ(pCanvas->GetDrawingScale(), 3.0);
    EXPECT_EQ(pCanvas->GetSize(), C2DSize(30, 18));
    EXPECT_TRUE(pCanvas->HitTest(Vantry::Core::C2DPoint(1, 1)));
    // SetOpacity answers true for the canvas that has script_handles_opacity and false for the one
    // without it.
    EXPECT_FALSE(pCanvas->SetOpacity(0.5));
    EXPECT_EQ(pOther->GetDrawingScale(), 2.0);
    EXPECT_FALSE(pOther->HitTest(Vantry::Core::C2DPoint(1, 1)));
    EXPECT_TRUE(pOther->SetOpacity(0.5));
    EXPECT_NE(Find("c.Invalidate"), nullptr);
    EXPECT_EQ(Find("d.Invalidate"), nullptr) << "not referenced";

    Vantry::Graphics::CDIBBitmap bitmap(C2DSize(4, 4), 32);
    const std::unique_ptr<Vantry::Graphics::IDrawSurface> surface(bitmap.CreateDrawSurface());
    // Drops the module and command records made while building, so that what follows holds nothing
    // but the runs caused by Draw.
    engines.calls.clear();
    pCanvas->Draw(*surface);
    EXPECT_EQ(engines.calls, (Texts{"run draw()"}));
    // The model lets go of its commands when it closes; the canvas runs none afterwards.
    skinData.GetSkinModel().DisconnectAll();
    engines.calls.clear();
    // The widgets still exist after the disconnect and can be drawn again. Drawing them must be
    // harmless and must leave the list empty, which would fail if a canvas kept using its old
    // command.
    pCanvas->Draw(*surface);
    pOther->Draw(*surface);
    EXPECT_TRUE(engines.calls.empty());
    skinData.Reset();
    Model().SetScriptEngineFactory(nullptr);
}

// The ids are referenced first, because the window publishes its values on demand. The document
// puts the window inside a row to show that it takes no place there.
TEST_F(SkinContainerElements, AWindowPublishesItsContentUnderContentAndOpensWithTheSkin)
{
    for (const char* pId : {"w.visible", "w.content.visible", "w.content.opacity"})
        Reference(pId);
    ASSERT_TRUE(Build(R"X(<ROW><WINDOW id="w" visible="true" opacity="0.5" title="Tools"><ROW><WIDGET width="20" height="10"/></ROW></WINDOW>)X"
                      R"X(<WIDGET width="5" height="5"/></ROW>)X"));
    // The content opens a new root context: the widget after the window is the row's only one.
    EXPECT_EQ(Children(light).size(), 1u);
    EXPECT_NE(Find("w.visible"), nullptr);
    auto* pContentVisible = FindAs<Vantry::DataModel::Objects::IConstCaptureParam>("w.content.visible");
    ASSERT_NE(pContentVisible, nullptr);
    auto* pContentOpacity = FindAs<Vantry::DataModel::Objects::IConstCaptureParam>("w.content.opacity");
    ASSERT_NE(pContentOpacity, nullptr);
    // The content has an opacity of its own that starts at 1.0. The 0.5 given to the window is not
    // passed on to it.
    EXPECT_EQ(pContentOpacity->GetValue(), 1.0);
    // After the parse no open list is current and the ten stacks of the handler are empty again.
    // The window opens contexts of its own for its content, so a push without its pop would show
    // up here.
    EXPECT_EQ(Handler().GetCurrentOpenList(), nullptr);
    EXPECT_EQ(Handler().GetStackSizes(), (std::array<int, 10>{}));
}

// The file named by src wins over the inner text, and the text is used when src is empty. With
// both empty, or with load_enabled set to false, nothing is loaded, yet the widget is built all
// the same.
TEST_F(SkinContainerElements, ANestedSkinLoadsAmongThePostOpenCommandsFromItsFileOrText)
{
    const std::string nestedFile = WriteFile("nested.xml", R"X(<SKIN><PARAM id="fromFile" min="0" max="1" persistent="true"/></SKIN>)X");
    // The nested document travels inside an attribute value, so its angle brackets and quotes are
    // written as XML entities. The parser turns them back before the nested skin reads the text.
    const std::string inner = "&lt;SKIN&gt;&lt;PARAM id=&quot;fromText&quot; min=&quot;0&quot; max=&quot;1&quot; persistent=&quot;true&quot;/&gt;&lt;/SKIN&gt;";
    const struct
    {
        std::string attributes;
        const char* pLoadedParam;
    } cases[] = {
        {"src=\"nested.xml\" innerORBIX=\"" + inner + "\"", "fromFile"},
        {"src=\"\" innerORBIX=\"" + inner + "\"", "fromText"},
        {"src=\"\" innerORBIX=\"\"", nullptr},
        {"src=\"nested.xml\" load_enabled=\"false\"", nullptr},
    };
    for (const auto& c : cases)
    {
        skinData.Reset();
        log.Clear();
        ASSERT_TRUE(Build("<ORBIX_WIDGET " + c.attributes + "/>")) << c.attributes;
        const auto children = Children(light);
        ASSERT_EQ(children.size(), 1u);
        // The element makes two levels: an outer widget in the host and, inside it, the widget
        // that holds the nested skin and its model.
        const auto inside = Children(*children[0]);
        ASSERT_EQ(inside.size(), 1u);
        auto* pNested = dynamic_cast<Vantry::AppEngine::CGUISubSkinLightWidget*>(inside[0]);
        ASSERT_NE(pNested, nullptr);
        auto& objects = pNested->GetNestedModel().GetObjects();
        // Both names are looked up for each case. In the first case "fromFile" must be found and
        // "fromText" must not; when pLoadedParam is null the right side is false for both names,
        // so neither may exist.
        for (const char* pParam : {"fromFile", "fromText"})
            EXPECT_EQ(objects.FindObject(pParam) != nullptr,
                      c.pLoadedParam && std::string(c.pLoadedParam) == pParam)
                << c.attributes << " " << pParam;
    }
    (void)nestedFile;
}

TEST_F(SkinContainerElements, NestedSkinsThatIncludeThemselvesStopWithAnError)
{
    const std::string self = WriteFile("self.xml", R"X(<SKIN><ORBIX_WIDGET src="self.xml"/></SKIN>)X");
    const std::string first = WriteFile("first.xml", R"X(<SKIN><ORBIX_WIDGET src="second.xml"/></SKIN>)X");
    WriteFile("second.xml", R"X(<SKIN><ORBIX_WIDGET src="first.xml"/></SKIN>)X");
    for (const std::string& name : {std::string("self.xml"), std::string("first.xml")})
    {
        log.Clear();
        parser.SetRootPath(folder.c_str());
        Handler().RegisterPreParseHandlers();
        EXPECT_FALSE(parser.ParseString(("<ORBIX_WIDGET src=\"" + name + "\"/>").c_str()));
        bool stopped = false;
        // The errors are searched for a part of the message, since the text before the colon
        // depends on the file and other errors may stand beside it.
        for (const std::string& error : Errors())
            stopped = stopped || error.find(": nested skin includes itself") != std::string::npos;
        EXPECT_TRUE(stopped) << name;
        // The chain is reached through a free function without arguments, so separate loads share
        // it. An entry left behind after a failure would make a later load of the same file look
        // like a cycle.
        EXPECT_TRUE(Vantry::AppEngine::GetNestedSkinChain().empty());
    }
    (void)self;
    (void)first;
}

TEST_F(SkinContainerElements, NestingDeeperThanSixteenStopsAndThreeLevelsLoad)
{
    // level0 holds level1 ... level16 holds level17: seventeen nested files below the first.
    for (int i = 0; i <= 17; ++i)
        WriteFile("level" + std::to_string(i) + ".xml",
                  i < 17 ? "<SKIN><ORBIX_WIDGET src=\"level" + std::to_string(i + 1) + ".xml\"/></SKIN>"
                         : std::string(R"X(<SKIN><PARAM id="deep" min="0" max="1" persistent="true"/></SKIN>)X"));
    Handler().RegisterPreParseHandlers();
    EXPECT_FALSE(parser.ParseString(R"X(<ORBIX_WIDGET src="level0.xml"/>)X"));
    bool stopped = false;
    for (const std::string& error : Errors())
        stopped = stopped || error.find("level16.xml: nested skins deeper than 16") != std::string::npos;
    EXPECT_TRUE(stopped);
    log.Clear();
    parser.SetRootPath(folder.c_str());
    // Starting at level15.xml leaves three nested skins, 15, 16 and 17. The same files now load
    // without an error, so the limit depends on the depth of nesting and not on the files.
    EXPECT_TRUE(parser.ParseString(R"X(<ORBIX_WIDGET src="level15.xml"/>)X"));
    EXPECT_TRUE(Errors().empty());
}

// The same cycle as in the pre-parse, but met during the real load. There the report comes as a
// modal box, which is where the test looks; the result of Build is not checked.
TEST_F(SkinContainerElements, ANestedSkinLoadingItselfStopsWithAReport)
{
    WriteFile("self.xml", R"X(<SKIN><ORBIX_WIDGET src="self.xml"/></SKIN>)X");
    // The modal records are shared by the whole test program, so they are emptied first to make
    // boxes[0] a box of this build. They are emptied again at the end for the tests that follow.
    AppKitTestResetModal();
    Build(R"X(<ORBIX_WIDGET src="self.xml"/>)X");
    const std::vector<AppKitModalRecord> boxes = AppKitTestModalRecords();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].informativeText.find("nested skin includes itself"), std::string::npos)
        << boxes[0].informativeText;
    EXPECT_TRUE(Vantry::AppEngine::GetNestedSkinChain().empty());
    AppKitTestResetModal();
}

TEST_F(SkinContainerElements, AnImageGroupBoxAsksForItsNinePartsWithTheFallbackToImage)
{
    MakeFiles({"box.png", "box_top.png"});
    ASSERT_TRUE(Build(R"X(<IMAGE_GROUP_BOX image="box.png" image_top="box_top.png" stretch="1"/>)X"
                      R"X(<IMAGE_GROUP_BOX image="box.png"/>)X"));
    int top = 0;
    int plain = 0;
    for (const std::string& call : resources.graphics.calls)
    {
        // The two searches cannot count the same call, because "box_top.png" does not contain the
        // text "box.png".
        top += call.find("box_top.png") != std::string::npos ? 1 : 0;
        plain += call.find("box.png") != std::string::npos ? 1 : 0;
    }
    // Each box asks once per part; the second finds "box_top.png" beside "box.png" by itself.
    EXPECT_EQ(top, 2);
    // Of the nine parts of a box, one uses the top image and the other eight fall back to the
    // plain image. Two boxes give 2 x 1 = 2 calls for the top and 2 x 8 = 16 for the plain one.
    EXPECT_EQ(plain, 16);
    const auto children = Children(light);
    ASSERT_EQ(children.size(), 2u);
    auto* pStretched = dynamic_cast<Vantry::DataModel::GUIWidgets::CGUIImageGroupBox*>(children[0]);
    auto* pTiled = dynamic_cast<Vantry::DataModel::GUIWidgets::CGUIImageGroupBox*>(children[1]);
    ASSERT_NE(pStretched, nullptr);
    ASSERT_NE(pTiled, nullptr);
    EXPECT_EQ(pStretched->GetGroupBoxGraphics().GetEdgeDrawMode(), 2);
    EXPECT_NE(pTiled->GetGroupBoxGraphics().GetEdgeDrawMode(), 2);
}

// The nested text names "main.gain" while the outer model is called "main", so the id is marked as
// "gain". "other.x" has a different prefix and stays whole. The second widget has no nested skin
// at all, and its drag source is marked too.
TEST_F(SkinContainerElements, TheNestedPreParseMarksWhatTheNestedSkinRefersToWithoutThisModelsName)
{
    Handler().RegisterPreParseHandlers();
    const std::string inner =
        "&lt;SKIN&gt;&lt;REQUIRED_OBJECTS object_ids=&quot;main.gain;other.x&quot;/&gt;&lt;/SKIN&gt;";
    ASSERT_TRUE(parser.ParseString(("<MODEL id=\"main\"><ORBIX_WIDGET drag_source_ids=\"d\" innerORBIX=\"" + inner +
                                    "\"/><ORBIX_WIDGET drag_source_ids=\"e\"/></MODEL>")
                                       .c_str()));
    auto& ids = Handler().GetModelFactory().GetReferencedIds();
    for (const char* pId : {"gain", "other.x", "d", "e"})
        EXPECT_TRUE(ids.Contains(pId)) << pId;
    EXPECT_FALSE(ids.Contains("main.gain"));

    // A missing nested file fails the element with the nested messages in this load's log.
    log.Clear();
    EXPECT_FALSE(parser.ParseString(R"X(<ORBIX_WIDGET src="missing.xml"/>)X"));
    bool reported = false;
    for (const std::string& error : Errors())
        reported = reported || error.find("missing.xml: file does not exist") != std::string::npos;
    EXPECT_TRUE(reported);
}

// Referenced values such as n.src and n.loaded are published and the others are left out. The
// persistent data needs no reference: persistent="true" is enough, and it also enters the
// persistent objects of the outer model.
TEST_F(SkinContainerElements, ANestedSkinPublishesWhatIsReferencedAndItsPersistentData)
{
    WriteFile("nested.xml", R"X(<SKIN><PARAM id="p" min="0" max="1" persistent="true"/></SKIN>)X");
    for (const char* pId : {"n.src", "n.loaded"})
        Reference(pId);
    ASSERT_TRUE(Build(R"X(<ORBIX_WIDGET id="n" src="nested.xml" persistent="true"/>)X"));
    EXPECT_EQ(Find("n.innerORBIX"), nullptr);
    EXPECT_EQ(Find("n.load_enabled"), nullptr);
    auto* pSource = FindAs<Vantry::DataModel::Objects::ICaptureString>("n.src");
    ASSERT_NE(pSource, nullptr);
    EXPECT_STREQ(pSource->GetValue(), "nested.xml");
    auto* pLoaded = FindAs<Vantry::DataModel::Objects::IConstCaptureParam>("n.loaded");
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_STREQ(pLoaded->GetInfo().GetName(), "Loaded");
    EXPECT_NE(FindAs<Vantry::DataModel::Objects::ICaptureCustomProperty>("n.persistent_data"), nullptr);
    EXPECT_NE(Model().GetPersistentObjects().FindObject("n.persistent_data"), nullptr);
}

TEST_F(SkinContainerElements, AWindowIsCreatedWithItsContentWhenTheSkinOpens)
{
    // The window opens over a native widget of a real window.
    id host = AppKitTest::NewWindow(CGRectMake(0, 0, 200, 100));
    ASSERT_TRUE(native.CreateNativeNSView(AppKitTest::Msg<NSView*>(host, "contentView")));
    Element(
        "NATIVE_HOST",
        [this](const IConstNamedAttributes&) {
            // This context has a native parent and no light container, the reverse of HOST, so
            // that the window has a real native widget to open over.
            Handler().PushWidgetContext({nullptr, &native, nullptr, 0}, {});
            return true;
        },
        [this] {
            Handler().PopWidgetContext();
            return true;
        });
    Reference("w.visible");
    ASSERT_TRUE(parser.ParseString(R"X(<SKIN><NATIVE_HOST><WINDOW id="w" visible="true" title="Tools">)X"
                                   R"X(<WIDGET background_color="#00ff00" width="40" height="30"/></WINDOW>)X"
                                   R"X(</NATIVE_HOST></SKIN>)X"));
    auto* pVisible = FindAs<Vantry::DataModel::Objects::ICaptureParam>("w.visible");
    ASSERT_NE(pVisible, nullptr);
    // Counted after the parse and right before the open list runs, so the one window that is added
    // comes from executing the list.
    const std::size_t windows = AppKitTestWindowCount();
    skinData.GetWidgetOpenList().SetOpen(true);
    skinData.GetWidgetOpenList().Execute();
    EXPECT_EQ(AppKitTestWindowCount(), windows + 1);
    EXPECT_EQ(pVisible->GetValue(), 1.0);
    pVisible->SetValue(0.0);
    EXPECT_EQ(pVisible->GetValue(), 0.0);
    // The reset destroys the window, and the count returns to its earlier value. pVisible was
    // looked up in that skin and must not be used from here on. The native widget is then closed
    // before the host window whose content view it stands in.
    skinData.Reset();
    EXPECT_EQ(AppKitTestWindowCount(), windows);
    native.Close();
    AppKitTest::Msg(host, "close");
}

// Variables and defines are handed on separately. The first nested skin has import_defines="false"
// and still gets the variable, so "$v$" becomes "fromVariable". Of the two that use NESTED_PARAM,
// the one that refuses the defines ends up without the object.
TEST_F(SkinContainerElements, ANestedSkinTakesTheVariablesAndTheDefinesItIsGiven)
{
    WriteFile("variable.xml", R"X(<SKIN><PARAM id="$v$" min="0" max="1" persistent="true"/></SKIN>)X");
    WriteFile("defined.xml", R"X(<SKIN><NESTED_PARAM id="defined"/></SKIN>)X");
    const std::string model = R"X(<VARIABLE id="v" value="fromVariable"/>)X"
                              R"X(<DEFINE><NESTED_PARAM base_type="PARAM" min="0" max="1" persistent="true"/></DEFINE>)X";
    // The result is not checked, because the second nested skin uses an element that it does not
    // know without the defines. Boxes that come up on the way are dropped at the end of the test.
    Build(R"X(<ORBIX_WIDGET src="variable.xml" import_defines="false"/><ORBIX_WIDGET src="defined.xml" import_defines="false"/>)X"
          R"X(<ORBIX_WIDGET src="defined.xml"/>)X",
          model);
    const auto children = Children(light);
    ASSERT_EQ(children.size(), 3u);
    std::vector<Vantry::AppEngine::CGUISubSkinLightWidget*> nestedSkins;
    for (Vantry::GUI::ILightWidget* pChild : children)
    {
        const auto inside = Children(*pChild);
        ASSERT_EQ(inside.size(), 1u);
        nestedSkins.push_back(dynamic_cast<Vantry::AppEngine::CGUISubSkinLightWidget*>(inside[0]));
        ASSERT_NE(nestedSkins.back(), nullptr);
    }
    EXPECT_NE(nestedSkins[0]->GetNestedModel().GetObjects().FindObject("fromVariable"), nullptr);
    EXPECT_EQ(nestedSkins[1]->GetNestedModel().GetObjects().FindObject("defined"), nullptr);
    EXPECT_NE(nestedSkins[2]->GetNestedModel().GetObjects().FindObject("defined"), nullptr);
    AppKitTestResetModal();
}

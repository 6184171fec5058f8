// The 3D view elements of skins: the viewer, the objects of its scene in their drawing order, the
// published viewpoint and object values, and the refusals that leave the elements after them in
// place.

#include "ModelElementsTestSupport.h"
#include "SkinRootWidgetTestSupport.h"
#include "SkinWidgetTestSupport.h"

#include "GUI/GLFeedbackTestSupport.h"
#include "Support/PictureCompare.h"
#include "Support/SceneChecks.h"

#include "Vantry/AppEngine/C3DGLScriptObject.h"
#include "Vantry/AppEngine/CModelState.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIFactory.h"
#include "Vantry/DataModel/GUIWidgets/CGUIRuler.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/GUI/OpenGL/C3DColorSurface.h"
#include "Vantry/GUI/OpenGL/C3DGrid.h"
#include "Vantry/GUI/OpenGL/C3DObjectBase.h"
#include "Vantry/GUI/OpenGL/C3DXYZCurves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

namespace View3DGL = Vantry::GUI::OpenGL;
namespace View3DObjects = Vantry::DataModel::Objects;
using View3DTexts = std::vector<std::string>;

// Skins whose SKIN root builds the model and whose HOST puts windowless widgets into the
// fixture's light widget.
class SkinView3DElements : public SkinWidgetTest::CSkinWidgetFixture
{
protected:
    SkinView3DElements()
    {
        // The root opens the model and, at its end tag, runs the commands that were put off until
        // the elements inside had been read.
        Element(
            "SKIN",
            [this](const Vantry::Containers::IConstNamedAttributes& attributes) {
                return Handler().BeginModelRoot(attributes, false);
            },
            [this] { return Handler().ExecutePostOpenCommands(); });
        // Supplies the widget context that the 3D viewer and the ruler need. Its start tag pushes
        // a text state and then a widget context.
        Element(
            "HOST",
            [this](const Vantry::Containers::IConstNamedAttributes& attributes) {
                Handler().ApplyTextAttributes(attributes, false);
                // The light widget is the only parent given, so windowless widgets such as the
                // ruler become its children, where Rulers can count them.
                Handler().PushWidgetContext({nullptr, nullptr, &light, 0}, {});
                return true;
            },
            [this] {
                // Undoes the two pushes in reverse order. A missing pop would leave an entry
                // behind and make the comparisons with EmptyStacks fail.
                Handler().PopWidgetContext();
                Handler().PopTextState();
                return true;
            });
    }
    // A destructor body runs before the members of the base fixture are destroyed, so the model
    // and its widgets are released while the light widget they were put into still exists.
    ~SkinView3DElements() override { skinData.Reset(); }

    // The model holds the curve "c" and the surface "s", which the 3D objects connect to.
    bool Build(const std::string& body, const View3DTexts& ids = {})
    {
        // References go in before the parse, because values are published only under ids already
        // referenced when their element is read.
        for (const std::string& id : ids)
            Reference(id.c_str());
        for (const char* pId : {"c", "s"})
            Reference(pId);
        // MODEL stands before HOST so that the curve and the surface exist by the time a 3D object
        // asks for them. The answer is false as soon as an element is refused, even when the
        // others were built.
        return parser.ParseString(
            ("<SKIN><MODEL><CURVE id=\"c\"/><SURFACE id=\"s\"/></MODEL><HOST>" + body + "</HOST></SKIN>").c_str());
    }
    // The scene root of the last viewer: the last ended 3D object once it has ended.
    View3DGL::C3DObjectBase* Root() { return dynamic_cast<View3DGL::C3DObjectBase*>(Handler().GetLastEnded3DObject()); }
    View3DObjects::ICaptureParam* Param(const char* pId) { return FindAs<View3DObjects::ICaptureParam>(pId); }
    // Counts the rulers among the direct children of the light widget; a ruler nested deeper would
    // not be found.
    std::size_t Rulers()
    {
        std::size_t count = 0;
        // GetChildren hands out an iterator the caller has to free, which the unique_ptr does.
        std::unique_ptr<Vantry::Containers::I2WaysIterator<Vantry::GUI::ILightWidget>> pChildren(light.GetChildren());
        for (pChildren->Begin(); !pChildren->IsEnd(); pChildren->Next())
            count += dynamic_cast<Vantry::DataModel::GUIWidgets::CGUIRuler*>(pChildren->GetValue()) ? 1 : 0;
        return count;
    }
    // Ten zeros, one for each stack size the handler reports. Equality means that each push made
    // during the parse was popped again.
    std::array<int, 10> EmptyStacks() const { return {}; }
};

} // namespace

TEST_F(SkinView3DElements, SiblingsAreHeldInReverseOrderAndChildrenUnderTheirParent)
{
    const std::string surface = "<COLOR_SURFACE_3D surface_id=\"s\"/>";
    // Written as grid, surface, curves, the children are held as curves, surface, grid. The same
    // holds one level down, where the grid and surface inside the curves are held as surface,
    // grid.
    ASSERT_TRUE(Build("<VIEW_3D><GRID_3D/>" + surface +
                      "<XY_CURVES_3D x_curve_id=\"c\" y_curve_id=\"c\" x_position=\"0.5\"><GRID_3D/>" + surface +
                      "</XY_CURVES_3D></VIEW_3D>"))
        << (Messages(0).empty() ? "" : Messages(0).front());
    View3DGL::C3DObjectBase* pRoot = Root();
    ASSERT_NE(pRoot, nullptr);
    const auto& children = pRoot->GetChildren();
    // Stops the test here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(children.size(), 3u);
    auto* pCurves = dynamic_cast<View3DGL::C3DXYZCurves*>(children[0]);
    ASSERT_NE(pCurves, nullptr) << "drawn first: the last one written";
    EXPECT_NE(dynamic_cast<View3DGL::C3DColorSurface*>(children[1]), nullptr);
    EXPECT_NE(dynamic_cast<View3DGL::C3DGrid*>(children[2]), nullptr);
    // The position belongs to the curves element itself, so x_position="0.5" is read from the
    // object held first.
    EXPECT_FLOAT_EQ(pCurves->GetX(), 0.5f);
    ASSERT_EQ(pCurves->GetChildren().size(), 2u);
    EXPECT_NE(dynamic_cast<View3DGL::C3DColorSurface*>(pCurves->GetChildren()[0]), nullptr);
    EXPECT_EQ(Handler().GetStackSizes(), EmptyStacks());
}

TEST_F(SkinView3DElements, TheSceneIsDrawnLastWrittenFirstAndChildrenAfterTheirParent)
{
    // Leaves the element open, so each caller has to add the end tag and can put child elements
    // before it.
    const auto curves = [](const char* pColor, const char* pExtra = "") {
        return std::string("<XY_CURVES_3D x_curve_id=\"c\" y_curve_id=\"c\" positions_count=\"3\" color=\"") +
               pColor + "\" " + pExtra + ">";
    };
    // Written order is red, green, then blue with white inside it. Siblings are drawn in reverse
    // and a child follows its parent, which gives blue, white, green, red.
    ASSERT_TRUE(Build("<VIEW_3D>" + curves("#FF0000") + "</XY_CURVES_3D>" + curves("#00FF00") + "</XY_CURVES_3D>" +
                      curves("#0000FF", "x_position=\"0.5\"") + curves("#FFFFFF") +
                      "</XY_CURVES_3D></XY_CURVES_3D></VIEW_3D>"));
    ASSERT_NE(Root(), nullptr);
    GLFeedbackTest::CContext context;
    // The drawing calls have to run inside Record, which gathers the primitives they produce
    // instead of a picture.
    const auto primitives = context.Record([this] { Root()->Render(); });
    std::vector<std::string> colors;
    std::vector<double> firstX;
    for (const auto& primitive : primitives)
    {
        const GLFeedbackTest::SVertex& v = primitive.vertices.front();
        // Builds a code with one digit for red, green and blue: "#FF0000" becomes "100" and white
        // "111".
        const std::string color = std::to_string(static_cast<int>(v.red)) + std::to_string(static_cast<int>(v.green)) +
                                  std::to_string(static_cast<int>(v.blue));
        // Primitives of one curve follow each other with the same color, so a run of them is noted
        // once. Both lists grow together, which lets one index serve for the color and its first
        // x.
        if (colors.empty() || colors.back() != color)
        {
            colors.push_back(color);
            firstX.push_back(v.x);
        }
    }
    // Has to stop on failure, as the next check reads the entries 1 and 3.
    ASSERT_EQ(colors, (std::vector<std::string>{"001", "111", "010", "100"}));
    // Entry 1 is white and entry 3 is red, both drawn from the same curve. White has no position
    // of its own, so the 0.5 between them comes from its blue parent.
    EXPECT_NEAR(firstX[1] - firstX[3], 0.5, 1e-3) << "the child moves with its parent";
    EXPECT_EQ(skinData.GetCaptureSourcesCount(), 0) << "a viewer without an id is no gesture source";
}

TEST_F(SkinView3DElements, PublishedRangesAndTheDrawStyle)
{
    // The rotation "abc" is no number, so the viewer falls back to 0 for it and still publishes
    // the param.
    ASSERT_TRUE(Build("<VIEW_3D id=\"v\" x_ratio=\"0.5\" transform.rx=\"abc\">"
                      "<COLOR_SURFACE_3D id=\"cs\" surface_id=\"s\" draw_style=\"points\" opacity=\"0.25\"/>"
                      "</VIEW_3D>",
                      {"v.x_ratio", "v.transform.rx", "v.transform.tx", "v.transform.ty", "v.transform.tz",
                       "cs.draw_style", "cs.opacity", "cs.visible", "v.vendor"}));
    // Each row gives the id, the limits and the expected default. The default follows the
    // attribute where one is written, as with 0.5 for x_ratio and 0.25 for opacity; without one it
    // is the viewer's own starting value, such as -2 for transform.tz.
    const struct
    {
        const char* pId;
        double min;
        double max;
        double value;
    } cases[] = {{"v.x_ratio", 0.0, 1.0, 0.5},     {"v.transform.rx", -180.0, 180.0, 0.0},
                 {"v.transform.tx", -10.0, 10.0, 0.0}, {"v.transform.ty", -10.0, 10.0, 0.0},
                 {"v.transform.tz", -20.0, 0.0, -2.0}, {"cs.draw_style", 1.0, 2.0, 0.0},
                 {"cs.opacity", 0.0, 1.0, 0.25},    {"cs.visible", 0.0, 1.0, 1.0}};
    for (const auto& c : cases)
    {
        // The pointer is checked before use, and the id is added to each message because the rows
        // share the same checks.
        View3DObjects::ICaptureParam* pParam = Param(c.pId);
        ASSERT_NE(pParam, nullptr) << c.pId;
        EXPECT_EQ(pParam->GetInfo().GetMin(), c.min) << c.pId;
        EXPECT_EQ(pParam->GetInfo().GetMax(), c.max) << c.pId;
        EXPECT_NEAR(pParam->GetInfo().GetDefault(), c.value, 1e-5) << c.pId;
    }
    EXPECT_STREQ(Param("cs.opacity")->GetInfo().GetName(), "cs.opacity");
    auto* pSurface = dynamic_cast<View3DGL::C3DColorSurface*>(Root()->GetChildren().at(0));
    ASSERT_NE(pSurface, nullptr);
    EXPECT_EQ(pSurface->GetDrawStyle(), 0) << "points";
    EXPECT_STREQ(Param("cs.draw_style")->GetInfo().GetValueToText()->ValueToText(1.0).GetString(), "wireframe");
    // The vendor is text, so it has to be looked up as a string and not through Param.
    EXPECT_NE(FindAs<View3DObjects::IConstCaptureString>("v.vendor"), nullptr);

    // Rotations are a gesture of the viewer, and so of the skin, only for a viewer with an id.
    EXPECT_EQ(skinData.GetCaptureSourcesCount(), 1);
    // Capturing one rotation param makes the whole skin count as capturing until the matching
    // EndCapture.
    Param("v.transform.rx")->BeginCapture();
    EXPECT_TRUE(skinData.IsCapturing());
    Param("v.transform.rx")->EndCapture();
    EXPECT_FALSE(skinData.IsCapturing());
}

TEST_F(SkinView3DElements, RefusedElementsLeaveTheFollowingOnesInPlace)
{
    const std::string ruler = "<RULER param_info_id=\"p.info\"/>";
    // The inner MODEL gives the ruler its "p.info". Two elements are refused: the viewer inside
    // the viewer, and the last grid, which stands after the outer viewer has ended. The grid
    // between them and the ruler are valid.
    EXPECT_FALSE(Build("<MODEL><PARAM id=\"p\"/></MODEL><VIEW_3D id=\"outer\"><VIEW_3D id=\"inner\"/><GRID_3D/>"
                       "</VIEW_3D>" + ruler + "<GRID_3D/>",
                       {"p", "p.info"}));
    // Exactly two messages in document order: the valid elements in between add none of their own.
    EXPECT_EQ(Messages(0), (View3DTexts{"Cannot instantiate a 3D viewer within another",
                                        "Cannot create 3D Object outside of a 3D Viewer"}));
    ASSERT_NE(Root(), nullptr);
    EXPECT_EQ(Root()->GetChildren().size(), 1u) << "the grid after the refused viewer is the outer one's";
    EXPECT_EQ(Rulers(), 1u) << "the ruler after the viewer goes where the document puts it";
    // A refused element must leave the stacks balanced too, or the elements after it would land in
    // the wrong parent.
    EXPECT_EQ(Handler().GetStackSizes(), EmptyStacks());
    // Clears the first skin and its messages, so the second build is judged only by what it does
    // itself.
    skinData.Reset();
    log.Clear();

    // Without a script engine the script object is skipped without failing; its sibling still
    // lands in the viewer.
    EXPECT_TRUE(Build("<VIEW_3D><GL_OBJECT_3D render_script=\"draw();\"/><GRID_3D/></VIEW_3D>"));
    EXPECT_EQ(Messages(0), View3DTexts{"no script engine available, cannot use script."});
    ASSERT_NE(Root(), nullptr);
    ASSERT_EQ(Root()->GetChildren().size(), 1u);
    EXPECT_NE(dynamic_cast<View3DGL::C3DGrid*>(Root()->GetChildren()[0]), nullptr);
    EXPECT_EQ(Handler().GetStackSizes(), EmptyStacks());
}

TEST_F(SkinView3DElements, AScriptObjectNeedsItsScript)
{
    TestSupport::CRecordingScriptEngineFactory engines;
    // The factory has to be set before the build, since the script object asks for an engine while
    // its element is read.
    skinData.GetSkinModel().SetScriptEngineFactory(&engines);
    ASSERT_NE(skinData.GetSkinModel().GetScriptEngine(), nullptr);
    // The first script object has no render_script and is refused, which makes the whole build
    // answer false; the second one and the grid are still created.
    EXPECT_FALSE(Build("<VIEW_3D><GL_OBJECT_3D requires=\"a\"/><GL_OBJECT_3D render_script=\"draw();\" requires=\"b;c\"/>"
                       "<GRID_3D/></VIEW_3D>"));
    EXPECT_EQ(Messages(0), View3DTexts{"render_script attribute is empty"});
    auto& exposed = Handler().GetModelFactory().GetScriptExposedIds();
    // A refused element exposes nothing, so "a" stays out. The accepted one has its list split at
    // ";", which exposes "b" and "c" one by one.
    EXPECT_FALSE(exposed.Contains("a"));
    EXPECT_TRUE(exposed.Contains("b"));
    EXPECT_TRUE(exposed.Contains("c"));
    ASSERT_NE(Root(), nullptr);
    // Two objects remain of three. Held in reverse order, the grid comes at 0 and the script
    // object at 1.
    ASSERT_EQ(Root()->GetChildren().size(), 2u);
    EXPECT_NE(dynamic_cast<Vantry::AppEngine::C3DGLScriptObject*>(Root()->GetChildren()[1]), nullptr);
    EXPECT_EQ(Handler().GetStackSizes(), EmptyStacks());
    // The factory is a local that ends before the fixture does. The skin is reset while the
    // factory still exists, and then the model lets go of the pointer.
    skinData.Reset();
    skinData.GetSkinModel().SetScriptEngineFactory(nullptr);
}

TEST_F(SkinView3DElements, AScriptObjectRunsItsCommandUntilTheModelCloses)
{
    TestSupport::CRecordingScriptEngineFactory engines;
    skinData.GetSkinModel().SetScriptEngineFactory(&engines);
    ASSERT_NE(skinData.GetSkinModel().GetScriptEngine(), nullptr);
    // The command "g.Invalidate" is published only because it is referenced here, as with the
    // params of other elements.
    ASSERT_TRUE(Build("<VIEW_3D><GL_OBJECT_3D id=\"g\" render_script=\"draw();\" x_position=\"0.25\" visible=\"false\">"
                      "<GRID_3D/></GL_OBJECT_3D></VIEW_3D>",
                      {"g.Invalidate"}));
    ASSERT_NE(Root(), nullptr);
    ASSERT_EQ(Root()->GetChildren().size(), 1u);
    auto* pObject = dynamic_cast<Vantry::AppEngine::C3DGLScriptObject*>(Root()->GetChildren()[0]);
    ASSERT_NE(pObject, nullptr);
    EXPECT_FLOAT_EQ(pObject->GetX(), 0.25f);
    EXPECT_FALSE(pObject->IsVisible());
    // A script object can hold children like any other 3D object; the grid is under it and not
    // beside it, so the root has just one child.
    EXPECT_EQ(pObject->GetChildren().size(), 1u);
    // The script is turned into a command once, while the element is read, under the id of the
    // object.
    EXPECT_EQ(engines.record.calls, View3DTexts{"command draw(); as g"});
    ASSERT_NE(Find("g.Invalidate"), nullptr);
    // Called directly, DrawSelf runs the command although the object was read as hidden, so this
    // check does not depend on visibility.
    pObject->DrawSelf();
    EXPECT_EQ(engines.record.runs, View3DTexts{"draw();"});

    // The model lets go of the command when it closes; the object runs it no more.
    skinData.GetSkinModel().DisconnectAll();
    // The run count stays at 1, which also shows that drawing after the close is harmless to the
    // object.
    pObject->DrawSelf();
    EXPECT_EQ(engines.record.runs.size(), 1u);
    skinData.Reset();
    skinData.GetSkinModel().SetScriptEngineFactory(nullptr);
}

TEST_F(SkinView3DElements, AGridWithoutParamInfoPublishesItsConfiguration)
{
    ASSERT_TRUE(Build("<VIEW_3D><GRID_3D id=\"g\" x_zoom=\"2\"/></VIEW_3D>", {"g.x_zoom"}));
    // Using at() makes an empty child list throw instead of reading past its end.
    auto* pGrid = dynamic_cast<View3DGL::C3DGrid*>(Root()->GetChildren().at(0));
    ASSERT_NE(pGrid, nullptr);
    // No param info was named, so the axis has none, yet x_zoom="2" is still read and published
    // with that value.
    EXPECT_EQ(pGrid->GetXConfig().GetParamInfo(), nullptr);
    ASSERT_NE(Param("g.x_zoom"), nullptr);
    EXPECT_EQ(Param("g.x_zoom")->GetValue(), 2.0);
}

TEST_F(SkinView3DElements, TheElementTableKeepsItsOrder)
{
    // The order counts as well as the names: an element that is added, removed or moved in the
    // handler has to be changed here in the same place.
    const View3DTexts table = {
        "LOAD_FONT", "COLUMN", "ROW", "CELL", "LAYER_STACK", "TABLE", "TABLE_ROW", "IMAGE_GROUP_BOX", "WINDOW",
        "WIDGET", "CANVAS", "ORBIX_WINDOW", "ORBIX_WIDGET", "svg", "TEXT", "TEXT_FIELD", "TEXT_EDIT_BOX", "IMAGE",
        "IMAGE_PARAM_BUTTON", "IMAGE_PARAM_TOGGLE_SWITCH", "INVISIBLE_PARAM_TOGGLE_SWITCH", "IMAGE_PARAM_SLIDER",
        "INVISIBLE_PARAM_SLIDER", "IMAGE_PARAM_METER", "IMAGE_PARAM_LINEAR_METER", "IMAGE_PARAM_KNOB",
        "INVISIBLE_PARAM_KNOB", "IMAGE_PARAM_MENU_BUTTON", "INVISIBLE_PARAM_MENU_BUTTON", "XYZ_PARAM_SCRATCH_PAD",
        "XYZ_IMAGE_PARAM_JOYSTICK", "XYZ_PARAM_CLICK_PAD", "XY_PARAM_PAD", "XY_ZOOM_SELECT_PAD", "PARAM_TEXT",
        "PARAM_TEXT_EDIT_BOX", "INVISIBLE_PARAM_BUTTON", "PARAM_TEXT_CONTROL", "PARAM_TOOLTIP", "TOOLTIP", "RULER",
        "COLOR_SCALE", "GRID", "CURVE_GRAPH", "XY_CURVES_GRAPH", "CURVE_GRID", "CURVE_XSCALE", "CURVE_YSCALE",
        "CURVE_OVER_TIME_COLOR_MAP", "SURFACE_COLORMAP_2DPLOT", "IMAGE_ACTION_BUTTON", "INVISIBLE_ACTION_BUTTON",
        "POPUP_MENU", "MENU_ITEM", "MENU_SEPARATOR", "FILE_SELECT_MENU", "VIEW_3D", "XY_CURVES_3D",
        "COLOR_SURFACE_3D", "GRID_3D", "GL_OBJECT_3D", "COLLECTION", "FOREACH", "SYSTEM_PARAM_CHECKBOX",
        "SYSTEM_PARAM_DROPDOWN_LIST", "SYSTEM_ACTION_BUTTON"};
    // Checks the list above by its length first, so a slip in it is told apart from a difference
    // in the handler.
    ASSERT_EQ(table.size(), 66u);
    View3DTexts registered;
    for (const char* pName : Vantry::AppEngine::CSkinUIElementsHandler::GetElementNames())
        registered.emplace_back(pName);
    EXPECT_EQ(registered, table);
}

namespace {

// Adds nothing; it gives these tests a suite name of their own, since the tests of one suite must
// share one fixture class.
class SkinView3DRoot : public SkinRootWidgetTest::CRootWidgetFixture
{
};

} // namespace

TEST_F(SkinView3DRoot, APersistentViewpointIsPublishedWithoutReferencesAndRestored)
{
    // Loads through the factory of the root widget and not through Build. The test references no
    // ids by hand, so the six transform params appear because of persistent_viewpoint.
    ASSERT_TRUE(Widget().GetFactory().LoadSkinString(
        SkinRootWidgetTest::RootSkin("<VIEW_3D id=\"v\" persistent_viewpoint=\"true\" transform.tx=\"1\"/>").c_str(),
        nullptr))
        << (Messages(0).empty() ? "" : Messages(0).front());
    for (const char* pSuffix : {"rx", "ry", "rz", "tx", "ty", "tz"})
        EXPECT_NE(Param((std::string("v.transform.") + pSuffix).c_str()), nullptr) << pSuffix;
    auto* pTx = Param("v.transform.tx");
    ASSERT_NE(pTx, nullptr);
    EXPECT_EQ(pTx->GetValue(), 1.0);
    // The state is saved while tx is 1, then tx is moved to -4 and the state loaded back, which
    // has to return it to 1.
    Vantry::AppEngine::CModelState state;
    ASSERT_TRUE(Model().SaveState(state, nullptr, false));
    pTx->SetValue(-4.0);
    // Makes sure the change took effect, as the restore would otherwise prove nothing.
    EXPECT_EQ(pTx->GetValue(), -4.0);
    Model().LoadState(state);
    EXPECT_EQ(pTx->GetValue(), 1.0);
    EXPECT_EQ(Param("v.x_ratio"), nullptr) << "nothing else is published unreferenced";
}

TEST(SkinView3DScene, MatchesItsReferences)
{
    const int seen = SceneChecks::CheckScenes("view3d-skin", [](const SnapshotScenes::Scene& scene, NSWindow* window) {
        EXPECT_TRUE(PictureCompare::MatchesReference(window, "AppEngine", scene.name, {8, 20}));
    });
    // The comparison runs once per scene. Without this count the test would pass even if no scene
    // had been found.
    EXPECT_EQ(seen, 2);
}

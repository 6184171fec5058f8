// Where built widgets go (windowless or through a native adapter) and whether they follow the
// mouse, and the readers of param viewer configurations and state images with the values they
// publish.

#include "SkinWidgetTestSupport.h"

#include "Vantry/AppEngine/SkinUI/ParamViewerConfigReaders.h"
#include "Vantry/DataModel/Controls/CCurveViewer.h"
#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/DataModel/Controls/CParamViewer.h"
#include "Vantry/DataModel/GUIWidgets/CPushableImageWidgetGraphics.h"
#include "Vantry/DataModel/GUIWidgets/CPushableWidgetState.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Objects/IConstParamInfo.h"
#include "Vantry/DataModel/CCaptureText.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"
#include "Vantry/GUI/Widgets/CTextEditBoxBase.h"
#include "Vantry/Math/EParamValueCurve.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using SkinWidgetTest::Texts;
using TestSupport::Attributes;
using Vantry::Core::C2DSize;
using InsertionAttributes = std::vector<std::pair<const char*, const char*>>;
using InsertionWindowContext = Vantry::AppEngine::CSkinUIElementsHandler::SWindowContext;
using InsertionLayoutContext = Vantry::AppEngine::CSkinUIElementsHandler::SLayoutContext;
namespace InsertionControls = Vantry::DataModel::Controls;

// Attribute lists in the tables are plain pairs, so a row can be written inline and an empty list
// stands for an element without attributes. The conversion happens once per insertion.
Vantry::Containers::CNamedAttributes InsertionAttributesOf(const InsertionAttributes& values)
{
    Vantry::Containers::CNamedAttributes attributes;
    for (const auto& [pName, pValue] : values)
        attributes.SetValue(pName, pValue);
    return attributes;
}

// Each test chooses a handler state, inserts a widget and reads the contexts that the insertion
// left on the handler. An insertion leaves one widget context and one layout cell entry behind, so
// every Insert is paired with EndInserted before the next element at the same level.
class SkinWidgetInsertion : public SkinWidgetTest::CSkinWidgetFixture
{
protected:
    // A state whose window context has the container (or none) and the OpenGL flag.
    void UseState(bool container, bool lightAllowed, std::uint8_t openGL)
    {
        // The state starts from its defaults and replaces the handler's state as a whole, so
        // nothing from an earlier table row carries over into the next.
        Vantry::AppEngine::CSkinUIElementsHandler::CHandlerState state;
        state.windowContext.pLightContainer = nullptr;
        if (container)
            state.windowContext.pLightContainer = &light;
        state.windowContext.openGL = openGL;
        state.lightWidgetsAllowed = lightAllowed;
        Handler().SetState(state);
    }

    // A new widget inserted with the attributes; skin data owns it from here on.
    Vantry::GUI::ILightWidget* Insert(const InsertionAttributes& values, bool mouseSensitive = false,
                                      bool* pResult = nullptr)
    {
        // The pointer stays usable after the call because skin data keeps the widget. It must not
        // be read after skinData.Reset(), and the caller must not delete it.
        auto* pWidget = new Vantry::GUI::LightWidgets::CGraphicsLightWidget(nullptr, true);
        const bool result = Handler().InsertWidget(pWidget, InsertionAttributesOf(values), mouseSensitive,
                                                   C2DSize(10, 10), false, false, true, true);
        // The widget is returned whether or not the insertion succeeded, so a test that cares
        // about success has to pass pResult.
        if (pResult)
            *pResult = result;
        return pWidget;
    }

    // What the element's end pops after an insertion.
    void EndInserted()
    {
        // The insertion leaves two separate stacks one entry deeper. Popping just one of them
        // would let the next element nest in this widget or in its layout cell.
        Handler().PopWidgetContext();
        Handler().PopLayoutCellEntry();
    }

    // Collects the children in the container's own order, so that a comparison with an expected
    // vector checks positions as well as membership.
    std::vector<Vantry::GUI::ILightWidget*> Children()
    {
        std::vector<Vantry::GUI::ILightWidget*> children;
        // The caller owns the iterator that GetChildren returns, hence the unique_ptr around it.
        std::unique_ptr<Vantry::Containers::I2WaysIterator<Vantry::GUI::ILightWidget>> pChildren(light.GetChildren());
        for (pChildren->Begin(); !pChildren->IsEnd(); pChildren->Next())
            children.push_back(pChildren->GetValue());
        return children;
    }
};

TEST_F(SkinWidgetInsertion, WindowlessUnlessSomethingAsksForANativeHost)
{
    // A native host is expected without a container, when light widgets are not allowed, for
    // "system_widget" equal to "true", and for "opengl" when the context is not OpenGL yet. The
    // word must match: "system_widget" set to "1" stays windowless. "opengl" set to "true" gives a
    // native host with flag 0 but stays windowless with flag 1.
    const struct
    {
        bool container;
        bool lightAllowed;
        std::uint8_t openGL;
        InsertionAttributes attributes;
        bool native;
    } cases[] = {
        {false, true, 0, {}, true},
        {true, true, 0, {}, false},
        {true, true, 0, {{"system_widget", "true"}}, true},
        {true, true, 0, {{"system_widget", "1"}}, false},
        {true, false, 0, {}, true},
        {true, true, 0, {{"opengl", "true"}}, true},
        {true, true, 1, {{"opengl", "true"}}, false},
        {true, true, 0, {{"opengl", "false"}}, false},
    };
    for (const auto& each : cases)
    {
        // The label names the row in a failure message. The test for empty attributes comes first
        // because element 0 of an empty vector may not be read.
        SCOPED_TRACE(std::string(each.container ? "container" : "none") + (each.lightAllowed ? "" : " no light") +
                     (each.openGL ? " gl" : "") +
                     (each.attributes.empty() ? "" : std::string(" ") + each.attributes[0].first));
        UseState(each.container, each.lightAllowed, each.openGL);
        bool result = false;
        Vantry::GUI::ILightWidget* pWidget = Insert(each.attributes, false, &result);
        EXPECT_TRUE(result);
        // The parent tells the two placements apart: a windowless widget becomes a direct child of
        // the fixture's light container, and a native one does not.
        EXPECT_EQ(pWidget->GetParent() != &light, each.native);
        // The widget receives the nested windowless widgets either way.
        EXPECT_EQ(Handler().GetCurrentWindowContext().pLightContainer, pWidget);
        // The contexts still point at the widget, so they are popped before skin data is reset and
        // lets go of it.
        EndInserted();
        skinData.Reset();
    }
}

TEST_F(SkinWidgetInsertion, MouseSensitivityFollowsTheDefaultAndTheAttribute)
{
    // "true" and "1" switch sensitivity on, "false" and "0" switch it off, and other words count
    // as absent. So "no" leaves a default of on untouched, and "yes" leaves a default of off
    // untouched.
    const struct
    {
        bool defaultOn;
        const char* pText; // null: absent
        bool sensitive;
    } cases[] = {
        {true, nullptr, true}, {true, "true", true},    {true, "1", true},       {true, "false", false},
        {true, "0", false},    {true, "no", true},      {false, nullptr, false}, {false, "true", true},
        {false, "1", true},    {false, "false", false}, {false, "0", false},     {false, "yes", false},
    };
    // One state serves all rows, since EndInserted takes the handler back to it after each
    // insertion.
    UseState(true, true, 0);
    for (const auto& each : cases)
    {
        SCOPED_TRACE(std::string(each.defaultOn ? "on " : "off ") + (each.pText ? each.pText : "absent"));
        InsertionAttributes values;
        // A null text leaves the attribute out altogether, which is a different input from an
        // attribute with an empty value.
        if (each.pText)
            values.emplace_back("mouse_sensitive", each.pText);
        EXPECT_EQ(Insert(values, each.defaultOn)->IsMouseSensitive(), each.sensitive);
        EndInserted();
    }
    // A native widget that is a drag source follows the mouse by default.
    EXPECT_TRUE(Insert({{"system_widget", "true"}, {"drag_source_ids", "d"}}, false)->IsMouseSensitive());
    EndInserted();
    // An explicit "0" is stronger than the default that a drag source brings.
    EXPECT_FALSE(Insert({{"system_widget", "true"}, {"drag_source_ids", "d"}, {"mouse_sensitive", "0"}}, false)
                     ->IsMouseSensitive());
    EndInserted();
    // The same drag source without "system_widget" is windowless here, and then it does not change
    // the default of off.
    EXPECT_FALSE(Insert({{"drag_source_ids", "d"}}, false)->IsMouseSensitive());
    EndInserted();
}

// The insertion point is set between two existing children, so appending at the end or putting the
// widget in front would both give a different order.
TEST_F(SkinWidgetInsertion, GoesAfterTheLastLightWidgetAndIsRegistered)
{
    UseState(true, true, 0);
    auto* pFirst = new Vantry::GUI::LightWidgets::CGraphicsLightWidget(nullptr, true);
    auto* pLast = new Vantry::GUI::LightWidgets::CGraphicsLightWidget(nullptr, true);
    light.AddChild(pFirst, true, nullptr);
    light.AddChild(pLast, true, pFirst);
    InsertionLayoutContext layout;
    // The layout context names pFirst as the last light widget, although pLast is already in the
    // container. The new widget has to follow the context and not the container's end.
    layout.pLastLight = pFirst;
    // The 3 is a marker: it has to turn up again in the layout context that the insertion pushes.
    layout.flag = 3;
    // The OpenGL flag is 1 here, so the 0 read back after the insertion must come from the
    // insertion itself and cannot be inherited.
    Handler().PushWidgetContext(InsertionWindowContext{nullptr, nullptr, &light, 1}, layout);

    // "buffered" and "anti_flicker" contradict each other on purpose. Caching is expected to be
    // on, which shows that "buffered" wins.
    Vantry::GUI::ILightWidget* pWidget =
        Insert({{"buffered", "true"}, {"anti_flicker", "false"}, {"blend_mode", "multiply"}});
    EXPECT_EQ(Children(), (std::vector<Vantry::GUI::ILightWidget*>{pFirst, pWidget, pLast}));
    EXPECT_TRUE(pWidget->IsCaching());
    EXPECT_EQ(pWidget->GetBlendMode(), 14);
    const InsertionWindowContext window = Handler().GetCurrentWindowContext();
    EXPECT_EQ(window.pLightContainer, pWidget);
    EXPECT_EQ(window.openGL, 0);
    // Nothing has been nested in the new widget yet, so its layout context starts without a
    // previous light widget and does not inherit pFirst.
    EXPECT_EQ(Handler().GetCurrentLayoutContext().pLastLight, nullptr);
    EXPECT_EQ(Handler().GetCurrentLayoutContext().flag, 3);
    EndInserted();
    // This pop belongs to the context that the test pushed by hand. EndInserted has removed just
    // the entries of the insertion, so the order is innermost first.
    Handler().PopWidgetContext();

    // "anti_flicker" decides only without "buffered".
    EXPECT_TRUE(Insert({{"anti_flicker", "1"}})->IsCaching());
    EndInserted();
    // The opposite contradiction: "buffered" with "0" turns caching off even though "anti_flicker"
    // asks for it.
    EXPECT_FALSE(Insert({{"anti_flicker", "true"}, {"buffered", "0"}})->IsCaching());
    EndInserted();
}

// One configuration is read three times in a row, so each step also shows which settings survive a
// new read and which are written afresh.
TEST_F(SkinWidgetInsertion, ViewerConfigurationFromAttributes)
{
    InsertionControls::CParamViewerConfig config(nullptr);
    // The preset count makes it visible that a missing count attribute leaves the configuration's
    // own value alone.
    config.SetStepsCount(5);
    // A null prefix means that the attribute names are used as they are, such as "zoom". With "x_"
    // the same setting is read from "x_zoom".
    ASSERT_TRUE(Vantry::AppEngine::ReadParamViewerConfig(Handler(), config, Attributes({}), nullptr));
    EXPECT_EQ(config.GetStepsCount(), 5);
    EXPECT_FALSE(config.IsExponential());
    EXPECT_TRUE(config.IsUseParameterCurve());
    EXPECT_DOUBLE_EQ(config.GetZoom(), 1.0);

    // Apart from the count, each value differs from what the configuration held or would default
    // to, so a setting that was not read would show up below.
    ASSERT_TRUE(Vantry::AppEngine::ReadParamViewerConfig(Handler(), config,
                                                         Attributes({{"x_positions_count", "-1"},
                                                                     {"x_scale", "log"},
                                                                     {"x_use_parameter_curve", "false"},
                                                                     {"x_zoom", "4"},
                                                                     {"x_offset", "0.5"},
                                                                     {"x_reverse", "true"},
                                                                     {"x_enable_positions_zoom", "1"},
                                                                     {"x_positions_zoom_base_factor", "2"},
                                                                     {"x_max_positions_zoom", "8"}}),
                                                         "x_"));
    // A count of -1 is not taken over, and the 5 set at the start remains.
    EXPECT_EQ(config.GetStepsCount(), 5);
    EXPECT_TRUE(config.IsExponential());
    EXPECT_FALSE(config.IsUseParameterCurve());
    EXPECT_DOUBLE_EQ(config.GetZoom(), 4.0);
    EXPECT_DOUBLE_EQ(config.GetZoomOffset(), 0.5);
    EXPECT_TRUE(config.IsReverse());
    EXPECT_TRUE(config.IsPositionsZoomEnabled());
    EXPECT_EQ(config.GetPositionsZoomBaseFactor(), 2);
    EXPECT_EQ(config.GetMaxPositionsZoom(), 8);

    // Other words leave the mappings off and the param's curve on.
    ASSERT_TRUE(Vantry::AppEngine::ReadParamViewerConfig(
        Handler(), config, Attributes({{"positions_count", "7"}, {"scale", "Log"}, {"use_parameter_curve", "0"}}),
        nullptr));
    // A positive count replaces the 5 that outlived the two earlier reads.
    EXPECT_EQ(config.GetStepsCount(), 7);
    // The previous read had switched the exponential mapping on. "Log" does not match "log", and
    // the reader then writes off instead of keeping the old state.
    EXPECT_FALSE(config.IsExponential());
    // The previous read had switched the curve off with "false". The word "0" does not do that, so
    // the curve comes back on.
    EXPECT_TRUE(config.IsUseParameterCurve());
}

TEST_F(SkinWidgetInsertion, ResponseCurvesByTheirNames)
{
    // Names are matched with their case. "Log3" and an empty name are not refused: the read
    // succeeds and gives the linear curve.
    const struct
    {
        const char* pWord;
        Vantry::Math::EParamValueCurve curve;
    } cases[] = {
        {"log3", Vantry::Math::eParamValueCurveLog3},
        {"exp2", Vantry::Math::eParamValueCurveExp2},
        {"Log3", Vantry::Math::eParamValueCurveLinear},
        {"", Vantry::Math::eParamValueCurveLinear},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.pWord);
        // A new configuration for each row keeps the linear rows from passing or failing on the
        // functions of an earlier row.
        InsertionControls::CParamViewerConfig config(nullptr);
        ASSERT_TRUE(Vantry::AppEngine::ReadParamViewerConfig(Handler(), config,
                                                             Attributes({{"y_response_curve", each.pWord}}), "y_"));
        const Vantry::Math::IFunction* pCurve = nullptr;
        const Vantry::Math::IFunction* pInverse = nullptr;
        // The expected functions come from the same lookup by enumerator and are compared by
        // address, so the test relies on the lookup giving the same objects for the same curve.
        Vantry::Math::GetResponseCurveFunctions(each.curve, pCurve, pInverse);
        EXPECT_EQ(config.GetResponseCurveFunction(), pCurve);
        EXPECT_EQ(config.GetInverseResponseCurveFunction(), pInverse);
    }
}

// Publication depends on the references made before the read. A name is built from the element's
// id, a dot, the prefix and the setting, as in "v.x_zoom".
TEST_F(SkinWidgetInsertion, ConfigurationValuesArePublishedOnlyWhenReferenced)
{
    InsertionControls::CParamViewerConfig config(nullptr);
    // With no reference nothing is published. This read therefore does not occupy the id either,
    // and the next read under "v" succeeds.
    ASSERT_TRUE(Vantry::AppEngine::ReadParamViewerConfig(Handler(), config, Attributes({{"id", "v"}}), "x_"));
    EXPECT_EQ(CountObjects(), 0);

    Reference("v.x_positions_count");
    Reference("v.x_zoom");
    // This reference belongs to another id, so it must not cause "v.x_offset" to be published.
    Reference("w.x_offset");
    // The attributes below give no count, so the published count has to start from the
    // configuration's own 3.
    config.SetStepsCount(3);
    ASSERT_TRUE(Vantry::AppEngine::ReadParamViewerConfig(
        Handler(), config, Attributes({{"id", "v"}, {"x_zoom", "2"}, {"x_max_zoom", "16"}}), "x_"));
    auto* pCount = FindAs<Vantry::DataModel::Objects::ICaptureParam>("v.x_positions_count");
    auto* pZoom = FindAs<Vantry::DataModel::Objects::ICaptureParam>("v.x_zoom");
    ASSERT_NE(pCount, nullptr);
    ASSERT_NE(pZoom, nullptr);
    EXPECT_EQ(Find("v.x_offset"), nullptr);
    EXPECT_DOUBLE_EQ(pCount->GetValue(), 3.0);
    // "x_max_zoom" sets the upper end of the published range to 16, while the lower end stays at
    // 1. The value 2 comes from "x_zoom".
    EXPECT_DOUBLE_EQ(pZoom->GetInfo().GetMax(), 16.0);
    EXPECT_DOUBLE_EQ(pZoom->GetInfo().GetMin(), 1.0);
    EXPECT_DOUBLE_EQ(pZoom->GetValue(), 2.0);
    // The published parameter works in both directions: setting it writes to the configuration.
    // The 5 lies inside the range of 1 to 16.
    pZoom->SetValue(5.0);
    EXPECT_DOUBLE_EQ(config.GetZoom(), 5.0);
    pCount->SetValue(9.0);
    EXPECT_EQ(config.GetStepsCount(), 9);

    // Without "max_zoom" the zoom goes up to 10; a second element under the same id is refused.
    InsertionControls::CParamViewerConfig other(nullptr);
    Reference("w.zoom");
    ASSERT_TRUE(Vantry::AppEngine::ReadParamViewerConfig(Handler(), other, Attributes({{"id", "w"}}), nullptr));
    EXPECT_DOUBLE_EQ(FindAs<Vantry::DataModel::Objects::IConstCaptureParam>("w.zoom")->GetInfo().GetMax(), 10.0);
    // The call repeats the successful one exactly. What has changed is that "w.zoom" is now taken,
    // and that makes the read fail.
    EXPECT_FALSE(Vantry::AppEngine::ReadParamViewerConfig(Handler(), other, Attributes({{"id", "w"}}), nullptr));
}

// The first call publishes nothing because nobody has referred to the value, yet it succeeds. For
// that reason the second call can use the same id.
TEST_F(SkinWidgetInsertion, MeterValueOnlyWhenNamed)
{
    InsertionControls::CParamViewer viewer(nullptr);
    ASSERT_TRUE(Vantry::AppEngine::ExposeParamViewerValue(Handler(), viewer, Attributes({{"id", "m"}})));
    EXPECT_EQ(Find("m.value"), nullptr);
    Reference("m.value");
    ASSERT_TRUE(Vantry::AppEngine::ExposeParamViewerValue(Handler(), viewer, Attributes({{"id", "m"}})));
    auto* pValue = FindAs<Vantry::DataModel::Objects::IConstCaptureParam>("m.value");
    ASSERT_NE(pValue, nullptr);
    // The object is found as a constant parameter but not as a settable one, so a skin can show
    // the meter value without being able to change it.
    EXPECT_EQ(FindAs<Vantry::DataModel::Objects::ICaptureParam>("m.value"), nullptr);
    EXPECT_DOUBLE_EQ(pValue->GetInfo().GetMax(), 1.0);
    EXPECT_DOUBLE_EQ(pValue->GetValue(), viewer.GetPosition());
}

// The prefix works as for the viewers: "y_" makes the reader look for "y_fine_ratio".
TEST_F(SkinWidgetInsertion, ControlAttributesSetTheFineRatioAndReportGestures)
{
    InsertionControls::CParamControl control(nullptr);
    ASSERT_TRUE(
        Vantry::AppEngine::ReadParamControlAttributes(Handler(), control, Attributes({{"y_fine_ratio", "0"}}), "y_"));
    // A ratio of 0 does not reach the control as 0; the factor ends up as 1.
    EXPECT_EQ(control.GetFineFactor(), 1);
    // Without the attribute the factor becomes 10. The 1 from the read before is overwritten, not
    // kept.
    ASSERT_TRUE(Vantry::AppEngine::ReadParamControlAttributes(Handler(), control, Attributes({}), "y_"));
    EXPECT_EQ(control.GetFineFactor(), 10);
    // The skin data hears the control's gestures.
    control.BeginCapture();
    EXPECT_TRUE(skinData.IsCapturing());
    control.EndCapture();
    EXPECT_FALSE(skinData.IsCapturing());
    // The control is a local and goes before the fixture's skin data, so it is taken out of the
    // capture sources while it still exists.
    skinData.RemoveCaptureSource(&control);
}

// A single read fills both axis configurations and the orientation they share, and the published
// orientation acts on the viewer.
TEST_F(SkinWidgetInsertion, OrientationOfBothAxesAndItsPublication)
{
    InsertionControls::CCurveViewer viewer(nullptr);
    Reference("g.orientation");
    // The prefix for the whole viewer is null, and the reader itself adds "x_" and "y_" for the
    // axes. Different zooms, 2 and 3, would reveal swapped axes.
    ASSERT_TRUE(Vantry::AppEngine::ReadXYParamViewerConfig(
        Handler(), viewer, Attributes({{"id", "g"}, {"orientation", "vertical"}, {"x_zoom", "2"}, {"y_zoom", "3"}}),
        nullptr));
    EXPECT_TRUE(viewer.IsVertical());
    EXPECT_DOUBLE_EQ(viewer.GetXConfig().GetZoom(), 2.0);
    EXPECT_DOUBLE_EQ(viewer.GetYConfig().GetZoom(), 3.0);
    auto* pOrientation = FindAs<Vantry::DataModel::Objects::ICaptureParam>("g.orientation");
    ASSERT_NE(pOrientation, nullptr);
    // Vertical is published as 1 and horizontal as 0, which is also the value that the text
    // conversion below is asked for.
    EXPECT_DOUBLE_EQ(pOrientation->GetValue(), 1.0);
    ASSERT_NE(pOrientation->GetInfo().GetValueToText(), nullptr);
    EXPECT_STREQ(pOrientation->GetInfo().GetValueToText()->ValueToText(0.0).GetString(), "horizontal");
    // Setting the parameter to 0 turns the viewer itself back to horizontal.
    pOrientation->SetValue(0.0);
    EXPECT_FALSE(viewer.IsVertical());

    // "Vertical" with a capital is not recognised and leaves the viewer horizontal. There is no id
    // here, so the read cannot clash with the published "g.orientation".
    ASSERT_TRUE(Vantry::AppEngine::ReadXYParamViewerConfig(Handler(), viewer, Attributes({{"orientation", "Vertical"}}),
                                                           nullptr));
    EXPECT_FALSE(viewer.IsVertical());
}

TEST_F(SkinWidgetInsertion, AButtonWithOnlyImageUsesItForEveryState)
{
    MakeFiles({"b.png"});
    Vantry::DataModel::GUIWidgets::CPushableWidgetState state(&light);
    Vantry::DataModel::GUIWidgets::CPushableImageWidgetGraphics graphics(&state);
    EXPECT_TRUE(Vantry::AppEngine::ReadImageStates(Handler(), graphics, Attributes({{"image", "b.png"}})));
    Texts masked;
    // The recorder also lists other drawing calls. The rfind from position 0 is a prefix test that
    // keeps those starting with "masked".
    for (const std::string& call : resources.graphics.calls)
        if (call.rfind("masked", 0) == 0)
            masked.push_back(call);
    // One image gives five identical calls, so the states without an image of their own all fall
    // back to "image".
    EXPECT_EQ(masked, Texts(5, "masked b.png - 1"));
}

TEST_F(SkinWidgetInsertion, TextBoxColoursEdgesAndCommitMode)
{
    // The text is declared before the boxes that refer to it, and it has to outlive them.
    Vantry::DataModel::CCaptureText text("t");
    // Without an edit colour the background is used for editing too, as in the first row:
    // "#102030" is 16, 32, 48 for both. "show_edges" with "0" removes the border, while "no"
    // leaves it.
    const struct
    {
        InsertionAttributes attributes;
        Vantry::Graphics::RGBColor background;
        Vantry::Graphics::RGBColor editing;
        bool bordered;
        bool changeOnType;
    } cases[] = {
        {{{"background_color", "#102030"}}, {16, 32, 48}, {16, 32, 48}, true, false},
        {{{"background_color", "#102030"}, {"background_edit_color", "#FFFFFF"}, {"show_edges", "0"}},
         {16, 32, 48},
         {255, 255, 255},
         false,
         false},
        {{{"background_edit_color", "#000001"}, {"show_edges", "no"}, {"change_on_type", "true"}},
         {7, 7, 7},
         {0, 0, 1},
         true,
         true},
    };
    UseState(true, true, 0);
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.attributes.front().first);
        auto* pBox = new Vantry::GUI::CTextEditBoxBase(text);
        // The starting colour is a marker. The last row gives no "background_color", so 7, 7, 7
        // must still be there after the read.
        pBox->SetBackgroundColor({7, 7, 7});
        EXPECT_TRUE(Handler().ReadTextBoxAttributes(*pBox, InsertionAttributesOf(each.attributes)));
        EXPECT_EQ(pBox->GetBackgroundColor(), each.background);
        EXPECT_EQ(pBox->GetBackgroundEditColor(), each.editing);
        EXPECT_EQ(pBox->IsBordered(), each.bordered);
        EXPECT_EQ(pBox->IsChangeOnType(), each.changeOnType);
        // The box is handed to the skin data and receives the nested elements.
        EXPECT_EQ(Handler().GetCurrentWindowContext().pNativeParent, pBox);
        // Reading a text box leaves the same two entries as an inserted widget, so the same helper
        // removes them.
        EndInserted();
    }
    // The boxes go before their text.
    skinData.Reset();
}

} // namespace

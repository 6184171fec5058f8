// The properties a skin binds to on what it built, checked as a catalogue: whole small skins are
// loaded by the skin root widget (pre-parse, then build), links name the properties, and each
// row's kind, description, one write through the model and the notifications it gave are checked.

#include "SkinRootWidgetTestSupport.h"

#include "Support/CommandTestSupport.h"
#include "Support/EventTestSupport.h"

#include "Vantry/AppEngine/CAppObjectsDictionary.h"
#include "Vantry/AppEngine/CModelState.h"
#include "Vantry/AppEngine/ConnectCommands.h"
#include "Vantry/DataModel/Objects/IParamInfo.h"
#include "Vantry/DataModel/Objects/IParamValueToText.h"
#include "Vantry/Runtime/IDynamicObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace PPObjects = Vantry::DataModel::Objects;

enum class EPPKind
{
    Writable,
    ReadOnly,
};

// One published param: its kind and description, a write through the model and what reading it
// back gives, and the notifications of the write.
struct SPPRow
{
    const char* pId;
    EPPKind kind;
    // Null: the full id.
    const char* pName;
    double min;
    double max;
    double defaultValue;
    unsigned type;
    double write;
    double read;
    int notifications;
};

class SkinPublishedProperties : public SkinRootWidgetTest::CRootWidgetFixture
{
protected:
    bool Load(const std::string& skin)
    {
        const bool loaded = Widget().LoadSkin(Write(skin).c_str(), 1.0);
        if (!loaded)
            for (const auto& entry : Widget().GetLoadLog().GetEntries())
                ADD_FAILURE() << entry.text.GetString();
        return loaded;
    }

    PPObjects::IConstCaptureParam* ConstParam(const char* pId)
    {
        return Vantry::AppEngine::FindConstParamById(Model().GetObjects(), pId, false);
    }

    // Checks the rows in order; each write is counted on the param's value-changed event.
    void CheckRows(const std::vector<SPPRow>& rows)
    {
        for (const SPPRow& row : rows)
        {
            SCOPED_TRACE(row.pId);
            PPObjects::IConstCaptureParam* pConst = ConstParam(row.pId);
            ASSERT_NE(pConst, nullptr);
            PPObjects::ICaptureParam* pWritable = Param(row.pId);
            EXPECT_EQ(pWritable != nullptr, row.kind == EPPKind::Writable);
            const PPObjects::IConstParamInfo& info = pConst->GetInfo();
            EXPECT_STREQ(info.GetName(), row.pName ? row.pName : row.pId);
            EXPECT_EQ(info.GetMin(), row.min);
            EXPECT_EQ(info.GetMax(), row.max);
            EXPECT_EQ(info.GetDefault(), row.defaultValue);
            EXPECT_EQ(info.GetType(), row.type);
            if (!pWritable)
            {
                EXPECT_DOUBLE_EQ(pConst->GetValue(), row.read);
                continue;
            }
            int notified = 0;
            TestSupport::CFunctionCommand count([&notified] { ++notified; });
            pConst->GetValueChangedEvent().AddListener(&count);
            pWritable->SetValue(row.write);
            pConst->GetValueChangedEvent().RemoveAllListeners(&count);
            EXPECT_DOUBLE_EQ(pConst->GetValue(), row.read);
            EXPECT_EQ(notified, row.notifications);
        }
    }

    static std::string Links(const std::vector<const char*>& ids)
    {
        std::string links;
        for (const char* pId : ids)
            links += std::string("<PARAM_LINK from=\"") + pId + "\" to=\"sink\"/>";
        return links;
    }
};

constexpr double kPPIntMax = 2147483647.0;

// Layout cells, a table, the two param buttons and a 3D view with a surface.
TEST_F(SkinPublishedProperties, LayoutCellsButtonsAnd3DObjectsFollowTheirRows)
{
    const std::vector<const char*> names = {
        "c.width",     "r.layout_type", "r.spacing",   "c.display",   "c.max_width",     "c.h_offset",
        "c2.h_offset", "t.h_margin",    "r.h_align",   "c.flex",      "c.h_position",    "b.pushed",
        "b.loop",      "ib.loop",       "s.opacity",   "s.visible",   "s.draw_style",    "t.internal_v_align",
        "c.scaling",   "c.min_height", "window.opacity", "window.loaded"};
    ASSERT_TRUE(Load(SkinRootWidgetTest::RootSkin(
        R"X(<MODEL><PARAM id="p" min="0" max="1"/><PARAM id="sink" min="-1000" max="1000"/><SURFACE id="sf"/></MODEL>
            <ROW id="r" spacing="3">
              <CELL id="c" width="40" height="20" display="false" flex="2"/>
              <CELL id="c2" h_offset.min="-100"/>
              <TABLE id="t" h_margin="4"/>
              <IMAGE_PARAM_BUTTON id="b" param_id="p"/>
              <INVISIBLE_PARAM_BUTTON id="ib" param_id="p" loop="false" width="8" height="8"/>
              <VIEW_3D id="v" width="40" height="30"><COLOR_SURFACE_3D id="s" surface_id="sf" opacity="0.5"/></VIEW_3D>
            </ROW>)X" + Links(names))));
    using K = EPPKind;
    CheckRows({
        // The cell is sized by the layout after it is published: its size is then 0 by 0.
        {"c.width", K::Writable, "Width", 0, kPPIntMax, 0, 1, 250, 250, 1},
        {"r.layout_type", K::Writable, "Layout", 0, 2, 0, 1, 1.6, 1, 1},
        {"r.spacing", K::Writable, "Spacing", -100, 100, 3, 1, 500, 100, 1},
        {"c.display", K::Writable, "Display", 0, 1, 0, 0, 0.5, 1, 1},
        {"c.max_width", K::Writable, "Max Width", -1, kPPIntMax, -1, 1, 60, 60, 1},
        {"c.h_offset", K::Writable, "Horizontal Offset", 0, kPPIntMax, 0, 1, -5, 0, 1},
        {"c2.h_offset", K::Writable, "Horizontal Offset", -100, kPPIntMax, 0, 1, -5, -5, 1},
        {"t.h_margin", K::Writable, "H Margin", -100, 100, 4, 1, std::numeric_limits<double>::quiet_NaN(), 4, 1},
        {"t.internal_v_align", K::Writable, "Internal V-Align", 0, 2, 1, 1, 7, 2, 1},
        {"r.h_align", K::Writable, "H Align", 0, 2, 1, 1, 0, 0, 1},
        {"c.flex", K::Writable, "Flex", 0, 100, 2, 2, std::numeric_limits<double>::infinity(), 2, 1},
        {"c.scaling", K::Writable, "Scaling", 0, 100, 1, 2, std::numeric_limits<double>::quiet_NaN(), 1, 1},
        {"c.min_height", K::Writable, "Min Height", -1, kPPIntMax, -1, 1, 5, 5, 1},
        {"c.h_position", K::ReadOnly, "H Position", 0, kPPIntMax, 0, 1, 0, 0, 0},
        {"b.pushed", K::ReadOnly, "Pushed", 0, 1, 0, 0, 0, 0, 0},
        {"b.loop", K::Writable, "Loop", 0, 1, 1, 0, 0, 0, 1},
        {"ib.loop", K::Writable, "Loop", 0, 1, 0, 0, 1, 1, 1},
        {"s.opacity", K::Writable, nullptr, 0, 1, 0.5, 2, 0.3, static_cast<double>(0.3f), 1},
        {"s.opacity", K::Writable, nullptr, 0, 1, 0.5, 2, 0.3, static_cast<double>(0.3f), 1},
        {"s.opacity", K::Writable, nullptr, 0, 1, 0.5, 2, std::numeric_limits<double>::quiet_NaN(), 1, 1},
        {"s.visible", K::Writable, nullptr, 0, 1, 1, 0, std::numeric_limits<double>::quiet_NaN(), 0, 1},
        {"s.draw_style", K::Writable, nullptr, 1, 2, 2, 1, 0, 1, 1},
        {"window.opacity", K::Writable, "Window Opacity", 0, 1, 1, 2, 0.5, 0.5, 1},
        {"window.loaded", K::ReadOnly, "Window Loaded", 0, 1, 0, 0, 0, 0, 0},
    });
    // Only what the skin names exists.
    for (const char* pId : {"c.height", "c2.width", "b.loop.x", "v.x_ratio", "ib.pushed"})
        EXPECT_EQ(Model().GetObjects().Find(pId), nullptr) << pId;
}

// Graphics, a scratch pad, the skin root, a 3D view with two objects, a knob and a meter.
TEST_F(SkinPublishedProperties, GraphicsViewsAndControlsFollowTheirRows)
{
    const std::vector<const char*> names = {
        "g.x_zoom",         "g.x_extra_pixels", "g.x_subdiv_count", "cg.anti_alias",   "xy.graph_style",
        "xy.positions_count", "m.paused",       "sp.x_pixel_range", "v.x_ratio",       "s.draw_style",
        "xc.positions_count", "k.positions_count", "mt.value",     "cg.orientation",  "k.zoom",
        "k2.value",         "v.transform.rx",   "v.transform.tz"};
    ASSERT_TRUE(Load(SkinRootWidgetTest::RootSkin(
        R"X(<MODEL><PARAM id="p" min="0" max="10"/><PARAM id="q" min="0" max="1"/>
              <PARAM id="sink" min="-1000" max="1000"/><CURVE id="cv"/><SURFACE id="sf"/></MODEL>
            <ROW>
              <GRID id="g" width="200" height="50" x_param_info_id="p.info" x_zoom="1.5" x_subdiv_count="2"/>
              <CURVE_GRAPH id="cg" curve_id="cv" width="20" height="10" anti_alias="false"/>
              <XY_CURVES_GRAPH id="xy" x_curve_id="cv" y_curve_id="cv" width="20" height="10" positions_count="16"/>
              <CURVE_OVER_TIME_COLOR_MAP id="m" curve_id="cv" width="20" height="10"/>
              <XYZ_PARAM_SCRATCH_PAD id="sp" x_param_id="q" y_param_id="q" z_param_id="q" width="20" height="20"/>
              <VIEW_3D id="v" width="40" height="30"><COLOR_SURFACE_3D id="s" surface_id="sf"/>
                <XY_CURVES_3D id="xc" x_curve_id="cv" y_curve_id="cv" positions_count="64"/></VIEW_3D>
              <IMAGE_PARAM_KNOB id="k2" param_id="p" images_count="5"/>
              <IMAGE_PARAM_KNOB id="k" param_id="p" positions_count="11" enable_positions_zoom="true" zoom="4"/>
              <IMAGE_PARAM_METER id="mt" param_id="p"/>
            </ROW>)X" + Links(names))));
    using K = EPPKind;
    CheckRows({
        // Published before the grid is sized: the default is what it read then.
        {"g.x_extra_pixels", K::ReadOnly, nullptr, 0, kPPIntMax, 0, 1, 0, 100, 0},
        {"g.x_zoom", K::Writable, nullptr, 1, 10, 1.5, 2, 1, 1, 1},
        {"g.x_extra_pixels", K::ReadOnly, nullptr, 0, kPPIntMax, 0, 1, 0, 0, 0},
        {"g.x_subdiv_count", K::Writable, nullptr, 0, kPPIntMax, 2, 1, 3.9, 3, 1},
        {"cg.anti_alias", K::Writable, nullptr, 0, 1, 0, 0, 0.4, 1, 1},
        {"cg.orientation", K::Writable, nullptr, 0, 1, 0, 0, 1, 1, 1},
        {"xy.graph_style", K::Writable, nullptr, 0, 1, 0, 1, 1.7, 1, 1},
        {"xy.positions_count", K::Writable, nullptr, 0, kPPIntMax, 16, 1, 2.9, 2, 1},
        {"m.paused", K::Writable, nullptr, 0, 1, 0, 0, 1, 1, 1},
        {"sp.x_pixel_range", K::Writable, nullptr, 0, kPPIntMax, 40, 1, 70.5, 70, 1},
        {"v.x_ratio", K::Writable, nullptr, 0, 1, 1, 2, 0.5, 0.5, 1},
        {"v.x_ratio", K::Writable, nullptr, 0, 1, 1, 2, 0.5, 0.5, 1},
        {"v.x_ratio", K::Writable, nullptr, 0, 1, 1, 2, std::numeric_limits<double>::quiet_NaN(), 0.5, 1},
        {"s.draw_style", K::Writable, nullptr, 1, 2, 2, 1, 1, 1, 1},
        {"xc.positions_count", K::Writable, nullptr, 0, kPPIntMax, 64, 1, -3, 0, 1},
        // The stored steps count is the default, as the param reads it.
        {"k.positions_count", K::Writable, nullptr, 0, kPPIntMax, 11, 1, 11, 11, 1},
        // Real rows take what they are given; the range only describes them.
        {"k.zoom", K::Writable, nullptr, 1, 10, 4, 2, 20, 20, 1},
        {"mt.value", K::ReadOnly, nullptr, 0, 1, 0, 2, 0, 0, 0},
        // A control's position is real; writing it moves the control's param, whose change is
        // the only notification (a film-strip knob has as many positions as frames: 5 here).
        {"k2.value", K::Writable, nullptr, 0, 1, 0, 2, 0.25, 0.25, 1},
    });
    EXPECT_DOUBLE_EQ(Param("p")->GetValue(), 2.5);
    EXPECT_EQ(Model().GetObjects().Find("g.y_extra_pixels"), nullptr);
    EXPECT_EQ(Model().GetObjects().Find("g.y_zoom"), nullptr);

    // The camera: the view's own events and its one capture; nothing non-finite is stored.
    PPObjects::ICaptureParam* pRx = Param("v.transform.rx");
    PPObjects::ICaptureParam* pTz = Param("v.transform.tz");
    ASSERT_NE(pRx, nullptr);
    ASSERT_NE(pTz, nullptr);
    const double tz = pTz->GetValue();
    int turned = 0;
    TestSupport::CFunctionCommand count([&turned] { ++turned; });
    pRx->GetValueChangedEvent().AddListener(&count);
    pRx->SetValue(90);
    EXPECT_NEAR(pRx->GetValue(), 90, 1e-4);
    EXPECT_EQ(turned, 1);
    for (const double again : {90.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        pRx->SetValue(again);
    pTz->SetValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(turned, 1);
    EXPECT_NEAR(pRx->GetValue(), 90, 1e-4);
    EXPECT_EQ(pTz->GetValue(), tz);
    pRx->GetValueChangedEvent().RemoveAllListeners(&count);
    pRx->BeginCapture();
    EXPECT_TRUE(pTz->IsCapturing());
    pTz->EndCapture();
    EXPECT_FALSE(pRx->IsCapturing());
}

// A widget with keys and one with a drag source.
TEST_F(SkinPublishedProperties, WidgetInputAndDragDropFollowTheirRows)
{
    const std::vector<const char*> names = {
        "w.focus",         "w.opacity",   "w.mouse_over",   "w.mouse_position.y", "w.mouse_down", "w.key_pressed.key",
        "d.dragging",      "d.drag_operation"};
    ASSERT_TRUE(Load(SkinRootWidgetTest::RootSkin(
        R"X(<MODEL><PARAM id="sink" min="-1000" max="1000"/><PARAM id="o"/></MODEL>
            <ROW>
              <WIDGET id="w" width="20" height="10" handled_keys="a;Enter" opacity="0.5"/>
              <WIDGET id="d" width="20" height="10" drag_source_ids="o"/>
            </ROW>)X" + Links(names))));
    using K = EPPKind;
    constexpr double kMax = 1.7976931348623157e308;
    CheckRows({
        // The widget takes a NaN opacity as opaque.
        {"w.opacity", K::Writable, nullptr, 0, 1, 0.5, 2, std::numeric_limits<double>::quiet_NaN(), 1, 1},
        {"w.opacity", K::Writable, nullptr, 0, 1, 0.5, 2, 0.25, 0.25, 1},
        {"w.mouse_over", K::ReadOnly, nullptr, 0, 1, 0, 0, 0, 0, 0},
        {"w.mouse_position.y", K::ReadOnly, nullptr, -kMax, kMax, 0, 2, 0, 0, 0},
        {"w.mouse_down", K::ReadOnly, nullptr, 0, 7, 0, 2, 0, 0, 0},
        {"w.key_pressed.key", K::ReadOnly, nullptr, 0, 38, 0, 1, 0, 38, 0},
        {"d.dragging", K::ReadOnly, nullptr, 0, 1, 0, 0, 0, 0, 0},
        {"d.drag_operation", K::ReadOnly, nullptr, 0, 4, 0, 1, 0, 0, 0},
    });
    for (const char* pId : {"w.mouse_position.x", "w.key_pressed.characters", "w.key_released", "d.dropping"})
        EXPECT_EQ(Model().GetObjects().Find(pId), nullptr) << pId;
}

// A window's rows: its controller's positions and flags, its focus and opacity.
TEST_F(SkinPublishedProperties, WindowsFollowTheirRows)
{
    const std::vector<const char*> names = {"win.h_position", "win.modal", "win.opacity", "win.focus"};
    ShowInWindow();
    ASSERT_TRUE(Load(SkinRootWidgetTest::RootSkin(
        R"X(<MODEL><PARAM id="sink" min="-1000" max="1000"/></MODEL>
            <ROW><WINDOW id="win" h_position="20" v_position="30"><ROW><WIDGET width="20" height="10"/></ROW></WINDOW>
            </ROW>)X" + Links(names))));
    using K = EPPKind;
    CheckRows({
        {"win.h_position", K::Writable, "H Position", 0, kPPIntMax, 20, 1, 150, 150, 1},
        {"win.h_position", K::Writable, "H Position", 0, kPPIntMax, 20, 1, 150, 150, 0},
        {"win.modal", K::Writable, nullptr, 0, 1, 0, 0, 0.5, 1, 1},
        {"win.opacity", K::Writable, nullptr, 0, 1, 1, 2, 0.5, 0.5, 1},
        {"win.focus", K::Writable, nullptr, 0, 1, 0, 0, 0, 0, 0},
    });
}

// Properties of all three tables linked to each other and to the model, loaded, driven and
// unloaded ten times: no wrapper outlives its target and the turned viewpoint comes back.
TEST_F(SkinPublishedProperties, ReloadsKeepNothingStaleAndRestoreThePersistentViewpoint)
{
    const std::string path = Write(SkinRootWidgetTest::RootSkin(
        R"X(<MODEL><PARAM id="p" min="0" max="1"/><PARAM id="sink" min="-1000" max="1000"/><SURFACE id="sf"/></MODEL>
            <ROW>
              <CELL id="c" width="10" height="10"/>
              <IMAGE_PARAM_KNOB id="k" param_id="p"/>
              <IMAGE_PARAM_METER id="mt" param_id="p"/>
              <WIDGET id="w" width="20" height="10"/>
              <VIEW_3D id="v" width="40" height="30" persistent_viewpoint="true">
                <COLOR_SURFACE_3D id="s" surface_id="sf"/></VIEW_3D>
            </ROW>
            <PARAM_LINK from="window.opacity" to="c.display"/>
            <PARAM_LINK from="mt.value" to="k.value"/>
            <PARAM_LINK from="w.opacity" to="s.opacity"/>
            <PARAM_LINK from="w.mouse_position.x" to="sink"/>
            <PARAM_LINK from="v.transform.rx" to="sink"/>)X"));
    ShowInWindow();
    for (int load = 0; load < 10; ++load)
    {
        SCOPED_TRACE(load);
        ASSERT_TRUE(Widget().LoadSkin(path.c_str(), 1.0));
        PPObjects::ICaptureParam* pRx = Param("v.transform.rx");
        ASSERT_NE(pRx, nullptr);
        if (load > 0)
        {
            EXPECT_NEAR(pRx->GetValue(), 45, 1e-4);
        }
        pRx->SetValue(45);
        Param("window.opacity")->SetValue(0.0);
        Param("w.opacity")->SetValue(0.5);
        Param("p")->SetValue(0.75);
        RunUntilIdle();
        Widget().UnloadSkin();
    }
}

// Elements whose properties nobody names, or without an id, add no object to the model.
TEST_F(SkinPublishedProperties, UnnamedPropertiesMakeNoWrapper)
{
    const std::string elements =
        R"X(<CELL $c width="10" height="10"/><INVISIBLE_PARAM_BUTTON $b param_id="p" width="8" height="8"/>
            <WIDGET $w width="10" height="10"/><GRID $g x_param_info_id="p.info" width="10" height="10"/>
            <VIEW_3D $v width="10" height="10"><COLOR_SURFACE_3D $s surface_id="sf"/></VIEW_3D>)X";
    // The elements with the ids "c", "b" … or with none.
    const auto withIds = [&elements](bool ids) {
        std::string body = elements;
        for (std::size_t at = body.find('$'); at != std::string::npos; at = body.find('$'))
            body.replace(at, 2, ids ? std::string("id=\"") + body[at + 1] + "\"" : std::string());
        return body;
    };
    const auto count = [this](const std::string& body) {
        EXPECT_TRUE(Load(SkinRootWidgetTest::RootSkin(
            R"X(<MODEL><PARAM id="p" min="0" max="1"/><SURFACE id="sf"/></MODEL><ROW>)X" + body + "</ROW>")));
        const int objects = dynamic_cast<Vantry::AppEngine::CAppObjectsDictionary&>(Model().GetObjects()).GetCount();
        Widget().UnloadSkin();
        return objects;
    };
    EXPECT_EQ(count(withIds(true)), count(withIds(false)));
}

// The trackball's gesture is one capture over the six camera params, a knob's gesture one over
// its "value" and its param: one undo point each.
TEST_F(SkinPublishedProperties, ViewAndControlGesturesAreOneCaptureEach)
{
    const std::vector<const char*> camera = {"v.transform.rx", "v.transform.ry", "v.transform.rz",
                                             "v.transform.tx", "v.transform.ty", "v.transform.tz"};
    std::vector<const char*> names = camera;
    names.push_back("k.value");
    SkinRootWidgetTest::CCountingHistory history;
    Widget().SetHistoryManager(&history);
    ASSERT_TRUE(Load(SkinRootWidgetTest::RootSkin(
        R"X(<MODEL><PARAM id="p" min="0" max="10" persistent="true"/><PARAM id="sink" min="-1000" max="1000"/>
              <SURFACE id="sf"/></MODEL>
            <ROW>
              <VIEW_3D id="v" width="40" height="40" persistent_viewpoint="true">
                <COLOR_SURFACE_3D surface_id="sf"/></VIEW_3D>
              <INVISIBLE_PARAM_KNOB id="k" param_id="p" width="40" height="40"/>
            </ROW>)X" + Links(names))));
    // The skin is opened with its view, which opens its native widgets.
    ShowInWindow();
    AppKitTest::Msg(window, "makeKeyAndOrderFront:", nil);
    RunUntilIdle();
    PPObjects::ICaptureParam* pValue = Param("k.value");
    PPObjects::ICaptureParam* pGain = Param("p");
    ASSERT_NE(pValue, nullptr);
    const auto capturing = [this, &camera] {
        std::vector<bool> states;
        for (const char* pId : camera)
            states.push_back(Param(pId)->IsCapturing());
        return states;
    };
    const std::vector<bool> none(camera.size(), false);
    const std::vector<bool> all(camera.size(), true);
    id view = Widget().GetNativeHandle();

    const double ry = Param("v.transform.ry")->GetValue();
    EventTest::Mouse(view, NSEventTypeLeftMouseDown, CGPointMake(20, 20));
    EventTest::Mouse(view, NSEventTypeLeftMouseDragged, CGPointMake(30, 20));
    EXPECT_EQ(capturing(), all);
    EXPECT_FALSE(pValue->IsCapturing());
    EventTest::Mouse(view, NSEventTypeLeftMouseDragged, CGPointMake(35, 20));
    EventTest::Mouse(view, NSEventTypeLeftMouseUp, CGPointMake(35, 20));
    EXPECT_EQ(capturing(), none);
    EXPECT_NE(Param("v.transform.ry")->GetValue(), ry) << "the drag turned the view";
    EXPECT_EQ(history.pushes, 1);
    // A gesture begun through one camera param is the view's, seen by all six.
    Param("v.transform.tx")->BeginCapture();
    EXPECT_EQ(capturing(), all);
    Param("v.transform.rz")->EndCapture();
    EXPECT_EQ(capturing(), none);

    EventTest::Mouse(view, NSEventTypeLeftMouseDown, CGPointMake(60, 20));
    EXPECT_TRUE(pValue->IsCapturing());
    EXPECT_TRUE(pGain->IsCapturing());
    EXPECT_EQ(capturing(), none);
    // Up the window: the knob turns up.
    EventTest::Mouse(view, NSEventTypeLeftMouseDragged, CGPointMake(60, 30));
    EventTest::Mouse(view, NSEventTypeLeftMouseUp, CGPointMake(60, 30));
    EXPECT_FALSE(pValue->IsCapturing());
    EXPECT_FALSE(pGain->IsCapturing());
    EXPECT_GT(pGain->GetValue(), 0.0) << "the drag turned the knob";
    EXPECT_EQ(history.pushes, 2);
    // Two writes inside one gesture of the published position: one undo point.
    pValue->BeginCapture();
    EXPECT_TRUE(pGain->IsCapturing());
    pValue->SetValue(0.25);
    pValue->SetValue(0.5);
    pValue->EndCapture();
    EXPECT_FALSE(pGain->IsCapturing());
    EXPECT_DOUBLE_EQ(pGain->GetValue(), 5.0);
    EXPECT_EQ(history.pushes, 3);
}

// A camera attribute that reads as NaN leaves the initial viewpoint finite, also in the saved
// state of a persistent viewpoint.
TEST_F(SkinPublishedProperties, ANonFiniteCameraAttributeKeepsTheViewpointFinite)
{
    ShowInWindow();
    ASSERT_TRUE(Load(SkinRootWidgetTest::RootSkin(
        R"X(<VIEW_3D id="v" width="40" height="30" persistent_viewpoint="true" transform.ry="nan" transform.tz="inf"
             transform.rx="30"/>)X")));
    EXPECT_EQ(Param("v.transform.ry")->GetValue(), 0.0);
    EXPECT_TRUE(std::isfinite(Param("v.transform.tz")->GetValue()));
    EXPECT_NEAR(Param("v.transform.rx")->GetValue(), 30, 1e-4);
    Vantry::AppEngine::CModelState state;
    ASSERT_TRUE(Model().SaveState(state, nullptr, false));
    int saved = 0;
    for (const auto& entry : state.GetParams())
    {
        SCOPED_TRACE(entry.GetName());
        EXPECT_TRUE(std::isfinite(entry.GetValue()));
        ++saved;
    }
    EXPECT_EQ(saved, 6);
}

// The input rows driven by the application kit's events: pointer moves and buttons, the wheel,
// and keys typed into the focused widget.
TEST_F(SkinPublishedProperties, InputRowsFollowTheEventsOfTheWindow)
{
    const std::vector<const char*> names = {"w.mouse_position.x", "w.mouse_position.y", "w.mouse_screen_position.x",
                                            "w.mouse_screen_position.y", "w.mouse_down", "w.mouse_over",
                                            "w.focus"};
    const std::string path = Write(SkinRootWidgetTest::RootSkin(
        R"X(<MODEL><PARAM id="sink" min="-1000" max="1000"/><STRING id="text"/></MODEL>
            <ROW><WIDGET id="w" width="100" height="60" handled_keys="a;Enter" mouse_sensitive="true"/></ROW>
            <STRING_LINK from="w.key_pressed.characters" to="text"/>)X" + Links(names)));
    Vantry::AppEngine::ISkinModelExposure* pIds = Widget().PreParseSkin(path.c_str());
    ASSERT_NE(pIds, nullptr);
    for (const char* pEvent : {"w.mouse_wheel_up", "w.mouse_wheel_down", "w.key_pressed"})
        pIds->AddId(pEvent);
    ASSERT_TRUE(Widget().LoadSkin(path.c_str(), 1.0));
    ShowInWindow();
    AppKitTest::Msg(window, "makeKeyAndOrderFront:", nil);
    RunUntilIdle();

    // Each notification noted under the name of what fired.
    std::vector<std::string> log;
    std::vector<std::unique_ptr<TestSupport::CFunctionCommand>> listeners;
    std::vector<Vantry::Core::IEventProvider*> providers;
    const auto watch = [&](const char* pId, Vantry::Core::IEventProvider& provider) {
        listeners.push_back(std::make_unique<TestSupport::CFunctionCommand>([&log, pId] { log.emplace_back(pId); }));
        provider.AddListener(listeners.back().get());
        providers.push_back(&provider);
    };
    for (const char* pId : {"w.mouse_position.x", "w.mouse_position.y", "w.mouse_screen_position.x",
                            "w.mouse_screen_position.y", "w.mouse_down", "w.key_pressed.key"})
    {
        ASSERT_NE(ConstParam(pId), nullptr) << pId;
        watch(pId, ConstParam(pId)->GetValueChangedEvent());
    }
    auto* pCharacters = Vantry::Runtime::QueryInterfaceAs<PPObjects::IConstCaptureString>(
        Model().GetObjects().FindObject("w.key_pressed.characters"));
    ASSERT_NE(pCharacters, nullptr);
    watch("characters", pCharacters->GetValueChangedEvent());
    for (const char* pId : {"w.mouse_wheel_up", "w.mouse_wheel_down", "w.key_pressed"})
    {
        auto* pEvent = Vantry::Runtime::QueryInterfaceAs<Vantry::Core::IEventProvider>(
            Model().GetObjects().FindObject(pId));
        ASSERT_NE(pEvent, nullptr) << pId;
        watch(pId, *pEvent);
    }
    const auto drain = [&log] { return std::exchange(log, {}); };
    using Log = std::vector<std::string>;
    id view = Widget().GetNativeHandle();

    EventTest::Mouse(view, NSEventTypeMouseMoved, CGPointMake(10, 20));
    EXPECT_EQ(ConstParam("w.mouse_over")->GetValue(), 1.0);
    EXPECT_EQ(ConstParam("w.mouse_position.x")->GetValue(), 10.0);
    const double y = ConstParam("w.mouse_position.y")->GetValue();
    drain();
    // A vertical move: only the y properties hear of it.
    EventTest::Mouse(view, NSEventTypeMouseMoved, CGPointMake(10, 30));
    EXPECT_EQ(drain(), (Log{"w.mouse_position.y", "w.mouse_screen_position.y"}));
    // Ten points up in the window, ten pixels up in the widget.
    EXPECT_EQ(ConstParam("w.mouse_position.y")->GetValue(), y - 10.0);

    // Buttons 0 and 1 (left and right) held: 1 + 2.
    EventTest::Mouse(view, NSEventTypeLeftMouseDown, CGPointMake(10, 30));
    EventTest::Mouse(view, NSEventTypeRightMouseDown, CGPointMake(10, 30));
    EXPECT_EQ(ConstParam("w.mouse_down")->GetValue(), 3.0);
    EventTest::Mouse(view, NSEventTypeRightMouseUp, CGPointMake(10, 30));
    EventTest::Mouse(view, NSEventTypeLeftMouseUp, CGPointMake(10, 30));
    EXPECT_EQ(ConstParam("w.mouse_down")->GetValue(), 0.0);
    drain();

    // A wheel of three steps down.
    EventTest::Scroll(view, CGPointMake(10, 30), 0, -3);
    EXPECT_EQ(drain(), (Log{"w.mouse_wheel_down", "w.mouse_wheel_down", "w.mouse_wheel_down"}));

    // Keys reach the widget once the model gives it the focus.
    Param("w.focus")->SetValue(1);
    EXPECT_EQ(Param("w.focus")->GetValue(), 1.0);
    EventTest::Key("a", 0);
    EXPECT_EQ(ConstParam("w.key_pressed.key")->GetValue(), 0.0);
    EXPECT_STREQ(pCharacters->GetValue(), "a");
    EXPECT_STREQ(Vantry::AppEngine::FindStringById(Model().GetObjects(), "text", false)->GetValue(), "a");
    EXPECT_EQ(drain(), (Log{"w.key_pressed.key", "characters", "w.key_pressed"}));
    EventTest::Key("\r", 36);
    EXPECT_EQ(ConstParam("w.key_pressed.key")->GetValue(), 1.0);
    EXPECT_STREQ(pCharacters->GetValue(), "");
    EXPECT_EQ(drain(), (Log{"w.key_pressed.key", "characters", "w.key_pressed"}));
    // A key the widget does not handle is not published.
    EventTest::Key("b", 11);
    EXPECT_EQ(drain(), Log{});

    for (std::size_t i = 0; i < providers.size(); ++i)
        providers[i]->RemoveAllListeners(listeners[i].get());
}

// "window.opacity" of a shown skin reads the dim level written, which dims the window: the
// translucency it gives the window does not make it read as undimmed.
TEST_F(SkinPublishedProperties, TheWindowOpacityOfAShownSkinReadsWhatWasWritten)
{
    ASSERT_TRUE(Load(SkinRootWidgetTest::RootSkin(R"X(<MODEL><PARAM id="sink" min="-1000" max="1000"/></MODEL>)X" +
                                                  Links({"window.opacity"}))));
    ShowInWindow();
    PPObjects::ICaptureParam* pOpacity = Param("window.opacity");
    ASSERT_NE(pOpacity, nullptr);
    EXPECT_EQ(pOpacity->GetValue(), 1.0);
    for (const double level : {0.5, 0.0, 1.0})
    {
        SCOPED_TRACE(level);
        pOpacity->SetValue(level);
        EXPECT_EQ(pOpacity->GetValue(), level);
        EXPECT_EQ(Param("sink")->GetValue(), level);
        EXPECT_EQ(static_cast<float>(AppKitTest::Msg<CGFloat>(window, "alphaValue")),
                  static_cast<float>((level * 220.0 + 35.5) / 255.0));
    }
}

// A second SKIN root, after the first or inside it, is refused with the parser's error, and the
// state kept from the skin loaded before comes back with its next load.
TEST_F(SkinPublishedProperties, ASecondSkinRootIsRefusedAndLosesNothing)
{
    ShowInWindow();
    const std::string good = Write(SkinRootWidgetTest::RootSkin(SkinRootWidgetTest::kGainModel));
    ASSERT_TRUE(Widget().LoadSkin(good.c_str(), 1.0));
    Param("gain")->SetValue(0.75);
    const struct
    {
        const char* pDocument;
        const char* pError;
    } cases[] = {
        {R"X(<SKIN><ROW/></SKIN><SKIN window.opacity="0.5"/>)X",
         "Fatal error line 1: comment or processing instruction expected ()"},
        {R"X(<SKIN><ROW><SKIN window.opacity="0.5"/></ROW></SKIN>)X",
         "Invalid file: 'SKIN' is reserved for root element"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pDocument);
        Widget().UnloadSkin();
        EXPECT_FALSE(Widget().GetFactory().LoadSkinString(c.pDocument, nullptr));
        const SkinRootWidgetTest::Texts errors = Messages(0);
        EXPECT_EQ(errors, (SkinRootWidgetTest::Texts{c.pError, "Fatal error: skin loading failed"}));
        Widget().GetLoadLog().Clear();
        Widget().UnloadSkin();
        EXPECT_FALSE(Widget().LoadSkin(Write(c.pDocument).c_str(), 1.0));
        EXPECT_EQ(Model().GetObjects().Find("window.opacity"), nullptr);
        EXPECT_EQ(Widget().GetDimLevel(), 1.0);
    }
    ASSERT_TRUE(Widget().LoadSkin(good.c_str(), 1.0));
    EXPECT_EQ(Param("gain")->GetValue(), 0.75);
}

} // namespace

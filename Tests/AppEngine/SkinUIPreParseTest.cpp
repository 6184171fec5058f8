// The pre-parse pass of the user-interface elements: the ids a skin names.

#include "SkinUIHandlerTestSupport.h"

#include "Vantry/AppEngine/ISkinModelExposure.h"
#include "Vantry/AppEngine/SkinUI/CCustomWidgetParser.h"
#include "Vantry/AppEngine/SkinUI/ICustomWidgetFactory.h"

#include <gtest/gtest.h>

#include "Support/CustomWidgetTestSupport.h"

#include <set>
#include <string>
#include <vector>

namespace {

using SkinUIHandlerTest::CHandlerFixture;

// Notes every id the set copies into it.
class CPreParseIdRecorder : public Vantry::AppEngine::ISkinModelExposure
{
public:
    // A set drops order and repeats, so an id marked by two attributes counts once. The text is
    // copied into a std::string, which needs a pointer that is not null.
    void AddId(const char* pId) override { ids.insert(pId); }
    bool Contains(const char* pId) const override { return ids.count(pId) != 0; }
    // The recorder serves as the target of a copy here, so it has nothing to hand on.
    void CopyTo(ISkinModelExposure&, const char*, const char*) const override {}

    std::set<std::string> ids;
};

class CPreParseWidgetFactory : public Vantry::AppEngine::ICustomWidgetFactory
{
public:
    // Makes a new widget on each call and keeps no pointer to it, so freeing it is left to the
    // caller.
    Vantry::AppEngine::ICustomWidget* CreateWidget(const Vantry::Containers::IConstNamedAttributes&) const override
    {
        ++calls;
        return new CustomWidgetTest::CPlainCustomWidget;
    }
    // Mutable because CreateWidget is const in the interface and still has to count.
    mutable int calls = 0;
};

class SkinUIPreParse : public CHandlerFixture
{
protected:
    // Pre-parses the elements inside a root and answers the ids noted, prefixes included.
    std::set<std::string> PreParse(const std::string& elements)
    {
        // The markers must be in place before the parse, since they do their work while the
        // elements are read.
        Handler().RegisterPreParseHandlers();
        // ASSERT_TRUE needs a function that returns void, so a failed parse is reported and the
        // ids noted so far still go back.
        EXPECT_TRUE(parser.ParseString(("<SKIN>" + elements + "</SKIN>").c_str())) << elements;
        CPreParseIdRecorder recorder;
        skinData.GetSkinModel().GetReferencedIds().CopyTo(recorder, nullptr, nullptr);
        return recorder.ids;
    }
};

TEST_F(SkinUIPreParse, ElementsMarkTheirIdentifiers)
{
    using Ids = std::set<std::string>;
    // A list attribute is split at ";" and empty parts are dropped ("t;;u" gives "t" and "u"),
    // while a single id such as "x;y" stays whole. A dotted id brings its prefixes:
    // "dsp.output_curve2" also notes "dsp". Any drop_target_ids, even an empty one, adds "alive".
    // The viewpoint ids need both an id and "true" or "1"; with "yes" not even "v" is noted.
    // Values named "no" sit in attributes which that element does not mark.
    const std::vector<std::pair<std::string, Ids>> cases = {
        {"<IMAGE_ACTION_BUTTON action=\"a\" action_id=\"b\" right_click_action_id=\"c\"/>", {"a", "b", "c"}},
        {"<IMAGE_PARAM_KNOB param_id=\"x;y\"/>", {"x;y"}},
        {"<IMAGE drag_source_ids=\"a;b\"/>", {"a", "b"}},
        {"<WIDGET drop_target_ids=\"\"/>", {"alive"}},
        {"<TEXT string_id=\"s\" drop_target_ids=\"t;;u\" dropped_file_name_string_ids=\"n\""
         " dropped_file_path_string_ids=\"p\"/>",
         {"s", "t", "u", "alive", "n", "p"}},
        {"<VIEW_3D persistent_viewpoint=\"true\" drag_source_ids=\"d\"/>", {"d"}},
        {"<VIEW_3D id=\"v\" persistent_viewpoint=\"1\"/>",
         {"v", "v.transform", "v.transform.tx", "v.transform.ty", "v.transform.tz", "v.transform.rx", "v.transform.ry",
          "v.transform.rz"}},
        {"<VIEW_3D id=\"v\" persistent_viewpoint=\"yes\"/>", {}},
        {"<XY_PARAM_PAD x_param_id=\"px\" y_param_id=\"py\" z_param_id=\"pz\" param_id=\"no\"/>", {"px", "py", "pz"}},
        {"<XY_ZOOM_SELECT_PAD x_param_id=\"a\" y_param_id=\"b\" x_zoom_param_id=\"c\" y_zoom_param_id=\"d\""
         " x_offset_param_id=\"e\" y_offset_param_id=\"f\" z_param_id=\"no\"/>",
         {"a", "b", "c", "d", "e", "f"}},
        {"<FILE_SELECT_MENU file_path_string_id=\"p\" file_name_string_id=\"n\" drag_source_ids=\"no\"/>", {"p", "n"}},
        {"<GL_OBJECT_3D requires=\"r1;r2\" drag_source_ids=\"no\"/>", {"r1", "r2"}},
        {"<CANVAS requires=\"r\" drag_source_ids=\"d\"/>", {"r", "d"}},
        {"<MENU_ITEM action=\"a\" checked_param_id=\"c\"/>", {"a", "c"}},
        {"<GRID x_param_info_id=\"gx\" z_param_info_id=\"gz\"/>", {"gx", "gz"}},
        {"<XY_CURVES_3D x_curve_id=\"cx\" y_curve_id=\"cy\"/>", {"cx", "cy"}},
        {"<COLOR_SURFACE_3D surface_id=\"f\"/>", {"f"}},
        {"<RULER param_info_id=\"i\"/>", {"i"}},
        {"<ORBIX_WIDGET drag_source_ids=\"d\"/>", {"d"}},
        {"<ORBIX_WINDOW id=\"w\" drop_target_ids=\"t\"/>", {"t", "alive"}},
        {"<ROW id=\"r\" param_id=\"no\"><TABLE_ROW/><LOAD_FONT param_id=\"no\"/></ROW>", {}},
        {"<CURVE_GRAPH curve_id=\"dsp.output_curve2\"/>", {"dsp", "dsp.output_curve2"}},
    };
    for (const auto& [elements, expected] : cases)
    {
        // Each row starts from a new handler and reset skin data, or ids of earlier rows would
        // show up in its set. The old handler goes first because it was built on a pointer to
        // skinData.
        pHandler.reset();
        skinData.Reset();
        pHandler = std::make_unique<Vantry::AppEngine::CSkinUIElementsHandler>(&log, &parser, &skinData, nullptr, nullptr);
        std::set<std::string> noted = PreParse(elements);
        EXPECT_EQ(noted, expected) << elements;
    }
}

TEST_F(SkinUIPreParse, ACustomWidgetEntryRunsItsMarker)
{
    // The plain pointer is kept to read the count after the parse.
    auto* pFactory = new CPreParseWidgetFactory;
    Handler().AddCustomWidgetParser(new Vantry::AppEngine::CCustomWidgetParser("GAUGE", pFactory, true, &Handler()));
    PreParse("<GAUGE/><GAUGE/>");
    // One widget is created for each GAUGE element, so two elements give two calls.
    EXPECT_EQ(pFactory->calls, 2);
}

TEST_F(SkinUIPreParse, EveryMarkerAnswersTrueAndPushesNothing)
{
    // Taken before the parse, so a marker that pushed a context without popping it would show as a
    // difference.
    const auto before = Handler().GetStackSizes();
    PreParse("<ROW><COLUMN><TABLE><TABLE_ROW/><CELL><TEXT/><VIEW_3D><GRID_3D/></VIEW_3D></CELL></TABLE></COLUMN></ROW>"
             "<WINDOW><POPUP_MENU><MENU_ITEM/><MENU_SEPARATOR/></POPUP_MENU></WINDOW>");
    EXPECT_EQ(Handler().GetStackSizes(), before);
    EXPECT_TRUE(Messages(Vantry::Core::IMessageLog::kError).empty());
    for (const std::string& info : Messages(Vantry::Core::IMessageLog::kInfo))
    {
        // SKIN is the wrapper PreParse adds and has no marker, so its message is expected. The
        // same message for another tag would mean an element without a marker.
        if (info != "Skipping 'SKIN': unknown tag")
        {
            EXPECT_EQ(info.find("unknown tag"), std::string::npos) << info;
        }
    }
}

} // namespace

// The param control elements of skins: knobs, sliders, meters, buttons, toggle switches and
// menu buttons built from small documents, with their attribute words, sizes, state images by
// suffix and the values they publish.

#include "SkinControlElementsTestSupport.h"

#include "Vantry/DataModel/GUIWidgets/CGUIImageParamButton.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamDropDownList.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamKnob.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamMeter.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamToggleSwitch.h"
#include "Vantry/DataModel/GUIWidgets/CGUIInvisibleParamLinearSlider.h"
#include "Vantry/DataModel/GUIWidgets/CSkinLinearParamSlider.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Vantry::Core::C2DSize;
namespace ParamControlWidgets = Vantry::DataModel::GUIWidgets;

// Builds knobs, sliders, meters, buttons, switches and menu buttons from short XML bodies bound to
// one parameter, then reads back how their attributes were understood. BuildControl registers the
// parameter and builds the body, and Built fetches a widget by its position in it. PROBE children
// record the cell size, the fit flags and the graphics size at their place. Image tests first
// write PNG files whose widths differ, so that a width found in a catalog tells which file was
// loaded. Pixel scale and image files have to be in place before the build.
constexpr const char* kParamControlModel = "<MODEL><PARAM id=\"p\" max=\"10\"/></MODEL>";

class SkinParamControlElements : public SkinControlTest::CControlElementsFixture
{
protected:
    // One element bound to "p", built alone.
    bool BuildControl(const std::string& element, const SkinControlTest::Texts& referenced = {})
    {
        Reference("p");
        const bool built = Build(element, kParamControlModel, referenced);
        // A failed build alone says little, so its log entries of types 0 and 1 are turned into
        // test failures that show their text. Tests that expect a failure therefore call Build
        // directly.
        for (const auto& entry : log.GetEntries())
            if (!built && entry.type <= 1)
                ADD_FAILURE() << entry.text.GetString();
        return built;
    }
    // The film strips of a knob: the catalog's image width per state index (0 when empty).
    static std::vector<int> StripWidths(const Vantry::Graphics::CImageCatalog& catalog)
    {
        // The position in the result is the state index: 0 disabled, 1 normal, 2 focus, 3 hover, 4
        // pushed. Empty slots are kept as 0 so that later states do not shift down.
        std::vector<int> widths;
        for (int i = 0; i < catalog.GetCount(); ++i)
            widths.push_back(catalog.GetImage(i) ? catalog.GetImageSize(i).GetWidth() : 0);
        return widths;
    }
};

} // namespace

TEST_F(SkinParamControlElements, KnobFramesAndStepsFollowImagesCountThenPositionsCount)
{
    const struct
    {
        const char* pAttributes;
        int frames;
        int steps;
    } cases[] = {
        {"images_count=\"5\"", 5, 5},
        {"images_count=\"5\" positions_count=\"3\"", 5, 3},
        {"images_count=\"many\"", 2, 2},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.pAttributes);
        ASSERT_TRUE(BuildControl(std::string("<IMAGE_PARAM_KNOB param_id=\"p\" ") + each.pAttributes + "/>"));
        auto* pKnob = Built<ParamControlWidgets::CGUIImageParamKnob>();
        ASSERT_NE(pKnob, nullptr);
        // The frame count comes from images_count alone. A value that is not a number, such as
        // "many", gives 2 frames.
        EXPECT_EQ(pKnob->GetKnobGraphics().GetImagesCount(), each.frames);
        // Steps follow positions_count when it is given, so 5 frames can go with 3 steps;
        // otherwise they equal the frame count.
        EXPECT_EQ(pKnob->GetControl().GetStepsCount(), each.steps);
        // Starts the next case afresh, so that Built without a position finds the new knob and not
        // the previous one.
        Restart();
    }
}

TEST_F(SkinParamControlElements, SliderWithoutPositionsCountIsUnlimited)
{
    ASSERT_TRUE(BuildControl("<IMAGE_PARAM_SLIDER param_id=\"p\"/><IMAGE_PARAM_SLIDER param_id=\"p\" "
                             "positions_count=\"4\"/>"));
    // A step count of -1 stands for no limit. Unlike the knob, the slider does not derive a count
    // from its images.
    EXPECT_EQ(Built<ParamControlWidgets::CSkinLinearParamSlider>(0)->GetControl().GetStepsCount(), -1);
    EXPECT_EQ(Built<ParamControlWidgets::CSkinLinearParamSlider>(1)->GetControl().GetStepsCount(), 4);
}

TEST_F(SkinParamControlElements, AttributeWordsAreComparedExactly)
{
    ASSERT_TRUE(BuildControl(
        "<IMAGE_PARAM_KNOB param_id=\"p\" image_orientation=\"Horizontal\" reset_modifier_key=\"Ctrl\" "
        "orientation=\"Horizontal\" reverse_mouse_wheel=\"1\"/>"
        "<IMAGE_PARAM_KNOB param_id=\"p\" image_orientation=\"horizontal\" reset_modifier_key=\"ctrl\" "
        "orientation=\"horizontal\" reverse_mouse_wheel=\"true\"/>"
        "<IMAGE_PARAM_BUTTON param_id=\"p\" loop=\"no\"/><IMAGE_PARAM_BUTTON param_id=\"p\" loop=\"0\" "
        "reset_modifier_key=\"ctrl\"/>"
        "<INVISIBLE_PARAM_BUTTON param_id=\"p\" reset_modifier_key=\"ctrl\" loop=\"false\"/>"));
    // The first knob carries near misses of each attribute word, and the second the exact words.
    // The pairs of checks below show that a near miss acts like a missing attribute and raises no
    // build failure.
    auto* pLoose = Built<ParamControlWidgets::CGUIImageParamKnob>(0);
    auto* pExact = Built<ParamControlWidgets::CGUIImageParamKnob>(1);
    ASSERT_NE(pLoose, nullptr);
    ASSERT_NE(pExact, nullptr);
    EXPECT_TRUE(pLoose->GetKnobGraphics().GetDrawer().IsVertical());
    EXPECT_FALSE(pExact->GetKnobGraphics().GetDrawer().IsVertical());
    // "Ctrl" is not recognised and leaves 0, no reset key; the lowercase "ctrl" selects key 3.
    EXPECT_EQ(pLoose->GetMouseControl().GetResetModifierKey(), 0);
    EXPECT_EQ(pExact->GetMouseControl().GetResetModifierKey(), 3);
    EXPECT_FALSE(pLoose->GetMouseControl().IsHorizontal());
    EXPECT_TRUE(pExact->GetMouseControl().IsHorizontal());
    // This flag needs the word "true"; "1" leaves the wheel direction unchanged.
    EXPECT_FALSE(pLoose->GetMouseControl().IsReverseMouseWheel());
    EXPECT_TRUE(pExact->GetMouseControl().IsReverseMouseWheel());

    // Loop works the other way round from the wheel flag: it stays on for an unknown word such as
    // "no", and "0" or "false" turns it off.
    EXPECT_TRUE(Built<ParamControlWidgets::CGUIImageParamButton>(2)->GetLoop());
    auto* pButton = Built<ParamControlWidgets::CGUIImageParamButton>(3);
    EXPECT_FALSE(pButton->GetLoop());
    EXPECT_EQ(pButton->GetUserControl().GetResetModifierKey(), 3);
    auto* pInvisible = Built<ParamControlWidgets::CGUIInvisibleParamButton>(4);
    EXPECT_FALSE(pInvisible->GetLoop());
    // The invisible button reads no reset key.
    EXPECT_EQ(pInvisible->GetUserControl().GetResetModifierKey(), 0);
}

TEST_F(SkinParamControlElements, PixelRangeAndCentresAreScaledUnlessMinusOne)
{
    WritePng("gauge.png", 9, 40);
    skinData.SetPixelScale(2.0);
    ASSERT_TRUE(BuildControl("<IMAGE_PARAM_KNOB param_id=\"p\" pixel_range=\"60\"/>"
                             "<IMAGE_PARAM_KNOB param_id=\"p\" pixel_range=\"-1\"/>"
                             "<IMAGE_PARAM_SLIDER param_id=\"p\" image=\"gauge.png\" h_center=\"-1\" "
                             "v_center=\"3\" pixel_range=\"25\"/>"));
    auto* pDefault = Built<ParamControlWidgets::CGUIImageParamKnob>(1);
    // The range is given in skin units: 60 * 2 = 120 pixels.
    EXPECT_DOUBLE_EQ(Built<ParamControlWidgets::CGUIImageParamKnob>(0)->GetMouseControl().GetPixelRange(), 120.0);
    // A range of -1 means not given. It is neither scaled to -2 nor stored, and the knob keeps the
    // range of a default-constructed one.
    EXPECT_DOUBLE_EQ(pDefault->GetMouseControl().GetPixelRange(),
                     ParamControlWidgets::CGUIImageParamKnob().GetMouseControl().GetPixelRange());
    auto* pSlider = Built<ParamControlWidgets::CSkinLinearParamSlider>(2);
    ASSERT_NE(pSlider, nullptr);
    const ParamControlWidgets::CSkinParamLinearSliderGraphics& graphics = pSlider->GetSliderGraphics();
    // The gauge image is loaded at scale 2: 18 x 80 pixels, its half width (-1) stays.
    EXPECT_EQ(graphics.GetGauge().GetSize(), C2DSize(18, 80));
    // With h_center at -1 the centre is derived from the image. For the 18 pixel wide gauge it
    // comes out at 8, not at 9.
    EXPECT_EQ(graphics.GetGaugeCenter().GetX(), 8);
    // A given centre is scaled like other lengths: 3 * 2 = 6.
    EXPECT_EQ(graphics.GetGaugeCenter().GetY(), 6);
    // The slider's mouse range is scaled the same way, 25 * 2 = 50.
    EXPECT_DOUBLE_EQ(pSlider->GetSliderMouseTarget().GetPixelRange(), 50.0);
}

TEST_F(SkinParamControlElements, InvisibleControlsAreInsertedWithTheirGivenSides)
{
    const struct
    {
        const char* pElement;
        const char* pSize;
        C2DSize cell;
        bool fitWidth;
        bool fitHeight;
    } cases[] = {
        {"INVISIBLE_PARAM_KNOB", "", C2DSize(0, 0), true, true},
        {"INVISIBLE_PARAM_BUTTON", "width=\"40\"", C2DSize(40, 0), false, true},
        {"INVISIBLE_PARAM_TOGGLE_SWITCH", "width=\"-5\" height=\"7\"", C2DSize(0, 7), false, false},
        {"INVISIBLE_PARAM_MENU_BUTTON", "height=\"9\"", C2DSize(0, 9), true, false},
    };
    // All cases go into one document, each with a PROBE inside its control, so probe i belongs to
    // case i as long as the body keeps the table's order.
    std::string body;
    for (const auto& each : cases)
        body += std::string("<") + each.pElement + " param_id=\"p\" " + each.pSize + "><PROBE/></" + each.pElement +
                ">";
    ASSERT_TRUE(BuildControl(body));
    // Checked before the loop, because the loop indexes the case table by probe number.
    ASSERT_EQ(probes.size(), std::size(cases));
    for (std::size_t i = 0; i < probes.size(); ++i)
    {
        SCOPED_TRACE(cases[i].pElement);
        // A side that is not given has size 0 and fits. The width of -5 also ends up as 0 but
        // counts as given, so it does not fit.
        EXPECT_EQ(probes[i].size, cases[i].cell);
        EXPECT_EQ(probes[i].fitWidth, cases[i].fitWidth);
        EXPECT_EQ(probes[i].fitHeight, cases[i].fitHeight);
    }
}

TEST_F(SkinParamControlElements, InvisibleSliderSizesItsGraphicsAtOnce)
{
    skinData.SetPixelScale(1.5);
    ASSERT_TRUE(BuildControl("<INVISIBLE_PARAM_SLIDER param_id=\"p\" height=\"100\"><PROBE/></INVISIBLE_PARAM_SLIDER>"
                             "<INVISIBLE_PARAM_KNOB param_id=\"p\" height=\"100\"><PROBE/></INVISIBLE_PARAM_KNOB>"));
    ASSERT_EQ(probes.size(), 2u);
    // The height is scaled at once, 100 * 1.5 = 150, and the missing width stays 0.
    EXPECT_EQ(probes[0].graphics, C2DSize(0, 150));
    // The other invisible controls leave their graphics to the layout.
    EXPECT_EQ(probes[1].graphics, C2DSize(0, 0));
}

TEST_F(SkinParamControlElements, StateImagesBySuffixWithFallbackToDerivedFiles)
{
    // Each state's file has a width of its own: 10 normal, 11 disabled, 12 hover, 13 focus, 14 pushed.
    WritePng("knob.png", 10, 20);
    WritePng("knob_hover.png", 12, 20);
    WritePng("d.png", 11, 20);
    WritePng("f.png", 13, 20);
    WritePng("p.png", 14, 20);
    ASSERT_TRUE(BuildControl(
        "<IMAGE_PARAM_KNOB param_id=\"p\" image=\"knob.png\" image_disabled=\"d.png\" image_focus=\"f.png\" "
        "image_pushed=\"p.png\"/>"
        "<IMAGE_PARAM_BUTTON param_id=\"p\" image=\"knob.png\" image_hover=\"p.png\"/>"
        "<IMAGE_PARAM_METER param_id=\"p\" image=\"knob.png\" image_disabled=\"d.png\" image_hover=\"p.png\"/>"));
    // The knob has all five states. Its hover image is not named by an attribute, so
    // knob_hover.png is found by suffix and gives 12; the other states use the files named for
    // them.
    EXPECT_EQ(
        StripWidths(Built<ParamControlWidgets::CGUIImageParamKnob>(0)->GetKnobGraphics().GetDrawer().GetCatalog()),
        (std::vector<int>{11, 10, 13, 12, 14}));
    // Without knob_disabled.png the disabled state falls back to knob.png itself.
    EXPECT_EQ(
        StripWidths(Built<ParamControlWidgets::CGUIImageParamButton>(1)->GetKnobGraphics().GetDrawer().GetCatalog()),
        (std::vector<int>{10, 10, 10, 14, 10}));
    // A meter has just the disabled and normal states, so its image_hover attribute loads nothing
    // and the strip has two entries.
    EXPECT_EQ(
        StripWidths(Built<ParamControlWidgets::CGUIImageParamMeter>(2)->GetMeterGraphics().GetDrawer().GetCatalog()),
        (std::vector<int>{11, 10}));
}

TEST_F(SkinParamControlElements, SliderAndLinearMeterLoadGaugeSelectedAndThumbImages)
{
    const struct
    {
        const char* pFile;
        int width;
    } files[] = {{"g.png", 10},           {"g_disabled.png", 11},        {"g_hover.png", 12},
                 {"g_focus.png", 13},     {"g_selected.png", 20},        {"g_selected_disabled.png", 21},
                 {"g_selected_hover.png", 22}, {"g_selected_focus.png", 23}, {"t.png", 30},
                 {"t_disabled.png", 31},  {"t_hover.png", 32},           {"t_focus.png", 33}};
    // Every width is unique, so a file loaded into the wrong state or the wrong catalog changes
    // the numbers below.
    for (const auto& file : files)
        WritePng(file.pFile, file.width, 5);
    ASSERT_TRUE(BuildControl("<IMAGE_PARAM_SLIDER param_id=\"p\" image=\"g.png\" thumb_image=\"t.png\"/>"
                             "<IMAGE_PARAM_LINEAR_METER param_id=\"p\" image=\"g.png\" thumb_image=\"t.png\"/>"));
    auto& slider = Built<ParamControlWidgets::CSkinLinearParamSlider>(0)->GetSliderGraphics();
    // Just the two base names appear in the document; the rest is found by suffix. The slider has
    // four states, with no pushed one, in the order disabled, normal, focus, hover.
    EXPECT_EQ(StripWidths(slider.GetGauge().GetOffCatalog()), (std::vector<int>{11, 10, 13, 12}));
    // The selected images form a catalog of their own, where the state suffix follows _selected,
    // as in g_selected_hover.png.
    EXPECT_EQ(StripWidths(slider.GetGauge().GetOnCatalog()), (std::vector<int>{21, 20, 23, 22}));
    EXPECT_EQ(StripWidths(slider.GetThumb().GetCatalog()), (std::vector<int>{31, 30, 33, 32}));
    auto& meter = Built<ParamControlWidgets::CGUIImageParamLinearMeter>(1)->GetMeterGraphics();
    // The linear meter keeps two states per catalog, so the hover and focus files stay unused
    // although they exist.
    EXPECT_EQ(StripWidths(meter.GetGauge().GetOffCatalog()), (std::vector<int>{11, 10}));
    EXPECT_EQ(StripWidths(meter.GetGauge().GetOnCatalog()), (std::vector<int>{21, 20}));
    EXPECT_EQ(StripWidths(meter.GetThumb().GetCatalog()), (std::vector<int>{31, 30}));
}

TEST_F(SkinParamControlElements, ImagesWithAlphaUseTheAlphaForm)
{
    WritePng("solid.png", 8, 16);
    WritePng("clear.png", 8, 16, 0x80404040);
    ASSERT_TRUE(BuildControl("<IMAGE_PARAM_KNOB param_id=\"p\" image=\"solid.png\"/>"
                             "<IMAGE_PARAM_KNOB param_id=\"p\" image=\"clear.png\"/>"));
    // The catalog is returned by reference, so it must not be used after the widget it belongs to
    // is gone.
    const auto catalog = [this](std::size_t i) -> const Vantry::Graphics::CImageCatalog& {
        return Built<ParamControlWidgets::CGUIImageParamKnob>(i)->GetKnobGraphics().GetDrawer().GetCatalog();
    };
    // State 1 is the normal image, the one that both documents name.
    EXPECT_FALSE(catalog(0).IsTransparent(1));
    EXPECT_TRUE(catalog(1).IsTransparent(1));
}

TEST_F(SkinParamControlElements, DrawnControlsTakeTheSizeOfTheirImagesInSkinUnits)
{
    // A film strip of 2 frames of 10 x 15 pixels at scale 1; loaded at scale 2 it is 20 x 30.
    WritePng("strip.png", 10, 30);
    const struct
    {
        const char* pScaling;
        C2DSize cell;
    } cases[] = {{"1", C2DSize(10, 15)}, {"2", C2DSize(10, 15)}, {"0", C2DSize(0, 0)}};
    std::string body;
    for (const auto& each : cases)
        body += std::string("<IMAGE_PARAM_KNOB param_id=\"p\" image=\"strip.png\" width=\"99\" scaling=\"") +
                each.pScaling + "\"><PROBE/></IMAGE_PARAM_KNOB>";
    ASSERT_TRUE(BuildControl(body));
    ASSERT_EQ(probes.size(), std::size(cases));
    for (std::size_t i = 0; i < probes.size(); ++i)
    {
        SCOPED_TRACE(cases[i].pScaling);
        // The cell stays in skin units, 10 x 15 at scaling 1 and at 2. The width of 99 is ignored
        // because the image decides, and a scaling of 0 gives an empty cell.
        EXPECT_EQ(probes[i].size, cases[i].cell);
        // Neither side fits, even in the case with the empty cell: the size counts as known.
        EXPECT_FALSE(probes[i].fitWidth);
        EXPECT_FALSE(probes[i].fitHeight);
    }
    // The graphics are in pixels, so the same frame is 20 x 30 at scaling 2.
    EXPECT_EQ(probes[1].graphics, C2DSize(20, 30));
}

TEST_F(SkinParamControlElements, GivenWidthAndHeightReplaceTheSidesOfTheSliderGraphics)
{
    WritePng("track.png", 8, 80);
    ASSERT_TRUE(BuildControl("<IMAGE_PARAM_SLIDER param_id=\"p\" image=\"track.png\"/>"
                             "<IMAGE_PARAM_SLIDER param_id=\"p\" image=\"track.png\" height=\"50\"/>"
                             "<IMAGE_PARAM_LINEAR_METER param_id=\"p\" image=\"track.png\" width=\"12\" scaling=\"2\"/>"
                             "<IMAGE_PARAM_SLIDER param_id=\"p\" image=\"track.png\" width=\"-5\"/>"));
    EXPECT_EQ(Built<ParamControlWidgets::CSkinLinearParamSlider>(0)->GetGraphics().GetSize(), C2DSize(8, 80));
    // The sides are replaced one at a time: the height of 50 leaves the image's width of 8 alone.
    EXPECT_EQ(Built<ParamControlWidgets::CSkinLinearParamSlider>(1)->GetGraphics().GetSize(), C2DSize(8, 50));
    // The element's own scaling applies to the given side and to the image's: 12 * 2 = 24 and 80 *
    // 2 = 160.
    EXPECT_EQ(Built<ParamControlWidgets::CGUIImageParamLinearMeter>(2)->GetGraphics().GetSize(), C2DSize(24, 160));
    // A negative side gives an empty one.
    EXPECT_EQ(Built<ParamControlWidgets::CSkinLinearParamSlider>(3)->GetGraphics().GetSize(), C2DSize(0, 80));
}

TEST_F(SkinParamControlElements, LoopIsPublishedOnlyWhenReferenced)
{
    // Two ids are referenced, both of button b. The second button has an id but no reference, and
    // the third has no id at all.
    ASSERT_TRUE(BuildControl("<IMAGE_PARAM_BUTTON id=\"b\" param_id=\"p\" loop=\"0\" loop.name=\"Looping\"/>"
                             "<INVISIBLE_PARAM_BUTTON id=\"i\" param_id=\"p\"/>"
                             "<IMAGE_PARAM_BUTTON param_id=\"p\"/>",
                             {"b.loop", "b.pushed"}));
    auto* pLoop = FindAs<Vantry::DataModel::Objects::ICaptureParam>("b.loop");
    ASSERT_NE(pLoop, nullptr);
    // The loop.name attribute names the published parameter, and the loop attribute supplies its
    // default, so "0" gives 0.0.
    EXPECT_STREQ(pLoop->GetInfo().GetName(), "Looping");
    EXPECT_DOUBLE_EQ(pLoop->GetInfo().GetDefault(), 0.0);
    EXPECT_EQ(pLoop->GetInfo().GetType(), Vantry::DataModel::Objects::eParamTypeBoolean);
    auto* pButton = Built<ParamControlWidgets::CGUIImageParamButton>(0);
    // Writing the parameter changes the button at once and overrides the loop="0" it was built
    // with.
    pLoop->SetValue(1.0);
    EXPECT_TRUE(pButton->GetLoop());
    EXPECT_NE(Find("b.pushed"), nullptr);
    // Not referenced: no loop param.
    EXPECT_EQ(Find("i.loop"), nullptr);
}

TEST_F(SkinParamControlElements, TheResultIsTheAndOfTheStepsWhileTheWidgetIsAlwaysInserted)
{
    // A publication the model refuses: the id already names another object.
    Reference("p");
    // Build is called directly because this failure is expected; BuildControl would report the
    // logged entries as test failures.
    ASSERT_FALSE(Build("<IMAGE_PARAM_KNOB id=\"k\" param_id=\"p\"/>",
                       "<MODEL><PARAM id=\"p\"/><PARAM id=\"k.pushed\"/></MODEL>", {"k.pushed"}));
    // The failed publication makes the overall result false, but the knob is in the skin all the
    // same. A false result therefore does not mean that nothing was built.
    EXPECT_NE(Built<ParamControlWidgets::CGUIImageParamKnob>(0), nullptr);
}

TEST_F(SkinParamControlElements, MenuButtonsReadTheirValueFormatAndWheel)
{
    WritePng("menu.png", 30, 12);
    ASSERT_TRUE(BuildControl("<IMAGE_PARAM_MENU_BUTTON param_id=\"p\" image=\"menu.png\" reverse_mouse_wheel=\"true\" "
                             "value_suffix=\"true\"/><INVISIBLE_PARAM_MENU_BUTTON param_id=\"p\"/>"));
    auto* pMenu = Built<ParamControlWidgets::CGUIImageParamDropDownList>(0);
    ASSERT_NE(pMenu, nullptr);
    EXPECT_TRUE(pMenu->GetDropDownControl().IsReverseMouseWheel());
    // The menu button takes the whole image as its size, 30 x 12, without dividing it into frames
    // as the knob does.
    EXPECT_EQ(pMenu->GetGraphics().GetSize(), C2DSize(30, 12));
    EXPECT_NE(pMenu->GetControl().GetParam(), nullptr);
    auto* pInvisible = Built<ParamControlWidgets::CGUIInvisibleParamDropDownList>(1);
    ASSERT_NE(pInvisible, nullptr);
    // Without the attribute the wheel keeps its normal direction.
    EXPECT_FALSE(pInvisible->GetDropDownControl().IsReverseMouseWheel());
}

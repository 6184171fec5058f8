// The pads, param texts and tooltips of skins built from small documents: axes connected,
// disabled and switched off, the not-connected warnings, pad sizes, published pixel ranges,
// text sizes and state colours, and tooltips read through the stand-in's hover hook.

#include "SkinControlElementsTestSupport.h"

#include "Platform/AppKitTestFixture.h"
#include "Support/AppKitTestSupport.h"
#include "Support/FontTestSupport.h"
#include "Support/PictureCompare.h"
#include "Support/SceneChecks.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamJoystick.h"
#include "Vantry/DataModel/GUIWidgets/CGUIParamTextWidgets.h"
#include "Vantry/DataModel/GUIWidgets/CGUIXYZoomSelector.h"
#include "Vantry/DataModel/GUIWidgets/CParamPads.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/Graphics/CTextDrawer.h"

#include <AppKit/AppKitTestHooks.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using Vantry::Core::C2DSize;
namespace PadWidgets = Vantry::DataModel::GUIWidgets;

// Checks the pad, text and tooltip widgets that a skin builds from short XML bodies, against one
// model of two objects. A test sets the pixel scale first if it needs one, builds a body, then
// inspects the result through the fixture: Built fetches a widget by position, probes hold the
// sizes seen by PROBE children, and the log supplies the warnings. Tooltip tests also host the
// view in a window before building, and run the widget open list before they hover. The scene test
// at the end stands apart and compares windows with reference pictures.
constexpr const char* kPadModel = "<MODEL><PARAM id=\"p\" max=\"10\" default=\"2.5\"/><STRING id=\"s\" "
                                  "default=\"from string\"/></MODEL>";

class SkinPadTextElements : public SkinControlTest::CControlElementsFixture
{
protected:
    // Both model ids are registered before Build runs, so a body may bind to p or s freely. The
    // referenced list carries further ids, such as pad.x_pixel_range, that count as used by the
    // skin and so get published.
    bool BuildPads(const std::string& body, const SkinControlTest::Texts& referenced = {})
    {
        Reference("p");
        Reference("s");
        return Build(body, kPadModel, referenced);
    }
    SkinControlTest::Texts Warnings() const { return Messages(1); }
    // A window whose view hosts the skin's widgets, as tooltips need; the caller closes it.
    id HostInNewWindow()
    {
        id window = AppKitTest::NewWindow(CGRectMake(0, 0, 200, 100));
        native.SetSize(C2DSize(200, 100));
        EXPECT_TRUE(native.CreateNativeNSView(AppKitTest::Msg<NSView*>(window, "contentView")));
        // The native view becomes the host in place of the light one, so this must run before the
        // body is built.
        pHostLight = nullptr;
        pHostNative = &native;
        return window;
    }
};

} // namespace

TEST_F(SkinPadTextElements, PadAxesAreConnectedDisabledOrSwitchedOff)
{
    ASSERT_TRUE(BuildPads("<XYZ_PARAM_SCRATCH_PAD x_param_id=\"p\" y_positions_count=\"4\"/>"
                          "<XYZ_IMAGE_PARAM_JOYSTICK y_param_id=\"p\"/>"
                          "<XYZ_IMAGE_PARAM_JOYSTICK y_param_id=\"p\" y_enabled=\"0\"/>"
                          "<XYZ_PARAM_CLICK_PAD x_param_id=\"p\" z_param_id=\"p\"/>"));
    // One connected axis is enough to keep a pad quiet: the scratch pad has no y or z parameter
    // and still gives no warning.
    EXPECT_EQ(Warnings(), SkinControlTest::Texts{});
    auto* pScratch = Built<PadWidgets::CParamScratchPad>(0);
    ASSERT_NE(pScratch, nullptr);
    EXPECT_NE(pScratch->GetXControl().GetParam(), nullptr);
    EXPECT_EQ(pScratch->GetYControl().GetParam(), nullptr);
    // Configured though not connected.
    EXPECT_EQ(pScratch->GetYControl().GetStepsCount(), 4);
    auto* pJoystick = Built<PadWidgets::CGUIImageParamJoystick>(1);
    ASSERT_NE(pJoystick, nullptr);
    // An axis without a param id ends up disabled, here x and z, while y is enabled by its id
    // alone.
    EXPECT_FALSE(pJoystick->GetXControl().IsEnabled());
    EXPECT_TRUE(pJoystick->GetYControl().IsEnabled());
    EXPECT_FALSE(pJoystick->GetZControl().IsEnabled());
    // The explicit y_enabled="0" wins over the valid parameter id on the same axis.
    EXPECT_FALSE(Built<PadWidgets::CGUIImageParamJoystick>(2)->GetYControl().IsEnabled());
    auto* pClick = Built<PadWidgets::CGUIInvisibleParamPad>(3);
    EXPECT_TRUE(pClick->GetXControl().IsEnabled());
    EXPECT_FALSE(pClick->GetYControl().IsEnabled());
    EXPECT_TRUE(pClick->GetZControl().IsEnabled());
}

TEST_F(SkinPadTextElements, PadsWithoutParamsWarnAndAreStillBuilt)
{
    ASSERT_TRUE(BuildPads("<XYZ_PARAM_SCRATCH_PAD/><XY_PARAM_PAD/><XY_ZOOM_SELECT_PAD/>"));
    // The zoom selector is just as unconnected as the other two pads but adds no warning, so the
    // list has two entries for three elements.
    EXPECT_EQ(Warnings(), (SkinControlTest::Texts{"XYZ_PARAM_SCRATCH_PAD, not connected to any parameter (x, y or z)",
                                                  "XY_PARAM_PAD, not connected to any parameter (x or y)"}));
    // Position 2 is the third element, which shows that the two pads warned about did not drop out
    // of the sequence.
    EXPECT_NE(Built<PadWidgets::CGUIXYZoomSelector>(2), nullptr);
}

TEST_F(SkinPadTextElements, PadSizesKeepAnyValueButMinusOne)
{
    skinData.SetPixelScale(2.0);
    ASSERT_TRUE(BuildPads("<XYZ_PARAM_CLICK_PAD x_param_id=\"p\"><PROBE/></XYZ_PARAM_CLICK_PAD>"
                          "<XY_PARAM_PAD x_param_id=\"p\" width=\"-5\" height=\"30\"><PROBE/></XY_PARAM_PAD>"
                          "<XYZ_IMAGE_PARAM_JOYSTICK x_param_id=\"p\" thumb_width=\"20\" margin=\"3\"/>"));
    ASSERT_EQ(probes.size(), 2u);
    // With neither side given, the graphics stay empty and both sides are left to fit.
    EXPECT_EQ(probes[0].graphics, C2DSize(0, 0));
    EXPECT_TRUE(probes[0].fitWidth);
    EXPECT_TRUE(probes[0].fitHeight);
    // A width of -5 is kept as a real size and turns fitting off, unlike a missing width. The
    // invisible param controls clamp the same value to 0 in their cell.
    EXPECT_EQ(probes[1].size.GetWidth(), -5);
    EXPECT_FALSE(probes[1].fitWidth);
    // The cell height of 30 is in skin units; at pixel scale 2 the graphics get 30 * 2 = 60
    // pixels.
    EXPECT_EQ(probes[1].graphics.GetHeight(), 60);
    auto& graphics = Built<PadWidgets::CGUIImageParamJoystick>(2)->GetJoystickGraphics();
    // Handed over unscaled.
    EXPECT_EQ(graphics.GetThumbSize(), C2DSize(20, -1));
    // The margin is scaled, 3 * 2 = 6, although the thumb size next to it is not.
    EXPECT_EQ(graphics.GetHorizontalMargin(), 6);
}

TEST_F(SkinPadTextElements, PixelRangesArePublishedWhenReferencedEvenWithoutTheAttribute)
{
    skinData.SetPixelScale(2.0);
    ASSERT_TRUE(BuildPads("<XYZ_PARAM_SCRATCH_PAD id=\"pad\" x_param_id=\"p\" y_pixel_range=\"40\"/>",
                          {"pad.x_pixel_range", "pad.y_pixel_range"}));
    auto* pPad = Built<PadWidgets::CParamScratchPad>(0);
    ASSERT_NE(pPad, nullptr);
    // The attribute is in skin units, so 40 becomes 80 pixels at scale 2.
    EXPECT_EQ(pPad->GetYPixelRange(), 80);
    auto* pX = FindAs<Vantry::DataModel::Objects::ICaptureParam>("pad.x_pixel_range");
    ASSERT_NE(pX, nullptr);
    // Without an x_pixel_range attribute the published default is that of a freshly constructed
    // pad, with no scaling applied to it.
    EXPECT_DOUBLE_EQ(pX->GetInfo().GetDefault(), PadWidgets::CParamScratchPad().GetXPixelRange());
    // The published parameter is live and works in pixels: 123 reaches the pad as 123, not doubled
    // by the scale.
    pX->SetValue(123);
    EXPECT_EQ(pPad->GetXPixelRange(), 123);
    // The z range is missing from the referenced list, so nothing is published for it.
    EXPECT_EQ(Find("pad.z_pixel_range"), nullptr);
}

TEST_F(SkinPadTextElements, ZoomSelectorColourNeedsItsHash)
{
    ASSERT_TRUE(BuildPads("<XY_ZOOM_SELECT_PAD x_param_id=\"p\" color=\"FF0000\"/>"
                          "<XY_ZOOM_SELECT_PAD x_param_id=\"p\" color=\"#FF0000\"/>"));
    const Vantry::Graphics::RGBColor white{255, 255, 255};
    const Vantry::Graphics::RGBColor red{255, 0, 0};
    // Without the leading # the value is not taken as a colour and the rectangle is white.
    EXPECT_EQ(Built<PadWidgets::CGUIXYZoomSelector>(0)->GetSelectorGraphics().GetRectangle().GetColor(), white);
    EXPECT_EQ(Built<PadWidgets::CGUIXYZoomSelector>(1)->GetSelectorGraphics().GetRectangle().GetColor(), red);
}

TEST_F(SkinPadTextElements, ParamTextsTakeTheirTextsSizeAndTheStateColours)
{
    skinData.SetPixelScale(2.0);
    // Counted before the build, so that the later check measures just what this document adds.
    const int sourcesBefore = skinData.GetCaptureSourcesCount();
    ASSERT_TRUE(BuildPads("<PARAM_TEXT param_id=\"p\" word_break=\"true\"><PROBE/></PARAM_TEXT>"
                          "<PARAM_TEXT_EDIT_BOX param_id=\"p\"/>"
                          "<PARAM_TEXT param_id=\"p\" word_break=\"true\" width=\"50\"><PROBE/></PARAM_TEXT>"
                          "<PARAM_TEXT_CONTROL param_id=\"p\" text_color=\"#102030\" text_color_hover=\"#FF0000\" "
                          "pixel_range=\"30\" orientation=\"Horizontal\"/>"));
    // Built's positions skip the edit box: the second PARAM_TEXT is at 1 and the text control at
    // 2, although they are the third and fourth elements.
    auto* pFree = Built<PadWidgets::CGUIParamTextWidget>(0);
    auto* pWide = Built<PadWidgets::CGUIParamTextWidget>(1);
    ASSERT_NE(pFree, nullptr);
    ASSERT_NE(pWide, nullptr);
    const auto breaks = [](const Vantry::Graphics::CTextDrawer& drawer) {
        return (drawer.GetTextOptions().flags & Vantry::Graphics::TextOptions::kWordBreak) != 0;
    };
    // Word breaking needs a width to break at, so the attribute has no effect on the text whose
    // width is free.
    EXPECT_FALSE(breaks(pFree->GetTextDrawer()));
    EXPECT_TRUE(breaks(pWide->GetTextDrawer()));
    ASSERT_EQ(probes.size(), 2u);
    EXPECT_GT(probes[0].graphics.GetWidth(), 0);
    EXPECT_EQ(probes[1].size.GetWidth(), 50);
    // Both texts come out one line high. The first height is in skin units and the second in
    // pixels, hence the factor of 2.
    EXPECT_EQ(probes[1].size.GetHeight() * 2, probes[0].graphics.GetHeight());

    // The edit box's text control and the text control's param control follow the skin's gestures.
    EXPECT_EQ(skinData.GetCaptureSourcesCount(), sourcesBefore + 2);
    auto* pControl = Built<PadWidgets::CGUIParamTextControl>(2);
    ASSERT_NE(pControl, nullptr);
    const Vantry::Graphics::RGBColor normal{0x10, 0x20, 0x30};
    const Vantry::Graphics::RGBColor hover{255, 0, 0};
    auto& graphics = pControl->GetTextGraphics();
    // Just a base and a hover colour are given: states 0 and 1 take the base one, and states 2, 3
    // and 4 share the hover one.
    EXPECT_EQ(graphics.GetStateTextColor(1), normal);
    EXPECT_EQ(graphics.GetStateTextColor(0), normal);
    EXPECT_EQ(graphics.GetStateTextColor(3), hover);
    EXPECT_EQ(graphics.GetStateTextColor(2), hover);
    EXPECT_EQ(graphics.GetStateTextColor(4), hover);
    // The pixel range is scaled as well: 30 * 2 = 60.
    EXPECT_DOUBLE_EQ(pControl->GetMouseControl().GetPixelRange(), 60.0);
    // The capitalised "Horizontal" does not match the attribute word, so the control stays
    // vertical.
    EXPECT_FALSE(pControl->GetMouseControl().IsHorizontal());
    EXPECT_TRUE(pControl->IsMouseSensitive());
}

TEST_F(SkinPadTextElements, TooltipsShowTheirTextsUntilTheSkinCloses)
{
    id window = HostInNewWindow();
    // When both are present, string_id takes precedence over text, so "ignored" must not show up.
    ASSERT_TRUE(BuildPads("<TOOLTIP string_id=\"s\" text=\"ignored\" tip_style=\"Balloon\" font_size=\"20\"/>"));
    skinData.GetWidgetOpenList().SetOpen(true);
    skinData.GetWidgetOpenList().Execute();
    std::string text;
    ASSERT_TRUE(NSViewTestHoverToolTip(native.GetNativeHandle(), CGPointMake(5, 5), &text));
    EXPECT_EQ(text, "from string");

    Restart();
    BuildPads("<TOOLTIP/>");
    skinData.GetWidgetOpenList().SetOpen(true);
    skinData.GetWidgetOpenList().Execute();
    ASSERT_TRUE(NSViewTestHoverToolTip(native.GetNativeHandle(), CGPointMake(5, 5), &text));
    // A tooltip with no text source still answers the hover, with an empty string rather than no
    // tooltip.
    EXPECT_EQ(text, "");

    Restart();
    BuildPads("<PARAM_TOOLTIP param_id=\"p\" content=\"at {value}\"/>");
    skinData.GetWidgetOpenList().SetOpen(true);
    skinData.GetWidgetOpenList().Execute();
    ASSERT_TRUE(NSViewTestHoverToolTip(native.GetNativeHandle(), CGPointMake(5, 5), &text));
    // The {value} placeholder is replaced by the parameter's value, here its default of 2.5 from
    // kPadModel.
    EXPECT_EQ(text, "at 2.5");

    // Resetting the skin must remove the tooltip while the native view still exists, so the hover
    // is tried once more before the view and its window are closed.
    skinData.Reset();
    text = "none";
    EXPECT_FALSE(NSViewTestHoverToolTip(native.GetNativeHandle(), CGPointMake(5, 5), &text));
    native.Close();
    AppKitTest::Msg(window, "close");
}

TEST_F(SkinPadTextElements, OnlyTheExactBalloonStyleShowsABalloon)
{
    id window = HostInNewWindow();
    struct Case
    {
        const char* element;
        bool balloon;
    } cases[] = {
        {"<TOOLTIP text=\"tip\" tip_style=\"balloon\"/>", true},
        {"<TOOLTIP text=\"tip\" tip_style=\"Balloon\"/>", false},
        {"<TOOLTIP text=\"tip\"/>", false},
        {"<PARAM_TOOLTIP param_id=\"p\" tip_style=\"balloon\"/>", true},
        {"<PARAM_TOOLTIP param_id=\"p\" tip_style=\"BALLOON\"/>", false},
    };
    // Each height keeps the last case of its kind. Those are the two PARAM_TOOLTIP cases, which
    // differ just in the style word, so the comparison is like for like. Keep such a pair last
    // when adding cases.
    double plainHeight = 0;
    double balloonHeight = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.element);
        Restart();
        ASSERT_TRUE(BuildPads(c.element));
        skinData.GetWidgetOpenList().SetOpen(true);
        skinData.GetWidgetOpenList().Execute();
        ASSERT_TRUE(NSViewTestHoverToolTip(native.GetNativeHandle(), CGPointMake(5, 5), nullptr));
        // The style word is case-sensitive: "balloon" matches, while "Balloon" and "BALLOON" give
        // the plain tooltip.
        EXPECT_EQ(NSViewTestShownToolTipIsBalloon(), c.balloon);
        const CGRect frame = AppKitTest::MsgRect(NSViewTestShownToolTipWindow(), "frame");
        (c.balloon ? balloonHeight : plainHeight) = frame.size.height;
    }
    EXPECT_GT(balloonHeight, plainHeight) << "the balloon's pointer adds to its height";
    skinData.Reset();
    native.Close();
    AppKitTest::Msg(window, "close");
}

TEST(SkinTextElementsScene, MatchesItsReferences)
{
    // The returned count is checked too, so the test cannot pass when no scene was found and no
    // picture was compared.
    const int seen =
        SceneChecks::CheckScenes("text-elements-skin", [](const SnapshotScenes::Scene& scene, NSWindow* window) {
            EXPECT_TRUE(PictureCompare::MatchesReference(window, "AppEngine", scene.name, {8, 20}));
        });
    EXPECT_EQ(seen, 2);
}

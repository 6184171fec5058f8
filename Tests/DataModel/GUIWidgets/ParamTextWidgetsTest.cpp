// The text widgets of params and strings: texts of unconnected and connected widgets, the state
// colours and drag of the param text control, the text field's editing window and reset, and
// precomposed drawing.

#include "DataModel/Controls/ControlsTestSupport.h"
#include "DataModel/GUIWidgets/ColorMapsTestSupport.h"
#include "DataModel/GUIWidgets/SysWidgetsTestSupport.h"
#include "GUI/DragDropTestSupport.h"
#include "GUI/LightWidgetTestSupport.h"
#include "GUI/WidgetTestSupport.h"
#include "Vantry/DataModel/GUIWidgets/CGUIParamTextWidgets.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace ParamTextWidgetsTest {

namespace Widgets = Vantry::DataModel::GUIWidgets;
using Vantry::Core::C2DPoint;
using Vantry::Core::C2DSize;
using Vantry::DataModel::Objects::eParamTypeReal;
using Vantry::Graphics::RGBColor;
using TextMouse = DragDropTest::CTestMouseEvent;

// Fields are set by name, so callers can pass red, green, blue without depending on the order in
// which the struct declares them.
RGBColor TextRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    RGBColor color;
    color.red = r;
    color.green = g;
    color.blue = b;
    return color;
}

// Maps null to "", because EXPECT_STREQ treats null and "" as different and a std::string must not
// be built from null. The tests that use it therefore accept either form of empty text.
const char* Text(const char* pText)
{
    return pText ? pText : "";
}

TEST(ParamTextWidgets, UnconnectedWidgetsShowAnEmptyTextAndEditsDoNothing)
{
    Widgets::CGUIParamTextWidget paramText;
    Widgets::CGUIStringViewer stringViewer;
    Widgets::CGUIParamTextControl control;
    Widgets::CGUIStringEditableViewer field;
    EXPECT_STREQ(Text(paramText.GetViewer().GetValue()), "");
    EXPECT_STREQ(Text(stringViewer.GetViewer().GetValue()), "");
    EXPECT_STREQ(Text(control.GetViewer().GetValue()), "");
    EXPECT_FALSE(paramText.IsMouseSensitive());
    EXPECT_FALSE(stringViewer.IsMouseSensitive());
    field.GetMouseTarget().OnRightButtonDown(TextMouse(C2DPoint(1, 1), {}, false));
    // A whole press, drag and release runs with no param connected. Nothing is asserted on the
    // control afterwards: the gesture just has to get through without a param to write to.
    control.GetMouseTarget().OnLeftButtonDown(TextMouse(C2DPoint(1, 1)));
    control.GetMouseTarget().OnMouseDrag(TextMouse(C2DPoint(1, -50)));
    control.GetMouseTarget().OnLeftButtonUp(TextMouse(C2DPoint(1, -50)));
    EXPECT_STREQ(Text(field.GetControl().GetValue()), "");
}

TEST(ParamTextWidgets, TheDefaultTemplateShowsTheValueTextASpaceAndTheUnit)
{
    Vantry::DataModel::Objects::CCaptureParam param;
    // The arguments after the type are minimum, maximum, value and default: 0..10 at 2.5, default
    // 0.
    VantryTest::SetUpParam(param, eParamTypeReal, 0, 10, 2.5, 0);
    param.GetDescription().SetUnit("dB");
    Widgets::CGUIParamTextWidget widget(&param);
    const std::string text = Text(widget.GetViewer().GetValue());
    // The unit part is the last three characters, a space and "dB", so the text must have at least
    // three. The value part is tested with rfind at position 0, which matches at the start alone;
    // further digits, as in "2.50 dB", still pass.
    EXPECT_EQ(text.substr(text.size() - 3), " dB") << text;
    EXPECT_EQ(text.rfind("2.5", 0), 0u) << text;
}

// A param text control over a recording param 0..1 at 0.2 (default 0.5).
class ParamTextControl : public ::testing::Test
{
protected:
    // The pixel range of 100 makes a drag over 100 pixels cover the whole 0..1 range, so one pixel
    // is 0.01. The log is cleared last, so that the counts in a test hold what the test itself
    // caused and nothing from the setup.
    ParamTextControl()
    {
        VantryTest::SetUpParam(param.object, eParamTypeReal, 0, 1, 0.2, 0.5);
        control.ConnectParam(&param.object);
        control.SetPixelRange(100);
        param.log.clear();
    }

    // Declared before the control, which is connected to its object by pointer: members are
    // destroyed in reverse order, so the param outlives the control.
    SysWidgetsTest::CRecordingParam param;
    Widgets::CGUIParamTextControl control;
};

TEST_F(ParamTextControl, TheTextColourFollowsTheStateAndOnlyAChangedColourRedraws)
{
    Widgets::CTextControlGraphics& graphics = control.GetTextGraphics();
    const int normal = Widgets::PushableWidget::kNormal;
    ASSERT_EQ(control.GetPushableState().GetValue(), normal);
    ColorMapsTest::CRedrawRecorder redraws(graphics);
    graphics.SetStateTextColor(normal, TextRgb(10, 20, 30));
    // Red sits in the lowest byte, then green, then blue: 10 + 20 * 256 + 30 * 65536 = 1971210.
    EXPECT_EQ(graphics.GetTextDrawer().GetTextColorBits(), 10 | 20 << 8 | 30 << 16);
    EXPECT_GT(redraws.Take(), 0);
    graphics.SetStateTextColor(normal, TextRgb(10, 20, 30));
    EXPECT_EQ(redraws.Take(), 0) << "the same colour twice";
    // A colour for a state that is not showing is stored without touching the drawer. It takes
    // effect at the press below, when the control enters that state.
    graphics.SetStateTextColor(Widgets::PushableWidget::kPushed, TextRgb(200, 0, 0));
    EXPECT_EQ(graphics.GetTextDrawer().GetTextColorBits(), 10 | 20 << 8 | 30 << 16);
    EXPECT_EQ(redraws.Take(), 0) << "another state's colour";

    control.GetMouseTarget().OnLeftButtonDown(TextMouse(C2DPoint(2, 50)));
    EXPECT_EQ(graphics.GetTextDrawer().GetTextColorBits(), 200) << "pushed";
    // From y = 50 to y = 20 is 30 pixels upwards, 30 / 100 = 0.3 of the range, so the value goes
    // from 0.2 to 0.5.
    control.GetMouseTarget().OnMouseDrag(TextMouse(C2DPoint(2, 20)));
    control.GetMouseTarget().OnLeftButtonUp(TextMouse(C2DPoint(2, 20)));
    EXPECT_NEAR(param.object.GetValue(), 0.5, 1e-9) << "dragged like a knob";
    EXPECT_EQ(param.Count("begin"), 1);
    EXPECT_EQ(param.Count("end"), 1);
    // The state after the release is not assumed to be the normal one. The expected colour is
    // looked up for whatever state the control reports, and the last check just rules out that it
    // stayed pushed.
    const RGBColor shown = graphics.GetStateTextColor(control.GetPushableState().GetValue());
    EXPECT_EQ(graphics.GetTextDrawer().GetTextColorBits(), shown.red | shown.green << 8 | shown.blue << 16);
    EXPECT_NE(control.GetPushableState().GetValue(), Widgets::PushableWidget::kPushed);
}

TEST_F(ParamTextControl, TheGraphicsSizeFollowsTheDrawerAndSetsIt)
{
    Widgets::CTextControlGraphics& graphics = control.GetTextGraphics();
    // With automatic sizing off, the drawer keeps the size it is given instead of taking one from
    // its text.
    graphics.GetTextDrawer().SetAutoSize(false);
    graphics.SetSize(C2DSize(80, -3));
    // The negative height is limited to 0 while the width of 80 passes through unchanged.
    EXPECT_EQ(graphics.GetTextDrawer().GetSize(), C2DSize(80, 0));
    graphics.GetTextDrawer().SetSize(C2DSize(30, 12));
    EXPECT_EQ(graphics.GetSize(), C2DSize(30, 12));
}

TEST(ParamTextWidgets, ARightPressSetsTheDefaultTextInOneGestureEvenWhenAlreadyDefault)
{
    SysWidgetsTest::CRecordingString text;
    text.object.GetDescription().SetDefaultText("default");
    text.object.SetValue("typed");
    Widgets::CGUIStringEditableViewer field(&text.object);
    // The first round replaces "typed"; the second starts with the default already in place and
    // must still give a complete gesture.
    for (int i = 0; i < 2; ++i)
    {
        text.log.clear();
        field.GetMouseTarget().OnRightButtonDown(TextMouse(C2DPoint(1, 1), {}, false));
        EXPECT_STREQ(text.object.GetValue(), "default");
        // Has to be fatal: front() and back() on an empty log would be undefined behaviour.
        ASSERT_FALSE(text.log.empty());
        EXPECT_EQ(text.log.front(), "begin");
        EXPECT_EQ(text.log.back(), "end");
    }
}

TEST(ParamTextWidgets, ADecomposedStringIsDrawnPrecomposed)
{
    // Renders one text in a fresh string and viewer and returns its pixels row by row. Size,
    // colours and background are fixed, so two results can differ through the glyphs alone.
    auto Picture = [](const char* pText)
    {
        Vantry::DataModel::Objects::CCaptureString text;
        text.SetValue(pText);
        Widgets::CGUIStringViewer viewer(&text);
        Vantry::Graphics::CTextDrawer& drawer = viewer.GetTextDrawer();
        drawer.SetAutoSize(false);
        drawer.SetBackgroundColor(TextRgb(255, 255, 255));
        drawer.SetTextColor(TextRgb(0, 0, 0));
        drawer.SetSize(C2DSize(40, 24));
        auto pCanvas = std::make_unique<ColorMapsTest::SCanvas>(40, 24);
        drawer.Draw(*pCanvas->surface);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 40; ++x)
                pixels.push_back(pCanvas->Pixel(x, y));
        return pixels;
    };
    // These bytes are "e" followed by the combining acute accent U+0301; the next picture uses the
    // single character U+00E9. Both must give the same pixels.
    const std::vector<uint32_t> decomposed = Picture("e\xCC\x81");
    const std::vector<uint32_t> precomposed = Picture("\xC3\xA9");
    EXPECT_EQ(decomposed, precomposed);
    // Without this check the comparison above would also pass if the accent were dropped from both
    // pictures.
    EXPECT_NE(precomposed, Picture("e")) << "the accent is drawn";
}

// A text field (80 x 20 at (10, 20)) in a light root hosted by the window's content.
class TextFieldWindow : public WidgetTest::WidgetWindowTest
{
protected:
    void SetUp() override
    {
        WidgetWindowTest::SetUp();
        AppKitTestResetModal();
        text.object.SetValue("abc");
        pField = std::make_unique<Widgets::CGUIStringEditableViewer>(&text.object);
        pField->SetSize(C2DSize(80, 20));
        pField->SetPosition(C2DPoint(10, 20));
        root.AddChild(pField.get(), false, nullptr);
        adapter = std::make_unique<Vantry::GUI::CLightWidgetAdapter>(&root, false);
        // A fatal failure in SetUp makes the test framework skip the test body, so Host() is not
        // called there without a native view.
        ASSERT_TRUE(adapter->CreateNativeNSView(static_cast<NSView*>(content)));
    }
    // The field is taken out of the root before it is destroyed, so the root is not left with a
    // pointer to a dead child. The adapter goes next, while the root it was built on and the
    // window are still there.
    void TearDown() override
    {
        if (pField)
            root.RemoveChild(pField.get());
        pField.reset();
        adapter.reset();
        AppKitTestResetModal();
        WidgetWindowTest::TearDown();
    }
    id Host() { return reinterpret_cast<id>(adapter->GetNativeHandle()); }
    // Turns a y counted from the top into one counted from the bottom of the 100 high content:
    // At(20, 30) is the point (20, 70).
    static CGPoint At(int px, int py) { return CGPointMake(px, 100 - py); }

    SysWidgetsTest::CRecordingString text;
    LightWidgets::CTestLightWidget root{C2DSize(200, 100)};
    std::unique_ptr<Widgets::CGUIStringEditableViewer> pField;
    std::unique_ptr<Vantry::GUI::CLightWidgetAdapter> adapter;
};

TEST_F(TextFieldWindow, ASecondClickReplacesTheEditingWindowAtTheNewPosition)
{
    EventTest::Click(Host(), At(20, 30), 1);
    Vantry::GUI::CWindow* pFirst = pField->GetMouseEvents().GetEditWindow();
    ASSERT_NE(pFirst, nullptr);
    // Copied before the second click, because that click replaces the window and pFirst must not
    // be used afterwards.
    const C2DPoint firstPosition = pFirst->GetPosition();
    EventTest::Click(Host(), At(60, 30), 1);
    Vantry::GUI::CWindow* pSecond = pField->GetMouseEvents().GetEditWindow();
    ASSERT_NE(pSecond, nullptr);
    // Both clicks fall inside the field, which spans x 10..90 and y 20..40. They are 60 - 20 = 40
    // apart, and the editing window has to move by the same amount.
    EXPECT_EQ(pSecond->GetPosition().GetX() - firstPosition.GetX(), 40);
}

} // namespace ParamTextWidgetsTest

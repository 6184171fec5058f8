// Scenes of the joystick, the zoom selector during a drag and the text widgets of params and
// strings, drawn from pictures made here.

#include "GUI/DragDropTestSupport.h"
#include "Support/AppKitTestSupport.h"
#include "Support/SnapshotScenes.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamJoystick.h"
#include "Vantry/DataModel/GUIWidgets/CGUIParamTextWidgets.h"
#include "Vantry/DataModel/GUIWidgets/CGUIXYZoomSelector.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CBitmap.h"

#include <CoreGraphics/CGBitmapContext.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

namespace PadTextWidgets = Vantry::DataModel::GUIWidgets;
using Vantry::Core::C2DPoint;
using Vantry::Core::C2DSize;
using PadTextMouse = DragDropTest::CTestMouseEvent;

// A 12 x 12 thumb: a disc of the colour with a light rim, clear outside.
Vantry::Graphics::CDIBBitmap* PadTextThumb(std::uint32_t colour)
{
    // The list is allocated once and never deleted, so a returned pointer stays valid for the rest
    // of the process. Growing the vector moves the unique_ptrs, not the bitmaps they own.
    static auto* kept = new std::vector<std::unique_ptr<Vantry::Graphics::CDIBBitmap>>;
    auto pBitmap = std::make_unique<Vantry::Graphics::CDIBBitmap>(C2DSize(12, 12), 32);
    auto* pBytes = static_cast<unsigned char*>(pBitmap->GetPixels());
    // The stride is asked of the context, as rows may be padded beyond the 12 * 4 = 48 bytes that
    // the pixels take.
    const std::size_t stride = CGBitmapContextGetBytesPerRow(pBitmap->GetNativeContext());
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
        {
            // 5.5 is the middle of the pixel indices 0 to 11, which makes the disc symmetric in
            // both directions.
            const double dx = x - 5.5;
            const double dy = y - 5.5;
            const double d2 = dx * dx + dy * dy;
            // The test uses squared distances, so no root is needed. Beyond 36 (radius 6) the
            // pixel is clear, between 20 and 36 it is rim, and inside it takes the colour with the
            // top byte set to opaque. Pixel (0, 0) gives 60.5 and is clear, (0, 5) gives 30.5 and
            // is rim, (5, 5) gives 0.5 and is coloured.
            const std::uint32_t word = d2 > 36 ? 0u : (d2 > 20 ? 0xFFF0F0F0u : 0xFF000000u | colour);
            // Copying the four bytes avoids writing through a cast pointer, whatever the alignment
            // of the row.
            std::memcpy(pBytes + stride * std::size_t(y) + std::size_t(x) * 4, &word, 4);
        }
    kept->push_back(std::move(pBitmap));
    return kept->back().get();
}

// Makes a real param on the range 0 to 1. Each call makes a new one, so widgets given separate
// calls never share a value, and a widget may hold the raw pointer because the param is never
// freed.
Vantry::DataModel::Objects::CCaptureParam* KeptPadTextParam(double value, const char* pUnit = "")
{
    static auto* kept = new std::vector<std::unique_ptr<Vantry::DataModel::Objects::CCaptureParam>>;
    kept->push_back(std::make_unique<Vantry::DataModel::Objects::CCaptureParam>());
    Vantry::DataModel::Objects::CParamInfo& info = kept->back()->GetDescription();
    // The type and range are in place before the value is set, so the value is given to a param
    // that is already described.
    info.SetType(Vantry::DataModel::Objects::eParamTypeReal);
    info.SetMin(0);
    info.SetMax(1);
    info.SetUnit(pUnit);
    kept->back()->SetValue(value);
    return kept->back().get();
}

// The string counterpart of KeptPadTextParam: a fresh object per call, owned by a list that is
// never deleted, so viewers can keep the pointer.
Vantry::DataModel::Objects::CCaptureString* KeptPadTextString(const char* pText)
{
    static auto* kept = new std::vector<std::unique_ptr<Vantry::DataModel::Objects::CCaptureString>>;
    kept->push_back(std::make_unique<Vantry::DataModel::Objects::CCaptureString>());
    kept->back()->SetValue(pText);
    return kept->back().get();
}

// The widgets on a light ground in a borderless window (the widgets owned by the ground).
NSWindow* ShownPadTextScene(double width, double height, const std::vector<Vantry::GUI::ILightWidget*>& widgets)
{
    id window = AppKitTest::NewWindow(CGRectMake(0, 0, width, height), NSWindowStyleMaskBorderless);
    auto* pGround = new Vantry::Graphics::CColorDrawer(Vantry::Graphics::RGBColor{236, 236, 232}, true);
    // The ground gets the window's full size, so no part of the window behind the widgets is left
    // unpainted.
    pGround->SetSize(C2DSize(static_cast<int>(width), static_cast<int>(height)));
    auto* pRoot = new Vantry::GUI::LightWidgets::CGraphicsLightWidget(pGround, true);
    for (Vantry::GUI::ILightWidget* pWidget : widgets)
        pRoot->AddChild(pWidget, true, nullptr);
    // The adapter has to outlast this call, as the view it creates stays in the returned window.
    // Nothing else here would hold it.
    static auto* kept = new std::vector<std::unique_ptr<Vantry::GUI::CLightWidgetAdapter>>;
    kept->push_back(std::make_unique<Vantry::GUI::CLightWidgetAdapter>(pRoot, true));
    // When the view can't be made the window is closed and null returned, so callers must test the
    // result before they touch widget states. The adapter stays in the list even then.
    if (!kept->back()->CreateNativeNSView(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"))))
    {
        AppKitTest::Msg(window, "close");
        return nullptr;
    }
    return static_cast<NSWindow*>(window);
}

// Puts a widget in a state: 0 disabled, 1 normal, 2 focused, 3 mouse over, 4 pushed.
void SetPadTextState(Vantry::GUI::CLightWidget& widget, PadTextWidgets::CPushableWidgetState& pushable, int state)
{
    // State 1 matches no branch and leaves the widget as it was made, as does any number outside 0
    // to 4.
    if (state == 0)
        widget.SetEnabled(false);
    else if (state == 2)
    {
        // The widget is made focusable before it is asked to take the focus.
        widget.SetFocusable(true);
        widget.SetFocus(true);
        // The focus event is delivered by hand with a dummy event, so the keyboard target hears of
        // the focus without a native event arriving from the window.
        widget.GetKeyboardTarget().OnFocusIn(Vantry::GUI::Private::CDummyEvent());
    }
    else if (state == 3)
        widget.GetMouseTarget().OnMouseEnter(PadTextMouse(C2DPoint(1, 1), {}, false));
    else if (state == 4)
        pushable.SetPushed(true);
}

// Joysticks at (0, 0), (0.5, 0.5) and (1, 0.25) in the normal state, then one per state at the
// centre (disabled, normal, focused, mouse over, pushed).
NSWindow* PadTextJoysticks(const SnapshotScenes::Options&)
{
    // One colour per thumb slot, 0 to 4. The values leave the top byte zero, as PadTextThumb fills
    // in the alpha.
    const std::uint32_t colours[] = {0x909090, 0x3060C0, 0x30A060, 0x5088E8, 0xC04030};
    // Read in step with the states array below: the first three entries vary the position in one
    // state, the last five hold the centre so that only the state differs.
    const double positions[][2] = {{0, 0}, {0.5, 0.5}, {1, 0.25}, {0.5, 0.5}, {0.5, 0.5},
                                   {0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}};
    std::vector<Vantry::GUI::ILightWidget*> widgets;
    std::vector<PadTextWidgets::CGUIImageParamJoystick*> joysticks;
    for (int i = 0; i < 8; ++i)
    {
        auto* pJoystick = new PadTextWidgets::CGUIImageParamJoystick();
        // Each axis gets a param of its own, so X and Y can differ, as they do in the third
        // joystick with 1 and 0.25.
        pJoystick->GetXControl().ConnectParam(KeptPadTextParam(positions[i][0]));
        pJoystick->GetYControl().ConnectParam(KeptPadTextParam(positions[i][1]));
        PadTextWidgets::CImageJoystickGraphics& graphics = pJoystick->GetJoystickGraphics();
        // Every joystick gets its own five thumbs, so one build makes 8 * 5 = 40 bitmaps.
        for (int slot = 0; slot < 5; ++slot)
            graphics.SetThumbImageWithAlpha(slot, *PadTextThumb(colours[slot]), nullptr, 255);
        graphics.SetHorizontalMargin(4);
        graphics.SetVerticalMargin(4);
        pJoystick->SetSize(C2DSize(40, 40));
        // Four columns with a pitch of 44, a 40 wide joystick and a gap of 4. Index 5 lands in
        // column 1, row 1, at (48, 48). Index 7 ends at (176, 88), which leaves the same margin of
        // 4 in the 180 x 92 window.
        pJoystick->SetPosition(C2DPoint(4 + (i % 4) * 44, 4 + (i / 4) * 44));
        widgets.push_back(pJoystick);
        joysticks.push_back(pJoystick);
    }
    // The widgets enter the window before their states are set, so focus, mouse and pushed changes
    // reach widgets that already belong to a view.
    NSWindow* window = ShownPadTextScene(180, 92, widgets);
    const int states[] = {1, 1, 1, 0, 1, 3, 4, 2};
    // A null window skips the loop altogether. The focused joystick is passed over here and set
    // afterwards.
    for (int i = 0; window && i < 8; ++i)
        if (states[i] != 2)
            SetPadTextState(*joysticks[i], joysticks[i]->GetPushableState(), states[i]);
    // The focus comes last, so nothing done to the other joysticks follows it. Index 7 is the
    // entry with state 2 above, and the two must be changed together.
    if (window)
        SetPadTextState(*joysticks[7], joysticks[7]->GetPushableState(), 2);
    return window;
}

// A zoom selector while a rectangle is dragged out from (20, 15) to (90, 60).
NSWindow* PadTextZoomSelector(const SnapshotScenes::Options&)
{
    auto* pSelector = new PadTextWidgets::CGUIXYZoomSelector();
    pSelector->GetSelectorGraphics().GetRectangle().SetColor(200, 40, 40);
    // 120 x 80 at (4, 4) leaves a margin of 4 on each side of the 128 x 88 window.
    pSelector->SetSize(C2DSize(120, 80));
    pSelector->SetPosition(C2DPoint(4, 4));
    NSWindow* window = ShownPadTextScene(128, 88, {pSelector});
    if (window)
    {
        // A press and one move without a release: the drag is still under way when the window is
        // returned, which keeps the rectangle of 70 x 45 on show.
        pSelector->GetMouseTarget().OnLeftButtonDown(PadTextMouse(C2DPoint(20, 15)));
        pSelector->GetMouseTarget().OnMouseDrag(PadTextMouse(C2DPoint(90, 60)));
    }
    return window;
}

// A param text, a param text control in each state with its own colour, a string viewer and a
// text field.
NSWindow* PadTextTexts(const SnapshotScenes::Options&)
{
    std::vector<Vantry::GUI::ILightWidget*> widgets;
    auto* pText = new PadTextWidgets::CGUIParamTextWidget(KeptPadTextParam(0.25, "dB"));
    pText->SetPosition(C2DPoint(4, 4));
    widgets.push_back(pText);
    const Vantry::Graphics::RGBColor colours[] = {
        {150, 150, 150}, {20, 20, 20}, {20, 100, 200}, {30, 150, 60}, {200, 40, 40}};
    std::vector<PadTextWidgets::CGUIParamTextControl*> controls;
    for (int state = 0; state < 5; ++state)
    {
        // The values run 0, 0.2, 0.4, 0.6 and 0.8, all inside the param's range of 0 to 1, so each
        // control also shows a different number.
        auto* pControl = new PadTextWidgets::CGUIParamTextControl(KeptPadTextParam(0.2 * state, "Hz"), true);
        // All five colours go into every control, and the control's state then decides which one
        // is seen. A wrong choice of slot would show up as a wrong colour.
        for (int slot = 0; slot < 5; ++slot)
            pControl->GetTextGraphics().SetStateTextColor(slot, colours[slot]);
        // Rows are 20 apart and start below the param text, so the last control sits at y = 106 in
        // a window 128 high.
        pControl->SetPosition(C2DPoint(4, 26 + state * 20));
        widgets.push_back(pControl);
        controls.push_back(pControl);
    }
    // The bytes CC 81 are the UTF-8 form of the combining acute accent, so the last letter is an e
    // followed by a separate accent. The viewer has to draw two code points as one letter.
    auto* pViewer = new PadTextWidgets::CGUIStringViewer(KeptPadTextString("caf\x65\xCC\x81"), false);
    pViewer->GetTextDrawer().SetBackgroundColor(Vantry::Graphics::RGBColor{250, 240, 200});
    pViewer->GetTextDrawer().SetTextColor(Vantry::Graphics::RGBColor{40, 40, 90});
    pViewer->SetPosition(C2DPoint(100, 4));
    widgets.push_back(pViewer);
    auto* pField = new PadTextWidgets::CGUIStringEditableViewer(KeptPadTextString("field"), false);
    pField->GetTextDrawer().SetBackgroundColor(Vantry::Graphics::RGBColor{255, 255, 255});
    pField->SetPosition(C2DPoint(100, 26));
    widgets.push_back(pField);
    NSWindow* window = ShownPadTextScene(180, 128, widgets);
    // Here the index of the control is also its state number. State 2 is left for the end, as in
    // the joystick scene, so that the focus is given after the other changes.
    for (int state = 0; window && state < 5; ++state)
        if (state != 2)
            SetPadTextState(*controls[state], controls[state]->GetPushableState(), state);
    if (window)
        SetPadTextState(*controls[2], controls[2]->GetPushableState(), 2);
    return window;
}

const SnapshotScenes::Registration s_padTextJoysticks{
    "padtext-joysticks", "Joysticks at three positions and in each state", PadTextJoysticks};
// The last argument is the scale. The builder is shared with the scene above, but each run makes
// new params, thumbs and widgets.
const SnapshotScenes::Registration s_padTextJoysticks2{"padtext-joysticks-scale-2", "The joysticks at scale 2",
                                                       PadTextJoysticks, 2};
const SnapshotScenes::Registration s_padTextZoom{"padtext-zoom-selector",
                                                 "The zoom selector's rectangle during a drag", PadTextZoomSelector};
const SnapshotScenes::Registration s_padTextZoom2{"padtext-zoom-selector-scale-2",
                                                  "The zoom selector during a drag at scale 2", PadTextZoomSelector, 2};
const SnapshotScenes::Registration s_padTextTexts{
    "padtext-texts", "A param text, param text controls in each state colour, a string viewer and a text field",
    PadTextTexts};
const SnapshotScenes::Registration s_padTextTexts2{"padtext-texts-scale-2", "The text widgets at scale 2",
                                                   PadTextTexts, 2};

} // namespace

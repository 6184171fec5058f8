// Scenes of the film-strip knob and meter and the linear slider and meter: each widget in its
// states and at a few positions, drawn from film strips and track pictures made here.

#include "GUI/DragDropTestSupport.h"
#include "Support/AppKitTestSupport.h"
#include "Support/SnapshotScenes.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamKnob.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamMeter.h"
#include "Vantry/DataModel/GUIWidgets/CSkinLinearParamSlider.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CBitmap.h"

#include <CoreGraphics/CGBitmapContext.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

namespace KnobScenesWidgets = Vantry::DataModel::GUIWidgets;
using Vantry::Core::C2DPoint;
using Vantry::Core::C2DSize;

// Five frames over a sweep of 270 degrees put 270 / (5 - 1) = 67.5 degrees between neighbours.
constexpr int kKnobSceneFrames = 5;
// The centre 11.5, the radii in KnobSceneStrip and the grid step of 30 in the scenes are written
// out to suit this side, so they have to change with it.
constexpr int kKnobSceneSide = 24;

// A picture whose pixels the function gives as 0xAARRGGBB (premultiplied by the caller).
Vantry::Graphics::CDIBBitmap* KeptKnobScenePicture(int width, int height,
                                                   const std::function<std::uint32_t(int, int)>& colour)
{
    // The vector is allocated once and not freed, so the pictures last as long as the process.
    // Holding them by unique_ptr keeps the returned pointers valid when the vector grows.
    static auto* kept = new std::vector<std::unique_ptr<Vantry::Graphics::CDIBBitmap>>;
    auto pBitmap = std::make_unique<Vantry::Graphics::CDIBBitmap>(C2DSize(width, height), 32);
    auto* pBytes = static_cast<unsigned char*>(pBitmap->GetPixels());
    const std::size_t stride = CGBitmapContextGetBytesPerRow(pBitmap->GetNativeContext());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The word is stored as given, alpha included. A colour without its top byte would
            // come out with zero alpha, so the callers OR in 0xFF000000 where a pixel must be
            // opaque.
            const std::uint32_t word = colour(x, y);
            std::memcpy(pBytes + stride * std::size_t(y) + std::size_t(x) * 4, &word, 4);
        }
    kept->push_back(std::move(pBitmap));
    return kept->back().get();
}

// A knob strip of five stacked frames: a disc of the face colour with a light mark turning from
// 7 to 5 o'clock; outside the disc the picture is clear.
Vantry::Graphics::CDIBBitmap* KnobSceneStrip(std::uint32_t face)
{
    return KeptKnobScenePicture(kKnobSceneSide, kKnobSceneSide * kKnobSceneFrames, [face](int x, int y) {
        const int frame = y / kKnobSceneSide;
        // Pixels 0 to 23 have their middle at 11.5, which keeps the disc symmetric.
        const double dx = x - 11.5;
        const double dy = (y % kKnobSceneSide) - 11.5;
        // Compares squared distances, so no root is needed. A corner gives 11.5 * 11.5 * 2 =
        // 264.5, above 121, and becomes all zero, which is also a valid premultiplied clear pixel.
        if (dx * dx + dy * dy > 11.0 * 11.0)
            return std::uint32_t{0};
        // Frame 0 gives -135 degrees, frame 2 gives 0 and frame 4 gives 135, with 0 pointing
        // straight up. The 270.0 makes the division a floating-point one.
        const double angle = (-135.0 + 270.0 * frame / (kKnobSceneFrames - 1)) * M_PI / 180.0;
        const double mx = 7.0 * std::sin(angle);
        // The sign is turned because y grows downwards: at angle 0 the mark sits at (0, -7), above
        // the centre.
        const double my = -7.0 * std::cos(angle);
        // The limit is a squared radius, so the mark reaches about 2.4 pixels from its own centre.
        if ((dx - mx) * (dx - mx) + (dy - my) * (dy - my) < 6.0)
            return std::uint32_t{0xFFF0F0F0};
        return 0xFF000000u | face;
    });
}

// The widgets on a light ground in a borderless window (the widgets owned by the ground).
NSWindow* ShownKnobScene(double width, double height, const std::vector<Vantry::GUI::ILightWidget*>& widgets)
{
    id window = AppKitTest::NewWindow(CGRectMake(0, 0, width, height), NSWindowStyleMaskBorderless);
    auto* pGround = new Vantry::Graphics::CColorDrawer(Vantry::Graphics::RGBColor{236, 236, 232}, true);
    pGround->SetSize(C2DSize(static_cast<int>(width), static_cast<int>(height)));
    auto* pRoot = new Vantry::GUI::LightWidgets::CGraphicsLightWidget(pGround, true);
    for (Vantry::GUI::ILightWidget* pWidget : widgets)
        pRoot->AddChild(pWidget, true, nullptr);
    static auto* kept = new std::vector<std::unique_ptr<Vantry::GUI::CLightWidgetAdapter>>;
    // The adapter is stored before its view is created, so it and the tree outlive this call even
    // when creation fails and null is returned.
    kept->push_back(std::make_unique<Vantry::GUI::CLightWidgetAdapter>(pRoot, true));
    if (!kept->back()->CreateNativeNSView(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"))))
    {
        AppKitTest::Msg(window, "close");
        return nullptr;
    }
    return static_cast<NSWindow*>(window);
}

// Each call makes a new parameter, so widgets of a scene don't share a value. It is kept for the
// process, as the widgets hold on to it by plain pointer.
Vantry::DataModel::Objects::CCaptureParam* KeptKnobSceneParam(double value)
{
    static auto* kept = new std::vector<std::unique_ptr<Vantry::DataModel::Objects::CCaptureParam>>;
    kept->push_back(std::make_unique<Vantry::DataModel::Objects::CCaptureParam>());
    Vantry::DataModel::Objects::CParamInfo& info = kept->back()->GetDescription();
    // Type and range are set before the value, so that the value is applied to a parameter that
    // already runs from 0 to 1.
    info.SetType(Vantry::DataModel::Objects::eParamTypeReal);
    info.SetMin(0);
    info.SetMax(1);
    kept->back()->SetValue(value);
    return kept->back().get();
}

// Puts a widget in a state: 0 disabled, 1 normal, 2 focused, 3 mouse over, 4 pushed.
void SetKnobSceneState(Vantry::GUI::CLightWidget& widget, KnobScenesWidgets::CPushableWidgetState* pPushable,
                       int state)
{
    // State 1 matches no branch and leaves the widget as it was built. State 4 also does nothing
    // when no pushable state is passed.
    if (state == 0)
        widget.SetEnabled(false);
    else if (state == 2)
    {
        // One widget of a host holds the focus: the last one asked keeps it.
        widget.SetFocusable(true);
        widget.SetFocus(true);
        // The focus-in handler is called directly with a dummy event, so it runs without the
        // window system having to send one.
        widget.GetKeyboardTarget().OnFocusIn(Vantry::GUI::Private::CDummyEvent());
    }
    else if (state == 3)
        widget.GetMouseTarget().OnMouseEnter(DragDropTest::CTestMouseEvent(C2DPoint(1, 1), {}, false));
    else if (state == 4 && pPushable)
        pPushable->SetPushed(true);
}

// Knobs in rows by state (disabled, normal, focused, mouse over, pushed), at 0, 0.5 and 1.
NSWindow* KnobStates(const SnapshotScenes::Options&)
{
    // Indexed by image slot, in the same order as the states of SetKnobSceneState. The alpha is
    // missing here because KnobSceneStrip adds it.
    const std::uint32_t faces[] = {0x808080, 0x3060C0, 0x30A060, 0x5088E8, 0x203880};
    std::vector<Vantry::GUI::ILightWidget*> widgets;
    std::vector<KnobScenesWidgets::CGUIImageParamKnob*> knobs;
    for (int state = 0; state < 5; ++state)
        for (int column = 0; column < 3; ++column)
        {
            auto* pKnob = new KnobScenesWidgets::CGUIImageParamKnob(KeptKnobSceneParam(column * 0.5));
            KnobScenesWidgets::CParamKnobGraphics& graphics = pKnob->GetKnobGraphics();
            graphics.SetImagesCount(kKnobSceneFrames);
            // Every knob gets strips for all five states, not just the one it will show, since its
            // state is set only later. One run thus keeps 5 * 3 * 5 = 75 pictures.
            for (int slot = 0; slot < 5; ++slot)
                graphics.SetStateAlphaImage(slot, *KnobSceneStrip(faces[slot]), nullptr, 128);
            graphics.SizeToImages();
            // A step of 30 leaves 6 pixels between the 24-pixel knobs. The last one ends at (90,
            // 150), which with the same margin gives the 96 x 156 window.
            pKnob->SetPosition(C2DPoint(6 + column * 30, 6 + state * 30));
            widgets.push_back(pKnob);
            // The same pointers as in widgets, kept with their full type for the state calls. They
            // are stored row by row, so i / 3 is the state of knob i.
            knobs.push_back(pKnob);
        }
    // The knobs go into the window before any state is applied, as focus and hover act on widgets
    // that have a host. If the window is null, both loops below are skipped.
    NSWindow* window = ShownKnobScene(96, 156, widgets);
    // Hovering takes the focus: the focused row comes last.
    for (int i = 0; window && i < static_cast<int>(knobs.size()); ++i)
        if (i / 3 != 2)
            SetKnobSceneState(*knobs[i], &knobs[i]->GetPushableState(), i / 3);
    // Knobs 6 to 8 form row 2, the focused one. They are asked in turn, so the focus ends with
    // knob 8, at position 1.
    for (int i = 6; window && i < 9; ++i)
        SetKnobSceneState(*knobs[i], &knobs[i]->GetPushableState(), 2);
    return window;
}

// The image meter active and inactive, at three positions each.
NSWindow* KnobSceneMeters(const SnapshotScenes::Options&)
{
    std::vector<Vantry::GUI::ILightWidget*> widgets;
    for (int active = 0; active < 2; ++active)
        for (int column = 0; column < 3; ++column)
        {
            auto* pMeter = new KnobScenesWidgets::CGUIImageParamMeter(KeptKnobSceneParam(column * 0.5));
            KnobScenesWidgets::CGUIImageParamMeterGraphics& graphics = pMeter->GetMeterGraphics();
            graphics.SetImagesCount(kKnobSceneFrames);
            // Slot 0 takes the grey strip and slot 1 the red one, matching the values of active
            // that disable and enable the meter below.
            graphics.SetStateAlphaImage(0, *KnobSceneStrip(0x909090), nullptr, 128);
            graphics.SetStateAlphaImage(1, *KnobSceneStrip(0xC04030), nullptr, 128);
            graphics.SizeToImages();
            pMeter->SetPosition(C2DPoint(6 + column * 30, 6 + active * 30));
            // Unlike focus and hover in KnobStates, this can be set before the meter has a host.
            pMeter->SetEnabled(active != 0);
            widgets.push_back(pMeter);
        }
    return ShownKnobScene(96, 66, widgets);
}

// Track pictures (unlit grey, lit by the colour) with a darker rim, and a thumb.
template <class TGraphics>
void FillKnobSceneGauge(TGraphics& graphics, int states, C2DSize track, C2DSize thumb)
{
    // Both tables have four entries, so states must not exceed 4; the meters pass 2 and the
    // sliders 4.
    const std::uint32_t lit[] = {0xA0A0A0, 0x3070D0, 0x30A060, 0x5090F0};
    const std::uint32_t thumbs[] = {0x707070, 0x202020, 0x206030, 0x204080};
    for (int i = 0; i < states; ++i)
    {
        const std::uint32_t colour = lit[i];
        const int w = track.GetWidth();
        const int h = track.GetHeight();
        // Captures the sizes by value and is copied into the picture functions below. One pixel on
        // each side counts as rim.
        auto rim = [w, h](int x, int y) { return x == 0 || y == 0 || x == w - 1 || y == h - 1; };
        graphics.GetGauge().GetOffCatalog().SetNormalImage(
            i, *KeptKnobScenePicture(w, h, [rim](int x, int y) { return rim(x, y) ? 0xFF606060u : 0xFFD0D0D0u; }),
            nullptr);
        graphics.GetGauge().GetOnCatalog().SetNormalImage(
            i,
            *KeptKnobScenePicture(w, h,
                                  [rim, colour](int x, int y) {
                                      // The OR binds tighter than the conditional, so it touches
                                      // only the inner colour. The rim is the same grey as in the
                                      // unlit picture, which keeps the outline unchanged along the
                                      // track.
                                      return rim(x, y) ? 0xFF606060u : 0xFF000000u | colour;
                                  }),
            nullptr);
        const std::uint32_t face = thumbs[i];
        graphics.GetThumb().GetCatalog().SetNormalImage(
            i,
            *KeptKnobScenePicture(thumb.GetWidth(), thumb.GetHeight(),
                                  [face, thumb](int x, int y) {
                                      const bool edge = x == 0 || y == 0 || x == thumb.GetWidth() - 1 ||
                                                        y == thumb.GetHeight() - 1;
                                      // The light edge sets the dark face off from both the lit
                                      // and the unlit part of the track.
                                      return edge ? 0xFFF0F0F0u : 0xFF000000u | face;
                                  }),
            nullptr);
    }
    // Runs once all pictures are in place. The callers ask for ComputeCursorExtent only after
    // this.
    graphics.SizeToImages();
}

// Horizontal and vertical linear meters and sliders: sliders in each state, both kinds also
// reversed.
NSWindow* KnobSceneLinear(const SnapshotScenes::Options&)
{
    std::vector<Vantry::GUI::ILightWidget*> widgets;
    // Collects the sliders with their wanted states, to be applied once the window exists. Meters
    // are left out.
    std::vector<std::pair<KnobScenesWidgets::CSkinLinearParamSlider*, int>> states;
    // Rows: sliders disabled, normal, focused, hovered, reversed; meters reversed, normal, disabled.
    for (int row = 0; row < 8; ++row)
    {
        const bool meter = row >= 5;
        // Only rows 0 to 3 stand for a state; the reversed slider in row 4 is shown as normal.
        // Meters ignore this value.
        const int state = row < 4 ? row : 1;
        const bool reversed = row == 4 || row == 5;
        for (int vertical = 0; vertical < 2; ++vertical)
        {
            const C2DSize track = vertical ? C2DSize(8, 80) : C2DSize(80, 8);
            // The thumb is 14 across a track of 8, so it is wider than the track and the widget
            // needs more room than the track alone.
            const C2DSize thumb = vertical ? C2DSize(14, 7) : C2DSize(7, 14);
            // The value grows with the row, from 0.3 in row 0 through 0.7 for the last slider to
            // about 1 in row 7, so neighbours show different positions.
            Vantry::DataModel::Objects::CCaptureParam* pParam = KeptKnobSceneParam(0.3 + 0.1 * row);
            Vantry::GUI::CLightWidget* pWidget = nullptr;
            if (meter)
            {
                auto* pMeter = new KnobScenesWidgets::CGUIImageParamLinearMeter(pParam);
                auto& graphics = pMeter->GetMeterGraphics();
                // The axis and the margins are set before the pictures are sized and the extent is
                // computed.
                graphics.SetHorizontal(!vertical);
                graphics.SetMarginBefore(3);
                graphics.SetMarginAfter(3);
                FillKnobSceneGauge(graphics, 2, track, thumb);
                pMeter->SetSize(graphics.ComputeCursorExtent());
                pMeter->GetViewer().SetReverse(reversed);
                pMeter->SetEnabled(row != 7);
                pWidget = pMeter;
            }
            else
            {
                auto* pSlider = new KnobScenesWidgets::CSkinLinearParamSlider(pParam);
                auto& graphics = pSlider->GetSliderGraphics();
                // For a slider the axis is set on the widget, where the meter above sets it on its
                // graphics.
                pSlider->SetHorizontal(!vertical);
                graphics.SetMarginBefore(3);
                graphics.SetMarginAfter(3);
                FillKnobSceneGauge(graphics, 4, track, thumb);
                pSlider->SetSize(graphics.ComputeCursorExtent());
                pSlider->GetControl().SetReverse(reversed);
                states.emplace_back(pSlider, state);
                pWidget = pSlider;
            }
            // Horizontal widgets are stacked on the left in steps of 16, vertical ones stand side
            // by side from x = 100 in steps of 20. Both steps are larger than the 14-pixel thumb;
            // the last pair starts at y = 118 and x = 240.
            pWidget->SetPosition(vertical ? C2DPoint(100 + row * 20, 6) : C2DPoint(6, 6 + row * 16));
            widgets.push_back(pWidget);
        }
    }
    NSWindow* window = ShownKnobScene(266, 132, widgets);
    // The focused sliders are skipped here and handled in a second pass, because hovering row 3
    // would take the focus from them.
    for (const auto& [pSlider, state] : states)
        if (window && state != 2)
            SetKnobSceneState(*pSlider, &pSlider->GetPushableState(), state);
    // Row 2 holds two sliders, and the vertical one is asked last, so it ends up with the focus.
    for (const auto& [pSlider, state] : states)
        if (window && state == 2)
            SetKnobSceneState(*pSlider, &pSlider->GetPushableState(), state);
    return window;
}

const SnapshotScenes::Registration s_knobStates{"knob-image-states",
                                                "Film-strip knobs in each state at positions 0, 0.5 and 1",
                                                KnobStates};
// Runs the same function with a last argument of 2 for the scale. Each run builds new widgets,
// pictures and parameters, so the two scenes share no state.
const SnapshotScenes::Registration s_knobStates2{"knob-image-states-scale-2", "The film-strip knobs at scale 2",
                                                 KnobStates, 2};
const SnapshotScenes::Registration s_knobMeters{"knob-image-meters",
                                                "Film-strip meters inactive and active at three positions",
                                                KnobSceneMeters};
const SnapshotScenes::Registration s_knobMeters2{"knob-image-meters-scale-2", "The film-strip meters at scale 2",
                                                 KnobSceneMeters, 2};
const SnapshotScenes::Registration s_knobLinear{
    "knob-linear-gauges",
    "Linear sliders disabled, normal, focused, hovered and reversed; linear meters reversed, normal and "
    "disabled; both axes",
    KnobSceneLinear};
const SnapshotScenes::Registration s_knobLinear2{"knob-linear-gauges-scale-2", "The linear gauges at scale 2",
                                                 KnobSceneLinear, 2};

} // namespace

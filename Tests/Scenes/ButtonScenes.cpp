// Scenes of the action buttons, param buttons, momentary switches and nine-slice group boxes,
// drawn from pictures made here.

#include "GUI/DragDropTestSupport.h"
#include "Support/AppKitTestSupport.h"
#include "Support/SnapshotScenes.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageActionButton.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageGroupBox.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamButton.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamToggleSwitch.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CBitmap.h"

#include <CoreGraphics/CGBitmapContext.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

namespace ButtonScenesWidgets = Vantry::DataModel::GUIWidgets;
using Vantry::Core::C2DPoint;
using Vantry::Core::C2DSize;

// A picture whose pixels the function gives as 0xAARRGGBB, kept for the process.
Vantry::Graphics::CDIBBitmap* KeptButtonScenePicture(int width, int height,
                                                     const std::function<std::uint32_t(int, int)>& colour)
{
    // Allocated once and never deleted, so the pictures stay valid for widgets that outlive the
    // scene function. Growth of the vector moves only the unique pointers, not the bitmaps, so
    // pointers returned earlier stay good.
    static auto* kept = new std::vector<std::unique_ptr<Vantry::Graphics::CDIBBitmap>>;
    auto pBitmap = std::make_unique<Vantry::Graphics::CDIBBitmap>(C2DSize(width, height), 32);
    auto* pBytes = static_cast<unsigned char*>(pBitmap->GetPixels());
    // The row length is asked of the context because rows may be padded beyond width * 4 bytes.
    // Pixel (3, 2) then starts at 2 * stride + 12.
    const std::size_t stride = CGBitmapContextGetBytesPerRow(pBitmap->GetNativeContext());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const std::uint32_t word = colour(x, y);
            // Copies the word in the machine's byte order: on a little-endian machine 0xAARRGGBB
            // is stored as blue, green, red, alpha.
            std::memcpy(pBytes + stride * std::size_t(y) + std::size_t(x) * 4, &word, 4);
        }
    kept->push_back(std::move(pBitmap));
    return kept->back().get();
}

// A framed face of one colour with a light inner mark whose width grows with the shade.
Vantry::Graphics::CDIBBitmap* ButtonSceneFace(int width, int height, std::uint32_t face, int mark)
{
    // The frame is tested first, so it wins over the mark. With a height of 14 and a mark of 8,
    // the mark covers x 3 to 10 in row 7; a mark of 0 draws none.
    return KeptButtonScenePicture(width, height, [=](int x, int y) {
        if (x == 0 || y == 0 || x == width - 1 || y == height - 1)
            return std::uint32_t{0xFF303030};
        if (y == height / 2 && x >= 3 && x < 3 + mark)
            return std::uint32_t{0xFFF0F0F0};
        // The face colours carry no alpha, so full opacity is added here.
        return 0xFF000000u | face;
    });
}

// Makes an integer parameter from 0 to max, kept for the process because the widgets are given its
// bare pointer and live on after the scene function returns.
Vantry::DataModel::Objects::CCaptureParam* KeptButtonSceneParam(double max, double value)
{
    static auto* kept = new std::vector<std::unique_ptr<Vantry::DataModel::Objects::CCaptureParam>>;
    kept->push_back(std::make_unique<Vantry::DataModel::Objects::CCaptureParam>());
    Vantry::DataModel::Objects::CParamInfo& info = kept->back()->GetDescription();
    info.SetType(Vantry::DataModel::Objects::eParamTypeInteger);
    info.SetMin(0);
    info.SetMax(max);
    kept->back()->SetValue(value);
    return kept->back().get();
}

// The widgets on a light ground in a borderless window (the widgets owned by the ground).
NSWindow* ShownButtonScene(double width, double height, const std::vector<Vantry::GUI::ILightWidget*>& widgets)
{
    id window = AppKitTest::NewWindow(CGRectMake(0, 0, width, height), NSWindowStyleMaskBorderless);
    auto* pGround = new Vantry::Graphics::CColorDrawer(Vantry::Graphics::RGBColor{236, 236, 232}, true);
    pGround->SetSize(C2DSize(static_cast<int>(width), static_cast<int>(height)));
    // Ownership runs downwards from here: the adapter is given the root, the root the ground and
    // the widgets, each with an owning flag of true. Callers must not delete the widgets they pass
    // in.
    auto* pRoot = new Vantry::GUI::LightWidgets::CGraphicsLightWidget(pGround, true);
    for (Vantry::GUI::ILightWidget* pWidget : widgets)
        pRoot->AddChild(pWidget, true, nullptr);
    static auto* kept = new std::vector<std::unique_ptr<Vantry::GUI::CLightWidgetAdapter>>;
    // The adapter is stored before its view is created, so it stays alive even when creation
    // fails. In that case the window is closed and the caller gets null.
    kept->push_back(std::make_unique<Vantry::GUI::CLightWidgetAdapter>(pRoot, true));
    if (!kept->back()->CreateNativeNSView(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"))))
    {
        AppKitTest::Msg(window, "close");
        return nullptr;
    }
    return static_cast<NSWindow*>(window);
}

// Indexed by image slot, 0 to 4, as plain RGB; ButtonSceneFace adds the alpha.
constexpr std::uint32_t kButtonSceneShades[] = {0x909090, 0x3060C0, 0x30A060, 0x5088E8, 0x203880};

// Action buttons disabled, normal, focused, mouse over and pushed, left to right.
NSWindow* ButtonSceneActionStates(const SnapshotScenes::Options&)
{
    // One action serves all five buttons and is never deleted, since the buttons live on. What
    // sets the buttons apart is therefore their own state, applied below.
    static auto* action = new Vantry::DataModel::Objects::CAction();
    std::vector<Vantry::GUI::ILightWidget*> widgets;
    std::vector<ButtonScenesWidgets::CGUIImageActionButton*> buttons;
    for (int state = 0; state < 5; ++state)
    {
        auto* pButton = new ButtonScenesWidgets::CGUIImageActionButton(action);
        for (int slot = 0; slot < 5; ++slot)
        {
            // The marks are 0, 4, 8, 12 and 16 pixels wide, so the slot drawn can be told by its
            // mark as well as by its shade.
            Vantry::Graphics::CDIBBitmap* pFace = ButtonSceneFace(24, 14, kButtonSceneShades[slot], 4 * slot);
            pButton->GetImageGraphics().SetStateImage(slot, *pFace, nullptr);
        }
        pButton->GetImageGraphics().SizeToImages();
        pButton->SetSize(C2DSize(24, 14));
        // The buttons start at x 6, 36, 66, 96 and 126. The last ends at 150, which leaves the
        // same 6-pixel margin on the right of the 156-pixel window.
        pButton->SetPosition(C2DPoint(6 + state * 30, 6));
        widgets.push_back(pButton);
        buttons.push_back(pButton);
    }
    NSWindow* window = ShownButtonScene(156, 26, widgets);
    if (!window)
        return nullptr;
    // States are applied after the widgets have been attached to the window's view. Button 1 is
    // left alone and shows the normal look.
    buttons[0]->SetEnabled(false);
    // The event goes straight to the button's mouse target, so the picture does not depend on
    // where the real pointer is.
    buttons[3]->GetMouseTarget().OnMouseEnter(DragDropTest::CTestMouseEvent(C2DPoint(1, 1), {}, false));
    buttons[4]->GetPushableState().SetPushed(true);
    buttons[2]->SetFocusable(true);
    buttons[2]->SetFocus(true);
    // Focus is also reported by a direct call, as the window is never made key here and the scene
    // cannot count on a focus event from it.
    buttons[2]->GetKeyboardTarget().OnFocusIn(Vantry::GUI::Private::CDummyEvent());
    return window;
}

// Param buttons at each of their four frames, then a momentary switch released and held.
NSWindow* ButtonSceneParamButtons(const SnapshotScenes::Options&)
{
    std::vector<Vantry::GUI::ILightWidget*> widgets;
    for (int frame = 0; frame < 4; ++frame)
    {
        // With a range of 0 to 3 and the value equal to the loop index, each button stands at a
        // different one of the four values.
        auto* pButton = new ButtonScenesWidgets::CGUIImageParamButton(KeptButtonSceneParam(3, frame));
        ButtonScenesWidgets::CParamKnobGraphics& graphics = pButton->GetKnobGraphics();
        graphics.SetImagesCount(4);
        // A strip of four frames, the mark longer at each.
        auto* pStrip = KeptButtonScenePicture(20, 56, [](int x, int y) {
            // The strip is 56 pixels high, four frames of 14. Row 30 gives frame 2 and row 2
            // within it. The marks are 4, 8, 12 and 16 wide; the longest ends at x 18, just inside
            // the frame line at 19.
            const int f = y / 14;
            const int ly = y % 14;
            if (x == 0 || ly == 0 || x == 19 || ly == 13)
                return std::uint32_t{0xFF303030};
            if (ly == 7 && x >= 3 && x < 3 + 4 * (f + 1))
                return std::uint32_t{0xFFF0F0F0};
            return std::uint32_t{0xFF3060C0};
        });
        // All five slots get the same strip, so differences between the buttons come from the
        // frame and not from a mouse or focus state.
        for (int slot = 0; slot < 5; ++slot)
            graphics.SetStateImage(slot, *pStrip, nullptr);
        graphics.SizeToImages();
        pButton->SetPosition(C2DPoint(6 + frame * 26, 6));
        widgets.push_back(pButton);
    }
    std::vector<ButtonScenesWidgets::CGUIImageParamToggleSwitch*> toggles;
    for (int held = 0; held < 2; ++held)
    {
        // Both switches have a parameter at 0; only the held state set at the end tells them
        // apart.
        auto* pToggle = new ButtonScenesWidgets::CGUIImageParamToggleSwitch(KeptButtonSceneParam(1, 0));
        // Slot 4 alone is red with a long mark, the other four are the same grey, so a held switch
        // is easy to see.
        for (int slot = 0; slot < 5; ++slot)
            pToggle->GetImageGraphics().SetStateImage(
                slot, *ButtonSceneFace(16, 16, slot == 4 ? 0xC04030 : 0x606060, slot == 4 ? 10 : 2), nullptr);
        pToggle->GetImageGraphics().SizeToImages();
        pToggle->SetSize(C2DSize(16, 16));
        pToggle->SetPosition(C2DPoint(112 + held * 22, 5));
        widgets.push_back(pToggle);
        toggles.push_back(pToggle);
    }
    NSWindow* window = ShownButtonScene(156, 26, widgets);
    // Held is set directly, without a mouse press, and only if the window exists; a null window is
    // passed on to the caller.
    if (window)
        toggles[1]->GetUserControl().SetHeld(true);
    return window;
}

// A ten-pixel piece of the frame: corners dark with a light dot, edges striped, centre checked.
Vantry::Graphics::CDIBBitmap* ButtonSceneBoxPiece(int piece)
{
    // Pieces are numbered row by row, so 4 is the centre. Its 8 pixels are one full period of the
    // 4-pixel checks, which lets it repeat without a seam.
    const int w = piece == 4 ? 8 : 10;
    const int h = piece == 4 ? 8 : 10;
    return KeptButtonScenePicture(w, h, [piece](int x, int y) {
        switch (piece)
        {
        case 0:
        case 2:
        case 6:
        case 8:
            // A dot of 13 pixels around (5, 5): an offset of (2, 0) gives 4 and is inside, (2, 1)
            // gives 5 and is not.
            return (x - 5) * (x - 5) + (y - 5) * (y - 5) < 5 ? std::uint32_t{0xFFE0E0E0} : std::uint32_t{0xFF404850};
        case 1:
        case 7:
            // The stripes repeat every 4 pixels but the piece is 10 wide, so it ends and begins
            // with the dark colour: where two copies meet, the dark stripe is 4 pixels wide and
            // shows the joint.
            return x % 4 < 2 ? std::uint32_t{0xFF6070A0} : std::uint32_t{0xFF8090C0};
        case 3:
        case 5:
            // The side edges are striped by row, so that an edge piece used in the wrong direction
            // would be noticed.
            return y % 4 < 2 ? std::uint32_t{0xFF6070A0} : std::uint32_t{0xFF8090C0};
        default:
            return (x / 4 + y / 4) % 2 ? std::uint32_t{0xFFF0E8D0} : std::uint32_t{0xFFC8C0A8};
        }
    });
}

// Group boxes with tiled and with stretched edges and centre, and one smaller than its corners.
NSWindow* ButtonSceneGroupBoxes(const SnapshotScenes::Options&)
{
    std::vector<Vantry::GUI::ILightWidget*> widgets;
    // Between the corners, 57 by 41 leaves 37 by 21, which is no multiple of the 10-pixel edges or
    // the 8-pixel centre, so whole tiles cannot fill it. The 14 by 12 box is smaller than two
    // 10-pixel corners side by side or stacked.
    const struct
    {
        int mode;
        C2DSize size;
        C2DPoint position;
    } boxes[] = {{ButtonScenesWidgets::CImageGroupBoxGraphics::kTileEdges, C2DSize(57, 41), C2DPoint(6, 6)},
                 {ButtonScenesWidgets::CImageGroupBoxGraphics::kStretchEdges, C2DSize(57, 41), C2DPoint(69, 6)},
                 {ButtonScenesWidgets::CImageGroupBoxGraphics::kTileEdges, C2DSize(14, 12), C2DPoint(132, 6)}};
    for (const auto& box : boxes)
    {
        auto* pBox = new ButtonScenesWidgets::CGUIImageGroupBox();
        ButtonScenesWidgets::CImageGroupBoxGraphics& graphics = pBox->GetGroupBoxGraphics();
        for (int piece = 0; piece < ButtonScenesWidgets::CImageGroupBoxGraphics::kPiecesCount; ++piece)
            graphics.SetPieceImage(piece, *ButtonSceneBoxPiece(piece), nullptr);
        graphics.SetEdgeDrawMode(box.mode);
        pBox->SetSize(box.size);
        pBox->SetPosition(box.position);
        widgets.push_back(pBox);
    }
    return ShownButtonScene(156, 53, widgets);
}

// These objects are constructed during static initialization, which is what enters the scenes
// under their names. Each scene function appears twice, the second time with a scale of 2, so it
// must cope with being run more than once in a process.
const SnapshotScenes::Registration s_buttonActions{
    "button-action-states", "Image action buttons disabled, normal, focused, hovered and pushed",
    ButtonSceneActionStates};
const SnapshotScenes::Registration s_buttonActions2{"button-action-states-scale-2",
                                                    "The image action buttons at scale 2", ButtonSceneActionStates, 2};
const SnapshotScenes::Registration s_buttonParams{
    "button-param-frames", "Image param buttons at their four frames; a momentary switch released and held",
    ButtonSceneParamButtons};
const SnapshotScenes::Registration s_buttonParams2{"button-param-frames-scale-2",
                                                   "The param buttons and switches at scale 2",
                                                   ButtonSceneParamButtons, 2};
const SnapshotScenes::Registration s_buttonBoxes{
    "button-group-boxes", "Nine-slice group boxes tiled, stretched and smaller than their corners",
    ButtonSceneGroupBoxes};
const SnapshotScenes::Registration s_buttonBoxes2{"button-group-boxes-scale-2", "The group boxes at scale 2",
                                                  ButtonSceneGroupBoxes, 2};

} // namespace

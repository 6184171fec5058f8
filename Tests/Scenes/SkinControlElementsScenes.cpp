// A panel built from a skin document with one of each param control and system widget, bound to
// the params and an action of the skin's model, over film strips and gauge images drawn here.

#include "Support/AppKitTestSupport.h"
#include "Support/TemporaryFolder.h"
#include "Support/SkinAnalyserScene.h"
#include "Support/SnapshotScenes.h"

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/ISkinModelExposure.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/GUI/CResourcesManager.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vantry;

// Draws a PNG of the size into the folder.
void DrawControlPng(const std::string& folder, const char* pName, int width, int height,
                    const std::function<void(cairo_t*)>& draw)
{
    // A new image surface starts fully transparent, so whatever the callback doesn't paint stays
    // clear, such as the corners around the knob.
    cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* pCairo = cairo_create(pSurface);
    draw(pCairo);
    // The context is released before the surface is written, so the drawing is finished by then.
    cairo_destroy(pCairo);
    cairo_surface_write_to_png(pSurface, (folder + "/" + pName).c_str());
    cairo_surface_destroy(pSurface);
}

// Colour components run from 0 to 1, and y grows downwards from the top of the image.
void FillControlRect(cairo_t* pCairo, double x, double y, double w, double h, double r, double g, double b)
{
    cairo_set_source_rgb(pCairo, r, g, b);
    cairo_rectangle(pCairo, x, y, w, h);
    cairo_fill(pCairo);
}

// The images of the panel, made once per process.
const std::string& ControlImagesFolder()
{
    // Static and declared before the path, whose initialiser reads it, so the folder object lasts
    // as long as the images are in use.
    static const TestSupport::CTemporaryFolder s_Folder("control-elements");
    // The lambda runs on the first call alone. Later calls, such as that of the scale 2 scene, get
    // the same path without drawing again.
    static const std::string folder = [] {
        const std::string made = s_Folder.Path();
        // A knob of 5 frames of 24 x 24, its pointer turning with the frame.
        DrawControlPng(made, "knob.png", 24, 120, [](cairo_t* c) {
            for (int frame = 0; frame < 5; ++frame)
            {
                // Frames are stacked downwards, 24 apart: frame 0 is centred at y = 12 and frame 4
                // at 108, inside the height of 120.
                const double cy = 12 + 24 * frame;
                cairo_set_source_rgb(c, 0.25, 0.3, 0.4);
                cairo_arc(c, 12, cy, 10, 0, 2 * M_PI);
                cairo_fill(c);
                // Angles grow clockwise here because y points down. Frame 0 gives 0.75 pi, lower
                // left; frame 2 gives 1.5 pi, straight up; frame 4 gives 2.25 pi, lower right. The
                // sweep is 270 degrees in steps of 67.5.
                const double angle = (0.75 + 0.375 * frame) * M_PI;
                cairo_set_source_rgb(c, 1, 0.85, 0.2);
                cairo_set_line_width(c, 2);
                cairo_move_to(c, 12, cy);
                cairo_line_to(c, 12 + 9 * std::cos(angle), cy + 9 * std::sin(angle));
                cairo_stroke(c);
            }
        });
        // A button of 2 frames of 40 x 16: off grey, on green.
        DrawControlPng(made, "button.png", 40, 32, [](cairo_t* c) {
            FillControlRect(c, 0, 0, 40, 16, 0.6, 0.6, 0.6);
            FillControlRect(c, 0, 16, 40, 16, 0.2, 0.7, 0.3);
        });
        // A single picture rather than a strip: the light block covers x from 16 to 28 and leaves
        // 2 pixels at the right edge.
        DrawControlPng(made, "toggle.png", 30, 14, [](cairo_t* c) {
            FillControlRect(c, 0, 0, 30, 14, 0.35, 0.35, 0.55);
            FillControlRect(c, 16, 2, 12, 10, 0.9, 0.9, 0.95);
        });
        DrawControlPng(made, "menu.png", 50, 16, [](cairo_t* c) {
            FillControlRect(c, 0, 0, 50, 16, 0.8, 0.75, 0.6);
            FillControlRect(c, 38, 5, 8, 6, 0.3, 0.25, 0.2);
        });
        // A meter of 5 frames of 12 x 40, one more bar lit per frame.
        DrawControlPng(made, "meter.png", 60, 40, [](cairo_t* c) {
            for (int frame = 0; frame < 5; ++frame)
                for (int bar = 0; bar < 4; ++bar)
                {
                    // Frame n lights the n lowest bars: none in frame 0, all four in frame 4.
                    const bool lit = bar < frame;
                    // The frames lie side by side, 5 * 12 = 60 wide, which is why the document
                    // gives this image a horizontal orientation. Bars count from the bottom: bar 0
                    // spans y 31 to 39 and bar 3 spans 1 to 9.
                    FillControlRect(c, 12 * frame + 2, 40 - 10 * (bar + 1) + 1, 8, 8, lit ? 0.9 : 0.3,
                                    lit ? 0.4 : 0.3, 0.2);
                }
        });
        DrawControlPng(made, "track.png", 8, 80, [](cairo_t* c) { FillControlRect(c, 0, 0, 8, 80, 0.5, 0.5, 0.5); });
        // Has the size of track.png, so one can cover the other exactly. The bar images below form
        // a pair in the same way.
        DrawControlPng(made, "track_selected.png", 8, 80,
                       [](cairo_t* c) { FillControlRect(c, 0, 0, 8, 80, 0.2, 0.4, 0.85); });
        DrawControlPng(made, "thumb.png", 20, 10,
                       [](cairo_t* c) { FillControlRect(c, 0, 0, 20, 10, 0.15, 0.15, 0.2); });
        DrawControlPng(made, "bar.png", 10, 80, [](cairo_t* c) { FillControlRect(c, 0, 0, 10, 80, 0.2, 0.2, 0.2); });
        DrawControlPng(made, "bar_selected.png", 10, 80,
                       [](cairo_t* c) { FillControlRect(c, 0, 0, 10, 80, 0.3, 0.8, 0.3); });
        return made;
    }();
    return folder;
}

// Several controls share one param, so they must agree on its value: b alone stands behind an
// image button, a toggle switch, two invisible controls and the checkbox. Image names are relative
// to the root path given to the parser. The go action isn't declared in MODEL, so the builder has
// to add it.
const char* const kControlElementsDocument = R"X(<SKIN>
  <MODEL>
    <PARAM id="k" max="1" default="0.5"/>
    <PARAM id="s" max="1" default="0.3"/>
    <PARAM id="m" max="1" default="0.75"/>
    <PARAM id="b" type="boolean" max="1" default="1"/>
    <PARAM id="e" type="integer" max="3" default="1"/>
  </MODEL>
  <COLUMN text_color="#202020" spacing="6" margin="4">
    <ROW spacing="6">
      <IMAGE_PARAM_KNOB param_id="k" image="knob.png" images_count="5"/>
      <IMAGE_PARAM_BUTTON param_id="b" image="button.png"/>
      <IMAGE_PARAM_TOGGLE_SWITCH param_id="b" image="toggle.png"/>
      <IMAGE_PARAM_METER param_id="m" image="meter.png" images_count="5" image_orientation="horizontal"/>
      <IMAGE_PARAM_SLIDER param_id="s" image="track.png" thumb_image="thumb.png"/>
      <IMAGE_PARAM_LINEAR_METER param_id="m" image="bar.png"/>
      <IMAGE_PARAM_MENU_BUTTON param_id="e" image="menu.png"/>
      <INVISIBLE_PARAM_KNOB param_id="k" width="10" height="10"/>
      <INVISIBLE_PARAM_SLIDER param_id="s" width="10" height="10"/>
      <INVISIBLE_PARAM_BUTTON param_id="b" width="10" height="10"/>
      <INVISIBLE_PARAM_TOGGLE_SWITCH param_id="b" width="10" height="10"/>
      <INVISIBLE_PARAM_MENU_BUTTON param_id="e" width="10" height="10"/>
    </ROW>
    <ROW spacing="6">
      <SYSTEM_PARAM_CHECKBOX param_id="b"/>
      <SYSTEM_PARAM_DROPDOWN_LIST param_id="e"/>
      <SYSTEM_ACTION_BUTTON action="go"/>
    </ROW>
  </COLUMN>
</SKIN>)X";

constexpr int kControlPanelWidth = 320;
constexpr int kControlPanelHeight = 130;

// The skin's widgets over real image resources; the native ones open in the root's view.
struct SControlPanel
{
    // Declared before the skin so that it is destroyed after it, because the skin's handler is
    // given a pointer to this manager.
    GUI::CResourcesManager resources;
    SkinAnalyserScene::SBuiltSkin skin{nullptr, nullptr};
};

NSWindow* BuildControlElementsSkin(const SnapshotScenes::Options&)
{
    static auto* kept = new std::vector<std::unique_ptr<SControlPanel>>;
    kept->push_back(std::make_unique<SControlPanel>());
    SControlPanel& panel = *kept->back();
    SkinAnalyserScene::SBuiltSkin& skin = panel.skin;
    // Replaces the handler made by the skin's constructor, which had no resources manager and so
    // couldn't serve the images. The log, parser and skin data stay the same.
    skin.pHandler =
        std::make_unique<AppEngine::CSkinUIElementsHandler>(&skin.log, &skin.parser, &skin.skinData, &panel.resources,
                                                            nullptr);
    // The root registration was made on the old handler, so the new one needs it again.
    SkinAnalyserScene::RegisterSkinRoot(*skin.pHandler);
    // Set before parsing, as the document gives bare file names. The call also draws the images if
    // this is the first use.
    skin.parser.SetRootPath(ControlImagesFolder().c_str());
    AppEngine::CSkinModel& model = skin.skinData.GetSkinModel();
    // The list covers the params declared by the document as well as the action added below.
    for (const char* pId : {"k", "s", "m", "b", "e", "go"})
        model.GetReferencedIds().AddId(pId);
    auto* pAction = new DataModel::Objects::CAction();
    pAction->GetDescription().SetName("Go");
    // The action must be in the model before parsing, since the system button refers to it by id.
    // The name set above gives it a description to show.
    model.AddAction("go", pAction, &model.GetReferencedIds(), 1);

    // From here to the parse the steps match ShowSkin: ground, root, adapter, then the container
    // the handler fills, all before the document is read.
    id window = AppKitTest::NewWindow(CGRectMake(0, 0, kControlPanelWidth, kControlPanelHeight),
                                      NSWindowStyleMaskBorderless);
    auto* pGround = new Graphics::CColorDrawer(Graphics::RGBColor{246, 246, 242}, true);
    pGround->SetSize(Core::C2DSize(kControlPanelWidth, kControlPanelHeight));
    auto* pRoot = new GUI::LightWidgets::CGraphicsLightWidget(pGround, true);
    skin.pRoot = pRoot;
    skin.pAdapter = std::make_unique<GUI::CLightWidgetAdapter>(pRoot, true);
    AppEngine::CSkinUIElementsHandler::CHandlerState state;
    state.windowContext.pLightContainer = pRoot;
    skin.pHandler->SetState(state);
    const bool built = skin.parser.ParseString(kControlElementsDocument);
    // A failed parse or view closes the window and returns null, so the native widgets below
    // aren't opened without a view to hold them.
    if (!built || !skin.pAdapter->CreateNativeNSView(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"))))
    {
        AppKitTest::Msg(window, "close");
        return nullptr;
    }
    // The system widgets are native and need the root's view as their parent, so their opening is
    // run only after that view exists.
    skin.skinData.GetWidgetOpenList().SetOpen(true);
    skin.skinData.GetWidgetOpenList().Execute();
    return static_cast<NSWindow*>(window);
}

const SnapshotScenes::Registration s_controlElements{
    "control-elements-skin", "Param controls and system widgets built from a skin over film strips",
    BuildControlElementsSkin};
// The builder runs again for this scale with a new panel, model and action. Only the image files
// are shared with the scene above.
const SnapshotScenes::Registration s_controlElements2{
    "control-elements-skin-scale-2", "The control elements skin at backing scale 2", BuildControlElementsSkin, 2};

} // namespace

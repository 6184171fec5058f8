// A panel built from a skin document with texts (with and without word breaking), an image in
// its three modes, an inline SVG drawing, a joystick and param texts, over images drawn here.

#include "Support/AppKitTestSupport.h"
#include "Support/TemporaryFolder.h"
#include "Support/SkinAnalyserScene.h"
#include "Support/SnapshotScenes.h"

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/ISkinModelExposure.h"
#include "Vantry/GUI/CResourcesManager.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vantry;

// The images of the panel, made once per process.
const std::string& TextPanelImagesFolder()
{
    // Both statics are set up on the first call only, so every later build of the scene shares one
    // folder and one pair of PNG files. s_Folder is declared first because the lambda below reads
    // its path.
    static const TestSupport::CTemporaryFolder s_Folder("text-elements");
    static const std::string folder = [] {
        const std::string made = s_Folder.Path();
        // A 12 x 12 tile: a blue square on a yellow ground.
        cairo_surface_t* pTile = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 12, 12);
        // The surface has no alpha, so the paint has to cover it before the square is drawn;
        // painted afterwards, the ground would hide the square.
        cairo_t* pCairo = cairo_create(pTile);
        cairo_set_source_rgb(pCairo, 0.95, 0.85, 0.3);
        cairo_paint(pCairo);
        cairo_set_source_rgb(pCairo, 0.2, 0.3, 0.8);
        // The square leaves 3 pixels on each side (3 + 6 + 3 = 12), so tiles laid edge to edge
        // show squares 6 pixels apart.
        cairo_rectangle(pCairo, 3, 3, 6, 6);
        cairo_fill(pCairo);
        // The context holds its own reference to the surface, so both need a destroy call. pCairo
        // is then free to be used again for the thumb.
        cairo_destroy(pCairo);
        cairo_surface_write_to_png(pTile, (made + "/tile.png").c_str());
        cairo_surface_destroy(pTile);
        // A round thumb with alpha.
        cairo_surface_t* pThumb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 14, 14);
        // A new ARGB32 surface starts fully transparent, and nothing is painted under the circle,
        // so the corners of the thumb stay clear.
        pCairo = cairo_create(pThumb);
        cairo_set_source_rgb(pCairo, 0.8, 0.2, 0.2);
        // With its centre at 7 and a radius of 6 the circle runs from 1 to 13, which leaves a
        // clear pixel at every edge of the 14. The end angle is just over two pi, so the circle
        // closes.
        cairo_arc(pCairo, 7, 7, 6, 0, 6.2832);
        cairo_fill(pCairo);
        cairo_destroy(pCairo);
        cairo_surface_write_to_png(pThumb, (made + "/thumb.png").c_str());
        cairo_surface_destroy(pThumb);
        return made;
    }();
    return folder;
}

// The images are named without a folder and are found through the parser's root path. The param
// ids here are repeated in the builder's list, so change both together. A 12-pixel tile fits the
// 40 x 24 box three and a third times across and twice down, which tells the repeated image from
// the stretched one.
const char* const kTextElementsDocument = R"X(<SKIN>
  <MODEL>
    <PARAM id="x" max="1" default="0.25"/>
    <PARAM id="y" max="1" default="0.75"/>
    <PARAM id="level" min="-60" max="0" default="-12.5"/>
  </MODEL>
  <COLUMN text_color="#202020" spacing="6" margin="4">
    <ROW spacing="8">
      <TEXT value="A label that is long" word_break="true"/>
      <TEXT value="A label that is long" word_break="true" width="60" height="36" multiline="true"/>
      <PARAM_TEXT param_id="level" value_suffix="true" text_color="#1040A0"/>
      <PARAM_TEXT_CONTROL param_id="x" width="50" height="18" text_color="#A04010"/>
    </ROW>
    <ROW spacing="8">
      <IMAGE image="tile.png"/>
      <IMAGE image="tile.png" repeat="true" width="40" height="24"/>
      <IMAGE image="tile.png" stretch="true" width="40" height="24"/>
      <svg viewBox="0 0 20 20" width="24" height="24">
        <circle cx="10" cy="10" r="8" fill="#30A050"/>
        <rect x="6" y="6" width="8" height="8" fill="#FFFFFF"/>
      </svg>
      <XYZ_IMAGE_PARAM_JOYSTICK x_param_id="x" y_param_id="y" thumb_image="thumb.png" width="40" height="40"/>
    </ROW>
  </COLUMN>
</SKIN>)X";

// The window and its ground take the same size, so the ground fills the picture with no bare edge.
constexpr int kTextPanelWidth = 300;
constexpr int kTextPanelHeight = 110;

// The handler inside skin is given a pointer to resources, so resources is declared first: members
// are built in order and destroyed in reverse.
struct STextPanel
{
    GUI::CResourcesManager resources;
    SkinAnalyserScene::SBuiltSkin skin{nullptr, nullptr};
};

// The options are not read: the panel is 300 x 110 whatever size is asked for. A null result means
// that the document did not parse or the native view was not created.
NSWindow* BuildTextElementsSkin(const SnapshotScenes::Options&)
{
    // The vector is never deleted, so no panel is destroyed at exit, and each build adds one.
    // Holding pointers keeps a panel's address fixed when the vector grows, which the pointers
    // given to the handler rely on.
    static auto* kept = new std::vector<std::unique_ptr<STextPanel>>;
    kept->push_back(std::make_unique<STextPanel>());
    STextPanel& panel = *kept->back();
    SkinAnalyserScene::SBuiltSkin& skin = panel.skin;
    skin.pHandler = std::make_unique<AppEngine::CSkinUIElementsHandler>(&skin.log, &skin.parser, &skin.skinData,
                                                                        &panel.resources, nullptr);
    SkinAnalyserScene::RegisterSkinRoot(*skin.pHandler);
    // This has to precede the parse, as the document gives bare file names. The first call also
    // draws the images.
    skin.parser.SetRootPath(TextPanelImagesFolder().c_str());
    AppEngine::CSkinModel& model = skin.skinData.GetSkinModel();
    for (const char* pId : {"x", "y", "level"})
        model.GetReferencedIds().AddId(pId);

    id window =
        AppKitTest::NewWindow(CGRectMake(0, 0, kTextPanelWidth, kTextPanelHeight), NSWindowStyleMaskBorderless);
    auto* pGround = new Graphics::CColorDrawer(Graphics::RGBColor{246, 246, 242}, true);
    pGround->SetSize(Core::C2DSize(kTextPanelWidth, kTextPanelHeight));
    auto* pRoot = new GUI::LightWidgets::CGraphicsLightWidget(pGround, true);
    skin.pRoot = pRoot;
    skin.pAdapter = std::make_unique<GUI::CLightWidgetAdapter>(pRoot, true);
    // The state names the root as the light container, so it is set before the parse that builds
    // the widgets.
    AppEngine::CSkinUIElementsHandler::CHandlerState state;
    state.windowContext.pLightContainer = pRoot;
    skin.pHandler->SetState(state);
    const bool built = skin.parser.ParseString(kTextElementsDocument);
    // A failed parse skips the native view altogether. On either failure the window is closed
    // here, while the panel stays in the kept list.
    if (!built || !skin.pAdapter->CreateNativeNSView(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"))))
    {
        AppKitTest::Msg(window, "close");
        return nullptr;
    }
    return static_cast<NSWindow*>(window);
}

const SnapshotScenes::Registration s_textElements{
    "text-elements-skin", "Texts, images in three modes, an inline SVG, a joystick and param texts built from a skin",
    BuildTextElementsSkin};
// The same builder serves both scenes; the last argument is the backing scale, used unless the
// tool is given --scale.
const SnapshotScenes::Registration s_textElements2{
    "text-elements-skin-scale-2", "The text elements skin at backing scale 2", BuildTextElementsSkin, 2};

} // namespace

// Drawing from scripts in a skin: a canvas whose render script fills a disc and a 3D view holding
// a triangle drawn by its render script with OpenGL calls.

#include "Support/SkinAnalyserScene.h"
#include "Support/SnapshotScenes.h"

#include <memory>
#include <vector>

namespace {

NSWindow* BuildScriptDrawingSkin(const SnapshotScenes::Options&)
{
    static auto* kept = new std::vector<std::unique_ptr<SkinAnalyserScene::SBuiltSkin>>;
    kept->push_back(std::make_unique<SkinAnalyserScene::SBuiltSkin>(nullptr, nullptr));
    SkinAnalyserScene::SBuiltSkin& skin = *kept->back();
    // The model's script makes its engine before the 3D object asks for it.
    const char* pDocument = R"X(<SKIN>
  <MODEL><SCRIPT script="int frames = 0;"/></MODEL>
  <ROW>
    <CANVAS width="80" height="80" render_script="Vn::Graphics::Context@ c = Vn::Graphics::GetCurrentContext();
      c.path.Clear(); c.source.SetRGB(0.9, 0.5, 0.1); c.path.Arc(40, 40, 30, 0, 360); c.FillPath();
      c.source.SetRGB(0.1, 0.2, 0.6); c.settings.lineWidth = 4; c.path.Clear(); c.path.MoveTo(10, 70);
      c.path.LineTo(70, 10); c.StrokePath();"/>
    <VIEW_3D width="120" height="80">
      <GL_OBJECT_3D render_script="glBegin(GL_TRIANGLES); glColor3f(1, 0, 0); glVertex3f(-0.5, -0.5, 0);
        glColor3f(0, 1, 0); glVertex3f(0.5, -0.5, 0); glColor3f(0, 0, 1); glVertex3f(0, 0.5, 0); glEnd();"/>
    </VIEW_3D>
  </ROW>
</SKIN>)X";
    NSWindow* pWindow = SkinAnalyserScene::ShowSkin(skin, pDocument, 200, 80);
    // The viewer is a native widget: it opens with the skin.
    if (pWindow)
    {
        skin.skinData.GetWidgetOpenList().SetOpen(true);
        skin.skinData.GetWidgetOpenList().Execute();
    }
    return pWindow;
}

const SnapshotScenes::Registration s_scriptDrawing{
    "script-drawing-skin", "A script canvas and a script-drawn triangle in a 3D view, built from a skin",
    BuildScriptDrawingSkin};

} // namespace

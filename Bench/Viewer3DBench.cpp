/*
 * Times an OpenGL scene viewer in three loops that share one fixture, SScene. Its constructor
 * builds the object tree, opens a window, places the viewer in it through a plain parent widget
 * and displays it once, all before timing starts. One frame benchmark calls OnDraw itself with the
 * context made current; the other invalidates the viewer and lets the window display it. The third
 * sends mouse events straight to the viewer's mouse target.
 */
#include <benchmark/benchmark.h>

#include "Tests/Support/AppKitTestSupport.h"
#include "Tests/Support/Viewer3DSceneSupport.h"
#include "Vantry/DataModel/Objects/CCaptureSurface.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/GUI/COSXNativeEvents.h"
#include "Vantry/GUI/OpenGL/C3DColorSurface.h"
#include "Vantry/GUI/OpenGL/C3DGrid.h"
#include "Vantry/GUI/OpenGL/CGUI3DObjectViewer.h"
#include "Vantry/Math/CConstantBinaryFunction.h"

#include <OpenGL/gl.h>

#include <cmath>

// The 3D viewer in Mesa's software renderer: one frame of a 128 x 128 colour surface over its
// grid in a 400 x 300 view (the drawing alone, and with the flush into the window), and one
// trackball drag event with its reads of the OpenGL state.
using namespace AppKitTest;
using namespace Vantry;

namespace {

namespace GL3D = Vantry::GUI::OpenGL;

constexpr int kWidth = 400;
constexpr int kHeight = 300;

// The product of sine and cosine lies between -1 and 1, so the values stay within 0.2 to 0.8; at x
// = y = 0 the value is 0.5.
class CHills : public Math::CConstantBinaryFunction
{
public:
    double GetValue(double x, double y) const override
    {
        return 0.5 + 0.3 * std::sin(6 * x) * std::cos(5 * y);
    }
    Math::IBinaryFunction* Clone() const override { return new CHills(*this); }
};

// The grid and the colour surface receive the addresses of axis and surface, so a scene must stay
// where it was built. Members are destroyed after the destructor's body, so both outlive the
// viewer.
struct SScene
{
    DataModel::Objects::CParamInfo axis{DataModel::Objects::eParamTypeReal, "axis", nullptr, nullptr, nullptr, 0, 1, 0};
    DataModel::Objects::CCaptureSurface surface{new CHills, true};
    id window = nullptr;
    Viewer3DSceneSupport::CPlainParent parent;
    GL3D::CGUI3DObjectViewer* pViewer = nullptr;

    SScene()
    {
        surface.GetDescription().SetXInfo(axis);
        surface.GetDescription().SetYInfo(axis);
        surface.GetDescription().SetZInfo(axis);
        auto* pRoot = new GL3D::C3DCompositeObject;
        pRoot->SetPosition(-0.5f, -0.5f, -0.5f);
        pRoot->AddChild(new GL3D::C3DGrid(&axis, &axis, &axis), nullptr);
        pRoot->AddChild(new GL3D::C3DColorSurface(&surface), nullptr);
        pViewer = new GL3D::CGUI3DObjectViewer(pRoot);
        // At scale 1 the view is 400 x 300 pixels; scale 2 would quadruple the pixels drawn.
        NSScreenTestSetScreen(1920, 1080, 1);
        window = NewWindow(CGRectMake(0, 0, kWidth, kHeight), NSWindowStyleMaskBorderless);
        Msg(window, "orderFront:", nil);
        parent.SetSize(Core::C2DSize(kWidth, kHeight));
        pViewer->SetSize(Core::C2DSize(kWidth, kHeight));
        pViewer->SetInitialTz(-2.2f);
        pViewer->SetInitialRx(55);
        pViewer->SetInitialRz(30);
        pViewer->ResetView();
        parent.CreateNativeNSView(static_cast<NSView*>(Msg<id>(window, "contentView")));
        pViewer->CreateIn(static_cast<GUI::IWidget*>(&parent));
        Msg(window, "display");
    }
    ~SScene()
    {
        pViewer->Close();
        delete pViewer;
        parent.Close();
        Msg(window, "close");
        NSScreenTestResetScreen();
    }
};

void BM_SurfaceFrameDrawing(benchmark::State& state)
{
    Pool pool;
    SScene scene;
    scene.pViewer->MakeCurrent();
    for (auto _ : state)
    {
        scene.pViewer->OnDraw();
        // OpenGL may queue commands, so without this wait the loop could time only their
        // submission.
        glFinish();
    }
    scene.pViewer->ClearCurrent();
}

void BM_SurfaceFrameShown(benchmark::State& state)
{
    Pool pool;
    SScene scene;
    for (auto _ : state)
    {
        Pool inner;
        // displayIfNeeded draws only what is marked as needing display, so each pass has to
        // invalidate first.
        scene.pViewer->InvalidateAll();
        Msg(scene.window, "displayIfNeeded");
    }
}

void BM_TrackballDragEvent(benchmark::State& state)
{
    Pool pool;
    SScene scene;
    GUI::IMouseTarget& mouse = *scene.pViewer->GetMouseTarget();
    mouse.OnLeftButtonDown(Viewer3DSceneSupport::CLeftButtonEvent(180, 150));
    bool right = true;
    for (auto _ : state)
    {
        // The pointer swings between x = 220 and x = 180, starting from the press at 180, so every
        // event moves it by 40 however many iterations run.
        mouse.OnMouseDrag(Viewer3DSceneSupport::CLeftButtonEvent(right ? 220 : 180, 150));
        right = !right;
    }
    mouse.OnLeftButtonUp(Viewer3DSceneSupport::CLeftButtonEvent(180, 150));
}

} // namespace

BENCHMARK(BM_SurfaceFrameDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfaceFrameShown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackballDragEvent)->Unit(benchmark::kMicrosecond);

// Scenes of the OpenGL 3D viewer, drawn by Mesa: a surface solid, as a wireframe and as points,
// two curves as a helix with its curtain, the three-plane grid, and a surface over its grid
// turned by a trackball drag; each at backing scale 1 and 2.

#include "Support/AppKitTestSupport.h"
#include "Support/SnapshotScenes.h"
#include "Support/Viewer3DSceneSupport.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureSurface.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/GUI/COSXNativeEvents.h"
#include "Vantry/GUI/OpenGL/C3DColorSurface.h"
#include "Vantry/GUI/OpenGL/C3DGrid.h"
#include "Vantry/GUI/OpenGL/C3DXYZCurves.h"
#include "Vantry/GUI/OpenGL/CGUI3DObjectViewer.h"
#include "Vantry/Math/CConstantBinaryFunction.h"
#include "Vantry/Math/CConstantFunction.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace Vantry;

namespace {

namespace GL3D = Vantry::GUI::OpenGL;
using DataModel::Objects::CParamInfo;

// Two hills and a hollow, within [0, 1].
class CViewer3DSceneSurface : public Math::CConstantBinaryFunction
{
public:
    // The weights are the heights over a base of 0.3: about 0.9 on the first hill and 0.7 on the
    // second. In the hollow 0.3 - 0.3 would give 0, and the tail of the first hill lifts it to
    // about 0.02, so the value does not fall below the range.
    double GetValue(double x, double y) const override
    {
        // A bump is 1 at its centre and falls to about 0.37 at the distance r from it.
        auto bump = [x, y](double cx, double cy, double r) {
            return std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (r * r));
        };
        return 0.3 + 0.6 * bump(0.3, 0.35, 0.25) + 0.4 * bump(0.75, 0.7, 0.2) - 0.3 * bump(0.75, 0.2, 0.15);
    }
    Math::IBinaryFunction* Clone() const override { return new CViewer3DSceneSurface(*this); }
};

// Objects kept for the life of the process, as the windows may outlive a test's scope.
template <class T>
T* Kept(std::unique_ptr<T> object)
{
    // A static of a template exists once for each T, so every kept type has its own vector. The
    // shared_ptr is made from a T before it is stored as void, so it remembers how to delete a T.
    // The vector itself is never deleted.
    static auto* kept = new std::vector<std::shared_ptr<void>>;
    // The pointer is read before the move, which leaves object empty.
    T* p = object.get();
    kept->push_back(std::shared_ptr<T>(std::move(object)));
    return p;
}

// Only the range, the default value and the type vary; the name is the same for all axes.
CParamInfo Viewer3DSceneInfo(double min, double max, double defaultValue,
                             unsigned int type = DataModel::Objects::eParamTypeReal)
{
    return CParamInfo(type, "axis", nullptr, nullptr, nullptr, min, max, defaultValue);
}

// Each call makes a new surface and keeps it, so the returned plain pointer stays valid and no two
// scenes share one.
DataModel::Objects::CCaptureSurface* SceneSurface()
{
    auto surface = std::make_unique<DataModel::Objects::CCaptureSurface>(new CViewer3DSceneSurface, true);
    // 24 steps along x and y.
    surface->GetDescription().SetXInfo(Viewer3DSceneInfo(0, 1, 0));
    surface->GetDescription().SetYInfo(Viewer3DSceneInfo(0, 1, 0));
    surface->GetDescription().SetZInfo(Viewer3DSceneInfo(0, 1, 0));
    return Kept(std::move(surface));
}

// The style is one of the e3DDrawStyle values. The caller gets a plain pointer and hands it to
// ShownScene, which adds it to the scene's root.
GL3D::C3DColorSurface* NewSurfaceObject(int style)
{
    auto* pObject = new GL3D::C3DColorSurface(SceneSurface());
    // The number of steps belongs to the object's viewer, not to the surface, so another object
    // could sample the same data more finely.
    pObject->GetViewer().GetXConfig().SetStepsCount(24);
    pObject->GetViewer().GetYConfig().SetStepsCount(24);
    pObject->SetLowColor(20, 40, 160);
    pObject->SetHighColor(250, 160, 40);
    pObject->SetDrawStyle(style);
    return pObject;
}

GL3D::C3DGrid* NewGrid()
{
    // The grid is given pointers to the description, so it is static: a local one would be gone
    // once this function returns. The three axes share it as they have the same range.
    static const CParamInfo axis = Viewer3DSceneInfo(0, 1, 0);
    return new GL3D::C3DGrid(&axis, &axis, &axis);
}

// A window showing a viewer over the objects (owned by the scene's root), the cube centred and
// seen from above at an angle; the viewer is kept for the life of the process.
NSWindow* ShownScene(const SnapshotScenes::Options& options, const std::vector<GL3D::I3DObject*>& objects,
                     bool turn = false)
{
    // Width and height fall back separately: a width of 300 with no height gives 300 x 120.
    const double width = options.width > 0 ? options.width : 160;
    const double height = options.height > 0 ? options.height : 120;
    id window = AppKitTest::NewWindow(CGRectMake(0, 0, width, height), NSWindowStyleMaskBorderless);
    auto* pRoot = new GL3D::C3DCompositeObject;
    // The objects span 0 to 1 on each axis; moving the root by half a unit puts them at -0.5 to
    // 0.5, so that turns go round the middle of the cube and not its corner.
    pRoot->SetPosition(-0.5f, -0.5f, -0.5f);
    for (GL3D::I3DObject* pObject : objects)
        pRoot->AddChild(pObject, nullptr);
    // The lists hold pointers, so the references taken below stay good when later scenes make the
    // vectors grow.
    static auto* parents = new std::vector<std::unique_ptr<Viewer3DSceneSupport::CPlainParent>>;
    static auto* viewers = new std::vector<std::unique_ptr<GL3D::CGUI3DObjectViewer>>;
    parents->push_back(std::make_unique<Viewer3DSceneSupport::CPlainParent>());
    viewers->push_back(std::make_unique<GL3D::CGUI3DObjectViewer>(pRoot));
    Viewer3DSceneSupport::CPlainParent& parent = *parents->back();
    GL3D::CGUI3DObjectViewer& viewer = *viewers->back();
    // The casts drop any fraction: for a width of 160.5 the parent and the viewer are both 160
    // wide.
    parent.SetSize(Core::C2DSize(static_cast<int>(width), static_cast<int>(height)));
    viewer.SetSize(Core::C2DSize(static_cast<int>(width), static_cast<int>(height)));
    viewer.SetInitialTz(-2.2f);
    viewer.SetInitialRx(55);
    viewer.SetInitialRz(30);
    // The reset comes after the three initial values, so that the view starts from them.
    viewer.ResetView();
    // The order matters: the viewer is created inside the parent, so the parent's native view must
    // exist first, and if that fails the viewer is not tried. On failure the window is closed, but
    // the parent and the viewer stay in their lists.
    if (!parent.CreateNativeNSView(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"))) ||
        !viewer.CreateIn(static_cast<GUI::IWidget*>(&parent)))
    {
        AppKitTest::Msg(window, "close");
        return nullptr;
    }
    if (turn)
    {
        // Shown once (the view has its projection), then dragged to the right and up.
        AppKitTest::Msg(window, "display");
        GUI::IMouseTarget& mouse = *viewer.GetMouseTarget();
        // The drag goes in two equal moves of 20 to the right and 10 up, y counting downwards. The
        // button is let go at the last dragged point, so the release adds no movement.
        mouse.OnLeftButtonDown(Viewer3DSceneSupport::CLeftButtonEvent(60, 70));
        mouse.OnMouseDrag(Viewer3DSceneSupport::CLeftButtonEvent(80, 60));
        mouse.OnMouseDrag(Viewer3DSceneSupport::CLeftButtonEvent(100, 50));
        mouse.OnLeftButtonUp(Viewer3DSceneSupport::CLeftButtonEvent(100, 50));
    }
    return static_cast<NSWindow*>(window);
}

NSWindow* SurfaceSolid(const SnapshotScenes::Options& options)
{
    return ShownScene(options, {NewSurfaceObject(GL3D::e3DDrawStyleSolid)});
}

NSWindow* SurfaceWireframe(const SnapshotScenes::Options& options)
{
    return ShownScene(options, {NewSurfaceObject(GL3D::e3DDrawStyleWireframe)});
}

NSWindow* SurfacePoints(const SnapshotScenes::Options& options)
{
    return ShownScene(options, {NewSurfaceObject(GL3D::e3DDrawStylePoints)});
}

NSWindow* Curves(const SnapshotScenes::Options& options)
{
    // Wraps a plain function as a curve over 0 to 1 and keeps it, so the pointers passed to the
    // curves object outlast this call.
    auto curve = [](std::function<double(double)> function) {
        auto object = std::make_unique<DataModel::Objects::CCaptureCurve>(new Viewer3DSceneSupport::CFunctionCurve(std::move(function)),
                                                                          true);
        object->GetDescription().SetXInfo(Viewer3DSceneInfo(0, 1, 0));
        // The default of 0.5 is the middle line that both waves swing about.
        object->GetDescription().SetYInfo(Viewer3DSceneInfo(0, 1, 0.5));
        return Kept(std::move(object));
    };
    // The cosine and the sine make two turns on a circle of radius 0.4 about (0.5, 0.5), which the
    // third axis draws out into a helix.
    auto* pCurves = new GL3D::C3DXYZCurves(curve([](double t) { return 0.5 + 0.4 * std::cos(4 * M_PI * t); }),
                                           curve([](double t) { return 0.5 + 0.4 * std::sin(4 * M_PI * t); }));
    pCurves->SetColor(240, 120, 30);
    // About 100 positions for each of the two turns, enough for the helix to look round.
    pCurves->SetPositionsCount(200);
    return ShownScene(options, {pCurves});
}

NSWindow* Grid(const SnapshotScenes::Options& options)
{
    return ShownScene(options, {NewGrid()});
}

NSWindow* Turned(const SnapshotScenes::Options& options)
{
    // The last argument asks for the drag, which also displays the window once before the mouse
    // events.
    return ShownScene(options, {NewGrid(), NewSurfaceObject(GL3D::e3DDrawStyleSolid)}, true);
}

// Registrations are made as the program's statics are set up, before main runs. The name is what
// the snapshot tool looks up and, without -o, the name of its PNG file.
const SnapshotScenes::Registration s_solid{"viewer3d-surface-solid", "A 3D colour surface, solid", SurfaceSolid};
const SnapshotScenes::Registration s_solid2{"viewer3d-surface-solid-scale-2", "The same at backing scale 2",
                                            SurfaceSolid, 2};
const SnapshotScenes::Registration s_wire{"viewer3d-surface-wireframe", "A 3D colour surface as a wireframe",
                                          SurfaceWireframe};
const SnapshotScenes::Registration s_wire2{"viewer3d-surface-wireframe-scale-2", "The same at backing scale 2",
                                           SurfaceWireframe, 2};
const SnapshotScenes::Registration s_points{"viewer3d-surface-points", "A 3D colour surface as points",
                                            SurfacePoints};
const SnapshotScenes::Registration s_points2{"viewer3d-surface-points-scale-2", "The same at backing scale 2",
                                             SurfacePoints, 2};
const SnapshotScenes::Registration s_curves{"viewer3d-curves", "Two curves as a 3D helix with its curtain", Curves};
const SnapshotScenes::Registration s_curves2{"viewer3d-curves-scale-2", "The same at backing scale 2", Curves, 2};
const SnapshotScenes::Registration s_grid{"viewer3d-grid", "The 3D grid: three planes of lines", Grid};
const SnapshotScenes::Registration s_grid2{"viewer3d-grid-scale-2", "The same at backing scale 2", Grid, 2};
const SnapshotScenes::Registration s_turned{"viewer3d-turned", "A surface over its grid, turned by a trackball drag",
                                            Turned};
// Scenes at scale 2 share the builder of the plain one, so a change to a builder alters both
// pictures.
const SnapshotScenes::Registration s_turned2{"viewer3d-turned-scale-2", "The same at backing scale 2", Turned, 2};

} // namespace

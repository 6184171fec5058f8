// Scenes of OpenGL widgets: a green triangle on red, drawn by Mesa, inside a grey window.

#include "Support/AppKitTestSupport.h"
#include "Support/SnapshotScenes.h"
#include "Support/TriangleWidget.h"

#include <memory>
#include <vector>

using namespace Vantry;

namespace {

// A plain parent for the OpenGL widget.
class CPlainWidget : public GUI::CWidget
{
public:
    bool CreateNativeView(GUI::IWidget* pParent) override { return CreateInParentWidget(pParent); }
};

struct SWidgets
{
    CPlainWidget parent;
    TestSupport::CTriangleWidget triangle;
};

// The widgets live as long as the process: the windows may outlive a test's scope.
SWidgets* KeptWidgets()
{
    static auto* kept = new std::vector<std::unique_ptr<SWidgets>>;
    kept->push_back(std::make_unique<SWidgets>());
    return kept->back().get();
}

NSWindow* Triangle(const SnapshotScenes::Options& options)
{
    const double width = options.width > 0 ? options.width : 96;
    const double height = options.height > 0 ? options.height : 64;
    id window = AppKitTest::NewWindow(CGRectMake(0, 0, width, height), NSWindowStyleMaskBorderless);
    SWidgets* pWidgets = KeptWidgets();
    pWidgets->parent.SetSize(Core::C2DSize(static_cast<int>(width), static_cast<int>(height)));
    pWidgets->triangle.SetPosition(Core::C2DPoint(16, 8));
    pWidgets->triangle.SetSize(Core::C2DSize(64, 48));
    if (!pWidgets->parent.CreateNativeNSView(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"))) ||
        !pWidgets->triangle.CreateIn(static_cast<GUI::IWidget*>(&pWidgets->parent)))
    {
        AppKitTest::Msg(window, "close");
        return nullptr;
    }
    return static_cast<NSWindow*>(window);
}

const SnapshotScenes::Registration s_triangle{"opengl-triangle",
                                              "An OpenGL widget: a green triangle on red, drawn by Mesa", Triangle};
const SnapshotScenes::Registration s_triangle2{"opengl-triangle-scale-2",
                                               "The same widget in a window at backing scale 2", Triangle, 2};

} // namespace

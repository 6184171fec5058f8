// Scenes of framework windows: a titled window and a floating panel, each with a content
// widget that fills the content area and a smaller widget at its top-left corner.

#include "SceneWidget.h"

#include "Support/SnapshotScenes.h"
#include "Vantry/GUI/CWindow.h"
#include "Vantry/Graphics/C2DGraphics.h"

#include <memory>
#include <vector>

using namespace Vantry;

namespace {

// The windows live as long as the process, as the native windows may outlive a test's scope.
template <class Window>
Window* KeptWindow()
{
    static auto* kept = new std::vector<std::unique_ptr<Window>>;
    kept->push_back(std::make_unique<Window>());
    return kept->back().get();
}

SnapshotScenes::CGraphicsWidget* ColorWidget(Graphics::RGBColor color)
{
    return SnapshotScenes::KeptWidget(std::make_unique<Graphics::CColorDrawer>(color, true));
}

// Makes the window at the size, then gives it its content widget.
NSWindow* WithContent(GUI::CWindow& window, const SnapshotScenes::Options& options, int width, int height,
                      Graphics::RGBColor fill)
{
    const Core::C2DSize content(options.width > 0 ? static_cast<int>(options.width) : width,
                                options.height > 0 ? static_cast<int>(options.height) : height);
    window.SetPosition(Core::C2DPoint(40, 60));
    window.SetSize(content);
    if (!window.Create(static_cast<NSWindow*>(nullptr)))
        return nullptr;
    SnapshotScenes::CGraphicsWidget* pContent = ColorWidget(fill);
    pContent->SetSize(content);
    SnapshotScenes::CGraphicsWidget* pMarker = ColorWidget(Graphics::RGBColor(240, 200, 30));
    pMarker->SetPosition(Core::C2DPoint(8, 8));
    pMarker->SetSize(Core::C2DSize(24, 16));
    NSView* contentView = nullptr;
    if (pContent->CreateNativeNSView(static_cast<NSView*>(
            reinterpret_cast<id (*)(id, SEL)>(objc_msgSend)(window.GetOwnNativeWindow(), sel_registerName("contentView")))))
        contentView = pContent->GetNativeHandle();
    if (!contentView || !pMarker->CreateNativeNSView(contentView))
    {
        window.Close();
        return nullptr;
    }
    window.SetContentWidget(pContent, 0);
    return window.GetOwnNativeWindow();
}

NSWindow* TitledWindow(const SnapshotScenes::Options& options)
{
    GUI::CFrameWindow* pWindow = KeptWindow<GUI::CFrameWindow>();
    pWindow->SetTitle("Morlin Multi");
    return WithContent(*pWindow, options, 160, 96, Graphics::RGBColor(40, 90, 160));
}

NSWindow* FloatingPanel(const SnapshotScenes::Options& options)
{
    GUI::CGenericWindow* pWindow = KeptWindow<GUI::CGenericWindow>();
    pWindow->SetStyleFlags(GUI::CGenericWindow::kTitleBar | GUI::CGenericWindow::kClosable |
                           GUI::CGenericWindow::kFloating);
    pWindow->SetTitle("Panel");
    return WithContent(*pWindow, options, 120, 72, Graphics::RGBColor(60, 140, 80));
}

const SnapshotScenes::Registration s_titledWindow{
    "window-titled", "A titled framework window with a content widget and a marker at its top left", TitledWindow};
const SnapshotScenes::Registration s_floatingPanel{
    "window-floating-panel", "A floating framework panel (closable, titled) with a content widget", FloatingPanel};

} // namespace

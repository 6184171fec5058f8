// Scenes of light widgets: one tree in a light-widget adapter with overlapping children, an
// opacity group, an XOR child and a cached subtree; text light widgets, opaque and transparent.

#include "Support/AppKitTestSupport.h"
#include "Support/SnapshotScenes.h"
#include "Vantry/GUI/CLightWidget.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"
#include "Vantry/GUI/LightWidgets/CTextLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/IDrawSurface.h"

#include <memory>
#include <vector>

using namespace Vantry;

namespace {

// The window with the tree (owned) in a light-widget adapter at (8, 8), or null (the window closed).
NSWindow* Shown(id window, GUI::ILightWidget* pRoot)
{
    // Kept for the life of the process, as the window may outlive the caller's scope.
    static auto* kept = new std::vector<std::unique_ptr<GUI::CLightWidgetAdapter>>;
    // The adapter is stored before the view is created, so on failure the tree still has an owner
    // and the caller has nothing to delete.
    kept->push_back(std::make_unique<GUI::CLightWidgetAdapter>(pRoot, true));
    GUI::CLightWidgetAdapter* pAdapter = kept->back().get();
    // An offset of 8 centres the trees in the default windows: 160 + 2 * 8 is 176, and heights of
    // 100 and 60 give 116 and 76.
    pAdapter->SetPosition(Core::C2DPoint(8, 8));
    if (!pAdapter->CreateNativeNSView(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"))))
    {
        AppKitTest::Msg(window, "close");
        return nullptr;
    }
    return static_cast<NSWindow*>(window);
}

// A light widget filling its rectangle with one colour.
class CFillWidget : public GUI::CLightWidget
{
public:
    // The fill colour is a member, so the widget needs no drawable from outside. The rectangle is
    // relative to the parent.
    CFillWidget(const Graphics::RGBColor& color, const Core::C2DRectangle& rectangle) : m_Fill(color, true)
    {
        // Called here and not left to the base constructor, because only now is m_Fill built and
        // does the virtual GetGraphics reach this class.
        ConnectGraphics();
        SetPosition(rectangle.GetTopLeft());
        SetSize(rectangle.GetSize());
    }
    // Has to happen in this destructor: m_Fill is destroyed before the base destructor runs, and
    // by then GetGraphics would no longer reach this class.
    ~CFillWidget() override { DisconnectGraphics(); }

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Fill; }

    // A new owned child.
    CFillWidget* Add(const Graphics::RGBColor& color, const Core::C2DRectangle& rectangle)
    {
        // The parent owns the child; the returned pointer is only for further set-up, such as
        // adding grandchildren or chaining a setter.
        auto* pChild = new CFillWidget(color, rectangle);
        AddChild(pChild, true, nullptr);
        return pChild;
    }

private:
    Graphics::CColorDrawer m_Fill;
};

NSWindow* LightWidgetTree(const SnapshotScenes::Options& options)
{
    // Options of zero or less fall back to the default size. The tree keeps its 160 x 100 either
    // way.
    const double width = options.width > 0 ? options.width : 176;
    const double height = options.height > 0 ? options.height : 116;
    id window = AppKitTest::NewWindow(CGRectMake(0, 0, width, height), NSWindowStyleMaskBorderless);
    auto* pRoot = new CFillWidget(Graphics::RGBColor(220, 220, 220), Core::C2DRectangle(0, 0, 160, 100));
    pRoot->Add(Graphics::RGBColor(255, 0, 0), Core::C2DRectangle(10, 10, 60, 40));
    // Overlaps the red child in x 40 to 70 and y 30 to 50, so the drawing order of siblings shows.
    pRoot->Add(Graphics::RGBColor(0, 0, 255), Core::C2DRectangle(40, 30, 60, 40));
    CFillWidget* pGroup = pRoot->Add(Graphics::RGBColor(0, 160, 0), Core::C2DRectangle(110, 10, 40, 40));
    pGroup->Add(Graphics::RGBColor(255, 255, 255), Core::C2DRectangle(10, 10, 20, 20));
    // Set on the green parent alone; its white child keeps its own opacity, so the scene shows how
    // a group's opacity acts on what lies inside it.
    pGroup->SetOpacity(0.5f);
    // The yellow area meets the blue child in x 40 to 70 and y 60 to 70 and otherwise lies on the
    // grey root, so XOR is seen over two colours.
    pRoot->Add(Graphics::RGBColor(255, 255, 0), Core::C2DRectangle(20, 60, 50, 30))->SetBlendMode(Graphics::kDrawOpXor);
    CFillWidget* pCached = pRoot->Add(Graphics::RGBColor(255, 128, 0), Core::C2DRectangle(110, 60, 40, 30));
    // The black child reaches to (50, 45) in a parent of 40 x 30, so it runs past the right and
    // bottom edges and shows how a cached subtree treats such a child.
    pCached->Add(Graphics::RGBColor(0, 0, 0), Core::C2DRectangle(20, 15, 30, 30));
    // Turned on once the subtree is complete.
    pCached->SetCaching(true);
    return Shown(window, pRoot);
}

const SnapshotScenes::Registration s_tree{"light-widget-tree",
                                          "Light widgets: overlapping children, an opacity group, an XOR child "
                                          "and a cached subtree",
                                          LightWidgetTree};
// Builds a second, separate tree through the same function, with 2 as the scale.
const SnapshotScenes::Registration s_tree2{"light-widget-tree-scale-2",
                                           "The same light-widget tree in a window at backing scale 2",
                                           LightWidgetTree, 2};

// A grey ground with a text light widget on the control background and a transparent one.
NSWindow* TextLightWidgets(const SnapshotScenes::Options& options)
{
    const double width = options.width > 0 ? options.width : 176;
    const double height = options.height > 0 ? options.height : 76;
    id window = AppKitTest::NewWindow(CGRectMake(0, 0, width, height), NSWindowStyleMaskBorderless);
    auto* pGround = new Graphics::CColorDrawer(Graphics::RGBColor(200, 200, 200), true);
    // The ground needs a size of its own, which does not follow the window size in the options.
    pGround->SetSize(Core::C2DSize(160, 60));
    auto* pRoot = new GUI::LightWidgets::CGraphicsLightWidget(pGround, true);
    const char* texts[] = {"Opaque label", "Transparent label"};
    for (int i = 0; i < 2; ++i)
    {
        // The flag is false for the first label and true for the second, the transparent one, in
        // the order of the texts above.
        auto* pLabel = new GUI::LightWidgets::CTextLightWidget(i == 1);
        pLabel->GetText().SetValue(texts[i]);
        // The labels start at y = 8 and y = 34; no size is set for them here.
        pLabel->SetPosition(Core::C2DPoint(10, 8 + 26 * i));
        pRoot->AddChild(pLabel, true, nullptr);
    }
    // Hands the ground and both labels to the kept adapter.
    return Shown(window, pRoot);
}

const SnapshotScenes::Registration s_text{"text-light-widget",
                                          "Text light widgets: a label on the control background and a "
                                          "transparent one",
                                          TextLightWidgets};

} // namespace

// Scenes of native widgets: a widget whose graphics are a colour fill and a line of text.

#include "SceneWidget.h"

#include "Support/AppKitTestSupport.h"
#include "Support/SnapshotScenes.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CFont.h"
#include "Vantry/Graphics/CFontDescription.h"
#include "Vantry/Graphics/CTextDrawer.h"

#include <memory>
#include <vector>

using namespace Vantry;

namespace {

// Hands the drawer its text through a value interface. The pointer is kept without a copy of the
// text, so the text must outlive this object; the string literal used below does.
struct STextValue : Core::TIConstValue<const char*>
{
    explicit STextValue(const char* pValue) : pText(pValue) {}
    const char* GetValue() const override { return pText; }
    Core::IEventProvider& GetValueChangedEvent() const override { return event; }
    const char* pText;
    // Mutable because the const getter hands out a non-const reference to it.
    mutable Core::CEventProvider event;
};

// A colour fill with a line of text over it.
class CColorAndText : public Graphics::C2DGraphicsBase
{
public:
    CColorAndText() : m_Color(Graphics::RGBColor(40, 90, 160), true), m_Text("Morlin Multi"), m_TextDrawer(&m_Text)
    {
        Graphics::CFontDescription description;
        description.SetFace("DejaVu Sans");
        description.SetSize(12, Graphics::kFontSizeCharacter);
        m_TextDrawer.SetFont(Graphics::CFont(description));
        m_TextDrawer.SetAutoSize(false);
        m_TextDrawer.SetTextColor(Graphics::RGBColor(255, 255, 255));
        m_TextDrawer.SetTransparent(true);
    }

    // Passes the size on to both drawers, since each is sized by its own call and Draw gives them
    // none.
    void SetSize(const Core::C2DSize& size) override
    {
        C2DGraphicsBase::SetSize(size);
        m_Color.SetSize(size);
        m_TextDrawer.SetSize(size);
    }
    void Draw(Graphics::IDrawSurface& surface) const override
    {
        // The fill goes first, as it would paint over the text if it came second.
        m_Color.Draw(surface);
        m_TextDrawer.Draw(surface);
    }
    bool HitTest(const Core::C2DPoint&) const override { return true; }
    bool SetOpacity(double) override { return false; }
    bool IsTransparent() const override { return false; }

private:
    Graphics::CColorDrawer m_Color;
    // Must stay declared before m_TextDrawer, which takes its address: members are built in this
    // order and destroyed in reverse.
    STextValue m_Text;
    Graphics::CTextDrawer m_TextDrawer;
};

NSWindow* ColorAndText(const SnapshotScenes::Options& options)
{
    // A size of zero or less picks the default, which leaves a margin of 8 around the widget: 8 +
    // 96 + 8 = 112 wide and 8 + 32 + 8 = 48 high.
    const double width = options.width > 0 ? options.width : 112;
    const double height = options.height > 0 ? options.height : 48;
    id window = AppKitTest::NewWindow(CGRectMake(0, 0, width, height), NSWindowStyleMaskBorderless);
    auto pGraphics = std::make_unique<CColorAndText>();
    // Sized before the move below, which leaves pGraphics null.
    pGraphics->SetSize(Core::C2DSize(96, 32));
    SnapshotScenes::CGraphicsWidget* pWidget = SnapshotScenes::KeptWidget(std::move(pGraphics));
    pWidget->SetPosition(Core::C2DPoint(8, 8));
    pWidget->SetSize(Core::C2DSize(96, 32));
    // On failure the window is closed here, because the caller gets null and has no pointer to
    // close it by.
    if (!pWidget->CreateNativeNSView(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"))))
    {
        AppKitTest::Msg(window, "close");
        return nullptr;
    }
    return static_cast<NSWindow*>(window);
}

const SnapshotScenes::Registration s_colorAndText{"widget-color-and-text",
                                                  "A native widget drawing a colour fill and a line of text",
                                                  ColorAndText};
const SnapshotScenes::Registration s_colorAndText2{"widget-color-and-text-scale-2",
                                                   "The same widget in a window at backing scale 2", ColorAndText, 2};

} // namespace

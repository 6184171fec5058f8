#pragma once

#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TConstArgCommand.h"
#include "Vantry/Core/TIConstValue.h"
#include "Vantry/DataModel/GUIWidgets/CPushableWidgetState.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CMultiImageDrawer.h"

#include <cstdint>

namespace Vantry::DataModel::GUIWidgets {

// Shows one of five images, the one whose index is the followed pushable state (0 disabled,
// 1 normal, 2 focused, 3 mouse over, 4 pushed). An empty slot draws nothing. Resizing the
// graphics does not rescale the images: the drawer keeps the size SizeToImages gave it.
class CPushableImageWidgetGraphics : public Graphics::C2DGraphicsBase
{
public:
    // The state value (not owned) must outlive the graphics.
    explicit CPushableImageWidgetGraphics(Core::TIConstValue<PushableWidget::EStateValue>* pState);
    ~CPushableImageWidgetGraphics() override;
    CPushableImageWidgetGraphics(const CPushableImageWidgetGraphics&) = delete;
    CPushableImageWidgetGraphics& operator=(const CPushableImageWidgetGraphics&) = delete;

    void Draw(Graphics::IDrawSurface& surface) const override { m_Drawer.Draw(surface); }
    bool HitTest(const Core::C2DPoint& point) const override { return m_Drawer.HitTest(point); }
    bool SetOpacity(double alpha) override { return m_Drawer.SetOpacity(alpha); }
    bool IsTransparent() const override { return m_Drawer.IsTransparent(); }

    // An index outside the five slots is ignored.
    void SetStateImage(int state, const Graphics::ISharedBitmap& image, const Graphics::ISharedBitmap* pMask);
    void SetStateAlphaImage(int state, const Graphics::ISharedBitmap& image, const Graphics::ISharedBitmap* pMask,
                            std::uint8_t alphaThreshold);
    // The drawer takes the size of the largest image, the graphics the drawer's size.
    void SizeToImages();

    const Graphics::CMultiImageDrawer& GetDrawer() const { return m_Drawer; }

private:
    void OnStateChanged();
    void ForwardRedraw(const Core::C2DRectangle& rectangle) const { GetRedrawEvent().Notify(rectangle); }

    Core::TIConstValue<PushableWidget::EStateValue>* m_pState;
    Graphics::CMultiImageDrawer m_Drawer;
    Core::TCommand<CPushableImageWidgetGraphics> m_StateCommand;
    Core::TConstArgCommand<CPushableImageWidgetGraphics, const Core::C2DRectangle&> m_RedrawCommand;
};

} // namespace Vantry::DataModel::GUIWidgets

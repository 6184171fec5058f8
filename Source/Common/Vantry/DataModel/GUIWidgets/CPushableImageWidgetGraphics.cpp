/*
 * Keeps the image index of a drawer equal to a followed state value and passes the drawer's redraw
 * requests on as its own. The slots are filled through the two image setters, which leave the size
 * alone, so SizeToImages belongs after them.
 */
#include "Vantry/DataModel/GUIWidgets/CPushableImageWidgetGraphics.h"

namespace Vantry::DataModel::GUIWidgets {

namespace {
// Must cover the highest state value, kPushed = 4, because states are used directly as slot
// indices.
constexpr int kStateImageCount = 5;
}

CPushableImageWidgetGraphics::CPushableImageWidgetGraphics(Core::TIConstValue<PushableWidget::EStateValue>* pState)
    : m_pState(pState)
    , m_StateCommand(this, &CPushableImageWidgetGraphics::OnStateChanged)
    , m_RedrawCommand(this, &CPushableImageWidgetGraphics::ForwardRedraw)
{
    m_Drawer.GetCatalog().SetCount(kStateImageCount);
    m_pState->GetValueChangedEvent().AddListener(&m_StateCommand);
    m_Drawer.GetRedrawEvent().AddListener(&m_RedrawCommand);
    // The listener reports later changes only, so the current state is taken over here.
    OnStateChanged();
}

CPushableImageWidgetGraphics::~CPushableImageWidgetGraphics()
{
    // Both commands point to this object and must leave the events before it is gone.
    m_Drawer.GetRedrawEvent().RemoveAllListeners(&m_RedrawCommand);
    m_pState->GetValueChangedEvent().RemoveAllListeners(&m_StateCommand);
}

void CPushableImageWidgetGraphics::SetStateImage(int state, const Graphics::ISharedBitmap& image,
                                                 const Graphics::ISharedBitmap* pMask)
{
    m_Drawer.GetCatalog().SetNormalImage(state, image, pMask);
}

void CPushableImageWidgetGraphics::SetStateAlphaImage(int state, const Graphics::ISharedBitmap& image,
                                                      const Graphics::ISharedBitmap* pMask, std::uint8_t alphaThreshold)
{
    m_Drawer.GetCatalog().SetAlphaImage(state, image, pMask, alphaThreshold);
}

void CPushableImageWidgetGraphics::SizeToImages()
{
    m_Drawer.SizeToLargestImage();
    SetSize(m_Drawer.GetSize());
}

void CPushableImageWidgetGraphics::OnStateChanged()
{
    m_Drawer.SetImageIndex(m_pState->GetValue());
}

} // namespace Vantry::DataModel::GUIWidgets

/*
 * Hosts a custom widget inside a skin by placing adapters between the light widget machinery and
 * the custom widget's drawer and input handlers. Drawing goes to the drawer through a CoreGraphics
 * context that takes over the cairo matrix and clip. Input is offered to the custom handlers
 * first, and what they leave goes to the light widget's own targets. The wrapper owns the custom
 * widget, while the adapters hold plain pointers to it. The link command connects the widget to
 * the model and lends it the hosting native widget for that time.
 */
#include "Vantry/AppEngine/SkinUI/CCustomWidgetWrapper.h"

#include "Vantry/AppEngine/IAppObjectsDictionary.h"
#include "Vantry/AppEngine/ICustomActionHost.h"
#include "Vantry/GUI/IWidget.h"
#include "Vantry/Graphics/CGUtilities.h"
#include "Vantry/Graphics/CairoSurfaces.h"
#include "Vantry/Graphics/IDrawSurface.h"
#include "Vantry/Runtime/CDynamicObject.h"

#include <algorithm>

namespace Vantry::AppEngine {

namespace {

// The link command adds and removes its temporary object under this one name.
constexpr const char* kCurrentWidgetName = "vantryUI.current_widget";

} // namespace

// CCustomWidgetGraphics

void CCustomWidgetGraphics::Draw(Graphics::IDrawSurface& surface) const
{
    auto context = static_cast<CGContextRef>(surface.QueryInterface(Graphics::kCGContextInterfaceId));
    ICustomWidgetDrawer* pDrawer = GetDrawer();
    if (!context || !pDrawer)
        return;
    // Pending vector drawing lands first; the drawer works in the widget's coordinates.
    surface.Flush();
    // The matrix and clip set below are confined to this save and restore pair, so they don't leak
    // into later drawing on the same context.
    Graphics::SaveCGContextState(context);
    if (auto* pCairo = static_cast<cairo_t*>(surface.QueryInterface(Graphics::kCairoContextInterfaceId)))
    {
        Graphics::ApplyCairoMatrixToCGContext(pCairo, context);
        Graphics::ApplyCairoClipToCGContext(pCairo, context);
    }
    pDrawer->Draw(context);
    Graphics::RestoreCGContextState(context);
    // The drawer wrote to the context behind the surface's back. This is the counterpart of the
    // Flush above.
    surface.MarkDirty();
}

bool CCustomWidgetGraphics::HitTest(const Core::C2DPoint& point) const
{
    ICustomWidgetDrawer* pDrawer = GetDrawer();
    return pDrawer && pDrawer->HitTest(point.GetX(), point.GetY());
}

bool CCustomWidgetGraphics::IsTransparent() const
{
    ICustomWidgetDrawer* pDrawer = GetDrawer();
    // With no drawer there is nothing to see, so the widget counts as transparent and HitTest
    // never reports a hit.
    return !pDrawer || pDrawer->IsTransparent();
}

void CCustomWidgetGraphics::SetSize(const Core::C2DSize& size)
{
    if (ICustomWidgetDrawer* pDrawer = GetDrawer())
    {
        // A size of -1 by 40 reaches the drawer as 0 by 40, while the base class below gets it
        // unchanged.
        pDrawer->SetWidth(std::max(size.GetWidth(), 0));
        pDrawer->SetHeight(std::max(size.GetHeight(), 0));
    }
    C2DGraphicsBase::SetSize(size);
}

// CCustomWidgetKeyboardHandler

void CCustomWidgetKeyboardHandler::OnKeyDown(const GUI::IKeyEvent& event)
{
    ICustomWidgetKeyboardHandler* pHandler = GetHandler();
    // A true result means the key was consumed. Without a handler the owner gets every key.
    if (!pHandler || !pHandler->OnKeyDown(event))
        m_Owner.OnKeyDown(event);
}

void CCustomWidgetKeyboardHandler::OnKeyUp(const GUI::IKeyEvent& event)
{
    ICustomWidgetKeyboardHandler* pHandler = GetHandler();
    if (!pHandler || !pHandler->OnKeyUp(event))
        m_Owner.OnKeyUp(event);
}

bool CCustomWidgetKeyboardHandler::WantsKey(const GUI::IKeyEvent& event)
{
    ICustomWidgetKeyboardHandler* pHandler = GetHandler();
    // An existing handler's answer is final here: its false is not passed on to the owner, unlike
    // in OnKeyDown and OnKeyUp.
    return pHandler ? pHandler->WantsKey(event) : m_Owner.WantsKey(event);
}

// Focus changes have no consumed result, so both the handler and the owner are told, the handler
// first.
void CCustomWidgetKeyboardHandler::OnFocusIn(const GUI::IEvent& event)
{
    if (ICustomWidgetKeyboardHandler* pHandler = GetHandler())
        pHandler->OnFocusIn(event);
    m_Owner.OnFocusIn(event);
}

void CCustomWidgetKeyboardHandler::OnFocusOut(const GUI::IEvent& event)
{
    if (ICustomWidgetKeyboardHandler* pHandler = GetHandler())
        pHandler->OnFocusOut(event);
    m_Owner.OnFocusOut(event);
}

// CCustomWidgetMouseHandler

template <typename Event>
void CCustomWidgetMouseHandler::Forward(bool (ICustomWidgetMouseHandler::*handle)(const Event&),
                                        void (GUI::IMouseTarget::*forward)(const Event&), const Event& event)
{
    // The handler is fetched anew for each event, so the widget may change or drop it between
    // events.
    ICustomWidgetMouseHandler* pHandler = m_pWidget ? m_pWidget->GetMouseHandler() : nullptr;
    if (!pHandler || !(pHandler->*handle)(event))
        (m_Owner.*forward)(event);
}

// Each operation exists under the same name in both interfaces, returning bool in the custom
// handler and void in the mouse target. The macro passes both member pointers to Forward, and the
// event type selects the instantiation.
#define VANTRY_CUSTOM_MOUSE_FORWARD(Operation, Event)                                                             \
    void CCustomWidgetMouseHandler::Operation(const Event& event)                                                  \
    {                                                                                                              \
        Forward(&ICustomWidgetMouseHandler::Operation, &GUI::IMouseTarget::Operation, event);                      \
    }

VANTRY_CUSTOM_MOUSE_FORWARD(OnLeftButtonDown, GUI::IMouseEvent)
VANTRY_CUSTOM_MOUSE_FORWARD(OnLeftButtonUp, GUI::IMouseEvent)
VANTRY_CUSTOM_MOUSE_FORWARD(OnLeftClick, GUI::IMouseEvent)
VANTRY_CUSTOM_MOUSE_FORWARD(OnLeftDoubleClick, GUI::IMouseEvent)
VANTRY_CUSTOM_MOUSE_FORWARD(OnRightButtonDown, GUI::IMouseEvent)
VANTRY_CUSTOM_MOUSE_FORWARD(OnRightButtonUp, GUI::IMouseEvent)
VANTRY_CUSTOM_MOUSE_FORWARD(OnRightClick, GUI::IMouseEvent)
VANTRY_CUSTOM_MOUSE_FORWARD(OnRightDoubleClick, GUI::IMouseEvent)
VANTRY_CUSTOM_MOUSE_FORWARD(OnMouseEnter, GUI::IMouseEvent)
VANTRY_CUSTOM_MOUSE_FORWARD(OnMouseMove, GUI::IMouseEvent)
VANTRY_CUSTOM_MOUSE_FORWARD(OnMouseHover, GUI::IMouseEvent)
VANTRY_CUSTOM_MOUSE_FORWARD(OnMouseLeave, GUI::IEvent)
VANTRY_CUSTOM_MOUSE_FORWARD(OnMouseWheel, GUI::IMouseWheelEvent)

#undef VANTRY_CUSTOM_MOUSE_FORWARD

bool CCustomWidgetMouseHandler::OnMouseDrag(const GUI::IMouseEvent& event)
{
    // Written out because the owner's version also returns a bool, which Forward would not pass
    // back.
    ICustomWidgetMouseHandler* pHandler = m_pWidget ? m_pWidget->GetMouseHandler() : nullptr;
    if (pHandler && pHandler->OnMouseDrag(event))
        return true;
    return m_Owner.OnMouseDrag(event);
}

// CCustomWidgetWrapper

CCustomWidgetWrapper::CCustomWidgetWrapper(ICustomWidget* pWidget)
    : m_pWidget(pWidget)
    , m_Graphics(pWidget)
    , m_MouseHandler(CLightWidget::GetMouseTarget(), pWidget)
    , m_KeyboardHandler(CLightWidget::GetKeyboardTarget(), pWidget)
{
    // The handlers were given the base class's targets by qualified calls. Unqualified calls would
    // return the handlers themselves, and an unconsumed event would then be forwarded to its own
    // handler without end.
    ConnectGraphics();
}

CCustomWidgetWrapper::~CCustomWidgetWrapper()
{
    // Done while m_Graphics still exists. The custom widget is the first member declared after the
    // bases, so it is destroyed after the adapters that point to it.
    DisconnectGraphics();
}

void CCustomWidgetWrapper::InvalidateRect(int x, int y, int width, int height)
{
    Invalidate(Core::C2DRectangle(x, y, width, height));
}

void CCustomWidgetWrapper::UpdateSize()
{
    ICustomWidgetDrawer* pDrawer = m_pWidget ? m_pWidget->GetDrawer() : nullptr;
    if (!pDrawer)
        return;
    // A negative drawer dimension keeps the current one. With a current size of 100 by 50 and a
    // drawer reporting -1 by 80, the new size is 100 by 80.
    const Core::C2DSize current = m_Graphics.GetSize();
    const int width = pDrawer->GetWidth();
    const int height = pDrawer->GetHeight();
    m_Graphics.SetSize(Core::C2DSize(width < 0 ? current.GetWidth() : width, height < 0 ? current.GetHeight() : height));
}

void CCustomWidgetWrapper::Disconnect()
{
    if (m_pWidget)
        m_pWidget->Disconnect();
}

// CCustomWidgetConnect

bool CCustomWidgetConnect::Execute()
{
    ICustomWidget* pWidget = m_Wrapper.GetCustomWidget();
    if (!pWidget)
        return false;
    IAppObjectsDictionary& objects = m_ModelFactory.GetObjects();
    bool added = false;
    if (GUI::IWidget* pHost = m_Wrapper.GetHostWidget())
    {
        auto* pObject = new Runtime::CDynamicObject();
        pObject->AddInterface(pHost, 0, kCurrentWidgetInterfaceId);
        added = objects.Add(kCurrentWidgetName, pObject, true);
    }
    // The widget logs to the model factory's log during Connect and gets its previous log back
    // whatever the result.
    Core::IMessageLog* pPrevious = pWidget->SetMessageLog(m_ModelFactory.GetMessageLog());
    CLinkGuiConnect connection(m_ModelFactory, m_Wrapper);
    const bool connected = pWidget->Connect(connection);
    pWidget->SetMessageLog(pPrevious);
    // Removed only if this call added it, so that a refused Add does not lead to removing an entry
    // registered by someone else.
    if (added)
        objects.Remove(kCurrentWidgetName);
    return connected;
}

} // namespace Vantry::AppEngine

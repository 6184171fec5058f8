#pragma once

// The skin engine's host of one custom widget: a windowless widget drawing it natively inside the
// skin's drawing, feeding it input before the widget's own handling, and linking it to the model.

#include "Vantry/AppEngine/AppModelViews.h"
#include "Vantry/AppEngine/SkinUI/ICustomWidgetFactory.h"
#include "Vantry/Core/IDisconnect.h"
#include "Vantry/Core/TIReturnCommand.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/GUI/CLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"

#include <memory>

namespace Vantry::AppEngine {

class CSkinModelFactory;

// Draws the custom widget's drawer with CoreGraphics between the skin's vector drawing.
class CCustomWidgetGraphics : public Graphics::C2DGraphicsBase
{
public:
    explicit CCustomWidgetGraphics(ICustomWidget* pWidget) : m_pWidget(pWidget) {}

    void Draw(Graphics::IDrawSurface& surface) const override;
    bool HitTest(const Core::C2DPoint& point) const override;
    bool SetOpacity(double) override { return false; }
    bool IsTransparent() const override;
    // The drawer gets every size (negatives as 0); a different one is stored and announced.
    void SetSize(const Core::C2DSize& size) override;

private:
    ICustomWidgetDrawer* GetDrawer() const { return m_pWidget ? m_pWidget->GetDrawer() : nullptr; }

    ICustomWidget* m_pWidget;
};

// Keys go to the custom widget's handler first; what it does not consume, characters and focus
// changes go on to the owner target.
class CCustomWidgetKeyboardHandler : public GUI::CKeyboardTarget
{
public:
    CCustomWidgetKeyboardHandler(GUI::IKeyboardTarget& owner, ICustomWidget* pWidget)
        : GUI::CKeyboardTarget(&owner), m_Owner(owner), m_pWidget(pWidget)
    {
    }

    void OnKeyDown(const GUI::IKeyEvent& event) override;
    void OnKeyUp(const GUI::IKeyEvent& event) override;
    bool WantsKey(const GUI::IKeyEvent& event) override;
    void OnFocusIn(const GUI::IEvent& event) override;
    void OnFocusOut(const GUI::IEvent& event) override;

private:
    ICustomWidgetKeyboardHandler* GetHandler() const
    {
        return m_pWidget ? m_pWidget->GetKeyboardHandler() : nullptr;
    }

    GUI::IKeyboardTarget& m_Owner;
    ICustomWidget* m_pWidget;
};

// Every mouse event goes to the custom widget's handler first and stops there when consumed.
class CCustomWidgetMouseHandler : public GUI::IMouseTarget
{
public:
    CCustomWidgetMouseHandler(GUI::IMouseTarget& owner, ICustomWidget* pWidget) : m_Owner(owner), m_pWidget(pWidget) {}

    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
    void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
    void OnLeftClick(const GUI::IMouseEvent& event) override;
    void OnLeftDoubleClick(const GUI::IMouseEvent& event) override;
    void OnRightButtonDown(const GUI::IMouseEvent& event) override;
    void OnRightButtonUp(const GUI::IMouseEvent& event) override;
    void OnRightClick(const GUI::IMouseEvent& event) override;
    void OnRightDoubleClick(const GUI::IMouseEvent& event) override;
    void OnMouseEnter(const GUI::IMouseEvent& event) override;
    void OnMouseMove(const GUI::IMouseEvent& event) override;
    void OnMouseHover(const GUI::IMouseEvent& event) override;
    void OnMouseLeave(const GUI::IEvent& event) override;
    bool OnMouseDrag(const GUI::IMouseEvent& event) override;
    void OnMouseWheel(const GUI::IMouseWheelEvent& event) override;

private:
    template <typename Event>
    void Forward(bool (ICustomWidgetMouseHandler::*handle)(const Event&),
                 void (GUI::IMouseTarget::*forward)(const Event&), const Event& event);

    GUI::IMouseTarget& m_Owner;
    ICustomWidget* m_pWidget;
};

// Hosts one custom widget (owned) as a light widget of the skin.
class CCustomWidgetWrapper : public GUI::CLightWidget,
                             public virtual IAppGuiNotifier,
                             public virtual Core::IDisconnect
{
public:
    explicit CCustomWidgetWrapper(ICustomWidget* pWidget);
    ~CCustomWidgetWrapper() override;

    ICustomWidget* GetCustomWidget() const { return m_pWidget.get(); }

    using GUI::CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }
    GUI::IKeyboardTarget& GetKeyboardTarget() override { return m_KeyboardHandler; }
    GUI::IMouseTarget& GetMouseTarget() override { return m_MouseHandler; }

    // IAppGuiNotifier
    void InvalidateRect(int x, int y, int width, int height) override;
    void UpdateSize() override;

    // IDisconnect
    void Disconnect() override;

private:
    std::unique_ptr<ICustomWidget> m_pWidget;
    CCustomWidgetGraphics m_Graphics;
    CCustomWidgetMouseHandler m_MouseHandler;
    CCustomWidgetKeyboardHandler m_KeyboardHandler;
};

// The model as a custom widget sees it while it is linked, and in the pre-parse pass, where
// every id asked for is recorded as referenced and answered with null.
class CLinkGuiConnect : public CLinkAppModel, public virtual IAppGuiConnect
{
public:
    CLinkGuiConnect(ICustomActionHost& modelFactory, CCustomWidgetWrapper& wrapper)
        : CLinkAppModel(modelFactory), m_Wrapper(wrapper)
    {
    }
    IAppGuiNotifier* GetGuiNotifier() override { return &m_Wrapper; }

private:
    CCustomWidgetWrapper& m_Wrapper;
};

class CPreProGuiConnect : public CPreProAppModel, public virtual IAppGuiConnect
{
public:
    CPreProGuiConnect(ICustomActionHost& modelFactory, CCustomWidgetWrapper& wrapper)
        : CPreProAppModel(modelFactory), m_Wrapper(wrapper)
    {
    }
    IAppGuiNotifier* GetGuiNotifier() override { return &m_Wrapper; }

private:
    CCustomWidgetWrapper& m_Wrapper;
};

// The link command of one custom widget: connects it to the model once the document is parsed,
// with "vantryUI.current_widget" offering the hosting native widget meanwhile.
class CCustomWidgetConnect : public Core::TIReturnCommand<bool>
{
public:
    CCustomWidgetConnect(ICustomActionHost& modelFactory, CCustomWidgetWrapper& wrapper)
        : m_ModelFactory(modelFactory), m_Wrapper(wrapper)
    {
    }
    bool Execute() override;

private:
    ICustomActionHost& m_ModelFactory;
    CCustomWidgetWrapper& m_Wrapper;
};

} // namespace Vantry::AppEngine

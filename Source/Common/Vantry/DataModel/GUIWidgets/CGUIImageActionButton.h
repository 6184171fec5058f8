/*
 * Joins a main and a right action to a light widget. Both listener getters lead input to the user
 * control, which is built from the two action controls and the pushable state. The image graphics
 * is built on that same state, which is how the picture can differ per state. Changes of the main
 * action's enabled state come back through a command that calls OnActionChanged.
 */
#pragma once

// Buttons that run a model action: the image action button shows one image per widget state,
// the invisible one is a transparent, hit-testable area over the skin's own picture. Both are
// enabled exactly while their action is.

#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Controls/CActionControl.h"
#include "Vantry/DataModel/GUIWidgets/CActionButtonUserControl.h"
#include "Vantry/DataModel/GUIWidgets/CPushableImageWidgetGraphics.h"
#include "Vantry/DataModel/GUIWidgets/CPushableWidgetState.h"
#include "Vantry/GUI/CLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUIImageActionButton : public GUI::CLightWidget
{
public:
    // Only pAction decides whether the widget is enabled; pRightAction goes to the user control
    // and has no say in that.
    explicit CGUIImageActionButton(Objects::IConstAction* pAction = nullptr,
                                   Objects::IConstAction* pRightAction = nullptr);
    ~CGUIImageActionButton() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }
    GUI::IKeyboardTarget& GetKeyboardListener() override { return m_UserControl; }
    // The constructor fetches the base class's listeners with qualified calls; through these
    // overrides the user control would be handed itself.
    GUI::IMouseTarget& GetMouseListener() override { return m_UserControl; }

    // Follows the action's enabled state.
    void OnActionChanged();

    Controls::CActionControl& GetActionControl() { return m_Action; }
    Controls::CActionControl& GetRightActionControl() { return m_RightAction; }
    CPushableWidgetState& GetPushableState() { return m_State; }
    CPushableImageWidgetGraphics& GetImageGraphics() { return m_Graphics; }
    CActionButtonUserControl& GetUserControl() { return m_UserControl; }

private:
    Controls::CActionControl m_Action;
    Controls::CActionControl m_RightAction;
    // Stays ahead of the graphics and the user control: members are constructed in declaration
    // order, and both receive this one in their constructors.
    CPushableWidgetState m_State;
    CPushableImageWidgetGraphics m_Graphics;
    CActionButtonUserControl m_UserControl;
    Core::TCommand<CGUIImageActionButton> m_ActionChangedCommand;
};

class CGUIInvisibleActionButton : public GUI::CLightWidget
{
public:
    explicit CGUIInvisibleActionButton(Objects::IConstAction* pAction = nullptr,
                                       Objects::IConstAction* pRightAction = nullptr);
    ~CGUIInvisibleActionButton() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }
    GUI::IKeyboardTarget& GetKeyboardListener() override { return m_UserControl; }
    GUI::IMouseTarget& GetMouseListener() override { return m_UserControl; }

    void OnActionChanged();

    Controls::CActionControl& GetActionControl() { return m_Action; }
    Controls::CActionControl& GetRightActionControl() { return m_RightAction; }
    CPushableWidgetState& GetPushableState() { return m_State; }
    CActionButtonUserControl& GetUserControl() { return m_UserControl; }

private:
    Controls::CActionControl m_Action;
    Controls::CActionControl m_RightAction;
    CPushableWidgetState m_State;
    // Not given the pushable state, so nothing drawn here depends on it.
    Graphics::C2DEmptyGraphics m_Graphics{true, true};
    CActionButtonUserControl m_UserControl;
    // Declared last, so it is gone before m_Action, whose event it listens to; the destructor
    // unregisters it first.
    Core::TCommand<CGUIInvisibleActionButton> m_ActionChangedCommand;
};

} // namespace Vantry::DataModel::GUIWidgets

#pragma once

// Momentary param switches: the param is at its maximum while the switch is held and at its
// minimum otherwise. The image switch shows one image per widget state; the invisible one is a
// transparent, hit-testable area over the skin's own picture.

#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/DataModel/GUIWidgets/CPushableImageWidgetGraphics.h"
#include "Vantry/DataModel/GUIWidgets/CPushableWidgetState.h"
#include "Vantry/DataModel/GUIWidgets/CToggleSwitchUserControl.h"
#include "Vantry/GUI/CLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUIImageParamToggleSwitch : public GUI::CLightWidget
{
public:
    // Two positions: the param only ever takes its minimum or its maximum from the switch.
    explicit CGUIImageParamToggleSwitch(Objects::ICaptureParam* pParam = nullptr);
    ~CGUIImageParamToggleSwitch() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }
    GUI::IKeyboardTarget& GetKeyboardListener() override { return m_UserControl; }
    GUI::IMouseTarget& GetMouseListener() override { return m_UserControl; }

    Controls::CParamControl& GetControl() { return m_Control; }
    CPushableWidgetState& GetPushableState() { return m_State; }
    CPushableImageWidgetGraphics& GetImageGraphics() { return m_Graphics; }
    CToggleSwitchUserControl& GetUserControl() { return m_UserControl; }

private:
    Controls::CParamControl m_Control;
    CPushableWidgetState m_State;
    CPushableImageWidgetGraphics m_Graphics;
    CToggleSwitchUserControl m_UserControl;
};

class CGUIInvisibleParamToggleSwitch : public GUI::CLightWidget
{
public:
    explicit CGUIInvisibleParamToggleSwitch(Objects::ICaptureParam* pParam = nullptr);
    ~CGUIInvisibleParamToggleSwitch() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }
    GUI::IKeyboardTarget& GetKeyboardListener() override { return m_UserControl; }
    GUI::IMouseTarget& GetMouseListener() override { return m_UserControl; }

    Controls::CParamControl& GetControl() { return m_Control; }
    CPushableWidgetState& GetPushableState() { return m_State; }
    CToggleSwitchUserControl& GetUserControl() { return m_UserControl; }

private:
    Controls::CParamControl m_Control;
    CPushableWidgetState m_State;
    Graphics::C2DEmptyGraphics m_Graphics{true, true};
    CToggleSwitchUserControl m_UserControl;
};

} // namespace Vantry::DataModel::GUIWidgets

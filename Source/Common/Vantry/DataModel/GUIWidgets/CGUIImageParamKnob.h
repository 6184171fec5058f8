#pragma once

// The skin's rotary param control: a film strip per widget state shows the param's position;
// drags, the wheel, keys and the fine-edit dialog change it. The invisible knob is the same
// control over a transparent, hit-testable area drawn by other widgets.

#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/DataModel/GUIWidgets/CParamKnobGraphics.h"
#include "Vantry/DataModel/GUIWidgets/CParamKnobKeyboardControl.h"
#include "Vantry/DataModel/GUIWidgets/CParamKnobMouseControl.h"
#include "Vantry/DataModel/GUIWidgets/CPushableWidgetState.h"
#include "Vantry/GUI/CLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUIImageParamKnob : public GUI::CLightWidget
{
public:
    // Two frames per strip until the skin says otherwise.
    explicit CGUIImageParamKnob(Objects::ICaptureParam* pParam = nullptr);
    ~CGUIImageParamKnob() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }
    GUI::IKeyboardTarget& GetKeyboardListener() override { return m_KeyboardControl; }
    GUI::IMouseTarget& GetMouseListener() override { return m_MouseControl; }

    // Of the mouse and the keyboard behaviour.
    void SetPixelRange(int pixels);
    void SetHorizontal(bool horizontal) { m_MouseControl.SetHorizontal(horizontal); }

    Controls::CParamControl& GetControl() { return m_Control; }
    CPushableWidgetState& GetPushableState() { return m_State; }
    CParamKnobGraphics& GetKnobGraphics() { return m_Graphics; }
    CParamKnobMouseControl& GetMouseControl() { return m_MouseControl; }
    CParamKnobKeyboardControl& GetKeyboardControl() { return m_KeyboardControl; }

private:
    Controls::CParamControl m_Control;
    CPushableWidgetState m_State;
    CParamKnobGraphics m_Graphics;
    CParamKnobMouseControl m_MouseControl;
    CParamKnobKeyboardControl m_KeyboardControl;
};

class CGUIInvisibleParamKnob : public GUI::CLightWidget
{
public:
    explicit CGUIInvisibleParamKnob(Objects::ICaptureParam* pParam = nullptr);
    ~CGUIInvisibleParamKnob() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }
    GUI::IKeyboardTarget& GetKeyboardListener() override { return m_KeyboardControl; }
    GUI::IMouseTarget& GetMouseListener() override { return m_MouseControl; }

    void SetPixelRange(int pixels);
    void SetHorizontal(bool horizontal) { m_MouseControl.SetHorizontal(horizontal); }

    Controls::CParamControl& GetControl() { return m_Control; }
    CPushableWidgetState& GetPushableState() { return m_State; }
    CParamKnobMouseControl& GetMouseControl() { return m_MouseControl; }
    CParamKnobKeyboardControl& GetKeyboardControl() { return m_KeyboardControl; }

private:
    Controls::CParamControl m_Control;
    CPushableWidgetState m_State;
    Graphics::C2DEmptyGraphics m_Graphics{true, true};
    CParamKnobMouseControl m_MouseControl;
    CParamKnobKeyboardControl m_KeyboardControl;
};

} // namespace Vantry::DataModel::GUIWidgets

/*
 * Connects a param to a light widget. The keyboard and mouse getters both return the user control,
 * which is built from the widget, the param control and the pushable state. The image button's
 * graphics is built on the same control and state, so position and button state reach the picture
 * without passing through the widget.
 */
#pragma once

// Buttons that step a param through its positions: the image param button draws the frame of
// its strip for the current position with the image of its state; the invisible one is a
// transparent, hit-testable area over the skin's own picture.

#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/DataModel/GUIWidgets/CButtonUserControl.h"
#include "Vantry/DataModel/GUIWidgets/CParamKnobGraphics.h"
#include "Vantry/DataModel/GUIWidgets/CPushableWidgetState.h"
#include "Vantry/GUI/CLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUIImageParamButton : public GUI::CLightWidget
{
public:
    explicit CGUIImageParamButton(Objects::ICaptureParam* pParam = nullptr);
    ~CGUIImageParamButton() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }
    GUI::IKeyboardTarget& GetKeyboardListener() override { return m_UserControl; }
    GUI::IMouseTarget& GetMouseListener() override { return m_UserControl; }

    // Forwarded, not stored here, so a change made directly through GetUserControl shows up in
    // GetLoop as well.
    void SetLoop(bool loop) { m_UserControl.SetLoop(loop); }
    bool GetLoop() const { return m_UserControl.GetLoop(); }

    Controls::CParamControl& GetControl() { return m_Control; }
    CPushableWidgetState& GetPushableState() { return m_State; }
    CParamKnobGraphics& GetKnobGraphics() { return m_Graphics; }
    CButtonUserControl& GetUserControl() { return m_UserControl; }

private:
    Controls::CParamControl m_Control;
    // Must precede the graphics and the user control, whose constructors receive it; the same
    // holds for m_Control above.
    CPushableWidgetState m_State;
    CParamKnobGraphics m_Graphics;
    CButtonUserControl m_UserControl;
};

class CGUIInvisibleParamButton : public GUI::CLightWidget
{
public:
    explicit CGUIInvisibleParamButton(Objects::ICaptureParam* pParam = nullptr);
    ~CGUIInvisibleParamButton() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }
    GUI::IKeyboardTarget& GetKeyboardListener() override { return m_UserControl; }
    GUI::IMouseTarget& GetMouseListener() override { return m_UserControl; }

    void SetLoop(bool loop) { m_UserControl.SetLoop(loop); }
    bool GetLoop() const { return m_UserControl.GetLoop(); }

    Controls::CParamControl& GetControl() { return m_Control; }
    CPushableWidgetState& GetPushableState() { return m_State; }
    CButtonUserControl& GetUserControl() { return m_UserControl; }

private:
    Controls::CParamControl m_Control;
    CPushableWidgetState m_State;
    // Built without the param control or the state, so neither selects anything to draw.
    Graphics::C2DEmptyGraphics m_Graphics{true, true};
    // Last, so it is destroyed before the control and the state it was built from.
    CButtonUserControl m_UserControl;
};

} // namespace Vantry::DataModel::GUIWidgets

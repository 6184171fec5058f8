#pragma once

// The invisible slider: the slider's mouse and keyboard behaviour over a transparent,
// hit-testable area. Its pixel range follows its length along its orientation at every resize.

#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/DataModel/GUIWidgets/CParamKnobKeyboardControl.h"
#include "Vantry/DataModel/GUIWidgets/CParamSliderMouseTarget.h"
#include "Vantry/DataModel/GUIWidgets/CPushableWidgetState.h"
#include "Vantry/GUI/CLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUIInvisibleParamLinearSlider : public GUI::CLightWidget
{
public:
    explicit CGUIInvisibleParamLinearSlider(Objects::ICaptureParam* pParam = nullptr);
    ~CGUIInvisibleParamLinearSlider() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }
    GUI::IKeyboardTarget& GetKeyboardListener() override { return m_KeyboardControl; }
    GUI::IMouseTarget& GetMouseListener() override { return m_MouseTarget; }

    void SetHorizontal(bool horizontal) { m_MouseTarget.SetHorizontal(horizontal); }
    // Of the mouse and the keyboard behaviour, until the next resize.
    void SetPixelRange(int pixels);
    // The width (horizontal) or the height becomes the pixel range.
    void OnSizeChanged();

    Controls::CParamControl& GetControl() { return m_Control; }
    CPushableWidgetState& GetPushableState() { return m_State; }
    CParamSliderMouseTarget& GetMouseControl() { return m_MouseTarget; }
    CParamKnobKeyboardControl& GetKeyboardControl() { return m_KeyboardControl; }

private:
    Controls::CParamControl m_Control;
    CPushableWidgetState m_State;
    Graphics::C2DEmptyGraphics m_Graphics{true, true};
    CParamSliderMouseTarget m_MouseTarget;
    CParamKnobKeyboardControl m_KeyboardControl;
    Core::TCommand<CGUIInvisibleParamLinearSlider> m_SizeCommand;
};

} // namespace Vantry::DataModel::GUIWidgets

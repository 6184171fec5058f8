#pragma once

// The skin's linear param slider and the read-only linear meter: a track with a selected part
// and a thumb on it. The slider's thumb is dragged with the pointer, its track can be clicked.

#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/DataModel/Controls/CParamViewer.h"
#include "Vantry/DataModel/GUIWidgets/CParamKnobKeyboardControl.h"
#include "Vantry/DataModel/GUIWidgets/CParamSliderMouseTarget.h"
#include "Vantry/DataModel/GUIWidgets/CPushableWidgetState.h"
#include "Vantry/DataModel/GUIWidgets/TGUISkinParamLinearMeterGraphics.h"
#include "Vantry/GUI/CLightWidget.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUIImageParamLinearMeter : public GUI::CLightWidget
{
public:
    // Not mouse sensitive, no keyboard behaviour.
    explicit CGUIImageParamLinearMeter(const Objects::IConstCaptureParam* pParam = nullptr);
    ~CGUIImageParamLinearMeter() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }

    Controls::CParamViewer& GetViewer() { return m_Viewer; }
    CGUIImageParamLinearMeterGraphics& GetMeterGraphics() { return m_Graphics; }

private:
    Controls::CParamViewer m_Viewer;
    CGUIImageParamLinearMeterGraphics m_Graphics;
};

class CSkinLinearParamSlider : public GUI::CLightWidget
{
public:
    explicit CSkinLinearParamSlider(Objects::ICaptureParam* pParam = nullptr);
    ~CSkinLinearParamSlider() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }
    GUI::IKeyboardTarget& GetKeyboardListener() override { return m_KeyboardControl; }
    GUI::IMouseTarget& GetMouseListener() override { return m_MouseTarget; }

    // The pixel range of both behaviours: the track length between the margins, so that a
    // drag keeps the thumb under the pointer. Runs on every resize of the gauge.
    virtual void OnGaugeSizeChanged();

    // Of the mouse and the keyboard behaviour, until the gauge is resized.
    void SetPixelRange(int pixels);
    // The gauge's orientation and the mouse target's drag axis.
    void SetHorizontal(bool horizontal);

    Controls::CParamControl& GetControl() { return m_Control; }
    CPushableWidgetState& GetPushableState() { return m_State; }
    CSkinParamLinearSliderGraphics& GetSliderGraphics() { return m_Graphics; }
    CParamSliderMouseTarget& GetSliderMouseTarget() { return m_MouseTarget; }
    CParamKnobKeyboardControl& GetKeyboardControl() { return m_KeyboardControl; }

private:
    Controls::CParamControl m_Control;
    CPushableWidgetState m_State;
    CSkinParamLinearSliderGraphics m_Graphics;
    CParamSliderMouseTarget m_MouseTarget;
    CParamKnobKeyboardControl m_KeyboardControl;
    Core::TCommand<CSkinLinearParamSlider> m_GaugeSizeCommand;
};

} // namespace Vantry::DataModel::GUIWidgets

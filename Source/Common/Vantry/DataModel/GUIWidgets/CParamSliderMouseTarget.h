#pragma once

// The slider's mouse behaviour: a click on the track (off the thumb) jumps to the clicked
// position, then the knob's relative drag follows. Without a slider graphics (the invisible
// slider) the whole widget is the track.

#include "Vantry/DataModel/GUIWidgets/CParamKnobMouseControl.h"
#include "Vantry/DataModel/GUIWidgets/TGUISkinParamLinearMeterGraphics.h"

namespace Vantry::DataModel::GUIWidgets {

class CParamSliderMouseTarget : public CParamKnobMouseControl
{
public:
    // The graphics (not owned, null: none) must outlive the target.
    CParamSliderMouseTarget(GUI::IMouseTarget* pChained, GUI::ILightWidget& widget, CPushableWidgetState* pState,
                            Controls::CParamControl& control, CSkinParamLinearSliderGraphics* pGraphics);

    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;

private:
    CSkinParamLinearSliderGraphics* m_pGraphics;
};

} // namespace Vantry::DataModel::GUIWidgets

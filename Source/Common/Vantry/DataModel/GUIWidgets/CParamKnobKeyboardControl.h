#pragma once

// The keyboard behaviour of knobs, sliders, invisible controls and the draggable param text:
// arrows and page keys move the position, "+" and "-" the value, "d" resets, "e" opens the
// fine-edit dialog. A step key's gesture lasts until its key-up. Switched off, every key goes
// to the chained target.

#include "Vantry/Core/CEnable.h"
#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysFineEditDialogHolder.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/GUI/ILightWidget.h"

namespace Vantry::DataModel::GUIWidgets {

class CParamKnobKeyboardControl : public GUI::CKeyboardTarget, public Core::CEnable
{
public:
    // The chained target receives every key-down after it was handled. The widget and the
    // control (not owned) must outlive the behaviour.
    CParamKnobKeyboardControl(GUI::IKeyboardTarget* pChained, GUI::ILightWidget& widget,
                              Controls::CParamControl& control);
    ~CParamKnobKeyboardControl() override;

    void OnKeyDown(const GUI::IKeyEvent& event) override;
    void OnKeyUp(const GUI::IKeyEvent& event) override;
    bool WantsKey(const GUI::IKeyEvent& event) override;

    // 0 or below freezes the steps of unlimited params.
    void SetPixelRange(double pixels) { m_PixelRange = pixels; }
    double GetPixelRange() const { return m_PixelRange; }
    GUI::CWindow* GetFineEditDialog() const { return m_Dialog.Get(); }

    // Begins the gesture and moves n steps (n page steps).
    void StepPosition(int count);
    void PageStep(int count);

private:
    static bool IsClaimed(const GUI::IKeyEvent& event);

    Controls::CParamControl& m_Control;
    GUI::ILightWidget& m_Widget;
    double m_PixelRange = 60.0;
    CGUISysFineEditDialogHolder m_Dialog;
};

} // namespace Vantry::DataModel::GUIWidgets

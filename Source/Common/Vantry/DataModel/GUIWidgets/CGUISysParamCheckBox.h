#pragma once

// The native check box bound to a param: it is on while the param's position is above 0.5, and
// a click writes position 1 or 0 as one edit gesture.

#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/GUI/Widgets/CCheckBoxBase.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUISysParamCheckBox;

// Turns the user's click into the param's gesture.
class CGUISysParamCheckBoxEventsHandler : public GUI::IButtonEventsHandler
{
public:
    explicit CGUISysParamCheckBoxEventsHandler(CGUISysParamCheckBox& widget) : m_Widget(widget) {}

    // Begin, the current position, 1 when the box is now on (else 0), end.
    void OnClick() override;

private:
    CGUISysParamCheckBox& m_Widget;
};

class CGUISysParamCheckBox : public GUI::CCheckBoxBase
{
public:
    // The param (or null) is borrowed; a later one goes through the control's connection.
    explicit CGUISysParamCheckBox(Objects::ICaptureParam* pParam = nullptr);
    ~CGUISysParamCheckBox() override;

    Controls::CParamControl& GetControl() { return m_Control; }

    // The native state is brought to the position (without a click), then the view redrawn.
    void InvalidateAll() override;
    GUI::IButtonEventsHandler& GetEventsHandler() override { return m_EventsHandler; }

private:
    Controls::CParamControl m_Control;
    Core::TCommand<CGUISysParamCheckBox> m_UpdateCommand;
    CGUISysParamCheckBoxEventsHandler m_EventsHandler;
};

} // namespace Vantry::DataModel::GUIWidgets

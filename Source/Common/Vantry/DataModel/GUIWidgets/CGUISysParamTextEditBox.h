#pragma once

// The native text box bound to a param: it shows the param's value text, and typed text
// reaches the param when the user validates it (read, clamped to the range; unreadable text
// changes nothing and the param's text comes back).

#include "Vantry/Core/THolder.h"
#include "Vantry/DataModel/Controls/CParamTextControl.h"
#include "Vantry/GUI/Widgets/CTextEditBoxBase.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUISysParamTextEditBox : public Core::THolder<Controls::CParamTextControl>, public GUI::CTextEditBoxBase
{
public:
    // The param (or null) is borrowed; a later one goes through the control's connection.
    explicit CGUISysParamTextEditBox(Objects::ICaptureParam* pParam = nullptr);
    ~CGUISysParamTextEditBox() override;

    Controls::CParamTextControl& GetControl() { return GetHeld(); }
};

} // namespace Vantry::DataModel::GUIWidgets

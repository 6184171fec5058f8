#pragma once

// The native text box bound to a string: every keystroke writes the string, as typed, within
// the edit's gesture.

#include "Vantry/Core/THolder.h"
#include "Vantry/DataModel/Controls/CStringControl.h"
#include "Vantry/GUI/Widgets/CTextEditBoxBase.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUISysStringEditBox : public Core::THolder<Controls::CStringControl>, public GUI::CTextEditBoxBase
{
public:
    // The string (or null) is borrowed; a later one goes through the control's connection.
    explicit CGUISysStringEditBox(Objects::ICaptureString* pString = nullptr);
    ~CGUISysStringEditBox() override;

    Controls::CStringControl& GetControl() { return GetHeld(); }
};

} // namespace Vantry::DataModel::GUIWidgets

#pragma once

#include "Vantry/Core/THolder.h"
#include "Vantry/DataModel/CCaptureText.h"
#include "Vantry/GUI/Widgets/CTextEditBoxBase.h"

namespace Vantry::GUI {

// A text box owning its text value, empty at first.
class CTextEditBox : public Core::THolder<DataModel::CCaptureText>, public CTextEditBoxBase
{
public:
    CTextEditBox() : Core::THolder<DataModel::CCaptureText>(""), CTextEditBoxBase(GetHeld()) {}
};

} // namespace Vantry::GUI
